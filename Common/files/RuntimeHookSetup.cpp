// Hands the core library the runtime's object locking, file types and what
// it asks of GTK. Set while the runtime's objects are initialised, before any
// language object or folder item exists.
#include "Common/Linux/FailedAssertionDialog.h"
#include "Common/Linux/ToolboxGTK.h"
#include "Common/files/FileTypes.h"
#include "Common/files/TempFileDeleter.h"
#include "Common/framework/Pane.h"
#include "Common/files/VirtVolObject.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/RuntimeHooks.h"

namespace {

RuntimeObject* VirtVolObjectHeader(VirtVolObject* object)
{
    return object ? &object->header : nullptr;
}

VHFSVolume* VirtVolObjectVolume(VirtVolObject* object)
{
    return object ? object->mVolume : nullptr;
}

void DeleteFileLater(FolderItemImp* item)
{
    new TempFileDeleter(item);
}

struct RuntimeHookSetup {
    RuntimeHookSetup()
    {
        gRuntimeHooks.lockObject = RuntimeLockObject;
        gRuntimeHooks.unlockObject = RuntimeUnlockObject;
        gRuntimeHooks.virtVolObjectHeader = VirtVolObjectHeader;
        gRuntimeHooks.virtVolObjectVolume = VirtVolObjectVolume;
        gRuntimeHooks.fileTypeOfName = getFileType;
        gRuntimeHooks.deleteFileLater = DeleteFileLater;
        gRuntimeHooks.beforeMemoryExit = Pane::AboutToYield;
        gRuntimeHooks.showFailedAssertion = ShowFailedAssertionDialog;
        gRuntimeHooks.doubleClickMilliseconds = GTKDoubleClickMilliseconds;
        gRuntimeHooks.beep = GTKBeep;
    }
};

const RuntimeHookSetup gRuntimeHookSetup;

}  // namespace
