// Streams on what reports no length: a FIFO, devices and files of /proc.
// ReadAll reads them to their end, Read(count) takes what comes up to the
// count, EOF looks for the end where a read would, a stream with no end is
// refused past its bound, and a FIFO opens without waiting for a writer.
#include "Common/files/FileStreams.h"
#include "Common/files/FolderItemEntryPoints.h"
#include "support/FifoRescue.h"
#include "tests/Common/files/FileTesting.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace filetest;

// Byte i of what a writer sends: a byte lost, doubled or moved shows.
char SentByte(size_t i)
{
    return (char)(i % 251 + (i / 251) % 3);
}

std::string Sent(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = SentByte(i);
    return bytes;
}

// The kernel's own record of the process's peak resident memory, in KiB.
long PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return atol(line.c_str() + 6);
    }
    return -1;
}

class UnsizedStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mkfifo(mFifo.c_str(), 0600), 0); }

    // A stream opened by `open` on the FIFO while a writer of the test's
    // holds it, and then sends `bytes` from a thread of its own and closes
    // its end. The writer's end is open before the stream's, so the stream
    // never finds the FIFO without a writer. A writer whose bytes nobody
    // reads gives up after 10 s.
    template <class Open>
    RuntimeObject* FedStream(const std::string& bytes, Open open)
    {
        const int writer = ::open(mFifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(writer, 0);
        HeldObject item(ItemAt(mFifo));
        RuntimeObject* stream = open(item.object);
        // The thread allocates nothing (the runtime's allocator serves one
        // thread): it writes what is already there.
        mWriter = std::thread([writer, &bytes] {
            WriteAsTaken(writer, bytes.data(), bytes.size(), 10);
            close(writer);
        });
        return stream;
    }
    void TearDown() override
    {
        if (mWriter.joinable()) mWriter.join();
    }

    ScratchFolder mFolder;
    std::string mFifo = mFolder / "fifo";
    std::thread mWriter;
};

TEST_F(UnsizedStreamTest, ReadAllReadsAStreamWithoutALengthToItsEnd)
{
    // Past the first size a read allocates at once, and past a few of its
    // doublings.
    const std::string bytes = Sent(300 << 10);
    HeldObject fed(FedStream(bytes, FolderItemOpenTextFile));
    ASSERT_NE(fed.object, nullptr);
    EXPECT_FALSE(TextInputStreamEOF(fed)) << "bytes are coming";
    EXPECT_TRUE(Take(TextInputStreamReadAll(fed, nullptr)) == bytes) << "every byte, in order";
    EXPECT_TRUE(TextInputStreamEOF(fed));
    EXPECT_EQ(TextInputStreamLastErrorGetter(fed, 0), 0);
    mWriter.join();

    // A file of /proc is there whole, though the system gives it no length.
    std::ifstream direct("/proc/version");
    std::stringstream version;
    version << direct.rdbuf();
    HeldObject item(ItemAt("/proc/version"));
    HeldObject proc(FolderItemOpenTextFile(item));
    ASSERT_NE(proc.object, nullptr);
    EXPECT_FALSE(TextInputStreamEOF(proc));
    EXPECT_EQ(Take(TextInputStreamReadAll(proc, nullptr)), version.str());
    EXPECT_TRUE(TextInputStreamEOF(proc));

    // After ReadLine, ReadAll gives the rest, the line's buffer included.
    HeldObject statusItem(ItemAt("/proc/self/status"));
    HeldObject status(FolderItemOpenTextFile(statusItem));
    EXPECT_EQ(Take(TextInputStreamReadLine(status, nullptr)).rfind("Name:", 0), 0u);
    const std::string rest = Take(TextInputStreamReadAll(status, nullptr));
    EXPECT_NE(rest.find("\nPid:\t" + std::to_string(getpid()) + "\n"), std::string::npos) << rest;
    EXPECT_EQ(rest.back(), '\n') << "to the end";
    EXPECT_GT(rest.size(), (size_t)kTextInputBufferSize) << "more than the stream's buffer held";
}

TEST_F(UnsizedStreamTest, ReadByCountTakesWhatComesUpToTheCount)
{
    const struct {
        const char* path;
        bool zeros;
    } devices[] = {{"/dev/urandom", false}, {"/dev/zero", true}};
    for (const auto& device : devices) {
        SCOPED_TRACE(device.path);
        HeldObject item(ItemAt(device.path));
        HeldObject stream(FolderItemOpenBinaryFile(item, 0));
        ASSERT_NE(stream.object, nullptr);
        const std::string got = Take(BinaryStreamRead(stream, 100000, nullptr));
        EXPECT_EQ(got.size(), 100000u);
        if (device.zeros) {
            EXPECT_TRUE(got == std::string(100000, '\0'));
        }
        EXPECT_FALSE(BinaryStreamEOF(stream)) << "a device without an end";
        EXPECT_EQ(BinaryStreamLastErrorGetter(stream, 0), 0);
    }

    // A count no memory could hold: what the FIFO sends, the memory growing
    // with what came.
    const std::string bytes = Sent(200 << 10);
    HeldObject fed(FedStream(bytes, [](RuntimeObject* item) { return FolderItemOpenBinaryFile(item, 0); }));
    ASSERT_NE(fed.object, nullptr);
    EXPECT_TRUE(Take(BinaryStreamRead(fed, 0x7FFFFF00, nullptr)) == bytes);
    EXPECT_TRUE(BinaryStreamEOF(fed));
    EXPECT_EQ(BinaryStreamLastErrorGetter(fed, 0), 0);
    mWriter.join();
}

