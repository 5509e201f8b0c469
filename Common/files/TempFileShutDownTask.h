// Deletes, when the program ends, the temporary files and folders the
// runtime wrote for itself (extracted resources).
#pragma once

#include "Common/kernel/ShutdownTask.h"
#include "Universal/SimpleVector.h"

class FolderItemImp;

class TempFileShutDownTask : public runShutdownTask {
public:
    TempFileShutDownTask();
    // The shutdown run: each item in the order of registration, a folder's
    // contents deleted (the folder itself stays), a file deleted. Failures
    // are ignored.
    ~TempFileShutDownTask() override;

    // Registers a copy of the item; the caller keeps its own.
    void Add(FolderItemImp* item);

    SimpleVector<FolderItemImp*> items;  // owned

    // The process's task, made by its first user; it lives until the
    // shutdown run, and a user after that run makes a new one.
    static TempFileShutDownTask* Shared();
};
