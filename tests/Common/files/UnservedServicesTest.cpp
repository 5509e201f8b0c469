// The classes of services this platform does not have (automation, Apple
// events, resource forks, key chains, the registry, speech, movies): their
// member tables are complete and every member gives its fixed answer.
#include "Common/builtins/Variant.h"
#include "Common/controls/ControlClasses.h"
#include "Common/files/FileClasses.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "support/HeldObject.h"
#include "support/RaiseRecorder.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
// These are declared by hand with C linkage, so the symbol names carry no parameter types. A
// signature that differs from the definition would still link and then pass wrong arguments, so
// change both together.
RuntimeObject* appResourceForkGetter(RuntimeObject*, int32_t);
int32_t resourceForkTypeCount(RuntimeObject*, int32_t);
stringStorage* resourceForkGetResource(RuntimeObject*, stringStorage*, int32_t);
void resourceForkAddResource(RuntimeObject*, stringStorage*, stringStorage*, int32_t, stringStorage*);
int32_t resourceForkGetLocked(RuntimeObject*, stringStorage*, int32_t);
void resourceForkSetLocked(RuntimeObject*, stringStorage*, int32_t, int32_t);
stringStorage* KeyChainFindPassword(RuntimeObject*, RuntimeObject**);
stringStorage* KeyChainItemAttributeGetter(RuntimeObject*, int32_t);
void KeyChainItemAttributeSetter(RuntimeObject*, int32_t, stringStorage*);
void RegistryItemPathCtor(RuntimeObject*, stringStorage*);
int32_t RegistryItemKeyCountGetter(RuntimeObject*, int32_t);
int32_t RegistryItemFolderCountGetter(RuntimeObject*, int32_t);
RuntimeObject* RuntimeGetDefaultApplicationRegistryItem();
void RuntimeSpeak(RuntimeObject*, int32_t);
}

