// Writes and reads a 50 MB text file through the language's streams (made by
// a FolderItem, called through their entry points as compiled code calls
// them) and through stdio doing the same, and prints the times and the
// ratios: line by line (TextOutputStream.WriteLine and TextInputStream
// .ReadLine with EOF before each, against fputs and getline with feof, and
// getline making a string of each line as ReadLine does), and
// in 4 KB blocks (BinaryStream.Write and .Read, and TextInputStream.Read,
// against fwrite and fread). Both sides write through stdio's default
// buffering and neither syncs. Before each ratio is printed the two sides'
// results are checked: the files they wrote byte for byte, and what they
// read (counted in the timed runs, digested in one more run of each).
// Times are the process's processor time, best of six rounds of each side,
// the sides taking turns.
//
//   filestream_bench [folder] [megabytes]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Common/files/FileStreams.h"
#include "Common/files/FolderItemEntryPoints.h"
#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"
#include "bench/BestOfRounds.h"

namespace {

const long kBlock = 4096;

struct Data {
    std::vector<string> lines;  // without their line ends
    long lineBytes = 0;         // with them
    string block;
    long blocks = 0;
};

Data MakeData(long megabytes)
{
    Data data;
    const long total = megabytes << 20;
    unsigned seed = 12345;
    while (data.lineBytes < total) {
        seed = seed * 1103515245 + 12345;
        const long length = 10 + (long)((seed >> 16) % 110);
        std::string line((size_t)length, ' ');
        for (long i = 0; i < length; ++i) line[(size_t)i] = (char)('!' + (seed + (unsigned)i * 7) % 90);
        data.lines.push_back(StringFromBytes(line.data(), length, kEncodingUTF8));
        data.lineBytes += length + 1;
    }
    std::string block((size_t)kBlock, 'b');
    for (long i = 0; i < kBlock; ++i) block[(size_t)i] = (char)('a' + i % 26);
    data.block = StringFromBytes(block.data(), kBlock, kEncodingUnknown);
    data.blocks = total / kBlock;
    return data;
}

struct Item {
    RuntimeObject* object;
    explicit Item(const std::string& path) : object(FolderItemFromPath(path.c_str())) {}
    ~Item() { RuntimeUnlockObject(object); }
};

void Check(bool good, const char* what)
{
    if (good) return;
    fprintf(stderr, "filestream_bench: %s went wrong\n", what);
    exit(1);
}

// What a read hands over, digested in one more run of each side after the
// timed ones (none while timing): both sides must have read the same.
struct Digest {
    unsigned long value = 5381;
    void Add(const void* bytes, long length)
    {
        for (long i = 0; i < length; ++i) value = value * 33 + static_cast<const unsigned char*>(bytes)[i];
        value = value * 131 + (unsigned long)length;
    }
};
Digest* gDigest = nullptr;

template <class Read>
unsigned long DigestOf(Read read)
{
    Digest digest;
    gDigest = &digest;
    read();
    gDigest = nullptr;
    return digest.value;
}

// --- The language's streams.

void StreamWriteLines(const std::string& path, const Data& data)
{
    Item item(path);
    RuntimeObject* stream = FolderItemCreateTextFile(item.object);
    Check(stream != nullptr, "CreateTextFile");
    for (const string& line : data.lines) TextOutputStreamWriteLine(stream, line.GetStringStorage());
    TextOutputStreamClose(stream);
    RuntimeUnlockObject(stream);
}

long StreamReadLines(const std::string& path)
{
    Item item(path);
    RuntimeObject* stream = FolderItemOpenTextFile(item.object);
    Check(stream != nullptr, "OpenAsTextFile");
    long bytes = 0;
    while (!TextInputStreamEOF(stream)) {
        stringStorage* line = TextInputStreamReadLine(stream, nullptr);
        bytes += stringStorage::Length(line) + 1;
        if (gDigest) gDigest->Add(stringStorage::CString(line), stringStorage::Length(line));
        stringStorage::RemoveReference(line);
    }
    RuntimeUnlockObject(stream);
    return bytes;
}

void StreamWriteBlocks(const std::string& path, const Data& data)
{
    Item item(path);
    RuntimeObject* stream = FolderItemCreateBinaryFile(item.object, nullptr);
    Check(stream != nullptr, "CreateBinaryFile");
    for (long i = 0; i < data.blocks; ++i) BinaryStreamWrite(stream, data.block.GetStringStorage());
    BinaryStreamClose(stream);
    RuntimeUnlockObject(stream);
}

// Reads the file in 4 KB blocks through a stream that `open` makes, until
// `atEnd` says so.
template <class Open, class AtEnd, class Read>
long ReadBlocks(const std::string& path, Open open, AtEnd atEnd, Read read)
{
    Item item(path);
    RuntimeObject* stream = open(item.object);
    Check(stream != nullptr, "opening the file");
    long bytes = 0;
    while (!atEnd(stream)) {
        stringStorage* block = read(stream, (int32_t)kBlock, nullptr);
        bytes += stringStorage::Length(block);
        if (gDigest) gDigest->Add(stringStorage::CString(block), stringStorage::Length(block));
        stringStorage::RemoveReference(block);
    }
    RuntimeUnlockObject(stream);
    return bytes;
}

long StreamReadBlocks(const std::string& path)
{
    return ReadBlocks(
        path, [](RuntimeObject* item) { return FolderItemOpenBinaryFile(item, 0); }, BinaryStreamEOF, BinaryStreamRead);
}

long TextStreamReadBlocks(const std::string& path)
{
    return ReadBlocks(path, FolderItemOpenTextFile, TextInputStreamEOF, TextInputStreamRead);
}

// --- stdio.

void StdioWriteLines(const std::string& path, const Data& data)
{
    FILE* file = fopen(path.c_str(), "w+");
    Check(file != nullptr, "fopen");
    for (const string& line : data.lines) {
        fwrite(line.CString(), 1, (size_t)line.Length(), file);
        fputc('\n', file);
    }
    fclose(file);
}

// Reads the file line by line with getline; `take` gets each line without
// its line end and answers the bytes it counts.
template <class Take>
long GetLines(const std::string& path, Take take)
{
    FILE* file = fopen(path.c_str(), "r");
    Check(file != nullptr, "fopen");
    char* line = nullptr;
    size_t size = 0;
    long bytes = 0;
    while (!feof(file)) {
        const ssize_t n = getline(&line, &size, file);
        if (n <= 0) continue;
        const long length = line[n - 1] == '\n' ? (long)n - 1 : (long)n;
        bytes += take(line, length);
        if (gDigest) gDigest->Add(line, length);
    }
    free(line);
    fclose(file);
    return bytes;
}

long StdioReadLines(const std::string& path)
{
    return GetLines(path, [](const char*, long length) { return length + 1; });
}

// The same, each line also made a string of the language, as ReadLine
// must hand over: the cost of the strings alone shows in the difference.
long StdioReadLinesIntoStrings(const std::string& path)
{
    return GetLines(path, [](const char* line, long length) {
        const string text = StringFromBytes(line, length, kEncodingUTF8);
        return text.Length() + 1;
    });
}

void StdioWriteBlocks(const std::string& path, const Data& data)
{
    FILE* file = fopen(path.c_str(), "w+");
    Check(file != nullptr, "fopen");
    for (long i = 0; i < data.blocks; ++i) fwrite(data.block.CString(), 1, (size_t)kBlock, file);
    fclose(file);
}

long StdioReadBlocks(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "r");
    Check(file != nullptr, "fopen");
    std::vector<char> block((size_t)kBlock);
    long bytes = 0;
    while (!feof(file)) {
        const long n = (long)fread(block.data(), 1, (size_t)kBlock, file);
        bytes += n;
        if (gDigest && n > 0) gDigest->Add(block.data(), n);
    }
    fclose(file);
    return bytes;
}

