// Shutdown tasks: clean-up work (temporary files, installed plug-in
// libraries, open databases) that runs once, after the application's entry
// has returned. A subclass does its work in its destructor.
#pragma once

class runShutdownTask {
public:
    // Links the task at the head of the shutdown list; the name only
    // documents the caller and is not kept.
    explicit runShutdownTask(const char* name);
    // Unlinks the task, wherever it stands in the list.
    virtual ~runShutdownTask();
    runShutdownTask(const runShutdownTask&) = delete;
    runShutdownTask& operator=(const runShutdownTask&) = delete;

private:
    runShutdownTask* mNext;
};

static_assert(sizeof(runShutdownTask) == 8, "a shutdown task is its table pointer and the next task");

// Deletes the head of the shutdown list until the list is empty, so the
// tasks run newest first (also tasks created while others run). Returns 0.
long runShutdownAll();
