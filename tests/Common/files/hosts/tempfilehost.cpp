// Writes temporary files the way the runtime does for itself, registers a
// folder tree for deletion, and ends the way the program loader ends every
// application: with the shutdown run. The test then looks for what is left.
//
// Argument: a folder to build the tree in. Output: "file <path> <bytes>" for
// each extracted resource, "missing resource: none", "one task <0|1>".
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/ResourceFiles.h"
#include "Common/files/ResourceManager.h"
#include "Common/kernel/ShutdownTask.h"
#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Common/files/TempFileShutDownTask.h"

#include <stdio.h>
#include <sys/stat.h>

#include <memory>
#include <string>

namespace {

const uint32_t kWave = 0x57415645;  // 'WAVE'
const char kSound[] = "RIFF\x24\0\0\0WAVEfmt ";

void Report(FolderItemImp* item)
{
    if (!item) {
        printf("file none\n");
        return;
    }
    std::unique_ptr<RandomAccessMechanism> stream(item->OpenFile(true, false));
    printf("file %s %d\n", item->GetAbsolutePath().CString(), stream ? stream->GetLength() : -1);
    delete item;
}

void WriteFile(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "w");
    if (file) {
        fputs("x", file);
        fclose(file);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    setvbuf(stdout, nullptr, _IONBF, 0);
    gResourceManager.Add(kWave, 128, kSound, sizeof kSound - 1, 0);
    // Two requests for one resource make two files.
    Report(WriteResourceToTemporaryFile(kWave, 128, "WAVE"));
    Report(WriteResourceToTemporaryFile(kWave, 128, "WAVE"));
    printf("missing resource: %s\n", WriteResourceToTemporaryFile(kWave, 129, "WAVE") ? "file" : "none");

    const std::string tree = std::string(argv[1]) + "/tree";
    mkdir(tree.c_str(), 0700);
    mkdir((tree + "/sub").c_str(), 0700);
    mkdir((tree + "/sub/deeper").c_str(), 0700);
    WriteFile(tree + "/file");
    WriteFile(tree + "/sub/file");
    WriteFile(tree + "/sub/deeper/file");
    FolderItemImpUnix folder(string(tree.c_str()), nullptr);
    TempFileShutDownTask::Shared()->Add(&folder);
    printf("one task %d\n", TempFileShutDownTask::Shared() == TempFileShutDownTask::Shared());
    return (int)runShutdownAll();
}
