// The main loop and its turn, modal loops, the shutdown flag, the focus and
// mouse-capture panes and the small queries around them.
#include "Common/Linux/GTKHelper.h"
#include "Common/framework/DeferredUpdates.h"
#include "Common/framework/RuntimeViewWindow.h"
#include "Common/framework/SubPane.h"
#include "Common/framework/Window.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/RuntimeThread.h"
#include "Common/kernel/ShutdownTask.h"
#include "Common/network/SerialPorts.h"
#include "Common/network/SocketCore.h"
#include "Universal/FailedAssertion.h"

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

int32_t gArgc;
char** gArgv;
int32_t gDocumentArgc;
char** gDocumentArgv;
uint8_t gInRuntime;
uint8_t gInMainLoop;
uint8_t gUpdateMenus;
FontStructure standardButtonFont;
RuntimeObject** projectObjects;

namespace {

bool sHasRun;
bool sShutdown;
bool sMayBlock = true;
SubPane* sFocusPane;
SubPane* sCapturePane;
long sForeLayer;
long sFocusCheckingNesting;
bool sApplicationActive;
bool sTimerDispatcherSuspended;
int sExitStatus;
bool sExitAfterFailureBegun;

// The application ends when it has no window left and AutoQuit is set.
bool AutoQuitDue()
{
    return !gRuntimeViewWindowList && gInMainLoop && ApplicationAutoQuit(gApplicationObject);
}

void MainLoopTurn()
{
    Window::AboutToYield();
    if (sCapturePane && sCapturePane->StillDown()) {
        QZ::Point where;
        sCapturePane->GetMouse(&where);
        sCapturePane->HandleMouseDrag(where.h, where.v);
        gtk_main_iteration_do(FALSE);
    } else {
        // Waiting for an event when the loop is about to end anyway would
        // wait for ever in an application without windows.
        gtk_main_iteration_do(sMayBlock && !AutoQuitDue());
    }
    applyDeferredUpdates();
    if (sFocusPane) sFocusPane->FocusIdle();
    PollPollableList();
    RunFireSerial();
    NetIdle(false);
    ClearCommandStop();
    if (AutoQuitDue()) sShutdown = true;
}

void MainLoop()
{
    while (!sShutdown) CallFunctionWithExceptionHandling(MainLoopTurn);
    FireCloseEvents();
    RuntimeObject* app = gApplicationObject;
    gApplicationObject = nullptr;
    RuntimeUnlockObject(app);
}

}  // namespace

extern "C" void RuntimeRun()
{
    if (sHasRun) return;
    sHasRun = true;
    gInMainLoop = 1;
    MainLoop();
    gInMainLoop = 0;
    NetTerm();
}

void ModalEvents(bool mayBlock)
{
    sMayBlock = mayBlock;
    CallFunctionWithExceptionHandling(MainLoopTurn);
    sMayBlock = true;
}

void CallFunctionWithExceptionHandling(void (*function)())
{
    if (!function) {
        DisplayRuntimeError(4, "../Common/runtimemainloop", 584, "fp", nullptr);
        return;
    }
    function();
}

bool IsAppShuttingDown()
{
    return sShutdown;
}

void SignalShutdown()
{
    sShutdown = true;
}

int GetExitStatus()
{
    return sExitStatus;
}

void SetExitStatus(int status)
{
    sExitStatus = status;
}

void ExitAfterFailure()
{
    runShutdownAll();
    fflush(nullptr);
    exit(1);
}

void BeginExitAfterFailure()
{
    sExitAfterFailureBegun = true;
}

void AwaitExitAfterFailure()
{
    // A thread's fatal dialog waits in a modal loop, which gets its turns
    // from the other threads' event loops and yields: the main code ending
    // meanwhile would end the process as a success, with the dialog up.
    while (sExitAfterFailureBegun) {
        YieldToOtherThreads();
        ModalEvents(true);
    }
}

void SetFocusPane(SubPane* pane)
{
    if (pane == sFocusPane) return;
    // Whichever way it came (the program, a click GTK handed over), the
    // focus goes only to a pane of an active window.
    if (pane && pane->WaitsForWindowActivation()) return;
    SubPane* old = sFocusPane;
    // Before LostFocus, which may close the old pane: a new pane of the
    // same window takes GTK's focus itself.
    if (old && (!pane || pane->GetWindow() != old->GetWindow())) old->GiveUpWindowFocus();
    sFocusPane = nullptr;
    if (old) old->LostFocus();
    // LostFocus may have given the focus to another pane meanwhile.
    if (!sFocusPane && pane) {
        sFocusPane = pane;
        pane->TakeWindowFocus();
        pane->GainedFocus();
    }
    gUpdateMenus = 1;
}

SubPane* GetFocusPane()
{
    return sFocusPane;
}

void InvalidateFocus()
{
    // The pane losing the focus is told, as by any focus change.
    SetFocusPane(nullptr);
}

void CaptureMouse(SubPane* pane)
{
    sCapturePane = pane;
}

void ReleaseMouse()
{
    sCapturePane = nullptr;
}

SubPane* GetCaptureMouse()
{
    return sCapturePane;
}

long SuspendFocusChecking()
{
    return ++sFocusCheckingNesting;
}

long ResumeFocusChecking()
{
    return --sFocusCheckingNesting;
}

void SetForeLayer(long layer)
{
    sForeLayer = layer;
}

long GetForeLayer()
{
    return sForeLayer;
}

bool InBackground()
{
    return false;
}

RuntimeObject* GetModalWindow()
{
    return nullptr;
}

bool IsCommandStop(long, long, long)
{
    return false;
}

void UpdateMouseCursor() {}

void ForceMessageLoopUpdate() {}

void CarbonDebug(const char*) {}

long HandleMenu(long)
{
    return 0;
}

void DebuggerSuspendTimerDispatcher()
{
    sTimerDispatcherSuspended = true;
}

void DebuggerResumeTimerDispatcher()
{
    sTimerDispatcherSuspended = false;
}

bool IsTimerDispatcherSuspended()
{
    return sTimerDispatcherSuspended;
}

void FireAppActivate()
{
    if (sApplicationActive) return;
    sApplicationActive = true;
    FireApplicationEvent(gApplicationObject, kAppActivateEvent);
}

void FireAppDeactivate()
{
    if (!sApplicationActive) return;
    sApplicationActive = false;
    FireApplicationEvent(gApplicationObject, kAppDeactivateEvent);
}

bool RuntimeThreed()
{
    return true;
}

void FireAppOpen()
{
    FireApplicationEvent(gApplicationObject, kAppOpenEvent);
}

void CaptureMouseDrag(int x, int y)
{
    // Window and pane coordinates are the same on this platform.
    if (sCapturePane) sCapturePane->HandleMouseDrag(x, y);
}
