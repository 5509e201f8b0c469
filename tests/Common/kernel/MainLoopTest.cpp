// The main loop's turn, focus and activation, registration of the
// application object and the quit protocol, in one child process that
// starts GTK once (the shutdown flag, once set, stays set for the process).
#include "Common/framework/DeferredUpdates.h"
#include "Common/framework/SubPane.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/UnhandledExceptionHook.h"
#include "support/AlertRecorder.h"
#include "support/ChildChecks.h"
#include "support/CompiledSubclass.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace {

std::string gLog;

struct LoggingPane : SubPane {
    explicit LoggingPane(char l) : SubPane(nullptr, 0, QZ::Rect{0, 0, 10, 10}, 0), label(l) {}
    void LostFocus() override
    {
        gLog += std::string("lost ") + label + ";";
        if (takeFocusWhenLosing) SetFocusPane(takeFocusWhenLosing);
    }
    void GainedFocus() override { gLog += std::string("gained ") + label + ";"; }
    void FocusIdle() override { gLog += std::string("idle ") + label + ";"; }
    char label;
    SubPane* takeFocusWhenLosing = nullptr;
};

struct LoggingUpdate : DeferredUpdateDelegate {
    void DeferredUpdateApply() override
    {
        gLog += "deferred;";
        if (askAgain) addDeferredUpdate(this);
        askAgain = false;
    }
    bool askAgain = true;
};

struct LoggingPollable : Pollable {
    void Poll() override { gLog += "poll;"; }
};

void Log(const char* what) { gLog += what; }
void Open(RuntimeObject*) { Log("open;"); }
void NewDocument(RuntimeObject*) { Log("new;"); }
void Activate(RuntimeObject*) { Log("activate;"); }
void Deactivate(RuntimeObject*) { Log("deactivate;"); }
void Close(RuntimeObject*)
{
    Log("close;");
    // A quit from the Close handler finds the quit test running.
    if (!TestApplicationQuit()) Log("nested quit refused;");
}

void Focus()
{
    LoggingPane a('a'), b('b'), c('c');
    gLog.clear();
    gUpdateMenus = 0;
    SetFocusPane(&a);
    EXPECT_EQ(gLog, "gained a;");
    EXPECT_EQ(gUpdateMenus, 1);
    gUpdateMenus = 0;
    SetFocusPane(&a);
    EXPECT_EQ(gUpdateMenus, 0) << "the focus pane again changes nothing";
    a.takeFocusWhenLosing = &c;
    SetFocusPane(&b);
    EXPECT_EQ(gLog, "gained a;lost a;gained c;");
    EXPECT_EQ(GetFocusPane(), &c) << "the pane LostFocus chose wins";
    InvalidateFocus();
    EXPECT_EQ(GetFocusPane(), nullptr);
    EXPECT_EQ(gLog, "gained a;lost a;gained c;lost c;") << "dropping the focus tells its pane";
}

void OneTurn()
{
    LoggingPane pane('p');
    LoggingUpdate update;
    LoggingPollable pollable;
    SetFocusPane(&pane);
    addDeferredUpdate(&update);
    AddToPollableList(&pollable);
    gLog.clear();
    ModalEvents(false);  // nothing is pending: the turn does not wait
    EXPECT_EQ(gLog, "deferred;idle p;poll;");
    gLog.clear();
    ModalEvents(false);
    EXPECT_EQ(gLog, "deferred;idle p;poll;") << "asked again during the walk: the next turn";
    gLog.clear();
    ModalEvents(false);
    EXPECT_EQ(gLog, "idle p;poll;") << "the deferred list is emptied";
    RemoveFromPollableList(&pollable);
    InvalidateFocus();
    AlertRecorder alerts;
    CallFunctionWithExceptionHandling(nullptr);
    EXPECT_TRUE(alerts.firedOnce("../Common/runtimemainloop", 584, "fp"));
}

void RegistrationAndActivation()
{
    // Without an object the framework's Application is made.
    char* arguments[] = {(char*)"app", (char*)"one", (char*)"two", nullptr};
    gDocumentArgc = 1;
    gDocumentArgv = arguments;
    RuntimeRegisterAppObject(nullptr);
    ASSERT_NE(gApplicationObject, nullptr);
    EXPECT_EQ(std::string((const char*)stringStorage::CString(gApplicationObject->objectClass->name)),
              "Application");

    // Two document arguments and no OpenDocument handler: Open only.
    CompiledSubclass subclass(ApplicationClass());
    subclass.Handle(kAppOpenEvent, (void*)Open);
    subclass.Handle(kAppNewDocumentEvent, (void*)NewDocument);
    subclass.Handle(kAppActivateEvent, (void*)Activate);
    subclass.Handle(kAppDeactivateEvent, (void*)Deactivate);
    subclass.Handle(kAppCloseEvent, (void*)Close);
    RuntimeObject* app = subclass.New();
    gDocumentArgc = 3;
    gLog.clear();
    RuntimeRegisterAppObject(app);
    EXPECT_EQ(gLog, "open;");
    EXPECT_EQ(gApplicationObject, app);
    EXPECT_EQ(app->refCount, 2);
    RuntimeUnlockObject(app);

    gLog.clear();
    FireAppActivate();
    FireAppActivate();
    FireAppDeactivate();
    FireAppDeactivate();
    EXPECT_EQ(gLog, "activate;deactivate;");

    // Auto-quit needs the main loop running: a modal turn outside it does
    // not end the application.
    ModalEvents(false);
    EXPECT_FALSE(IsAppShuttingDown());
}

void QuitProtocol()
{
    SetUnhandledExceptionHook(RuntimeUnhandledExceptionHook);
    gLog.clear();
    EXPECT_EQ(ApplicationQuit(nullptr, 0), 1);
    EXPECT_EQ(gLog, "close;nested quit refused;");
    EXPECT_TRUE(IsAppShuttingDown());
    EXPECT_EQ(GetExitStatus(), 0);
    // Quit(status) sets the exit status when the quit goes ahead.
    QZ_ApplicationQuit(3);
    EXPECT_EQ(GetExitStatus(), 3);
    // The loop does not run once shutdown was signalled; it releases the
    // application object.
    RuntimeObject* app = gApplicationObject;
    RuntimeLockObject(app);
    gLog.clear();
    RuntimeRun();
    EXPECT_EQ(gApplicationObject, nullptr);
    EXPECT_EQ(app->refCount, 1);
    RuntimeUnlockObject(app);
}

// Start-up keeps the command line as received and takes the documents from
// what GTK leaves of it.
void CommandLine()
{
    char* arguments[] = {(char*)"app", (char*)"--sync", (char*)"first.txt", nullptr};
    StartGtk(3, arguments);
    EXPECT_EQ(gArgc, 3);
    EXPECT_EQ(gArgv, arguments);
    EXPECT_STREQ(gArgv[1], "--sync");
    EXPECT_STREQ(gArgv[2], "first.txt");
    ASSERT_EQ(gDocumentArgc, 2);
    EXPECT_STREQ(gDocumentArgv[0], "app");
    EXPECT_STREQ(gDocumentArgv[1], "first.txt");
    EXPECT_EQ(gDocumentArgv[2], nullptr);
}

void RunChecks()
{
    if (!getenv("DISPLAY")) {
        fputs("no display\n", stderr);
        exit(3);
    }
    CommandLine();
    Focus();
    OneTurn();
    RegistrationAndActivation();
    QuitProtocol();
}

void RunAll()
{
    RunChecksInChild(RunChecks);
}

TEST(MainLoopDeathTest, TurnFocusRegistrationAndQuit)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAll(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
