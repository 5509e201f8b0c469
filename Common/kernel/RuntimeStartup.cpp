// Start-up and the entry points the image's start code calls.
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/UnixPaths.h"
#include "Common/files/ConsoleApplication.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FolderItemObject.h"
#include "Common/graphics/GraphicsGlobals.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/ProgramLoader.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/RuntimeThread.h"
#include "Common/kernel/StackChecker.h"
#include "Common/kernel/UnhandledExceptionHook.h"
#include "Common/network/SocketCore.h"
#include "Common/plugins/PluginLoading.h"

#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>

namespace {

const long kMainThreadStackSize = 262144;

// Open, then NewDocument or OpenDocument once per document argument.
void FireStartEvents(RuntimeObject* app)
{
    FireApplicationEvent(app, kAppOpenEvent);
    // The documents are what GTK left: its own options are no documents.
    if (gDocumentArgc < 2) {
        ApplicationNewDocument(app);
        return;
    }
    if (!FindApplicationHandler(app, kAppOpenDocumentEvent)) return;
    // A relative name on the command line means what it means to the shell
    // or launcher that wrote it: a file of the folder the program was
    // started in. (A folder item's own relative paths lie in the
    // application's folder, where `app report.txt` typed elsewhere would
    // open another file, or none.)
    const string start = FolderItemImpUnix::GetStartFolderPath();
    for (int32_t i = 1; i < gDocumentArgc; ++i) {
        // The document's folder item, made from the argument's text.
        string path(gDocumentArgv[i]);
        if (gDocumentArgv[i][0] != '/' && !start.IsEmpty()) path = JoinPath(start, path);
        RuntimeObject* item = NewFolderItemObject(new FolderItemImpUnix(path, nullptr));
        ApplicationOpenDocument(app, item);
        RuntimeUnlockObject(item);
    }
}

}  // namespace

void StartGtk(int argc, char** argv)
{
    gArgc = argc;
    gArgv = argv;
    // GTK takes its own options out of the array it is given. It gets a copy
    // (main's array ends with a null, and so does the copy), so gArgv keeps
    // the command line as received and the copy holds the documents.
    gDocumentArgc = argc;
    gDocumentArgv = new char*[argc + 1];
    for (int i = 0; i <= argc; ++i) gDocumentArgv[i] = argv[i];
    gtk_set_locale();
    if (!gtk_init_check(&gDocumentArgc, &gDocumentArgv)) {
        // GTK's own words, then what a person can do about them.
        const char* display = gdk_get_display_arg_name();
        if (!display) display = getenv("DISPLAY");
        fprintf(stderr, "cannot open display: %s\n", display ? display : "");
        fputs("This application needs an X display: name one in the DISPLAY environment variable "
              "(for example DISPLAY=:0), or run the application under a virtual X server "
              "(xvfb-run -a APPLICATION).\n",
              stderr);
        exit(1);
    }
}

int RuntimeMain(int argc, char** argv)
{
    StartGtk(argc, argv);
    GTKHelper::Init();

    InitGlobals();
    gInRuntime = 1;
    SetUnhandledExceptionHook(RuntimeUnhandledExceptionHook);

    CreateApplicationClass();
    CreateControlClasses();
    CreateIntrinsicFunctions();
    standardButtonFont.CopyFont(FontStructure("System", 12));

    InitStackChecker(kMainThreadStackSize);
    NetInit();
    LoadProgram(argv[0]);
    EndMainThread();
    return GetExitStatus();
}

extern "C" {

void RuntimeInit()
{
    LoadPlugins();
}

RuntimeObject* RuntimeExit()
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

void RuntimeRegisterAppObject(RuntimeObject* object)
{
    RuntimeObject* previous = gApplicationObject;
    if (object) {
        RuntimeLockObject(object);
        gApplicationObject = object;
    } else {
        gApplicationObject = CreateInstance(ApplicationClass());
    }
    // A second registration replaces the first.
    if (previous != gApplicationObject) RuntimeUnlockObject(previous);
    FireStartEvents(gApplicationObject);
}

void RuntimeRegisterConsoleAppObject(RuntimeObject* object, int32_t service)
{
    if (object) {
        SetConsoleApplicationObject(object);
        RuntimeLockObject(object);
    } else {
        RuntimeObject* created =
            CreateInstance((service & 0xFF) ? ServiceApplicationClass() : ConsoleApplicationClass());
        SetConsoleApplicationObject(created);
    }
    // A console application has no application object, so nothing fires
    // unless one was registered too.
    FireStartEvents(gApplicationObject);
}

RuntimeObject* RuntimeProjectObject(int32_t index)
{
    // Nothing fills the table: without one there is no object to give.
    if (index == 0 || !projectObjects || index < 0) return nullptr;
    RuntimeObject* object = projectObjects[index];
    RuntimeLockObject(object);
    return object;
}

RuntimeObject* RuntimePictureReference(int32_t index)
{
    return RuntimeProjectObject(index);
}

}  // extern "C"
