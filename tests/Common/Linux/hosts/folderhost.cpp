// Stands in for the runtime's main to show where the executable and the
// application folder are found: prints the executable's path, the
// application folder, the item of the relative name "data.txt" and what
// argv[0] alone leads to. With the argument "relative-first" the relative
// item is made before anything asks for the executable; with "chdir-first"
// the program first changes to the root folder (and argv[0] alone, which
// is followed from there, is not shown).
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/kernel/RuntimeMain.h"

int main(int argc, char** argv)
{
    gArgc = argc;
    gArgv = argv;
    const bool relativeFirst = argc > 1 && strcmp(argv[1], "relative-first") == 0;
    const bool chdirFirst = argc > 1 && strcmp(argv[1], "chdir-first") == 0;
    if (chdirFirst && chdir("/") != 0) return 1;
    FolderItemImp* relative = relativeFirst ? new FolderItemImpUnix(string("data.txt"), nullptr) : nullptr;
    FolderItemImpUnix* executable = FolderItemImpUnix::GetAppFolderItem();
    printf("executable: %s\n", executable->GetAbsolutePath().CString());
    printf("folder: %s\n", FolderItemImpUnix::GetAppFolderPath().CString());
    if (!relative) relative = new FolderItemImpUnix(string("data.txt"), nullptr);
    printf("relative: %s\n", relative->GetAbsolutePath().CString());
    if (!chdirFirst) printf("argv0: %s\n", FolderItemImpUnix::ExecutablePathFromArgument(argv[0]).CString());
    delete relative;
    delete executable;
    return 0;
}
