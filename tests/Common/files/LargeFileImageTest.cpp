// Files of 2 GiB and more from compiled code (images/large_file_image.c,
// run by the object-model host): Length and Position give the true value or
// -1 with EOVERFLOW, a write lands at the stream's true place or nowhere,
// a read to the end ends at the file's end, and an append adds at the true
// end. The files are sparse: they take no room on the disk, nor in memory.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const long long k2GiB = 1LL << 31;
const int kMostPosition = INT32_MAX;

// Writes `bytes` at `offset` of the file.
bool WriteAt(const std::string& path, long long offset, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = pwrite(fd, bytes.data(), bytes.size(), (off_t)offset) == (ssize_t)bytes.size();
    return close(fd) == 0 && written;
}

std::string ReadAt(const std::string& path, long long offset, size_t count)
{
    std::string bytes(count, '\0');
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    const ssize_t got = pread(fd, &bytes[0], count, (off_t)offset);
    close(fd);
    bytes.resize(got > 0 ? (size_t)got : 0);
    return bytes;
}

long long SizeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? (long long)status.st_size : -1;
}

// A value as a 32-bit property gives it, and the LastErrorCode with it.
std::string InSlot(long long value, int errorWhenPast = EOVERFLOW)
{
    return value > kMostPosition ? "-1 LastErrorCode " + std::to_string(errorWhenPast)
                                 : std::to_string(value) + " LastErrorCode 0";
}

TEST(LargeFileImage, LengthPositionWritesAndReadsStayAtTheTruePlace)
{
    const struct {
        char name;
        long long size;
    } files[] = {
        {'a', k2GiB - 1},
        {'b', k2GiB},
        {'c', 3 * (1LL << 30)},
        {'d', 4 * (1LL << 30) + 10},
    };
    // In memory where it can be: there a hole reads without the page cache
    // taking pages for it, so that reading gigabytes of it takes a moment.
    ScratchFolder folder(MemoryBackedFolder());
    ASSERT_TRUE(CopyTestFile(LARGE_FILE_IMAGE, folder / "app", true));
    std::string names;
    for (const auto& f : files) {
        const std::string path = folder / std::string(1, f.name);
        names += f.name;
        // A mark at the end, and where a clamped place would fall: the
        // largest position, and the start.
        ASSERT_TRUE(WriteTestFile(path, "START"));
        ASSERT_EQ(truncate(path.c_str(), (off_t)f.size), 0);
        ASSERT_TRUE(WriteAt(path, f.size - 4, "END!"));
        if (f.size > k2GiB + 16) ASSERT_TRUE(WriteAt(path, k2GiB - 4, "ORIGINALDATA"));
    }
    setenv("QZ_LARGE_FILES", names.c_str(), 1);
    const ProgramResult result = RunProgram(folder / "app", folder / "app", {}, folder.path());
    unsetenv("QZ_LARGE_FILES");
    const std::string transcript = "output:\n" + result.out + "errors:\n" + result.err;
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << transcript;
    EXPECT_EQ(result.status, 0) << transcript;

    std::vector<std::string> expected;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string name(1, f.name);
        const std::string path = folder / name;
        const bool holdable = f.size <= kMostPosition;
        // Position = Length sets the place the length stands for; where no
        // length can be given, Position = -1 is refused (EINVAL) and the
        // stream stands nowhere: the write is refused too.
        const long long written = holdable ? f.size + 5 : f.size;
        expected.push_back(name + ": Length " + InSlot(f.size));
        expected.push_back(name + ": Position = Length: Position " + InSlot(f.size, EINVAL));
        expected.push_back(name + ": Write: Position " + InSlot(written, holdable ? EOVERFLOW : EINVAL));
        // From the furthest place Position holds, less 16, to the end.
        const long long start = kMostPosition - 16;
        std::string tail = std::string(holdable ? 3 : 8, '.') + "END!" + (holdable ? "hello" : "");
        expected.push_back(name + ": read to EOF: " + std::to_string(written - start) + " bytes, ends \"" + tail +
                           "\", EOF 1, LastErrorCode 0");
        expected.push_back(name + ": Append: LastErrorCode 0");
        expected.push_back(name + ": FolderItem.Length " + InSlot(written + 4));

        EXPECT_EQ(SizeOf(path), written + 4);
        EXPECT_EQ(ReadAt(path, 0, 5), "START") << "nothing written at the start";
        EXPECT_EQ(ReadAt(path, written - 4 - (holdable ? 5 : 0), 13), holdable ? "END!hello+app" : "END!+app");
        if (f.size > k2GiB + 16) {
            EXPECT_EQ(ReadAt(path, k2GiB - 4, 12), "ORIGINALDATA") << "nothing written at the largest position";
        }
    }
    expected.push_back("done");
    EXPECT_EQ(SplitLines(result.out), expected) << transcript;
}

}  // namespace
