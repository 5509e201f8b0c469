// The Application class: its description, its fields and accessors, the
// version properties and menu handlers, and the hand-over of unhandled
// exceptions. The quit protocol and the start events run in the main-loop
// tests, which own the process's shutdown flag.
#include "Common/kernel/Application.h"

#include "Common/files/ConsoleApplication.h"
#include "Common/files/ResourceManager.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "support/AlertRecorder.h"
#include "support/CompiledSubclass.h"

#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>

#include <string>
#include <vector>

namespace {

// Walks the description's event list from its head, so the result keeps the list's order and
// comparing it checks the order as well as the names. A description without events gives an empty
// vector.
std::vector<std::string> EventNames(const ObjectDefinition* d)
{
    std::vector<std::string> names;
    for (const ObjectHook* h = d->hooks; h; h = h->Next()) names.push_back(h->name.CString());
    return names;
}

TEST(ApplicationTest, DescriptionListsItsMembersInTableOrder)
{
    ObjectDefinition* d = ApplicationClass();
    EXPECT_EQ(d, ApplicationClass()) << "built once";
    EXPECT_EQ(d->className, string("Application"));
    EXPECT_EQ(d->objectSize, 52);
    EXPECT_EQ(d->super, nullptr);
    EXPECT_EQ(d->staticRecords, 1);
    EXPECT_EQ(EventNames(d), (std::vector<std::string>{"Open", "Close", "EnableMenuItems", "NewDocument",
                                                       "OpenDocument", "HandleAppleEvent", "Activate", "Deactivate",
                                                       "UnhandledException"}));
    // One expected property. A null setter means that the property must have no setter function,
    // and parameter is the number handed to the getter and setter: MouseCursor's 24 is what a
    // later test passes to objGetter.
    struct Row {
        const char* name;
        const char* getter;
        const char* setter;
        int32_t parameter;
        int32_t mask;
    };
    // The rows stand in list order, because the loop below steps through the list and this table
    // together; a property inserted in the middle shifts every later row. Properties that share a
    // getter are told apart by the parameter alone: AppIntegerVersionStuffGetter serves six with 0
    // to 5, AppStringVersionStuffGetter three with 0 to 2.
    const Row rows[17] = {
        {"MouseCursor", "objGetter", "appMouseCursorSetter", 24, 0},
        {"ResourceFork", "appResourceForkGetter", nullptr, 0, -9},
        {"MDIWindow", "objGetter", "objSetter", 28, 0},
        {"BalloonHelpVisible", "AppBalloonHelpVisibleGetter", "AppBalloonHelpVisibleSetter", 32, 0},
        {"MajorVersion", "AppIntegerVersionStuffGetter", nullptr, 0, 0},
        {"MinorVersion", "AppIntegerVersionStuffGetter", nullptr, 1, 0},
        {"BugVersion", "AppIntegerVersionStuffGetter", nullptr, 2, 0},
        {"StageCode", "AppIntegerVersionStuffGetter", nullptr, 3, 0},
        {"NonReleaseVersion", "AppIntegerVersionStuffGetter", nullptr, 4, 0},
        {"RegionCode", "AppIntegerVersionStuffGetter", nullptr, 5, 0},
        {"ShortVersion", "AppStringVersionStuffGetter", nullptr, 0, 0},
        {"LongVersion", "AppStringVersionStuffGetter", nullptr, 1, 0},
        {"PackageInfo", "AppStringVersionStuffGetter", nullptr, 2, 0},
        {"MenuBar", "AppMenuBarGetter", "AppMenuBarSetter", 0, 0},
        {"DockItem", "AppDockItemGetter", nullptr, 0, -9},
        {"AutoQuit", "AppAutoCloseGetter", "AppAutoCloseSetter", 0, 0},
        {"ExecutableFile", "AppFolderItemGetter", nullptr, 0, 0},
    };
    const InstanceVariable* p = d->GetPropertyListHead();
    for (const Row& row : rows) {
        // Stops the test before the null pointer is read when the list is shorter than the table.
        ASSERT_NE(p, nullptr) << row.name;
        EXPECT_EQ(p->name, string(row.name));
        EXPECT_STREQ(p->getterName, row.getter) << row.name;
        if (row.setter)
            EXPECT_STREQ(p->setterName, row.setter) << row.name;
        else
            EXPECT_EQ(p->setter, nullptr) << row.name;
        EXPECT_EQ(p->parameter, row.parameter) << row.name;
        EXPECT_EQ(p->unavailablePlatforms, row.mask) << row.name;
        p = p->Next();
    }
    // The list must end where the table does: an eighteenth property would leave p set here.
    EXPECT_EQ(p, nullptr);
    std::vector<std::string> methods;
    // Joins each method's name with the entry name of its first implementation, so that one
    // comparison covers order, names and bindings.
    for (const ObjectMethod* m = d->methods; m; m = m->Next())
        methods.push_back(std::string(m->name.CString()) + " " + m->record.implementations[0].entryName);
    EXPECT_EQ(methods, (std::vector<std::string>{"NewDocument ApplicationNewDocument",
                                                 "OpenDocument ApplicationOpenDocument", "DoEvents RuntimeDoEvents",
                                                 "_AddMenuHandler ApplicationAddMenuHandler"}));
}

TEST(ApplicationTest, ReadableAndWriteableAreInterfacesOfThreeMethods)
{
    for (ObjectDefinition* d : {ReadableInterface(), WriteableInterface()}) {
        EXPECT_EQ(d->isInterface, 1);
        EXPECT_EQ(d->nonGUI, 1);
        EXPECT_EQ(d->objectSize, 24);
        int count = 0;
        // Each interface method has an entry with flags 4 but no function behind it.
        for (const ObjectMethod* m = d->methods; m; m = m->Next()) {
            ++count;
            EXPECT_EQ(m->record.flags, 4);
            EXPECT_EQ(m->record.implementations[0].function, nullptr);
        }
        EXPECT_EQ(count, 3);
    }
    EXPECT_EQ(ReadableInterface()->className, string("Readable"));
    EXPECT_EQ(WriteableInterface()->methods->name, string("Write"));
}

TEST(ApplicationTest, AFreshApplicationObject)
{
    RuntimeObject* app = CreateInstance(ApplicationClass());
    // A view of the same object that reads its fields directly, so a setter can be checked without
    // going through the matching getter.
    ApplicationObject* fields = reinterpret_cast<ApplicationObject*>(app);
    EXPECT_EQ(AppAutoCloseGetter(app, 0), 1);
    // The numbers 32, 24 and 28 are the parameters that the property table above gives for
    // BalloonHelpVisible, MouseCursor and MDIWindow.
    EXPECT_EQ(AppBalloonHelpVisibleGetter(app, 32), 0);
    EXPECT_EQ(objGetter(app, 24), nullptr);
    EXPECT_EQ(AppMenuBarGetter(app, 0), nullptr);
    // Unlike MouseCursor, which starts out nil, this property yields an object on a fresh
    // application. The getter hands over a reference, which is released below.
    RuntimeObject* mdi = objGetter(app, 28);
    ASSERT_NE(mdi, nullptr);
    EXPECT_EQ(string(mdi->objectClass->name), string("MDIWindow"));
    RuntimeUnlockObject(mdi);
    AppAutoCloseSetter(app, 0, 0);
    // Goes in as 7 and reads back as 1, so the value acts as a boolean in which anything but zero
    // is true.
    AppBalloonHelpVisibleSetter(app, 32, 7);
    EXPECT_EQ(fields->mAutoQuit, 0);
    EXPECT_EQ(AppBalloonHelpVisibleGetter(app, 32), 1);

    // Any object will do as the menu bar, since only its reference count matters. Creation gives
    // it 1, the setter makes that 2 and the getter 3; the two unlocks then leave the application's
    // own reference.
    RuntimeObject* bar = CreateInstance(ApplicationClass());
    AppMenuBarSetter(app, 0, bar);
    EXPECT_EQ(bar->refCount, 2);
    RuntimeObject* got = AppMenuBarGetter(app, 0);
    EXPECT_EQ(got, bar);
    EXPECT_EQ(bar->refCount, 3);
    RuntimeUnlockObject(got);
    RuntimeUnlockObject(bar);

    // The global is set without taking a reference, so the unlock that follows still destroys the
    // object. If the destructor left the global alone, it would point at freed memory.
    gApplicationObject = app;
    RuntimeUnlockObject(app);  // the destructor forgets the registered object
    EXPECT_EQ(gApplicationObject, nullptr);
}

TEST(ApplicationTest, AccessorsReportANilApplication)
{
    // Each case names the source line and the condition text that the alert has to carry. The call
    // returns after reporting, which lets the loop go on to the next one.
    struct Case {
        std::function<void()> call;
        long line;
        const char* condition;
    } cases[] = {
        {[] { AppAutoCloseGetter(nullptr, 0); }, 473, "self"},
        {[] { AppAutoCloseSetter(nullptr, 0, 1); }, 491, "self"},
        {[] { AppMenuBarGetter(nullptr, 0); }, 847, "app"},
        {[] { AppMenuBarSetter(nullptr, 0, nullptr); }, 875, "app"},
        {[] { ApplicationAddMenuHandler(nullptr, nullptr, nullptr); }, 1335, "self"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so that firedOnce counts the alerts of this call only.
        AlertRecorder alerts;
        c.call();
        EXPECT_TRUE(alerts.firedOnce("../Common/application", c.line, c.condition)) << c.line;
    }
}

// The test never calls these two; it compares their addresses to see which one the map holds.
int32_t FirstHandler(RuntimeObject*, int32_t) { return 1; }
int32_t SecondHandler(RuntimeObject*, int32_t) { return 2; }

TEST(ApplicationTest, MenuHandlersAreKeptByNameWithoutRegardToCase)
{
    RuntimeObject* app = CreateInstance(ApplicationClass());
    ApplicationObject* fields = reinterpret_cast<ApplicationObject*>(app);
    string name("FileOpen");
    // Comes first, while the object has no map yet, to show that the map is made only when there
    // is a handler to store.
    ApplicationAddMenuHandler(app, name.GetStringStorage(), nullptr);
    EXPECT_EQ(fields->mMenuHandlers, nullptr) << "a null handler makes no map";
    {
        AlertRecorder alerts;
        ApplicationAddMenuHandler(app, nullptr, (void*)FirstHandler);
        EXPECT_TRUE(alerts.firedOnce("../Common/application", 1336, "name"));
    }
    ApplicationAddMenuHandler(app, name.GetStringStorage(), (void*)FirstHandler);
    string other("FILEOPEN");
    // The same name in another case replaces the first handler instead of adding a second entry,
    // as the lookup by a third spelling shows.
    ApplicationAddMenuHandler(app, other.GetStringStorage(), (void*)SecondHandler);
    void* found = nullptr;
    ASSERT_NE(fields->mMenuHandlers, nullptr);
    EXPECT_TRUE(fields->mMenuHandlers->GetEntry(string("fileopen"), found));
    EXPECT_EQ(found, (void*)SecondHandler);
    RuntimeUnlockObject(app);
}

// The process's resource table holds no version record until the case adds
// one, and keeps it: a process of its own.
TEST(ApplicationDeathTest, VersionPropertiesComeFromTheVersionRecord)
{
    RunInFreshProcess([] {
        // Without a record, numbers read as -1 and texts as null storage. The getters are given no
        // application object here or below, so the answers come from the resource alone.
        EXPECT_EQ(AppIntegerVersionStuffGetter(nullptr, 0), -1);
        EXPECT_EQ(AppStringVersionStuffGetter(nullptr, 0), nullptr) << "the empty string";

        // Major 1, minor 2, bug 3, non-release 4, stage 5, region 6, then the
        // three texts.
        static unsigned char record[24 + 4 + 5 + 3];
        // These six numbers fill the first 24 bytes in the machine's own byte order. Three texts
        // follow, each led by a length byte: 1+3, 1+4 and 1+2, together 12.
        const int32_t numbers[6] = {1, 2, 3, 4, 5, 6};
        memcpy(record, numbers, sizeof numbers);
        // Each length byte is a literal of its own, because a hex escape takes every hex digit
        // that follows: written as one literal, \x031 would swallow the 1 of the text. The count
        // of 12 leaves out the terminating zero.
        memcpy(record + 24, "\x03" "1.2" "\x04" "long" "\x02" "pk", 12);
        gResourceManager.Add(0x56455253, 0, record, sizeof record, 0);
        // Indexed by selector. Selectors 3 and 4 read the fifth and the fourth number, the others
        // read in order, and 6 lies past the last one and gives -1 even though a record is
        // present.
        const int32_t expected[7] = {1, 2, 3, 5, 4, 6, -1};  // StageCode is the fifth number
        for (int32_t selector = 0; selector < 7; ++selector)
            EXPECT_EQ(AppIntegerVersionStuffGetter(nullptr, selector), expected[selector]) << selector;
        // The last entry is for a selector past the three texts, which gives the empty string.
        const char* texts[4] = {"1.2", "long", "pk", ""};
        for (int32_t selector = 0; selector < 4; ++selector) {
            stringStorage* storage = AppStringVersionStuffGetter(nullptr, selector);
            const string text(storage);
            stringStorage::RemoveReference(storage);  // the getter's reference
            EXPECT_EQ(text, string(texts[selector])) << selector;
            if (selector < 3) {
                EXPECT_EQ(text.GetEncoding(), kEncodingUTF8);
            }
        }
    });
}

// The handler is a plain function pointer with no room for test state, so it reports through these
// globals. gUnhandledAnswer goes the other way: the test sets it before each call.
int gUnhandledCalls;
RuntimeObject* gUnhandledSeen;
int32_t gUnhandledAnswer;

bool gNestedResult;

int32_t UnhandledHandler(RuntimeObject* app, RuntimeObject* exception)
{
    ++gUnhandledCalls;
    gUnhandledSeen = exception;
    EXPECT_EQ(app, gApplicationObject);
    // What an exception this handler leaves unhandled comes to: not the
    // event again.
    gNestedResult = TryApplicationUnhandledException(exception);
    // Decides the outer call's result: 1 makes TryApplicationUnhandledException return true, 0
    // makes it return false.
    return gUnhandledAnswer;
}

TEST(ApplicationTest, UnhandledExceptionsGoToTheApplicationButNeverAnEndException)
{
    gUnhandledCalls = 0;
    // Kept so that the global can be put back at the end; the console test below needs it to be
    // null when it starts.
    RuntimeObject* const previous = gApplicationObject;
    gApplicationObject = nullptr;
    RuntimeObject* exception = CreateInstance(ApplicationClass());  // any object will do
    EXPECT_FALSE(TryApplicationUnhandledException(exception)) << "no application object";

    CompiledSubclass subclass(ApplicationClass());
    subclass.Handle(kAppUnhandledExceptionEvent, (void*)UnhandledHandler);
    gApplicationObject = subclass.New();
    gUnhandledAnswer = 1;
    EXPECT_TRUE(TryApplicationUnhandledException(exception));
    EXPECT_EQ(gUnhandledSeen, exception);
    gUnhandledAnswer = 0;
    EXPECT_FALSE(TryApplicationUnhandledException(exception));
    // Two outer calls give two handler runs, although each run tries to raise the event again. If
    // the nested attempt got through, the handler would call itself without end.
    EXPECT_EQ(gUnhandledCalls, 2) << "never from inside the handler";
    EXPECT_FALSE(gNestedResult);

    // The application and its handler are still in place, so the false result and the unchanged
    // count come from the exception's class.
    RuntimeObject* end = CreateInstance(EndExceptionClass());
    EXPECT_FALSE(TryApplicationUnhandledException(end));
    EXPECT_EQ(gUnhandledCalls, 2);
    RuntimeUnlockObject(end);
    // Released before the global is restored, because the global is the only pointer to this
    // object.
    RuntimeUnlockObject(gApplicationObject);
    gApplicationObject = previous;
    RuntimeUnlockObject(exception);
}

}  // namespace

namespace {

std::string ClassName(RuntimeObject* object)
{
    return stringStorage::CString(object->objectClass->name);
}

TEST(ApplicationTest, AConsoleApplicationRegistersItsObjectAndFiresNothing)
{
    // Guards the last check of this test, which has to show that console registration leaves this
    // global alone.
    ASSERT_EQ(gApplicationObject, nullptr);
    RuntimeRegisterConsoleAppObject(nullptr, 0x100);  // only the low byte asks for a service
    ASSERT_NE(GetConsoleApplicationObject(), nullptr);
    EXPECT_EQ(ClassName(GetConsoleApplicationObject()), "ConsoleApplication");
    // With no object given, the runtime makes one itself and the flag picks its class. Registering
    // again replaces the object of the earlier call.
    RuntimeRegisterConsoleAppObject(nullptr, 1);
    EXPECT_EQ(ClassName(GetConsoleApplicationObject()), "ServiceApplication");
    RuntimeObject* mine = CreateInstance(ApplicationClass());
    RuntimeRegisterConsoleAppObject(mine, 0);
    EXPECT_EQ(GetConsoleApplicationObject(), mine);
    EXPECT_EQ(mine->refCount, 3) << "the console object's reference and one more";
    EXPECT_EQ(gApplicationObject, nullptr);
}

}  // namespace
