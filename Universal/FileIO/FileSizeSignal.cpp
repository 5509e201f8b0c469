/*
 * Switches the process's SIGXFSZ disposition between ignored and default through one helper built
 * on sigaction.
 */
#include "Universal/FileIO/FileSizeSignal.h"

#include <signal.h>
#include <string.h>

namespace {

void SetFileSizeSignal(void (*action)(int))
{
    struct sigaction disposition;
    // Zeroed so that sa_flags carries no options.
    memset(&disposition, 0, sizeof disposition);
    disposition.sa_handler = action;
    sigemptyset(&disposition.sa_mask);
    sigaction(SIGXFSZ, &disposition, nullptr);
}

}  // namespace

void IgnoreFileSizeSignal()
{
    SetFileSizeSignal(SIG_IGN);
}

void RestoreFileSizeSignal()
{
    SetFileSizeSignal(SIG_DFL);
}
