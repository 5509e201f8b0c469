// The runtime's spine: start-up, the entry points the image's start code
// calls, the main loop and its turn, modal loops, the shutdown flag, the
// focus and mouse-capture panes, and the exit status.
#pragma once

#include <stdint.h>

#include "Common/framework/FontStructure.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

class SubPane;
class Window;

// The command line as main received it.
extern int32_t gArgc;
extern char** gArgv;
// What GTK left of the command line once it took its own options out: the
// program's name and the documents to open.
extern int32_t gDocumentArgc;
extern char** gDocumentArgv;
// Set once start-up begins.
extern uint8_t gInRuntime;
// True while RuntimeRun's loop runs.
extern uint8_t gInMainLoop;
// Set when the focus changes, so the menu bar is enabled again.
extern uint8_t gUpdateMenus;
// "System", 12, once the classes are registered.
extern FontStructure standardButtonFont;
// The project-object table read by RuntimeProjectObject; nothing fills it.
extern RuntimeObject** projectObjects;

// The whole of start-up (GTK, the framework's classes, the stack limit,
// networking), then the application image; returns the exit status.
int RuntimeMain(int argc, char** argv);
// The first step of start-up: records the command line in gArgc and gArgv,
// starts GTK on a copy of it and keeps what GTK left in gDocumentArgc and
// gDocumentArgv.
void StartGtk(int argc, char** argv);

// One main-loop turn, waiting for an event only when `mayBlock` is true;
// afterwards waiting is allowed again.
void ModalEvents(bool mayBlock);
// Calls the function; every caller passes the main-loop turn.
void CallFunctionWithExceptionHandling(void (*function)());
bool IsAppShuttingDown();
// The main loop ends at its next check.
void SignalShutdown();

// The status the process exits with after a normal end: 0, or what the
// application's Quit asked for.
int GetExitStatus();
void SetExitStatus(int status);
// Ends the process after a failure: runs the shutdown tasks and exits with
// status 1.
[[noreturn]] void ExitAfterFailure();
// Called as the fatal dialog comes up: the thread that shows it ends the
// process with ExitAfterFailure once the dialog is answered or the
// application shuts down.
void BeginExitAfterFailure();
// At the end of the program's code, on the main thread: while another
// thread shows the fatal dialog, keeps the events coming and gives the
// threads their turns until that thread ends the process (status 1), and
// never returns; returns at once when no failure is under way.
void AwaitExitAfterFailure();

// Makes the pane the focus pane: the old one gets LostFocus (which may
// choose a pane of its own), the new one GainedFocus; menus are updated.
// A pane of a deactivated window is only remembered by its window.
void SetFocusPane(SubPane* pane);
SubPane* GetFocusPane();
// SetFocusPane(none).
void InvalidateFocus();
void CaptureMouse(SubPane* pane);
void ReleaseMouse();
SubPane* GetCaptureMouse();
// Raise and lower the focus-checking nesting; each returns the new value.
long SuspendFocusChecking();
long ResumeFocusChecking();
void SetForeLayer(long layer);
long GetForeLayer();
bool InBackground();
RuntimeObject* GetModalWindow();
bool IsCommandStop(long key, long code, long modifiers);
void UpdateMouseCursor();
void ForceMessageLoopUpdate();
void CarbonDebug(const char* text);
long HandleMenu(long menu);
void DebuggerSuspendTimerDispatcher();
void DebuggerResumeTimerDispatcher();
bool IsTimerDispatcherSuspended();
// Fire the application's Activate (unless it was the last one fired) and
// Deactivate (only after an Activate) events.
void FireAppActivate();
void FireAppDeactivate();
// The three-dimensional look is on.
bool RuntimeThreed();
// Fires the application object's Open event when it is implemented.
void FireAppOpen();
// The menu-enabling pass over the menu bar of `window` (or of the front
// window), before a menu bar opens; `modal` enables only what a modal
// window allows.
void EnableMenus(bool modal, Window* window);
// Sends a mouse-drag at (x, y) to the pane that holds the capture, if any.
void CaptureMouseDrag(int x, int y);
// The function a routine text names, or null. The text is a kind letter (M a
// method's function, W its assignment function, G a property's getter, S its
// setter), then "Class!Member" or the member alone; methods are named by the
// plug-in's declaration text, properties by their name. Without a class, M
// and W search the global plug-in methods.
void* getPluginRoutineToc(const string& routine);

extern "C" {
void RuntimeInit();
RuntimeObject* RuntimeExit();
void RuntimeRegisterAppObject(RuntimeObject* object);
void RuntimeRegisterConsoleAppObject(RuntimeObject* object, int32_t service);
void RuntimeRun();
RuntimeObject* RuntimeProjectObject(int32_t index);
RuntimeObject* RuntimePictureReference(int32_t index);
}
