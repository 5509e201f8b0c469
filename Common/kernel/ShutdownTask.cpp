#include "Common/kernel/ShutdownTask.h"

// Newest first. Zero-initialised, so tasks may be created from any
// constructor.
static runShutdownTask* sShutdownTasks;

runShutdownTask::runShutdownTask(const char* /*name*/) : mNext(sShutdownTasks)
{
    sShutdownTasks = this;
}

runShutdownTask::~runShutdownTask()
{
    for (runShutdownTask** link = &sShutdownTasks; *link; link = &(*link)->mNext) {
        if (*link == this) {
            *link = mNext;
            break;
        }
    }
}

long runShutdownAll()
{
    // A task's destructor may delete other tasks or create new ones: take
    // the head afresh each time.
    while (sShutdownTasks)
        delete sShutdownTasks;
    return 0;
}
