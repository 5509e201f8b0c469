// apphost: the runtime executable to which an application image is
// appended.
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FileIO/FileSizeSignal.h"

#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A write past the file size limit fails (EFBIG) instead of ending the
    // application.
    IgnoreFileSizeSignal();
    const int status = RuntimeMain(argc, argv);
    // The application has ended and its shutdown tasks have run. What exit
    // would do besides writing out what stdio holds (destroying the
    // runtime's globals, running every loaded library's finalisers) only
    // gives memory back that the process is about to lose anyway, and costs
    // more than the rest of exiting, above all under an emulator, which
    // first translates all that code.
    fflush(nullptr);
    _exit(status);
}