// A whole file's bytes, to compare the two sides' output.
std::string FileBytes(const std::string& path)
{
    std::string bytes;
    FILE* file = fopen(path.c_str(), "r");
    Check(file != nullptr, "fopen");
    std::vector<char> block(1 << 16);
    size_t n;
    while ((n = fread(block.data(), 1, block.size(), file)) > 0) bytes.append(block.data(), n);
    fclose(file);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const long megabytes = argc > 2 ? atol(argv[2]) : 50;
    const std::string ours = folder + "/filestream_bench_ours";
    const std::string theirs = folder + "/filestream_bench_stdio";
    const Data data = MakeData(megabytes);
    printf("%ld MB: %zu lines of 10 to 119 bytes, %ld blocks of %ld bytes\n", megabytes, data.lines.size(),
           data.blocks, kBlock);
    printf("%-44s %10s  %10s  %7s\n", "", "streams", "stdio", "ratio");
    long oursBytes = 0, theirBytes = 0;
    // Each line is printed once both sides' results have been checked.
    const auto compare = [](const char* what, auto oursSide, auto stdioSide, auto same) {
        double a, b;
        BestOfRounds([](int) {}, [] {}, oursSide, stdioSide, &a, &b, ProcessorTime);
        Check(same(), what);
        printf("%-44s %8.3f s  %8.3f s  %6.2fx\n", what, a, b, a / b);
    };
    const auto sameFiles = [&] { return FileBytes(ours) == FileBytes(theirs); };
    compare("write lines (WriteLine / fputs)", [&] { StreamWriteLines(ours, data); },
            [&] { StdioWriteLines(theirs, data); }, sameFiles);
    // Reads hand over what was written, the same on both sides: counted in
    // the timed runs, digested in one more run of each.
    Digest written;
    for (const string& line : data.lines) written.Add(line.CString(), line.Length());
    const auto allLines = [&] {
        return oursBytes == data.lineBytes && theirBytes == data.lineBytes &&
               DigestOf([&] { StreamReadLines(ours); }) == written.value &&
               DigestOf([&] { StdioReadLines(theirs); }) == written.value;
    };
    compare("read lines (EOF, ReadLine / feof, getline)", [&] { oursBytes = StreamReadLines(ours); },
            [&] { theirBytes = StdioReadLines(theirs); }, allLines);
    compare("read lines into strings (ReadLine / getline)", [&] { oursBytes = StreamReadLines(ours); },
            [&] { theirBytes = StdioReadLinesIntoStrings(theirs); }, allLines);
    compare("write 4 KB blocks (BinaryStream / fwrite)", [&] { StreamWriteBlocks(ours, data); },
            [&] { StdioWriteBlocks(theirs, data); }, sameFiles);
    const unsigned long blocks = DigestOf([&] { StdioReadBlocks(theirs); });
    const auto allBlocks = [&](long (*reader)(const std::string&)) {
        return [&, reader] {
            return oursBytes == data.blocks * kBlock && theirBytes == oursBytes &&
                   DigestOf([&] { reader(ours); }) == blocks;
        };
    };
    compare("read 4 KB blocks (BinaryStream / fread)", [&] { oursBytes = StreamReadBlocks(ours); },
            [&] { theirBytes = StdioReadBlocks(theirs); }, allBlocks(StreamReadBlocks));
    compare("read 4 KB blocks (TextInputStream / fread)", [&] { oursBytes = TextStreamReadBlocks(ours); },
            [&] { theirBytes = StdioReadBlocks(theirs); }, allBlocks(TextStreamReadBlocks));

    unlink(ours.c_str());
    unlink(theirs.c_str());
    return 0;
}
