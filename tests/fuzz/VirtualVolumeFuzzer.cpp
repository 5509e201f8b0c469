// Opens any bytes as a virtual volume file, walks its tree reading every
// object, changes it (a folder, a file written across blocks, a move and
// deletions), closes it and opens the result again: nothing may crash,
// loop, read outside the file or grow without bound. The same is done on a
// plain file, whose runs of blocks go straight to the file: it must read
// the same and come out with the very same bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "Universal/FailedAssertion.h"
#include "Universal/FileIO/UnixDataFile.h"
#include "Universal/VirtualVolumes/VFile.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "tests/Universal/VirtualVolumes/VolumeFixtures.h"

namespace {

// A folder whose count is larger than it can hold is reported through the
// alert by design; any other alert is a fault.
void CheckAlert(short, const char* file, long line, const char* condition, const char*)
{
    if (strcmp(file, "../Universal/VirtualVolumes/VHFS") == 0 && (line == 511 || line == 397) &&
        strcmp(condition, "0") == 0)
        return;
    abort();
}

// At most this many objects are visited, and this many bytes read from
// each file, so that every input takes a bounded time.
const int kMostObjects = 64;
const int kMostBytes = 65536;

// What the walk read goes to `seen`.
void Walk(VHFSVolume* volume, const VFileRef& folder, int depth, int* budget, unsigned char* buffer,
          std::string* seen)
{
    SimpleVector<VFileRef> children;
    if (depth > 8 || !volume->GetChildren(folder, children)) return;
    for (unsigned long i = 0; i < children.count && --*budget > 0; ++i) {
        const VFileRef& child = children.items[i];
        const VFileInfo info = volume->GetFileInfo(child);
        (void)info;
        if (volume->GetParent(child).idnum != folder.idnum) abort();  // listed only under its own folder
        if (child.type == kFolderType) {
            Walk(volume, child, depth + 1, budget, buffer, seen);
            continue;
        }
        VFile* file = volume->OpenFile(child);
        if (!file) continue;
        int count = 0;
        const int length = file->GetLength();
        bool read = file->ReadData(buffer, length < kMostBytes ? length : kMostBytes, &count);
        if (read && count > kMostBytes) abort();
        seen->append(1, read ? 'r' : 'f').append(reinterpret_cast<const char*>(buffer), (size_t)count);
        file->SeekFromStart(length / 2);
        read = file->ReadData(buffer, 100, &count);
        seen->append(1, read ? 'r' : 'f').append(reinterpret_cast<const char*>(buffer), (size_t)count);
        delete file;
    }
}

// The changes below on a volume in `bytes`, held in memory or, when
// `plain`, in a plain file (in memory too); `bytes` receives the result,
// `seen` what was read.
void Exercise(std::string& bytes, bool plain, unsigned char* buffer, std::string* seen)
{
    const size_t size = bytes.size();
    int fd = -1;
    auto open = [&]() -> RandomAccessMechanism* {
        if (!plain) return new MemoryVolumeFile(bytes);
        UnixDataFile* file = new UnixDataFile;
        if (!file->Open(string(("/proc/self/fd/" + std::to_string(fd)).c_str()), 3)) abort();
        file->SetBigEndian();
        file->swapDoubles = 1;
        return file;
    };
    if (plain) {
        fd = memfd_create("volume", 0);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) abort();
    }
    VHFSVolume* volume = new VHFSVolume(open(), true);
    if (volume->IsValid()) {
        int budget = kMostObjects;
        const VFileRef root = volume->GetRoot();
        Walk(volume, root, 0, &budget, buffer, seen);
        // Changes on whatever the volume holds.
        const VFileRef folder = volume->CreateDirectory(root, string("fuzz"));
        const VFileRef file = volume->CreateFile(folder.type ? folder : root, string("data"), 0x54455854);
        VFile* stream = volume->OpenFile(file);
        if (stream) {
            memset(buffer, 'x', 3000);
            stream->WriteData(buffer, 3000);
            stream->SeekFromStart(10);
            int count = 0;
            const bool read = stream->ReadData(buffer, 3000, &count);
            seen->append(1, read ? 'r' : 'f').append(reinterpret_cast<const char*>(buffer), (size_t)count);
            delete stream;
        }
        SimpleVector<VFileRef> children;
        if (volume->GetChildren(root, children) && children.count > 0) {
            volume->MoveFile(children.items[0], folder);
            volume->DeleteFile(children.items[children.count - 1]);
        }
        volume->DeleteFile(file);
    }
    delete volume;  // writes the block map back
    if (plain) {
        const off_t length = lseek(fd, 0, SEEK_END);
        if (length < 0 || (size_t)length > size + 1048576) abort();
        bytes.assign((size_t)length, '\0');
        if (pread(fd, &bytes[0], bytes.size(), 0) != (ssize_t)bytes.size()) abort();
    }
    if (bytes.size() > size + 1048576) abort();  // the changes above need far less

    VHFSVolume* again = new VHFSVolume(open(), true);
    if (again->IsValid()) {
        int budget = kMostObjects;
        Walk(again, again->GetRoot(), 0, &budget, buffer, seen);
    }
    delete again;
    if (plain) close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = CheckAlert;
    if (size > 262144) return 0;
    unsigned char* buffer = new unsigned char[kMostBytes];
    std::string inMemory(reinterpret_cast<const char*>(data), size), onFile = inMemory;
    const time_t started = time(nullptr);
    std::string seenInMemory, seenOnFile;
    Exercise(inMemory, false, buffer, &seenInMemory);
    Exercise(onFile, true, buffer, &seenOnFile);
    if (seenOnFile != seenInMemory) abort();
    // New objects carry the time in whole seconds: the two are compared
    // when both were made within the same second.
    if (time(nullptr) == started && onFile != inMemory) abort();
    delete[] buffer;
    return 0;
}
