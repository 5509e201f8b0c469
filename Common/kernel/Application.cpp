// The Application class and the quit protocol (see Application.h).
#include "Common/kernel/Application.h"

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/ResourceManagerElf.h"
#include "Common/builtins/BuiltinClasses.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemObject.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/RuntimeViewWindow.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FailedAssertion.h"

// Members whose functions live elsewhere; declared only to take their
// addresses for the class's tables.
extern "C" {
void appResourceForkGetter();
void AppDockItemGetter();
void RuntimeDoEvents();
}

// DestroyApplication clears this when the registered instance dies, so code that has just run
// handlers must read it again or hold a reference of its own.
RuntimeObject* gApplicationObject;

// FindApplicationHandler indexes this table by ApplicationEvent, so the rows must stay in the
// order of that enum: kAppOpenDocumentEvent is 4 and row 4 is OpenDocument.
ObjectHookTemplate ApplicationHooks[9] = {
    {0, "Open", nullptr, nullptr, nullptr, 0},
    {0, "Close", nullptr, nullptr, nullptr, 0},
    {0, "EnableMenuItems", nullptr, nullptr, nullptr, 0},
    {0, "NewDocument", nullptr, nullptr, nullptr, 0},
    {0, "OpenDocument", "item As FolderItem", nullptr, nullptr, 0},
    {0, "HandleAppleEvent", "theEvent As AppleEvent, eventClass As String, eventID As String", "Boolean",
     nullptr, 0},
    {0, "Activate", nullptr, nullptr, nullptr, 0},
    {0, "Deactivate", nullptr, nullptr, nullptr, 0},
    {0, "UnhandledException", "error As RuntimeException", "Boolean", nullptr, 0},
};

namespace {

// Goes to DisplayRuntimeError with every failed Check. The line numbers passed beside it are
// literals, so they do not follow the positions of the calls in this file.
const char kApplicationFile[] = "../Common/application";

// 1 while the application's UnhandledException event runs.
uint8_t sInUnhandledException;

// The cast works because ApplicationObject begins with the RuntimeObject header. Null is not
// tested here, so callers test `app` before they touch a field.
ApplicationObject* Fields(RuntimeObject* app)
{
    return reinterpret_cast<ApplicationObject*>(app);
}

// Reports a failed condition and hands it back. The report does not stand in for leaving the
// function: each caller must still return when this answers false.
bool Check(bool holds, long line, const char* condition)
{
    if (!holds) DisplayRuntimeError(4, kApplicationFile, line, condition, nullptr);
    return holds;
}

void ConstructApplication(RuntimeObject* app)
{
    ApplicationObject* fields = Fields(app);
    fields->mMouseCursor = nullptr;
    // The field keeps the reference that comes with the new instance, and DestroyApplication gives
    // it back.
    fields->mMDIWindow = CreateInstance(MDIWindowClass());
    fields->mBalloonHelpVisible = 0;
    fields->mQuitting = 0;
    fields->mMenuBar = nullptr;
    fields->mMenuHandlers = nullptr;
    fields->mReserved = nullptr;
    // AutoQuit starts out on, so ApplicationAutoQuit answers true until the setter stores 0.
    fields->mAutoQuit = 1;
}

// Gives back what the constructor and the setters stored. Each field is set to null after its
// release, so nothing is left pointing at an object that may be gone.
void DestroyApplication(RuntimeObject* app)
{
    ApplicationObject* fields = Fields(app);
    RuntimeUnlockObject(fields->mMDIWindow);
    fields->mMDIWindow = nullptr;
    if (fields->mReserved) RuntimeUnlockObject(fields->mReserved);
    fields->mReserved = nullptr;
    // The map exists only if ApplicationAddMenuHandler stored a handler. It belongs to this object
    // alone and is deleted, not unlocked.
    if (fields->mMenuHandlers) {
        delete fields->mMenuHandlers;
        fields->mMenuHandlers = nullptr;
    }
    RuntimeUnlockObject(fields->mMenuBar);
    fields->mMenuBar = nullptr;
    RuntimeUnlockObject(fields->mMouseCursor);
    fields->mMouseCursor = nullptr;
    // Another Application instance may be destroyed while the registered one lives on; only the
    // registered one clears the global.
    if (gApplicationObject == app) gApplicationObject = nullptr;
}

// The windows that carry a language Window object.
RuntimeObject* ViewOfRuntimeWindow(Window* window)
{
    unsigned long value = 0;
    // The property marks a window as a RuntimeViewWindow, and only its presence counts, not
    // `value`. The test must come before the static_cast, which would be undefined for a window of
    // another class.
    if (!window->getProperty(string("RuntimeViewWindow"), value)) return nullptr;
    return static_cast<RuntimeViewWindow*>(window)->GetView();
}

// Walk callback of the asking pass. A window without a language view has no say in the quit, so
// the walk goes on past it.
bool AskCancelClose(Window* window, void*)
{
    if (!Check(window != nullptr, 1372, "wnd")) return true;
    RuntimeObject* view = ViewOfRuntimeWindow(window);
    if (!view) return true;
    return !FireCancelCloseEvent(view, true);  // true cancels: stop the walk
}

// Walk callback of the closing pass. By now no window has cancelled, so it answers true for each
// window and the walk is not cut short.
bool CloseRuntimeWindow(Window* window, void*)
{
    if (!Check(window != nullptr, 1372, "wnd")) return true;
    if (ViewOfRuntimeWindow(window)) window->Close();
    return true;
}

// The quit protocol; `status`, when given, becomes the exit status once the
// quit goes ahead.
bool Quit(bool raiseEnd, const int32_t* status)
{
    // The test comes first: when it refuses, neither the exit status nor the main loop has been
    // touched.
    if (!TestApplicationQuit()) return false;
    // Stored before the raise, so that the status is in place whether or not control comes back
    // from RaiseExceptionClass.
    if (status) SetExitStatus(*status);
    // A Quit called from inside the UnhandledException handler raises nothing and goes straight on
    // to SignalShutdown.
    if (raiseEnd && !sInUnhandledException) RaiseExceptionClass(EndExceptionClass());
    SignalShutdown();
    return true;
}

}  // namespace

