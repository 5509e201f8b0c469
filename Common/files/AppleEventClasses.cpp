// The Apple event classes: inter-application messages of another platform.
// There is no such message system here, so the classes exist with their
// full member tables for images that mention them, and every member gives
// the zero value of its type or does nothing; Send answers False. Only an
// AppleEvent's Timeout keeps what is assigned to it.
#include <stddef.h>

#include "Common/files/FileClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RelocEntry.h"

namespace {

// Every member without a value shares these, under its own entry name:
// compiled code calls them cdecl, so the arguments do not matter.
int32_t ZeroWord()
{
    QZ_ENTRY_FRAME();
    return 0;
}
// Under cdecl a floating-point result does not come back where an integer word does, so Single and
// Double members need functions of their own and cannot use ZeroWord.
float ZeroSingle()
{
    QZ_ENTRY_FRAME();
    return 0.0f;
}
double ZeroDouble()
{
    QZ_ENTRY_FRAME();
    return 0.0;
}
// Serves the setters and the methods without a result.
void Nothing()
{
    QZ_ENTRY_FRAME();
}

// Expands to two items, the function and the entry name as text, so one use fills two neighbouring
// arguments or table fields. The name is only turned into a string; no function called that has to
// exist.
#define QZ_ZERO(entry) (void*)ZeroWord, #entry
#define QZ_NOTHING(entry) (void*)Nothing, #entry

const int32_t kOtherPlatforms = -9;
// This code and the next go into the tables as the extra value of ReplyEnumerated and
// ReplyMacType. Those two properties share their getter and setter names, so the value is what
// tells them apart.
const int32_t kEnumeratedCode = 0x656E756D;  // 'enum'
const int32_t kMacTypeCode = 0x74797065;     // 'type'
// Byte offset of Timeout within an AppleEvent. The four-byte integer fills bytes 48 to 51, the
// last of the 52 that the class declares as its size; the two numbers must change together.
const int32_t kTimeoutOffset = 48;

// Fills a one-element parameter table and returns it, so that the table can be written inside the
// SetUpMethod call that uses it. The storage belongs to the caller, and the callers here pass
// static arrays, because the definitions last as long as the program.
ObjectParameterTemplate* Parameters(ObjectParameterTemplate (&storage)[1], const char* name, PropertyType* type)
{
    storage[0] = {name, type, 0, 0, {0, 0}, 0, {0, 0, 0, 0}};
    return storage;
}

// The last step of each builder: sets the common flags, the size and the tables, and then the
// name. The constructor is not touched, so a builder that wants one sets it itself. Null
// properties or methods leave that part of the definition as it was.
void Describe(ObjectDefinition& definition, const char* name, int32_t size, ObjectInstanceTemplate* properties,
              long propertyCount, PropertyMethod* methods, long methodCount)
{
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.unavailablePlatforms = kOtherPlatforms;
    definition.objectSize = size;
    // An empty function rather than a null pointer; AppleEventTargetClass puts null back after
    // this call.
    definition.destructor = [](RuntimeObject*) {};
    if (properties) definition.SetPropertyListHead(FillInstances(properties, propertyCount));
    if (methods) definition.methods = FillMethods(methods, methodCount);
    // A name that is not empty also marks the definition as built, which the builders test first.
    // For a class that did not set its name earlier, this is the moment it counts as built.
    definition.className = string(name);
}

// Declared ahead because the classes refer to each other: a record has description list
// parameters, and a description list has record items.
ObjectDefinition* AppleEventRecordClassOf();
ObjectDefinition* AppleEventDescListClass();
ObjectDefinition* AppleEventTemplateClass();

// The keyword parameter methods that AppleEvent and AppleEventRecord share;
// AppleEvent has Send between SetNullParam and LoadFromTemplate. Answers
// the number of methods filled.
int FillParameterMethods(PropertyMethod* methods, bool withSend)
{
    // One keyword parameter table serves the methods of both classes, since they all take the same
    // single string.
    static ObjectParameterTemplate keyword[1] = {{"Keyword", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate templateParameter[1] = {{"Template", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    // The type comes from a builder call, so it is filled in here. A second call of this function
    // stores the same pointer again, as the builder always returns its one static definition.
    templateParameter[0].parameterType = AppleEventTemplateClass();
    int n = 0;
    // Sets up one method that can be read and assigned to. Both calls must reach the same slot, so
    // n moves on only in the second.
    auto param = [&](const char* name, PropertyType* type, void* getter, const char* getterName,
                     const char* setterName, void* setter) {
        SetUpMethod(methods[n], name, keyword, 1, type, getter, getterName);
        SetUpAssignment(methods[n++], setter, setterName);
    };
    // QZ_ZERO supplies the getter and its name in that order. The setter's name comes before its
    // function here, the other way round, so QZ_NOTHING cannot be used for it.
    param("IntegerParam", &integerType, QZ_ZERO(appleEventGetIntParam), "appleEventSetIntParam", (void*)Nothing);
    param("SingleParam", &singleType, (void*)ZeroSingle, "appleEventGetSingleParam", "appleEventSetSingleParam",
          (void*)Nothing);
    param("DoubleParam", &doubleType, (void*)ZeroDouble, "appleEventGetDoubleParam", "appleEventSetDoubleParam",
          (void*)Nothing);
    param("BooleanParam", &booleanType, QZ_ZERO(appleEventGetBooleanParam), "appleEventSetBooleanParam",
          (void*)Nothing);
    // ZeroWord serves the string and object types too: a zero word is their nil reference.
    param("StringParam", &stringType, QZ_ZERO(appleEventGetStringParam), "appleEventSetStringParam", (void*)Nothing);
    param("MacTypeParam", &stringType, QZ_ZERO(appleEventGetMacTypeParam), "appleEventSetMacTypeParam",
          (void*)Nothing);
    param("EnumeratedParam", &stringType, QZ_ZERO(appleEventGetEnumeratedParam), "appleEventSetEnumeratedParam",
          (void*)Nothing);
    param("FolderItemParam", FolderItemType(), QZ_ZERO(appleEventGetFolderItemParam),
          "appleEventSetFolderItemParam", (void*)Nothing);
    // Can lead back into a builder that is still at work; see AppleEventRecordClassOf for why that
    // ends.
    param("DescListParam", AppleEventDescListClass(), QZ_ZERO(appleEventGetDescListParam), "appleEventSetDescParam",
          (void*)Nothing);
    param("ObjectSpecifierParam", AppleEventObjectSpecifierClass(), QZ_ZERO(appleEventGetDescParam),
          "appleEventSetDescParam", (void*)Nothing);
    param("RecordParam", AppleEventRecordClassOf(), QZ_ZERO(appleEventGetRecordParam), "appleEventSetDescParam",
          (void*)Nothing);
    // The eleven parameter methods above, this one and LoadFromTemplate make 13, and Send makes
    // 14. The callers' arrays have exactly these sizes, so a method added here needs a larger
    // array in both.
    SetUpMethod(methods[n++], "SetNullParam", keyword, 1, nullptr, QZ_NOTHING(appleEventSetNullParam));
    if (withSend) SetUpMethod(methods[n++], "Send", nullptr, 0, &booleanType, QZ_ZERO(appleEventSend));
    SetUpMethod(methods[n++], "LoadFromTemplate", templateParameter, 1, nullptr,
                QZ_NOTHING(appleEventLoadFromTemplate));
    return n;
}

ObjectDefinition* AppleEventRecordClassOf()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // Named before anything else is built, because filling the methods comes back here: the
    // parameter methods ask for AppleEventDescList, whose RecordItem asks for this class. The
    // inner call then finds the name and returns the address of the unfinished definition, which
    // is enough for a type reference. Without the early name the two builders would call each
    // other without end.
    definition.className = string("AppleEventRecord");
    static PropertyMethod methods[13];
    const int n = FillParameterMethods(methods, false);
    definition.constructor = [](RuntimeObject*) {};
    Describe(definition, "AppleEventRecord", 52, nullptr, 0, methods, n);
    return &definition;
}

ObjectDefinition* AppleEventDescListClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // Set early for the same reason as in AppleEventRecordClassOf, whichever of the two classes is
    // asked for first.
    definition.className = string("AppleEventDescList");
    static ObjectInstanceTemplate properties[1] = {
        {0, "Count", &integerType, QZ_ZERO(appleEventDescListCount), nullptr, nullptr, 0, 0},
    };
    static ObjectParameterTemplate index[1] = {{"Index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    // One row for each of the seven Append methods, as their parameter types differ; the seven
    // Item methods share the index table. Together they fill the 14 method slots.
    static ObjectParameterTemplate values[7][1];
    static PropertyMethod methods[14];
    int n = 0;
    SetUpMethod(methods[n++], "IntegerItem", index, 1, &integerType, QZ_ZERO(appleEventDescListGetIntItem));
    SetUpMethod(methods[n++], "StringItem", index, 1, &stringType, QZ_ZERO(appleEventDescListGetStrItem));
    SetUpMethod(methods[n++], "FolderItemItem", index, 1, FolderItemType(),
                QZ_ZERO(appleEventDescListGetFolderItemItem));
    SetUpMethod(methods[n++], "RecordItem", index, 1, AppleEventRecordClassOf(),
                QZ_ZERO(appleEventDescListGetRecordItem));
    SetUpMethod(methods[n++], "BooleanItem", index, 1, &booleanType, QZ_ZERO(appleEventDescListGetBooleanItem));
    // A list can hold lists, so the class names its own definition as the type, directly and
    // without a call to its builder.
    SetUpMethod(methods[n++], "DescListItem", index, 1, &definition, QZ_ZERO(appleEventDescListGetDescListItem));
    SetUpMethod(methods[n++], "ObjectSpecifierItem", index, 1, AppleEventObjectSpecifierClass(),
                QZ_ZERO(appleEventDescListGetObjSpecItem));
    SetUpMethod(methods[n++], "AppendInteger", Parameters(values[0], "Value", &integerType), 1, nullptr,
                QZ_NOTHING(appleEventDescListAppendInteger));
    SetUpMethod(methods[n++], "AppendString", Parameters(values[1], "Value", &stringType), 1, nullptr,
                QZ_NOTHING(appleEventDescListAppendString));
    SetUpMethod(methods[n++], "AppendFolderItem", Parameters(values[2], "Value", FolderItemType()), 1, nullptr,
                QZ_NOTHING(appleEventDescListAppendFolderItem));
    SetUpMethod(methods[n++], "AppendRecord", Parameters(values[3], "Value", AppleEventRecordClassOf()), 1, nullptr,
                QZ_NOTHING(appleEventDescListAppendRecord));
    SetUpMethod(methods[n++], "AppendBoolean", Parameters(values[4], "b", &booleanType), 1, nullptr,
                QZ_NOTHING(appleEventDescListAppendBoolean));
    // Shares its entry name with AppendRecord and AppendObjectSpecifier; only the parameter type
    // differs.
    SetUpMethod(methods[n++], "AppendDescList", Parameters(values[5], "Value", &definition), 1, nullptr,
                QZ_NOTHING(appleEventDescListAppendRecord));
    SetUpMethod(methods[n++], "AppendObjectSpecifier",
                Parameters(values[6], "Value", AppleEventObjectSpecifierClass()), 1, nullptr,
                QZ_NOTHING(appleEventDescListAppendRecord));
    definition.constructor = [](RuntimeObject*) {};
    Describe(definition, "AppleEventDescList", 52, properties, 1, methods, n);
    return &definition;
}

ObjectDefinition* AppleEventTemplateClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // Early here as well, though the only types used below are built-in ones and FolderItem.
    definition.className = string("AppleEventTemplate");
    static ObjectParameterTemplate keyword[1] = {{"Keyword", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static PropertyMethod methods[3];
    // The methods of a template can only be assigned to: getter and getter name are null, and
    // SetUpAssignment adds the setter.
    SetUpMethod(methods[0], "IntegerParam", keyword, 1, &integerType, nullptr, nullptr);
    SetUpAssignment(methods[0], QZ_NOTHING(aeTemplateSetIntParam));
    SetUpMethod(methods[1], "StringParam", keyword, 1, &stringType, nullptr, nullptr);
    SetUpAssignment(methods[1], QZ_NOTHING(aeTemplateSetStringParam));
    SetUpMethod(methods[2], "FolderItemParam", keyword, 1, FolderItemType(), nullptr, nullptr);
    SetUpAssignment(methods[2], QZ_NOTHING(aeTemplateSetFolderItemParam));
    Describe(definition, "AppleEventTemplate", 40, nullptr, 0, methods, 3);
    return &definition;
}

}  // namespace

ObjectDefinition* AppleEventClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    definition.className = string("AppleEvent");
    // The order of the rows matters, since the assignments after the table reach four of them by
    // index. Rows with a null setter, Ptr and ReplyPtr, are read-only; these two share a getter
    // name and differ in the extra value, 0 and 1.
    static ObjectInstanceTemplate properties[14] = {
        {0, "ReplyString", &stringType, QZ_ZERO(appleEventReplyStringGetter), QZ_NOTHING(appleEventReplyStringSetter),
         0, 0},
        {0, "ReplyBoolean", &booleanType, QZ_ZERO(appleEventReplyBooleanGetter),
         QZ_NOTHING(appleEventReplyBooleanSetter), 0, 0},
        {0, "ReplyInteger", &integerType, QZ_ZERO(appleEventReplyIntegerGetter),
         QZ_NOTHING(appleEventReplyIntegerSetter), 0, 0},
        {0, "ReplyEnumerated", &stringType, QZ_ZERO(appleEventReply4CharCodeGetter),
         QZ_NOTHING(appleEventReply4CharCodeSetter), kEnumeratedCode, 0},
        {0, "ReplyMacType", &stringType, QZ_ZERO(appleEventReply4CharCodeGetter),
         QZ_NOTHING(appleEventReply4CharCodeSetter), kMacTypeCode, 0},
        {0, "ReplySingle", &singleType, (void*)ZeroSingle, "appleEventReplySingleGetter",
         QZ_NOTHING(appleEventReplySingleSetter), 0, 0},
        {0, "ReplyDouble", &doubleType, (void*)ZeroDouble, "appleEventReplyDoubleGetter",
         QZ_NOTHING(appleEventReplyDoubleSetter), 0, 0},
        {0, "ReplyFolderItem", nullptr, QZ_ZERO(appleEventReplyFolderItemGetter),
         QZ_NOTHING(appleEventReplyFolderItemSetter), 0, 0},
        {0, "ReplyObjectSpecifier", nullptr, QZ_ZERO(appleEventReplyObjSpecGetter),
         QZ_NOTHING(appleEventReplyObjSpecSetter), 0, 0},
        {0, "ReplyDescList", nullptr, QZ_ZERO(appleEventReplyDescListGetter), QZ_NOTHING(appleEventReplyObjSpecSetter),
         0, 0},
        {0, "ReplyRecord", nullptr, QZ_ZERO(appleEventReplyRecordGetter), QZ_NOTHING(appleEventReplyObjSpecSetter), 0,
         0},
        {0, "Timeout", &integerType, (void*)intGetter, "intGetter", (void*)intSetter, "intSetter", kTimeoutOffset, 0},
        {0, "Ptr", &integerType, QZ_ZERO(appleEventPtrGetter), nullptr, nullptr, 0, 0},
        {0, "ReplyPtr", &integerType, QZ_ZERO(appleEventPtrGetter), nullptr, nullptr, 1, 0},
    };
    // Rows 7 to 10 are ReplyFolderItem, ReplyObjectSpecifier, ReplyDescList and ReplyRecord, whose
    // types come from calls. They must be set before Describe passes the table on, and the indexes
    // must move with any row inserted above.
    properties[7].type = FolderItemType();
    properties[8].type = AppleEventObjectSpecifierClass();
    properties[9].type = AppleEventDescListClass();
    properties[10].type = AppleEventRecordClassOf();
    static PropertyMethod methods[14];
    // With Send included the count is 14, the full size of the array.
    const int n = FillParameterMethods(methods, true);
    Describe(definition, "AppleEvent", 52, properties, 14, methods, n);
    return &definition;
}

ObjectDefinition* AppleEventObjectSpecifierClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // Refers to no other class, so nothing can come back here during the build, and the name that
    // Describe sets is early enough.
    Describe(definition, "AppleEventObjectSpecifier", 52, nullptr, 0, nullptr, 0);
    return &definition;
}

ObjectDefinition* AppleEventTargetClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // All five properties are read-only: they have a getter and a null setter.
    static ObjectInstanceTemplate properties[5] = {
        {0, "Remote", &booleanType, QZ_ZERO(aeTargetRemoteGetter), nullptr, nullptr, 0, 0},
        {0, "Name", &stringType, QZ_ZERO(aeTargetNameGetter), nullptr, nullptr, 0, 0},
        {0, "Zone", &stringType, QZ_ZERO(aeTargetZoneGetter), nullptr, nullptr, 0, 0},
        {0, "Computer", &stringType, QZ_ZERO(aeTargetComputerGetter), nullptr, nullptr, 0, 0},
        {0, "PortType", &stringType, QZ_ZERO(aeTargetPortTypeGetter), nullptr, nullptr, 0, 0},
    };
    Describe(definition, "AppleEventTarget", 276, properties, 5, nullptr, 0);
    // Has to follow Describe, which sets the empty destructor for every class it handles.
    definition.destructor = nullptr;
    return &definition;
}

void RegisterAppleEventClasses()
{
    // Pairs each class name with its builder. The builders are only listed, not called, and the
    // name must be the one the builder gives its definition. Calling a builder more than once does
    // no harm: after the first time it returns the same definition at once.
    static const IntrinsicClassBuilder kClasses[] = {
        {"AppleEvent", AppleEventClass},
        {"AppleEventRecord", AppleEventRecordClassOf},
        {"AppleEventDescList", AppleEventDescListClass},
        {"AppleEventObjectSpecifier", AppleEventObjectSpecifierClass},
        {"AppleEventTemplate", AppleEventTemplateClass},
        {"AppleEventTarget", AppleEventTargetClass},
    };
    addIntrinsicClasses(kClasses);
}

// The global functions that build object specifiers: there are none here.
extern "C" {
// C linkage keeps these names unmangled. The functions declare no parameters whatever a caller
// passes, which works under cdecl because the caller removes its own arguments. The result is nil,
// so code that uses it has to expect no object.
RuntimeObject* getNamedObjectDescriptor() { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* getUniqueIDObjectDescriptor() { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* getIndexedObjectDescriptor() { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* getPropertyObjectDescriptor() { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* getOrdinalObjectDescriptor() { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* getStringComparisonObjectDescriptor() { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* getTestObjectDescriptor() { QZ_ENTRY_FRAME(); return nullptr; }
RuntimeObject* getRangeObjectDescriptor() { QZ_ENTRY_FRAME(); return nullptr; }
// Nil here too: no AppleEvent is created by this call.
RuntimeObject* aeTargetNewAppleEvent() { QZ_ENTRY_FRAME(); return nullptr; }
}