namespace {

// Flattens a definition into one string: each property name followed by a space, then a bar, then
// each method name preceded by a space. One property Handle and one method Delete give "Handle |
// Delete", and a class with neither gives "|". Both lists are walked in their stored order and
// overloads repeat their name, so a reordered, missing or doubled member changes the string.
std::string Members(ObjectDefinition* definition)
{
    std::string names;
    for (const InstanceVariable* p = definition->GetPropertyListHead(); p; p = p->Next())
        names += std::string(p->name.CString()) + " ";
    names += "|";
    for (ObjectMethod* m = definition->methods; m; m = m->Next()) names += " " + std::string(m->name.CString());
    return names;
}

TEST(UnservedServices, MemberTablesAreComplete)
{
    struct Case {
        ObjectDefinition* definition;
        const char* className;
        int32_t platforms;
        // Adjacent literals are joined as they stand, so a row that continues on the next line
        // needs the space before its closing quote. Without it two names would run together and
        // the comparison would fail.
        const char* members;
    } cases[] = {
        {ResourceForkClass(), "ResourceFork", -9,
         "TypeCount | Close ResourceType GetResource GetNamedResource ResourceCount ResourceID ResourceName "
         "AddResource RemoveResource AddPicture GetPicture GetNamedPicture Getcicn Geticl Getics getCursor "
         "GetSound GetHandle ReleaseHandle ResourceLocked ResourceProtected ResourcePreload ResourcePurgeable "
         "ResourceSysHeap"},
        {KeyChainClass(), "KeyChain", -9, "Handle | KeyChain Unlock Lock AddPassword FindPassword"},
        {KeyChainItemClass(), "KeyChainItem", -9,
         "Handle Description Comment Label ServiceName AccountName | Delete"},
        {RegistryItemClass(), "RegistryItem", -3,
         "Parent KeyCount FolderCount Path | RegistryItem RegistryItem AddFolder Delete Value Value DefaultValue "
         "Child Item Name KeyType"},
        {OLEParameterClass(), "OLEParameter", 0, "PassByref Position Type | Value Value Value2D"},
        {AppleEventClass(), "AppleEvent", -9,
         "ReplyString ReplyBoolean ReplyInteger ReplyEnumerated ReplyMacType ReplySingle ReplyDouble "
         "ReplyFolderItem ReplyObjectSpecifier ReplyDescList ReplyRecord Timeout Ptr ReplyPtr | IntegerParam "
         "SingleParam DoubleParam BooleanParam StringParam MacTypeParam EnumeratedParam FolderItemParam "
         "DescListParam ObjectSpecifierParam RecordParam SetNullParam Send LoadFromTemplate"},
        {AppleEventObjectSpecifierClass(), "AppleEventObjectSpecifier", -9, "|"},
        {AppleEventTargetClass(), "AppleEventTarget", -9, "Remote Name Zone Computer PortType |"},
        {OLEObjectClass(), "OLEObject", 0,
         "| OLEObject OLEObject Invoke Invoke Invoke Invoke Property Property Operator_Lookup Operator_Lookup "
         "Operator_Lookup Operator_Convert Operator_Compare Operator_Add Operator_AddRight Operator_Subtract "
         "Operator_SubtractRight Operator_Multiply Operator_MultiplyRight Operator_Divide Operator_DivideRight "
         "Operator_IntegerDivide Operator_IntegerDivideRight Operator_Modulo Operator_ModuloRight "
         "Operator_Negate"},
        {OLEContainerClass(), "OLEContainer", 0, "ProgramID Content LicenseKey | Create Destroy ShowPropertyPages"},
        {MovieClass(), "Movie", 0, "MovieWidth MovieHeight BaseMovieWidth BaseMovieHeight Handle |"},
        {MoviePlayerClass(), "MoviePlayer", 0,
         "Controller Looping Palindrome AutoResize Border Speaker HasStep Movie ControllerWidth ControllerHeight "
         "QTMovieController | Play Stop getBoundPart"},
        {MoviePlayerActionClass(), "MoviePlayerAction", 0, "| PerformAction"},
        {NotePlayerClass(), "NotePlayer", 0, "Instrument | PlayNote"},
    };
    // The checks in this loop do not stop the test, so one run reports every class that differs,
    // and the class name tells which row it was.
    for (const Case& c : cases) {
        // Compares the characters; comparing the two pointers would say nothing about the names.
        EXPECT_STREQ(c.definition->className.CString(), c.className);
        EXPECT_EQ(c.definition->unavailablePlatforms, c.platforms) << c.className;
        EXPECT_EQ(Members(c.definition), c.members) << c.className;
    }
}

TEST(UnservedServices, AppleEventsKeepOnlyTheirTimeout)
{
    RegisterAppleEventClasses();
    HeldObject event(CreateInstance(AppleEventClass()));
    ASSERT_NE(event.object, nullptr);
    // The accessors are cast to these signatures before the call. Both take the object and the
    // property's own parameter value, and the setter takes the new value last.
    typedef int32_t (*Getter)(RuntimeObject*, int32_t);
    typedef void (*Setter)(RuntimeObject*, int32_t, int32_t);
    for (const InstanceVariable* p = AppleEventClass()->GetPropertyListHead(); p; p = p->Next()) {
        // Without a property of this name the loop would check nothing and still pass. The member
        // table test covers that case, since its AppleEvent row lists Timeout.
        if (p->name == "Timeout") {
            // The value goes in and comes back through the same parameter, so 30 must survive from
            // the setter call to the getter call.
            reinterpret_cast<Setter>(p->setter)(event, p->parameter, 30);
            EXPECT_EQ(reinterpret_cast<Getter>(p->getter)(event, p->parameter), 30);
        }
    }
    // The members share a few zero-answer functions (compiled code passes
    // its arguments and they are ignored): each is called as what it is.
    for (ObjectMethod* m = AppleEventClass()->methods; m; m = m->Next()) {
        if (m->name == "Send")
            EXPECT_EQ(reinterpret_cast<int32_t (*)()>(m->record.implementations[0].function)(), 0);
        // StringParam is called through two slots: slot 1 as a function that returns nothing, then
        // slot 0 as one that returns a number. The zero is read after the slot 1 call, so that
        // call has not changed the answer.
        if (m->name == "StringParam") {
            reinterpret_cast<void (*)()>(m->record.implementations[1].function)();
            EXPECT_EQ(reinterpret_cast<int32_t (*)()>(m->record.implementations[0].function)(), 0);
        }
    }
    // These three are looked up by name, after the registration at the top of the test, and only
    // their presence is checked.
    for (const char* name : {"AppleEventRecord", "AppleEventDescList", "AppleEventTemplate"})
        EXPECT_NE(getIntrinsicClass(string(name)), nullptr) << name;
}

TEST(UnservedServices, ResourceForksStoreNothing)
{
    HeldObject fork(appResourceForkGetter(nullptr, 0));
    ASSERT_NE(fork.object, nullptr);
    // The first object is still held here, so its address cannot be reused and two different
    // pointers really mean two objects.
    HeldObject another(appResourceForkGetter(nullptr, 0));
    EXPECT_NE(fork.object, another.object) << "a new object on every read";
    const string type("TEXT"), data("bytes"), name("n");
    EXPECT_EQ(resourceForkTypeCount(fork, 0), 0);
    // The data comes first, then the type, the number and the name. The read below asks for the
    // same type and 128, so its null answer shows that the added resource was not kept, not that
    // the wrong one was requested.
    resourceForkAddResource(fork, data.GetStringStorage(), type.GetStringStorage(), 128, name.GetStringStorage());
    EXPECT_EQ(resourceForkGetResource(fork, type.GetStringStorage(), 128), nullptr);
    // Sets the flag to 1 and expects 0 back for the same type and number. A setter that stored its
    // value would fail here.
    resourceForkSetLocked(fork, type.GetStringStorage(), 128, 1);
    EXPECT_EQ(resourceForkGetLocked(fork, type.GetStringStorage(), 128), 0);
}

TEST(UnservedServices, KeyChainsKeepNoSecrets)
{
    HeldObject chain(CreateInstance(KeyChainClass()));
    HeldObject item(CreateInstance(KeyChainItemClass()));
    const string description("mail");
    // Setter and getter are given the same attribute number, 0, so the null that comes back means
    // the text "mail" was dropped.
    KeyChainItemAttributeSetter(item, 0, description.GetStringStorage());
    EXPECT_EQ(KeyChainItemAttributeGetter(item, 0), nullptr);
    // The function takes the address of an object pointer and could replace what it points to. A
    // copy is passed so that item keeps its own pointer, and comparing the two afterwards shows
    // that the argument was left alone.
    RuntimeObject* byRef = item.object;
    EXPECT_EQ(KeyChainFindPassword(chain, &byRef), nullptr);
    EXPECT_EQ(byRef, item.object);
}

TEST(UnservedServices, TheRegistryRefusesAccessAndSpeechIsSilent)
{
    RegistryAccessErrorExceptionClass();
    // The recorder must be in place before the calls that raise. The test continues after each of
    // them, so their results can be checked as well.
    RaiseRecorder raises;
    HeldObject item(CreateInstance(RegistryItemClass()));
    const string path("HKEY_CURRENT_USER\\Software");
    RegistryItemPathCtor(item, path.GetStringStorage());
    EXPECT_EQ(RuntimeGetDefaultApplicationRegistryItem(), nullptr);
    // The vector holds two copies of the name, so exactly two exceptions, both of this class, must
    // have been recorded since the recorder was made. One more or one fewer fails.
    EXPECT_EQ(raises.raised(), std::vector<std::string>(2, "RegistryAccessErrorException"));
    // The counts answer -1, which cannot be confused with the 0 of an item that is merely empty.
    EXPECT_EQ(RegistryItemKeyCountGetter(item, 0), -1);
    EXPECT_EQ(RegistryItemFolderCountGetter(item, 0), -1);

    // Empties the record, so the final check sees only what the two speech calls raise and not the
    // registry's exceptions from above.
    raises.clear();
    const string phrase("hello");
    HeldObject spoken(stringToVariant(phrase.GetStringStorage()));
    RuntimeSpeak(spoken, 0);
    // The second call covers a null value together with a nonzero second argument; the first had a
    // text and 0. Neither may raise.
    RuntimeSpeak(nullptr, 1);
    EXPECT_TRUE(raises.raised().empty());
}

}  // namespace