// A program writes lines into a FIFO and keeps it open, as one that logs
// does: each line is there as soon as its end has come, not once the
// stream's buffer is full or the writer gone. Should ReadLine wait for more
// all the same, a rescuer closes the writer's end after a deadline, which
// ends the wait, and the test fails.
TEST_F(UnsizedStreamTest, ReadLineGivesALineAsSoonAsItsEndHasCome)
{
    const int writer = ::open(mFifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string sent = "first line\nsecond line\r\nthe third";
    ASSERT_EQ(write(writer, sent.data(), sent.size()), (ssize_t)sent.size());
    HeldObject item(ItemAt(mFifo));
    HeldObject stream(FolderItemOpenTextFile(item));
    ASSERT_NE(stream.object, nullptr);
    std::atomic<bool> done(false), rescued(false);
    // The rescuer allocates nothing (the runtime's allocator serves one
    // thread).
    std::thread rescuer([&] {
        for (int waited = 0; !done && waited < 30000; waited += 10) usleep(10000);
        if (!done) {
            rescued = true;
            close(writer);
        }
    });
    const std::string first = Take(TextInputStreamReadLine(stream, nullptr));
    const std::string second = Take(TextInputStreamReadLine(stream, nullptr));
    done = true;
    rescuer.join();
    EXPECT_FALSE(rescued) << "ReadLine waited for more than the line";
    EXPECT_EQ(first, "first line");
    EXPECT_EQ(second, "second line");
    if (rescued) return;
    // The rest of a line is waited for; the writer's end ends the stream.
    ASSERT_EQ(write(writer, " line\n", 6), 6);
    EXPECT_EQ(Take(TextInputStreamReadLine(stream, nullptr)), "the third line");
    close(writer);
    EXPECT_TRUE(TextInputStreamEOF(stream));
    EXPECT_EQ(TextInputStreamLastErrorGetter(stream, 0), 0);
}

// /dev/zero never ends: ReadAll stops at kMostUnsizedReadBytes with EFBIG
// instead of taking all the memory there is.
TEST_F(UnsizedStreamTest, AStreamWithoutAnEndIsRefusedPastTheBound)
{
    const long before = PeakResidentKiB();
    HeldObject item(ItemAt("/dev/zero"));
    HeldObject stream(FolderItemOpenTextFile(item));
    ASSERT_NE(stream.object, nullptr);
    EXPECT_EQ(TextInputStreamReadAll(stream, nullptr), nullptr);
    EXPECT_EQ(TextInputStreamLastErrorGetter(stream, 0), EFBIG);
    // The text at the bound, and the block it last grew from where the
    // allocator copies as it grows (a sanitizer's does).
    const long grown = PeakResidentKiB() - before;
    EXPECT_LT(grown, 2 * (kMostUnsizedReadBytes >> 10) + (64 << 10)) << "KiB more at the peak";

    // A read of the bound itself is no read past it.
    HeldObject binary(FolderItemOpenBinaryFile(item, 0));
    ASSERT_NE(binary.object, nullptr);
    stringStorage* whole = BinaryStreamRead(binary, (int32_t)kMostUnsizedReadBytes, nullptr);
    EXPECT_EQ(stringStorage::Length(whole), kMostUnsizedReadBytes);
    stringStorage::RemoveReference(whole);
    EXPECT_EQ(BinaryStreamLastErrorGetter(binary, 0), 0);
}

// A FIFO that nobody writes opens at once: a reader finds its end (no
// writer, no bytes), and opens that write (for reading and writing, as
// they open every file) never waited. A test whose open would wait is
// rescued by a writer and fails.
TEST_F(UnsizedStreamTest, AFifoWithoutAWriterOpensWithoutWaiting)
{
    const struct {
        const char* what;
        RuntimeObject* (*open)(RuntimeObject*);
        bool reads;
    } opens[] = {
        {"OpenAsTextFile", FolderItemOpenTextFile, true},
        {"OpenAsBinaryFile(False)", [](RuntimeObject* item) { return FolderItemOpenBinaryFile(item, 0); }, true},
        {"OpenAsBinaryFile(True)", [](RuntimeObject* item) { return FolderItemOpenBinaryFile(item, 1); }, false},
        {"AppendToTextFile", FolderItemAppendTextFile, false},
    };
    for (const auto& open : opens) {
        SCOPED_TRACE(open.what);
        HeldObject item(ItemAt(mFifo));
        RuntimeObject* stream = nullptr;
        const bool rescued = CallNeededFifoRescue(mFifo, [&] { stream = open.open(item); }, 20);
        HeldObject held(stream);
        EXPECT_FALSE(rescued) << "the open waited for a writer";
        ASSERT_NE(stream, nullptr);
        if (!open.reads) continue;
        if (rescued) continue;  // the rescuer's bytes are in the FIFO
        const bool text = open.open == FolderItemOpenTextFile;
        EXPECT_TRUE(text ? TextInputStreamEOF(stream) : BinaryStreamEOF(stream));
        EXPECT_EQ(text ? TextInputStreamReadAll(stream, nullptr) : BinaryStreamRead(stream, 100000, nullptr), nullptr);
        EXPECT_EQ(text ? TextInputStreamLastErrorGetter(stream, 0) : BinaryStreamLastErrorGetter(stream, 0), 0);
    }
}

}  // namespace
