// The Application class (every application has one application object, of
// this class or of the application's own subclass), the Readable and
// Writeable interfaces, the quit protocol and the hand-over of unhandled
// exceptions to the application.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/StringMap.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"

// Compiled images reach MouseCursor and MDIWindow through the generic
// accessors at these offsets, and their subclasses' fields follow.
struct ApplicationObject {
    RuntimeObject header;
    RuntimeObject* mMouseCursor;          // counted
    RuntimeObject* mMDIWindow;            // counted
    uint8_t mBalloonHelpVisible;
    uint8_t mQuitting;                    // a quit test is running
    uint8_t reserved1[2];
    RuntimeObject* mMenuBar;              // counted
    StringMap<void*>* mMenuHandlers;      // menu-item name -> handler; made on first use
    RuntimeObject* mReserved;             // counted; nothing stores into it here
    uint8_t mAutoQuit;
    uint8_t reserved2[3];
};
static_assert(sizeof(ApplicationObject) == 52, "an Application instance is 52 bytes");
static_assert(offsetof(ApplicationObject, mMouseCursor) == 24 && offsetof(ApplicationObject, mMDIWindow) == 28 &&
                  offsetof(ApplicationObject, mBalloonHelpVisible) == 32 &&
                  offsetof(ApplicationObject, mQuitting) == 33 && offsetof(ApplicationObject, mMenuBar) == 36 &&
                  offsetof(ApplicationObject, mMenuHandlers) == 40 &&
                  offsetof(ApplicationObject, mReserved) == 44 && offsetof(ApplicationObject, mAutoQuit) == 48,
              "Application field offsets");

// The event indexes of the Application class, in table order.
enum ApplicationEvent {
    kAppOpenEvent = 0,
    kAppCloseEvent = 1,
    kAppEnableMenuItemsEvent = 2,
    kAppNewDocumentEvent = 3,
    kAppOpenDocumentEvent = 4,
    kAppHandleAppleEventEvent = 5,
    kAppActivateEvent = 6,
    kAppDeactivateEvent = 7,
    kAppUnhandledExceptionEvent = 8,
};

// The registered application object (one reference), or nil.
extern RuntimeObject* gApplicationObject;
// The class's nine event records; their hooks fire the events.
extern ObjectHookTemplate ApplicationHooks[9];

ObjectDefinition* ApplicationClass();
ObjectDefinition* ReadableInterface();
ObjectDefinition* WriteableInterface();

// The compiled handler of an Application event for `app`, or null.
void* FindApplicationHandler(RuntimeObject* app, ApplicationEvent event);
// Fires an Application event without parameters, when it is implemented.
void FireApplicationEvent(RuntimeObject* app, ApplicationEvent event);
// Whether the application object's AutoQuit is set.
bool ApplicationAutoQuit(RuntimeObject* app);

// Asks every language window's CancelClose, closes the windows and fires
// the application's Close; false when a window cancelled or a quit test is
// already running.
bool TestApplicationQuit();
// True when the application's UnhandledException handler ran and answered
// true. An EndException never reaches the event.
bool TryApplicationUnhandledException(RuntimeObject* exception);

extern "C" {
// The quit protocol; when the quit test passes, raises EndException into
// the compiled caller (when `raiseEnd` is set and no UnhandledException
// event runs) and signals the main loop to end.
int32_t ApplicationQuit(void* context, int32_t raiseEnd);
// The language's Quit(status): the quit protocol with EndException; when
// the quit goes ahead, the process exits with `status`.
void QZ_ApplicationQuit(int32_t status);

void appMouseCursorSetter(RuntimeObject* app, int32_t parameter, RuntimeObject* cursor);
int32_t AppBalloonHelpVisibleGetter(RuntimeObject* app, int32_t parameter);
void AppBalloonHelpVisibleSetter(RuntimeObject* app, int32_t parameter, int32_t value);
int32_t AppIntegerVersionStuffGetter(RuntimeObject* app, int32_t selector);
stringStorage* AppStringVersionStuffGetter(RuntimeObject* app, int32_t selector);
// App.ExecutableFile: a new FolderItem of the running executable.
RuntimeObject* AppFolderItemGetter(RuntimeObject* app, int32_t parameter);
RuntimeObject* AppMenuBarGetter(RuntimeObject* app, int32_t parameter);
void AppMenuBarSetter(RuntimeObject* app, int32_t parameter, RuntimeObject* menuBar);
int32_t AppAutoCloseGetter(RuntimeObject* app, int32_t parameter);
void AppAutoCloseSetter(RuntimeObject* app, int32_t parameter, int32_t value);
void ApplicationNewDocument(RuntimeObject* app);
void ApplicationOpenDocument(RuntimeObject* app, RuntimeObject* item);
void ApplicationAddMenuHandler(RuntimeObject* app, stringStorage* name, void* handler);
int32_t MacNonIDEIntVer();
stringStorage* MacNonIDEStringVer();
}