// Builds the class record on the first call and returns the same static record from then on. The
// types of properties and parameters come from other class builders, which are called while this
// one is being filled.
ObjectDefinition* ApplicationClass()
{
    static ObjectDefinition definition;
    // The class name doubles as the "already built" mark. It is assigned last, so a name that is
    // set means the tables are complete.
    if (!definition.className.IsEmpty()) return &definition;

    // The number after the setter's name is the parameter for the accessors. For objGetter and
    // objSetter it is a field offset (MDIWindow: 28), for the version getters a selector:
    // BugVersion carries 2, which AppIntegerVersionStuffGetter answers with bugVersion.
    static ObjectInstanceTemplate properties[17] = {
        {0, "MouseCursor", nullptr, (void*)objGetter, "objGetter", (void*)appMouseCursorSetter,
         "appMouseCursorSetter", 24, 0},
        {0, "ResourceFork", nullptr, (void*)appResourceForkGetter, "appResourceForkGetter", nullptr, nullptr, 0,
         -9},
        {0, "MDIWindow", nullptr, (void*)objGetter, "objGetter", (void*)objSetter, "objSetter", 28, 0},
        {0, "BalloonHelpVisible", &booleanType, (void*)AppBalloonHelpVisibleGetter,
         "AppBalloonHelpVisibleGetter", (void*)AppBalloonHelpVisibleSetter, "AppBalloonHelpVisibleSetter", 32,
         0},
        {0, "MajorVersion", &integerType, (void*)AppIntegerVersionStuffGetter, "AppIntegerVersionStuffGetter",
         nullptr, nullptr, 0, 0},
        {0, "MinorVersion", &integerType, (void*)AppIntegerVersionStuffGetter, "AppIntegerVersionStuffGetter",
         nullptr, nullptr, 1, 0},
        {0, "BugVersion", &integerType, (void*)AppIntegerVersionStuffGetter, "AppIntegerVersionStuffGetter",
         nullptr, nullptr, 2, 0},
        {0, "StageCode", &integerType, (void*)AppIntegerVersionStuffGetter, "AppIntegerVersionStuffGetter",
         nullptr, nullptr, 3, 0},
        {0, "NonReleaseVersion", &integerType, (void*)AppIntegerVersionStuffGetter,
         "AppIntegerVersionStuffGetter", nullptr, nullptr, 4, 0},
        {0, "RegionCode", &integerType, (void*)AppIntegerVersionStuffGetter, "AppIntegerVersionStuffGetter",
         nullptr, nullptr, 5, 0},
        {0, "ShortVersion", &stringType, (void*)AppStringVersionStuffGetter, "AppStringVersionStuffGetter",
         nullptr, nullptr, 0, 0},
        {0, "LongVersion", &stringType, (void*)AppStringVersionStuffGetter, "AppStringVersionStuffGetter",
         nullptr, nullptr, 1, 0},
        {0, "PackageInfo", &stringType, (void*)AppStringVersionStuffGetter, "AppStringVersionStuffGetter",
         nullptr, nullptr, 2, 0},
        {0, "MenuBar", nullptr, (void*)AppMenuBarGetter, "AppMenuBarGetter", (void*)AppMenuBarSetter,
         "AppMenuBarSetter", 0, 0},
        {0, "DockItem", nullptr, (void*)AppDockItemGetter, "AppDockItemGetter", nullptr, nullptr, 0, -9},
        {0, "AutoQuit", &booleanType, (void*)AppAutoCloseGetter, "AppAutoCloseGetter", (void*)AppAutoCloseSetter,
         "AppAutoCloseSetter", 0, 0},
        {0, "ExecutableFile", nullptr, (void*)AppFolderItemGetter, "AppFolderItemGetter", nullptr, nullptr, 0, 0},
    };
    // Types that come from a function are filled in here by row number, counted from 0: 13 is
    // MenuBar, 14 DockItem, 16 ExecutableFile. A row inserted above any of these shifts the
    // numbers, and the count given to FillInstances changes too.
    properties[0].type = MouseCursorClass();
    properties[1].type = ResourceForkClass();
    properties[2].type = MDIWindowClass();
    properties[13].type = MenuBarClass();
    properties[14].type = DockItemClass();
    properties[16].type = FolderItemType();

    static ObjectParameterTemplate openDocumentParameters[1] = {
        {"Item", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    openDocumentParameters[0].parameterType = FolderItemType();
    static ObjectParameterTemplate doEventsParameters[1] = {
        {"milliseconds", &integerType, 0, 1, {0, 0}, -1, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate menuHandlerParameters[2] = {
        {"name", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"handler", &externalPtrType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[4];
    SetUpMethod(methods[0], "NewDocument", nullptr, 0, nullptr, (void*)ApplicationNewDocument,
                "ApplicationNewDocument", 0);
    methods[0].implementations[1].attributes[0] = 4;
    SetUpMethod(methods[1], "OpenDocument", openDocumentParameters, 1, nullptr, (void*)ApplicationOpenDocument,
                "ApplicationOpenDocument", 0);
    methods[1].implementations[1].attributes[0] = 4;
    SetUpMethod(methods[2], "DoEvents", doEventsParameters, 1, nullptr, (void*)RuntimeDoEvents, "RuntimeDoEvents",
                0);
    SetUpMethod(methods[3], "_AddMenuHandler", menuHandlerParameters, 2, nullptr,
                (void*)ApplicationAddMenuHandler, "ApplicationAddMenuHandler", 0);

    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(ApplicationObject);
    definition.SetPropertyListHead(nullptr);
    definition.methods = nullptr;
    definition.constructor = ConstructApplication;
    definition.destructor = DestroyApplication;
    // The counts here and in the two calls below repeat the array sizes 9, 17 and 4 by hand and
    // must change with them.
    FillHooks(&definition, ApplicationHooks, 9);
    definition.SetPropertyListHead(FillInstances(properties, 17));
    definition.methods = FillMethods(methods, 4);
    // Must stay the last assignment, because it marks the record as built.
    definition.className = string("Application");
    return &definition;
}

namespace {

// Completes an interface record for ReadableInterface and WriteableInterface. `methods` must hold
// exactly three entries, as the count is fixed below, and must outlive the call; both callers pass
// a static array.
void BuildInterface(ObjectDefinition& definition, PropertyMethod* methods, const char* name)
{
    definition.isInterface = 1;
    definition.staticRecords = 1;
    definition.nonGUI = 1;
    // An interface has no fields of its own, so its size is that of the bare object header.
    definition.objectSize = sizeof(RuntimeObject);
    definition.methods = FillMethods(methods, 3);
    definition.className = string(name);
}

}  // namespace

// Built once, with the name as the mark, like ApplicationClass. The methods carry no function and
// no function name: the record gives only their signatures.
ObjectDefinition* ReadableInterface()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectParameterTemplate readParameters[2] = {
        {"Count", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"encoding", nullptr, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    readParameters[1].parameterType = TextEncodingClass();
    static PropertyMethod methods[3];
    SetUpMethod(methods[0], "Read", readParameters, 2, &stringType, nullptr, nullptr, kTemplateConsole);
    SetUpMethod(methods[1], "EOF", nullptr, 0, &booleanType, nullptr, nullptr, kTemplateConsole);
    SetUpMethod(methods[2], "ReadError", nullptr, 0, &booleanType, nullptr, nullptr, kTemplateConsole);
    BuildInterface(definition, methods, "Readable");
    return &definition;
}

// Follows the same steps as ReadableInterface; only the method table differs.
ObjectDefinition* WriteableInterface()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectParameterTemplate writeParameters[1] = {
        {"text", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[3];
    SetUpMethod(methods[0], "Write", writeParameters, 1, nullptr, nullptr, nullptr, kTemplateConsole);
    SetUpMethod(methods[1], "Flush", nullptr, 0, nullptr, nullptr, nullptr, kTemplateConsole);
    SetUpMethod(methods[2], "WriteError", nullptr, 0, &booleanType, nullptr, nullptr, kTemplateConsole);
    BuildInterface(definition, methods, "Writeable");
    return &definition;
}

// A null `app` gives null, so callers can pass gApplicationObject without testing it and need to
// test only the result.
void* FindApplicationHandler(RuntimeObject* app, ApplicationEvent event)
{
    return app ? FindObjectCode(app, ApplicationHooks[event].hook) : nullptr;
}

// Passes the handler nothing but `app`. Events with parameters need a call of their own, as
// ApplicationOpenDocument makes for the item.
void FireApplicationEvent(RuntimeObject* app, ApplicationEvent event)
{
    if (void* handler = FindApplicationHandler(app, event)) CallEventHandler<void>(handler, app);
}

bool ApplicationAutoQuit(RuntimeObject* app)
{
    return app && Fields(app)->mAutoQuit != 0;
}

bool TestApplicationQuit()
{
    RuntimeObject* app = gApplicationObject;
    // Without an application object the quit goes ahead at once: no window is asked and none is
    // closed here.
    if (!app) return true;
    // A CancelClose or Close handler may call Quit itself. That nested call ends here with false
    // instead of starting a second walk over the windows.
    if (Fields(app)->mQuitting) return false;
    // Handlers may drop the application's other references meanwhile.
    RuntimeLockObject(app);
    Fields(app)->mQuitting = 1;
    // All windows are asked before any is closed. If the third of three cancels, the first two are
    // still open and the application carries on unchanged.
    if (!IterateRuntimeWindowList(AskCancelClose, nullptr)) {
        // Without this reset every later quit would be refused as already running.
        Fields(app)->mQuitting = 0;
        RuntimeUnlockObject(app);
        return false;
    }
    IterateRuntimeWindowList(CloseRuntimeWindow, nullptr);
    // Reads the global again instead of using `app`, because the handlers that have run since may
    // have changed it.
    if (gApplicationObject) FireApplicationEvent(gApplicationObject, kAppCloseEvent);
    // The flag is cleared before the reference is dropped, since dropping it may destroy `app`.
    Fields(app)->mQuitting = 0;
    RuntimeUnlockObject(app);
    return true;
}

bool TryApplicationUnhandledException(RuntimeObject* exception)
{
    // An exception the UnhandledException handler itself leaves unhandled
    // would come back here, and so on without end: it is not handed to the
    // application again.
    if (sInUnhandledException) return false;
    bool handled = false;
    // Quit reads this flag as well, and raises no EndException while it is set.
    sInUnhandledException = 1;
    // EndException is how Quit unwinds the compiled caller, not an error, so the answer for it is
    // false and the handler is not called.
    if (!RuntimeObjectIsa(exception, LookupObjectDefinition(EndExceptionClass()))) {
        if (void* handler = FindApplicationHandler(gApplicationObject, kAppUnhandledExceptionEvent))
            handled = CallEventHandler<int32_t>(handler, gApplicationObject, exception) != 0;
    }
    sInUnhandledException = 0;
    return handled;
}

extern "C" {

// Returns 1 when the quit goes ahead and 0 when a window cancelled or a quit test was already
// running. The context argument is not used.
int32_t ApplicationQuit(void*, int32_t raiseEnd)
{
    return Quit(raiseEnd != 0, nullptr) ? 1 : 0;
}

void QZ_ApplicationQuit(int32_t status)
{
    // The status travels by address so that Quit stores it only after the test has passed; a
    // cancelled quit leaves the earlier exit status alone.
    Quit(true, &status);
}

void appMouseCursorSetter(RuntimeObject* app, int32_t, RuntimeObject* cursor)
{
    if (!app) return;
    // The field still holds the old cursor here, so both references are dealt with in one call.
    // After the assignment below the old one could no longer be released.
    RuntimeLockUnlockObjects(cursor, Fields(app)->mMouseCursor);
    Fields(app)->mMouseCursor = cursor;
    UpdateMouseCursor();
}

int32_t AppBalloonHelpVisibleGetter(RuntimeObject* app, int32_t)
{
    return app && Fields(app)->mBalloonHelpVisible ? 1 : 0;
}

void AppBalloonHelpVisibleSetter(RuntimeObject* app, int32_t, int32_t value)
{
    // Compared with 0 before it is narrowed: 256 cast straight to uint8_t would become 0 and read
    // as false.
    if (app) Fields(app)->mBalloonHelpVisible = (uint8_t)(value != 0);
}

// The selectors are the parameters in the property table of ApplicationClass. Absent version
// information and an unknown selector both give -1.
int32_t AppIntegerVersionStuffGetter(RuntimeObject*, int32_t selector)
{
    const VersionInfo* info = ResourceManagerElf::GetVersionInfo();
    if (!info) return -1;
    switch (selector) {
    case 0: return info->majorVersion;
    case 1: return info->minorVersion;
    case 2: return info->bugVersion;
    case 3: return info->stageCode;
    case 4: return info->nonReleaseVersion;
    case 5: return info->regionCode;
    }
    return -1;
}

// Takes selectors 0 to 2. Where the integer getter answers -1, this one answers with an empty
// string.
stringStorage* AppStringVersionStuffGetter(RuntimeObject*, int32_t selector)
{
    const VersionInfo* info = ResourceManagerElf::GetVersionInfo();
    if (info) {
        switch (selector) {
        case 0: return info->shortVersion.ExtractStringStorage();
        case 1: return info->longVersion.ExtractStringStorage();
        case 2: return info->packageInfo.ExtractStringStorage();
        }
    }
    return string().ExtractStringStorage();
}

RuntimeObject* AppFolderItemGetter(RuntimeObject*, int32_t)
{
    RuntimeObject* file = CreateInstance(FolderItemClass());
    if (!Check(file != nullptr, 1653, "ret")) return nullptr;
    FolderItemObject* fields = reinterpret_cast<FolderItemObject*>(file);
    // The new instance may already own an mImp. It is deleted before the pointer is overwritten,
    // or it would leak.
    delete fields->mImp;
    fields->mImp = FolderItemImpUnix::GetAppFolderItem();
    return file;
}

RuntimeObject* AppMenuBarGetter(RuntimeObject* app, int32_t)
{
    if (!Check(app != nullptr, 847, "app")) return nullptr;
    // The caller receives a reference of its own, apart from the one the field holds, and has to
    // release it.
    RuntimeLockObject(Fields(app)->mMenuBar);
    return Fields(app)->mMenuBar;
}

void AppMenuBarSetter(RuntimeObject* app, int32_t, RuntimeObject* menuBar)
{
    if (!Check(app != nullptr, 875, "app")) return;
    // Swaps the references while the field still holds the old menu bar, as appMouseCursorSetter
    // does.
    RuntimeLockUnlockObjects(menuBar, Fields(app)->mMenuBar);
    Fields(app)->mMenuBar = menuBar;
}

int32_t AppAutoCloseGetter(RuntimeObject* app, int32_t)
{
    if (!Check(app != nullptr, 473, "self")) return 0;
    return Fields(app)->mAutoQuit ? 1 : 0;
}

void AppAutoCloseSetter(RuntimeObject* app, int32_t, int32_t value)
{
    if (!Check(app != nullptr, 491, "self")) return;
    Fields(app)->mAutoQuit = (uint8_t)(value != 0);
}

// The language's NewDocument method runs the event of the same name, and does nothing when the
// application does not implement it.
void ApplicationNewDocument(RuntimeObject* app)
{
    FireApplicationEvent(app, kAppNewDocumentEvent);
}

void ApplicationOpenDocument(RuntimeObject* app, RuntimeObject* item)
{
    if (void* handler = FindApplicationHandler(app, kAppOpenDocumentEvent))
        CallEventHandler<void>(handler, app, item);
}

void ApplicationAddMenuHandler(RuntimeObject* app, stringStorage* name, void* handler)
{
    if (!Check(app != nullptr, 1335, "self")) return;
    if (!Check(name != nullptr, 1336, "name")) return;
    // A null handler is dropped without a report, and before the map is created.
    if (!handler) return;
    ApplicationObject* fields = Fields(app);
    if (!fields->mMenuHandlers) fields->mMenuHandlers = new StringMap<void*>(256);
    fields->mMenuHandlers->AddEntry(string(name), handler);
}

// Fixed answers: this -1 and the empty string below are what the version getters give when there
// is no version information.
int32_t MacNonIDEIntVer()
{
    return -1;
}

stringStorage* MacNonIDEStringVer()
{
    return string().ExtractStringStorage();
}

}  // extern "C"
