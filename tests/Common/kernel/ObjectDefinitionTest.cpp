// Class descriptions: the link names and prototypes derived from member
// records, the fill routines, and the description's own bookkeeping.
#include "Common/builtins/BuiltinClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinition.h"

#include <gtest/gtest.h>

#include <memory>

#include "Universal/MemoryAllocator.h"
#include "support/AlertRecorder.h"

namespace {

// Passed to firedOnce in the alert checks, so its exact spelling is part of what those tests
// expect.
const char kObjectsFile[] = "../Common/objects";

// Descriptions named like framework classes, built per test.
std::unique_ptr<ObjectDefinition> Described(const char* name)
{
    // Constructing a definition also puts it at the head of a global list, and destroying it takes
    // it off again, so the order in which tests create and drop descriptions can be observed.
    std::unique_ptr<ObjectDefinition> d(new ObjectDefinition);
    d->className = string(name);
    // With 1 the description leaves parameter arrays alone, which suits tests that keep their
    // records on the stack. The last test sets 0 to make it release them.
    d->staticRecords = 1;
    return d;
}

// Everything not passed in stays zero because the record is value-initialised. The type may be
// null, which the alert test uses on purpose, and the name is held as a pointer, so its characters
// must outlive the record.
ObjectParameterTemplate Param(const char* name, PropertyType* type, bool byRef = false)
{
    ObjectParameterTemplate p = {};
    p.name = name;
    p.parameterType = type;
    p.byRef = byRef;
    return p;
}

// Runs a one-record template through FillMethods, so the tests exercise the same conversion as
// real class tables. The method goes on using the caller's params array rather than a copy, so
// that array must live as long as the method.
std::unique_ptr<ObjectMethod> Method(const char* name, PropertyType* returns, ObjectParameterTemplate* params,
                                     int count, int kind = kMethodPlain)
{
    PropertyMethod t;
    // Init has to come before the assignments, or it could overwrite them. Fields not set below
    // keep what it gave them.
    t.Init();
    t.flags = 0;
    t.unavailablePlatforms = 0;
    t.name = name;
    t.returnType = returns;
    t.parameters = params;
    t.parameterCount = count;
    t.declarationKind = kind;
    return std::unique_ptr<ObjectMethod>(FillMethods(&t, 1));
}

// The result only points at its element type, so an array of arrays needs the inner one in a named
// variable that lives at least as long. A null element is accepted here and reported later, when
// the name is built.
ArrayPropertyType ArrayOf(PropertyType* element)
{
    return ArrayPropertyType{{kArrayTypeKind}, element, 1};
}

// A link name is the method name, '%', the return code, '%', then the owner as o<Class> and one
// code for each parameter. Without a return type nothing stands between the two percent signs, as
// in "Name%%o<Window>"; with a null owner the parameter codes follow the second one directly.
TEST(LinkNames, MethodLinkNames)
{
    auto rectControl = Described("RectControl");
    auto window = Described("Window");
    auto graphics = Described("Graphics");
    ArrayPropertyType intArray = ArrayOf(&integerType);
    ArrayPropertyType intArrayArray = ArrayOf(&intArray);

    ObjectParameterTemplate refresh[] = {Param("eraseBackground", &booleanType)};
    ObjectParameterTemplate drawInto[] = {Param("g", graphics.get()), Param("x", &integerType),
                                          Param("y", &integerType)};
    ObjectParameterTemplate byRefInt[] = {Param("n", &integerType, true)};
    // By-reference puts '&' before the code and each array level adds an 'a', so the first three
    // give "&s", "&ai" and "aai". The seven remaining types add "cpzlwfd", which makes
    // "&s&aiaaicpzlwfd" after "All%ai%".
    ObjectParameterTemplate byRefs[] = {Param("s", &stringType, true), Param("a", &intArray, true),
                                        Param("aa", &intArrayArray), Param("c", &colourType),
                                        Param("p", &externalPtrType), Param("z", &externalCStringType),
                                        Param("l", &externalPStringType), Param("w", &externalWindowPtrType),
                                        Param("f", &singleType), Param("d", &doubleType)};
    const struct {
        std::unique_ptr<ObjectMethod> method;
        const ObjectDefinition* owner;
        const char* linkName;
    } cases[] = {
        {Method("Refresh", nullptr, refresh, 1), rectControl.get(), "Refresh%%o<RectControl>b"},
        {Method("DrawInto", nullptr, drawInto, 3), rectControl.get(), "DrawInto%%o<RectControl>o<Graphics>ii"},
        {Method("Name", &stringType, byRefInt, 1), window.get(), "Name%s%o<Window>&i"},
        {Method("Name", nullptr, nullptr, 0), window.get(), "Name%%o<Window>"},
        {Method("Name", &doubleType, byRefInt, 1), nullptr, "Name%d%&i"},
        {Method("All", &intArray, byRefs, 10), nullptr, "All%ai%&s&aiaaicpzlwfd"},
        {Method("Item", window.get(), nullptr, 0), graphics.get(), "Item%o<Window>%o<Graphics>"},
    };
    // The rows hold unique_ptr members and cannot be copied, so the loop must bind by reference.
    for (const auto& c : cases) EXPECT_STREQ(c.linkName, c.method->BuildLinkName(c.owner).CString());
    // The string comparison looks at bytes alone, so the encoding carried by the result needs its
    // own check.
    EXPECT_EQ(0x0600u, cases[0].method->BuildLinkName(cases[0].owner).GetEncoding());
}

TEST(LinkNames, TypeCodesAndNames)
{
    // The lower-case spelling must still give code "i", while GetName returns the spelling as it
    // was stored.
    BuiltinPropertyType lowerInteger = {{kBuiltinTypeKind}, "integer", nullptr, nullptr, nullptr, nullptr};
    PropertyType named = {kNamedTypeKind};
    // A kind that matches none of the known ones yields an empty code and an empty name, whereas a
    // named type without a name still gets its brackets, "o<>".
    PropertyType unknown = {7};
    auto control = Described("Control");
    ArrayPropertyType strings = ArrayOf(&stringType);
    const struct {
        PropertyType* type;
        const char* code;
        const char* name;
    } cases[] = {
        {&lowerInteger, "i", "integer"}, {&strings, "as", "String()"}, {control.get(), "o<Control>", "Control"},
        {&named, "o<>", ""},             {&unknown, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.code, c.type->BuildLinkNameTypeCode().CString()) << c.code;
        EXPECT_STREQ(c.name, c.type->GetName().CString()) << c.code;
    }

    // A property's link name has a single '%' followed by the type code, with no owner part.
    InstanceVariable parent;
    parent.name = string("Parent");
    parent.type = control.get();
    EXPECT_STREQ("Parent%o<Control>", parent.BuildLinkName().CString());
}

TEST(LinkNames, TypesWithoutCodeAreReported)
{
    for (BuiltinPropertyType* type : {&externalShortType, &formType, &externalOSTypeType}) {
        // A new recorder for each type keeps the counts apart, so firedOnce refers to this type's
        // alert alone. It must exist before the call that raises the alert.
        AlertRecorder alerts;
        EXPECT_TRUE(type->BuildLinkNameTypeCode().IsEmpty());
        EXPECT_TRUE(alerts.firedOnce(kObjectsFile, 551, "0")) << type->name;
    }
    AlertRecorder alerts;
    // With no element to name, only the parentheses remain, and the null pointer is reported.
    ArrayPropertyType broken = ArrayOf(nullptr);
    EXPECT_STREQ("()", broken.GetName().CString());
    EXPECT_TRUE(alerts.firedOnce(kObjectsFile, 508, "atype->elementType"));

    // The alert from the array name must be dropped first, because the count below has to be
    // exactly one.
    alerts.clear();
    // The untyped parameter is reported and adds nothing to the link name, while the one after it
    // is still encoded. Hence "Move%%i", with the "i" coming from y.
    ObjectParameterTemplate untyped[] = {Param("x", nullptr), Param("y", &integerType)};
    EXPECT_STREQ("Move%%i", Method("Move", nullptr, untyped, 2)->BuildLinkName(nullptr).CString());
    ASSERT_EQ(1u, alerts.count());
    EXPECT_TRUE(alerts.firedOnce(kObjectsFile, 744, "param->parameterType", "Move has a null parameter type ptr"));
}

TEST(Prototypes, ParameterAndReturnTexts)
{
    ObjectParameterTemplate rect[] = {Param("x", &integerType), Param("y", &integerType),
                                      Param("width", &integerType), Param("height", &integerType),
                                      Param("eraseBackground", &booleanType)};
    EXPECT_STREQ("x As Integer, y As Integer, width As Integer, height As Integer, eraseBackground As Boolean",
                 Method("RefreshRect", nullptr, rect, 5)->ParameterText().CString());

    ArrayPropertyType strings = ArrayOf(&stringType);
    // In parameter text the array parentheses follow the parameter's name, "values() As String",
    // unlike the type's own name, "String()".
    ObjectParameterTemplate two[] = {Param("s", &stringType), Param("values", &strings, true)};
    ObjectParameterTemplate one[] = {Param("v", &integerType)};
    // Extends goes before the first parameter and Assigns before the last, ahead of any ByRef.
    // With a single parameter both land on it, in that order: "Extends Assigns v As Integer".
    const struct {
        ObjectParameterTemplate* params;
        int count;
        int kind;
        const char* text;
    } cases[] = {
        {two, 2, kMethodPlain, "s As String, ByRef values() As String"},
        {two, 2, kMethodExtends, "Extends s As String, ByRef values() As String"},
        {two, 2, kMethodAssigns, "s As String, Assigns ByRef values() As String"},
        {two, 2, kMethodExtendsAssigns, "Extends s As String, Assigns ByRef values() As String"},
        {one, 1, kMethodExtendsAssigns, "Extends Assigns v As Integer"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, Method("M", nullptr, c.params, c.count, c.kind)->BuildPrototypeParams().CString());

    // The return type decides the keyword: with one the prototype is a Function ending in "As
    // Integer", without one it is a Sub.
    auto m = Method("Count", &integerType, one, 1);
    EXPECT_STREQ("Integer", m->ReturnText().CString());
    EXPECT_STREQ("Function Count(v As Integer) As Integer", m->BuildPrototype().CString());
    // When both bits are set, Private wins and Protected is not printed.
    m->userFlags = kUserFlagPrivate | kUserFlagProtected;
    EXPECT_STREQ("Private Function Count(v As Integer) As Integer", m->BuildPrototype().CString());

    // Without parameter records or return type, the stored texts stand.
    auto plain = Method("Close", nullptr, nullptr, 0);
    plain->parameterText = string("X As Integer");
    plain->returnText = string("Boolean");
    EXPECT_STREQ("X As Integer", plain->BuildPrototypeParams().CString());
    plain->userFlags = kUserFlagProtected;
    EXPECT_STREQ("Protected Function Close(X As Integer) As Boolean", plain->BuildPrototype().CString());
    // An empty stored return text counts as no return value, so the same method changes from
    // Function to Sub.
    plain->returnText = string();
    plain->userFlags = 0;
    EXPECT_STREQ("Sub Close(X As Integer)", plain->BuildPrototype().CString());
}

// The texts are made when first read, after the class that a method
// names as a type has its name, even when it is the method's own class.
TEST(Prototypes, AMethodThatNamesItsOwnClassReadsItsName)
{
    const struct {
        ObjectDefinition* definition;
        const char* method;
        const char* parameters;
        const char* returns;
    } cases[] = {
        {DateClass(), "Operator_Compare", "someDate As Date", "Integer"},
        {MemoryBlockClass(), "Ptr", "offset As Integer", "MemoryBlock"},
    };
    for (const auto& c : cases) {
        const ObjectMethod* found = nullptr;
        // Stops at the first method with the wanted name, so a later overload would not be looked
        // at.
        for (const ObjectMethod* m = c.definition->methods; m && !found; m = m->Next()) {
            if (m->name == string(c.method)) found = m;
        }
        // Must be an ASSERT, since the lines below dereference found. It leaves the whole test, so
        // later cases are then not run.
        ASSERT_NE(found, nullptr) << c.method;
        EXPECT_STREQ(c.parameters, found->ParameterText().CString()) << c.method;
        EXPECT_STREQ(c.returns, found->ReturnText().CString()) << c.method;
    }
}

// The two accessors serve only as distinct addresses to store and compare; no test calls them.
int32_t Getter(RuntimeObject*, int32_t) { return 0; }
void Setter(RuntimeObject*, int32_t, int32_t) {}

TEST(FillRoutines, PropertiesMethodsAndEventsKeepTemplateOrderAndFlags)
{
    // The three rows cover a property with both accessors, one with only a getter and one with
    // only a setter. Only the getter-only row gains the read-only bit: 0x04 becomes 0x05, while
    // 0x84 stays as it is.
    ObjectInstanceTemplate properties[] = {
        {0x84, "Name", &stringType, (void*)Getter, "g1", (void*)Setter, "s1", 36, 0},
        {0x04, "MouseX", &integerType, (void*)Getter, "g2", nullptr, nullptr, 40, -9},
        {0x08, "Odd", &booleanType, nullptr, nullptr, (void*)Setter, "s3", 44, 0},
    };
    InstanceVariable* list = FillInstances(properties, 3);
    ASSERT_NE(nullptr, list);
    InstanceVariable* p[3] = {list, list->Next(), list->Next()->Next()};
    EXPECT_EQ(nullptr, p[2]->Next());
    EXPECT_STREQ("Name", p[0]->name.CString());
    EXPECT_EQ(0x84, p[0]->systemFlags);
    EXPECT_EQ(0x05, p[1]->systemFlags);  // read-only: 0x01 added
    EXPECT_EQ(-9, p[1]->unavailablePlatforms);
    EXPECT_EQ(44, p[2]->parameter);
    EXPECT_EQ((void*)Setter, p[2]->setter);
    EXPECT_STREQ("s3", p[2]->setterName);
    EXPECT_EQ(-1, p[0]->mPropertyTableIndex);
    // One row per property, one column per attribute. The two templates with bit 0x04 expect
    // attributes 1 and 3 set, and the one with 0x08 expects attribute 2 alone.
    const uint8_t attributes[3][3] = {{1, 0, 1}, {1, 0, 1}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(attributes[i][0], p[i]->attribute1) << i;
        EXPECT_EQ(attributes[i][1], p[i]->attribute2) << i;
        EXPECT_EQ(attributes[i][2], p[i]->attribute3) << i;
    }
    EXPECT_EQ(nullptr, FillInstances(properties, 0));
    // This list was never attached to a description, so the test frees it node by node. The
    // successor has to be read before the delete.
    for (InstanceVariable* v = list; v;) {
        InstanceVariable* next = v->Next();
        delete v;
        v = next;
    }

    PropertyMethod methods[2];
    for (PropertyMethod& m : methods) m.Init();
    methods[0].name = "Hidden";
    // Template flag 0x4000 turns into user flags 0x21, whereas 0x804 below gives user flags 0 and
    // sets attribute 1.
    methods[0].flags = 0x4000;
    methods[0].unavailablePlatforms = 0;
    methods[1].name = "Shown";
    methods[1].flags = 0x804;
    methods[1].unavailablePlatforms = -9;
    std::unique_ptr<ObjectMethod> first(FillMethods(methods, 2));
    // Each node gets its own owner, which relies on a method's destructor not deleting the method
    // after it.
    std::unique_ptr<ObjectMethod> second(first->Next());
    EXPECT_EQ(0x21, first->userFlags);
    EXPECT_EQ(0, second->userFlags);
    EXPECT_EQ(1, second->attribute1);
    EXPECT_EQ(-9, second->unavailablePlatforms);
    EXPECT_STREQ("Shown", second->name.CString());
    // A negative count gives an empty list, just as zero does for properties.
    EXPECT_EQ(nullptr, FillMethods(methods, -1));

    auto d = Described("Widget");
    // The null fifth field is an output: FillHooks stores the hook it creates there, besides
    // linking it into the description. The null texts of the first event must become empty
    // strings.
    ObjectHookTemplate events[] = {{0, "Open", nullptr, nullptr, nullptr, 0},
                                   {0x04, "MouseDown", "X As Integer, Y As Integer", "Boolean", nullptr, -9}};
    FillHooks(d.get(), events, 2);
    ASSERT_NE(nullptr, d->hooks);
    EXPECT_EQ(events[0].hook, d->hooks);
    EXPECT_EQ(events[1].hook, d->hooks->Next());
    EXPECT_STREQ("X As Integer, Y As Integer", events[1].hook->parameterText.CString());
    EXPECT_STREQ("Boolean", events[1].hook->returnTypeName.CString());
    EXPECT_TRUE(events[0].hook->returnTypeName.IsEmpty());
    EXPECT_EQ(0x21, events[0].hook->flags);
    EXPECT_EQ(-9, events[1].hook->unavailablePlatforms);
}

TEST(ObjectDefinition, ConstructionListsAndInterfaces)
{
    auto base = Described("Base");
    EXPECT_EQ(kClassTypeKind, base->kind);
    EXPECT_EQ(24, base->objectSize);
    EXPECT_EQ(0, base->vtableGeneration);
    EXPECT_EQ(base.get(), GetObjectDefinitionListHead());
    {
        // The inner scope makes b, a and sub go away in that order before the list head is checked
        // again.
        auto sub = Described("Sub");
        EXPECT_EQ(sub.get(), GetObjectDefinitionListHead());
        EXPECT_EQ(base.get(), sub->nextDefinition);
        sub->super = base.get();
        // A class counts as its own kind and as its superclass's kind, but the relation does not
        // run downwards.
        EXPECT_TRUE(sub->IsA(base.get()));
        EXPECT_TRUE(sub->IsA(sub.get()));
        EXPECT_FALSE(base->IsA(sub.get()));

        auto a = Described("A");
        auto b = Described("B");
        // Interfaces are added at the front, so after a and then b the list reads b, a.
        sub->addInterface(a.get());
        sub->addInterface(b.get());
        ASSERT_NE(nullptr, sub->interfaces);
        EXPECT_EQ(b.get(), sub->interfaces->interface);
        EXPECT_EQ(a.get(), sub->interfaces->next->interface);
    }
    EXPECT_EQ(base.get(), GetObjectDefinitionListHead());  // the destructor unlinks

    ObjectInstanceTemplate properties[] = {{0, "One", &integerType, nullptr, nullptr, nullptr, nullptr, 0, 0},
                                           {0, "Two", &integerType, nullptr, nullptr, nullptr, nullptr, 0, 0}};
    // With no properties the tail is null; once a list is set, it is the last node, not the head.
    EXPECT_EQ(nullptr, base->GetPropertyListTail());
    base->SetPropertyListHead(FillInstances(properties, 2));
    EXPECT_STREQ("Two", base->GetPropertyListTail()->name.CString());
}

TEST(ObjectDefinition, DescriptionWithoutStaticRecordsReleasesParameterArrays)
{
    // Built like a plug-in description: the parameter array and its names
    // belong to the description.
    const int32_t before = gTotalAllocLen;
    {
        auto d = Described("Dynamic");
        d->staticRecords = 0;
        // The trailing parentheses zero the record, so fields left unset below are null or 0.
        ObjectParameterTemplate* params = new ObjectParameterTemplate[1]();
        // The name comes from new[] because the description will release it along with the array.
        // The type is a shared built-in and stays outside that ownership.
        params[0].name = new char[2]{'x', 0};
        params[0].parameterType = &integerType;
        // release() hands the method to the description; if the unique_ptr kept it, it would be
        // deleted twice.
        d->methods = Method("Go", nullptr, params, 1).release();
        EXPECT_STREQ("Go%%i", d->methods->BuildLinkName(nullptr).CString());
    }
    // Compared after the inner scope has ended, so the description, its method, the array, the
    // name and temporary strings are all gone and the total must be back at its starting value.
    EXPECT_EQ(before, gTotalAllocLen);
}

}  // namespace
