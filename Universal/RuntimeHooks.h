// What the core library asks of the runtime when the runtime is there. The
// core library is also linked into the database plug-in, its tools and its
// tests, which have no runtime: there every hook stays null, objects are not
// locked, files have no type names, and nothing reaches GTK (so those
// programs do not load it). The runtime sets the hooks when it starts
// (Common/files/RuntimeHookSetup.cpp). The plug-in loaded by apphost binds
// gRuntimeHooks to apphost's, and so uses the runtime's hooks.
#pragma once

#include "Universal/QZString.h"

class FolderItemImp;
struct RuntimeObject;
struct VirtVolObject;
class VHFSVolume;

// How the user answered the failed-assertion alert.
enum class AlertAnswer {
    NotShown,  // no dialog could be shown (no display)
    Continue,  // OK, or the dialog was closed
    Quit,      // Cancel
};

struct UniversalRuntimeHooks {
    // Keep a language object alive while the core library holds it, and
    // let it go again.
    void (*lockObject)(RuntimeObject* object);
    void (*unlockObject)(RuntimeObject* object);
    // The object header of a VirtualVolume object, and the volume it owns.
    RuntimeObject* (*virtVolObjectHeader)(VirtVolObject* object);
    VHFSVolume* (*virtVolObjectVolume)(VirtVolObject* object);
    // The file type name that the application gave to files named like
    // `fileName`.
    string (*fileTypeOfName)(const string& fileName);
    // Takes the item and keeps trying to delete its file until that
    // succeeds; without the runtime the file is left where it is.
    void (*deleteFileLater)(FolderItemImp* item);
    // Runs before the program ends for want of memory: drawing must not stay
    // directed to a pane.
    void (*beforeMemoryExit)();
    // Shows the failed-assertion alert's text in a modal dialog and waits
    // for the answer.
    AlertAnswer (*showFailedAssertion)(const char* text);
    // The double-click interval the user set, in milliseconds; negative
    // while it cannot be known yet (before GTK is up).
    int (*doubleClickMilliseconds)();
    // Sounds the system beep.
    void (*beep)();
};

// Zero (every hook null) until the runtime starts.
extern UniversalRuntimeHooks gRuntimeHooks;

inline void HookedLockObject(RuntimeObject* object)
{
    if (object && gRuntimeHooks.lockObject) gRuntimeHooks.lockObject(object);
}

inline void HookedUnlockObject(RuntimeObject* object)
{
    if (object && gRuntimeHooks.unlockObject) gRuntimeHooks.unlockObject(object);
}
