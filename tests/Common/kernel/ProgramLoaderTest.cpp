// The loader end to end: a host program (tests/Common/kernel/hosts) loads
// real images, appended or as part files, and the tests read what the images
// and the host report.
#include "Common/kernel/ImageParser.h"
#include "support/FifoRescue.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

const char kLoaderFile[] = "../Common/loaderX86";

std::string Alert(long line, const char* condition, const std::string& message)
{
    return std::string("alert: ") + kLoaderFile + "|" + std::to_string(line) + "|" + condition +
           "|" + message;
}

std::string Unavailable(const std::string& name)
{
    return std::string("alert: ") + kLoaderFile + "|0|0|Function '" + name + "' is not available";
}

// What the main image prints while it binds, in record order: the raw
// records come first (an empty chain of a name nobody exports), then the
// builder's records.
const std::vector<std::string> kBindingAlerts = {
    Alert(187, "foundFunction", "Function 'NotExported' was not exported"),
    Alert(187, "foundFunction", "Function 'QzNotAnEntryPoint' was not exported"),
    Alert(288, "lib->mLibraryHandle", "Missing shared library ./libqzonly.so"),
    Alert(302, "functionEntry", "Could not resolve function 'QzOnlyAnswer' in ./libqzonly.so"),
    Alert(302, "functionEntry", "Could not resolve function 'qzNoSuchFunction' in libc.so.6"),
    Alert(288, "lib->mLibraryHandle", "Missing shared library libqzmissing"),
    Alert(302, "functionEntry", "Could not resolve function 'QzGoneOne' in libqzmissing"),
    Alert(302, "functionEntry", "Could not resolve function 'QzGoneTwo' in libqzmissing"),
    // Option tags 7, 0 and 255.
    Alert(448, "0", "(none)"),
    Alert(448, "0", "(none)"),
    Alert(448, "0", "(none)"),
};

// Lines starting with `prefix`, in order.
std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    }
    return found;
}

class ProgramLoaderTest : public ::testing::Test {
protected:
    // The folder the images run in: the imported library under the names
    // the main image uses. "libqzonly.so.so" exists so that a wrong retry of
    // "./libqzonly.so" with ".so" would find it.
    void SetUp() override
    {
        ASSERT_FALSE(folder.path().empty());
        ASSERT_TRUE(CopyTestFile(LOADER_IMPORT_LIBRARY, folder / "libqzsotest.so"));
        ASSERT_TRUE(CopyTestFile(LOADER_IMPORT_LIBRARY, folder / "libqzonly.so.so"));
        ASSERT_EQ(symlink(LOADER_IMPORT_LIBRARY, (folder / "libqzlinktest").c_str()), 0);
    }

    ProgramResult Run(const std::string& program, const std::string& argv0 = "")
    {
        return RunProgram(program, argv0.empty() ? program : argv0, {}, folder.path());
    }

    // Checks what the main image and the host report; `resourceFile` is the
    // file whose bytes the reported resource offsets point into.
    void ExpectMainImageReport(const ProgramResult& result, const std::string& resourceFile)
    {
        ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
        EXPECT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> lines = SplitLines(result.out);
        const auto entryStart = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.compare(0, 8, "joined: ") == 0;
        });
        ASSERT_NE(entryStart, lines.end()) << result.out;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), entryStart), kBindingAlerts);

        // Runtime entry points on string literals, through relative chains
        // and an absolute one; library functions; data and code fix-ups.
        const std::vector<std::string> expectedRun = {
            "joined: Hello, world|12",
            "compare: 0 -1 1",
            "absolute: 1",
            "literal: Hello, |5|1",
            "data: 14",
            "libraries: 42 43",
        };
        ASSERT_GE(lines.end() - entryStart, (long)expectedRun.size());
        EXPECT_EQ(std::vector<std::string>(entryStart, entryStart + expectedRun.size()), expectedRun);

        // Sites left unbound report their function when called and give 0
        // (called right to left, as the arguments are evaluated).
        std::vector<std::string> traps = LinesStarting(lines, std::string("alert: ") + kLoaderFile + "|0|");
        std::sort(traps.begin(), traps.end());
        std::vector<std::string> expectedTraps = {
            Unavailable("QzGoneOne"),    Unavailable("QzGoneTwo"),
            Unavailable("QzNotAnEntryPoint"), Unavailable("QzOnlyAnswer"),
            Unavailable("qzNoSuchFunction"),
        };
        std::sort(expectedTraps.begin(), expectedTraps.end());
        EXPECT_EQ(traps, expectedTraps);
        EXPECT_EQ(LinesStarting(lines, "unbound: "), std::vector<std::string>{"unbound: 0 0 0 0 0"});

        // The lower of two rows equal without regard to case.
        EXPECT_EQ(LinesStarting(lines, "twin: "), std::vector<std::string>{"twin: 1"});
        // A symbol inside a function; an address before the code; the jump
        // in front of the first symbol.
        const std::string codeSize = LinesStarting(lines, "symbol: found||").empty()
                                         ? std::string()
                                         : LinesStarting(lines, "symbol: found||")[0].substr(15);
        EXPECT_EQ(LinesStarting(lines, "symbol: "),
                  (std::vector<std::string>{"symbol: found|Square|2", "symbol: none|untouched|-1",
                                            "symbol: found||" + codeSize}));
        EXPECT_GT(atol(codeSize.c_str()), 100);
        // The bases the loader reports are where the image's code and data lie.
        EXPECT_EQ(LinesStarting(lines, "addresses: "),
                  std::vector<std::string>{"addresses: ImageMain|1 data+0"});

        // The shutdown tasks run after the entry, newest first.
        const auto done = std::find(lines.begin(), lines.end(), "entry: done");
        ASSERT_NE(done, lines.end());
        EXPECT_EQ(std::vector<std::string>(done + 1, std::min(done + 4, lines.end())),
                  (std::vector<std::string>{"shutdown: second", "shutdown: first",
                                            "shutdown: created before loading"}));

        // Resources in image order with their type bytes the right way
        // round, then the version option; each offset points at the data.
        const std::vector<std::string> resources = LinesStarting(lines, "resource: ");
        ASSERT_EQ(resources.size(), 4u) << result.out;
        const std::string file = ReadTestFile(resourceFile);
        const std::string note = "A note carried as a resource.\n";
        const std::string plugin("QZ\0\1\2plugin bytes", 17);
        struct Expected {
            const char* prefix;
            std::string bytes;
        };
        const Expected expected[3] = {{"resource: TEXT|128|30|", note},
                                      {"resource: QZPl|65535|17|", plugin},
                                      {"resource: abcd|0|30|", note}};
        for (int i = 0; i < 3; ++i) {
            const std::string prefix = expected[i].prefix;
            ASSERT_EQ(resources[i].compare(0, prefix.size(), prefix), 0) << resources[i];
            const unsigned long offset = strtoul(resources[i].c_str() + prefix.size(), nullptr, 10);
            EXPECT_EQ(file.substr(offset, expected[i].bytes.size()), expected[i].bytes) << resources[i];
        }
        // Six words, then the three texts with their length bytes.
        EXPECT_EQ(resources[3], "resource: VERS|0|" +
                                    std::to_string(24 + 3 + 5 + 13 + 15) + "|0");

        EXPECT_EQ(LinesStarting(lines, "icon: "),
                  (std::vector<std::string>{
                      "icon: 2x1|1122334455667788",
                      "icon: 3x2|0102030405060708090a0b0c0d0e0f101112131415161718",
                      "icon: 1x1|ff000080"}));
        EXPECT_EQ(lines.back(), "loaded: 0");
    }

    ScratchFolder folder;
};

TEST_F(ProgramLoaderTest, AppendedImageIsBoundRunAndShutDown)
{
    const ProgramResult result = Run(LOADER_IMAGE);
    ExpectMainImageReport(result, LOADER_IMAGE);
}

// argv[0] need not name a file that opens (a program found through the
// search path): the executable is then found through /proc/self/exe.
TEST_F(ProgramLoaderTest, ExecutableIsFoundWhenArgumentZeroDoesNotOpen)
{
    const ProgramResult result = Run(LOADER_IMAGE, "no-such-program-here");
    ExpectMainImageReport(result, LOADER_IMAGE);
}

TEST_F(ProgramLoaderTest, PartFilesAreReadWhenTheExecutableCarriesNoImage)
{
    for (const char* part : {"import.dat", "code.dat", "data.dat", "rsrc.dat", "options.dat",
                             "symbols.dat"})
        ASSERT_TRUE(CopyTestFile(std::string(LOADER_IMAGE_PARTS) + "/" + part, folder / part)) << part;
    const ProgramResult result = Run(LOADER_HOST);
    // Resource offsets count from the start of "rsrc.dat".
    ExpectMainImageReport(result, folder / "rsrc.dat");
}

// Code only: nothing to bind, register or apply; no symbols to resolve.
TEST_F(ProgramLoaderTest, ImageOfCodeAloneRuns)
{
    const ProgramResult result = Run(LOADER_PLAIN_IMAGE);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(SplitLines(result.out),
              (std::vector<std::string>{"plain: ran", "shutdown: created before loading",
                                        "symbol: none|untouched|-1", "symbol: none|untouched|-1",
                                        "data base: set", "loaded: 0"}));
}

// A part that is no regular file ends the loading with the loader's
// message: a FIFO no program writes to (whose open would wait for a writer
// for ever), a folder. Should the loader wait on the FIFO all the same, the
// test rescues it after a deadline, so that the test ends, failed.
TEST_F(ProgramLoaderTest, PartsThatAreNoRegularFilesAreRefused)
{
    for (const char* part : {"import.dat", "code.dat", "data.dat", "rsrc.dat", "options.dat",
                             "symbols.dat"})
        ASSERT_TRUE(CopyTestFile(std::string(LOADER_IMAGE_PARTS) + "/" + part, folder / part)) << part;
    const struct {
        const char* part;
        bool fifo;  // else a folder
    } cases[] = {{"import.dat", true}, {"symbols.dat", true}, {"code.dat", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const std::string path = folder / c.part;
        const std::string saved = ReadTestFile(path);
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_EQ(c.fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
        ProgramResult result;
        const auto run = [&] { result = Run(LOADER_HOST); };
        const bool rescued = c.fifo ? CallNeededFifoRescue(path, run) : (run(), false);
        EXPECT_FALSE(rescued) << "the loader waited for a writer";
        ASSERT_TRUE(result.exited) << "signal " << result.status;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(std::string("the part file \"") + c.part + "\" is not a readable file"),
                  std::string::npos)
            << result.err;
        RemoveTestPath(path);
        ASSERT_TRUE(WriteTestFile(path, saved));
    }
}

// The code, its data and its import records are what the code is placed
// and bound with: a part file of them that is missing is refused by name
// before anything runs (an image that has none of them has an empty one),
// and so is an empty "code.dat". The parts that only describe the image
// may be left out; an image written with the empty ones left out runs.
TEST_F(ProgramLoaderTest, PartFilesTheCodeIsBoundWithMustBeThere)
{
    const char* const parts[] = {"import.dat", "code.dat", "data.dat", "rsrc.dat", "options.dat", "symbols.dat"};
    const struct {
        const char* part;
        bool emptied;  // else removed
        const char* message;  // null: the image runs
    } cases[] = {
        {"import.dat", false, "the part file \"import.dat\" is missing (an image without import records has it empty)"},
        {"data.dat", false, "the part file \"data.dat\" is missing (an image without data has it empty)"},
        {"code.dat", false, "there is no \"code.dat\" in the current folder"},
        {"code.dat", true, "the part file \"code.dat\" is empty"},
        {"rsrc.dat", false, nullptr},
        {"options.dat", false, nullptr},
        {"symbols.dat", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + (c.emptied ? " empty" : " missing"));
        for (const char* part : parts)
            ASSERT_TRUE(CopyTestFile(std::string(LOADER_IMAGE_PARTS) + "/" + part, folder / part)) << part;
        if (c.emptied) {
            ASSERT_TRUE(WriteTestFile(folder / c.part, ""));
        } else {
            ASSERT_EQ(unlink((folder / c.part).c_str()), 0);
        }
        const ProgramResult result = Run(LOADER_HOST);
        ASSERT_TRUE(result.exited) << "signal " << result.status;
        if (c.message) {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(SplitLines(result.out).back(), "loaded: 0");
        }
    }

    for (const char* part : parts) unlink((folder / part).c_str());
    for (const char* part : {"import.dat", "code.dat", "data.dat"})
        ASSERT_TRUE(CopyTestFile(std::string(LOADER_PLAIN_PARTS) + "/" + part, folder / part)) << part;
    const ProgramResult plain = Run(LOADER_HOST);
    ASSERT_TRUE(plain.exited) << "signal " << plain.status;
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(SplitLines(plain.out).front(), "plain: ran");
}

TEST_F(ProgramLoaderTest, NoImageAtAllEndsWithAMessage)
{
    const ProgramResult result = Run(LOADER_HOST);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("no application image"), std::string::npos) << result.err;
}

// Where the sections of an appended image lie in its file.
struct SectionPositions {
    size_t payload = 0;
    size_t start[6] = {};  // of each section's contents
    uint32_t size[6] = {};
};

uint32_t FileWord(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void SetFileWord(std::string& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

SectionPositions LocateSections(const std::string& image)
{
    SectionPositions positions;
    positions.payload = image.size() - 13 - FileWord(image, image.size() - 13);
    size_t at = positions.payload;
    for (int i = 0; i < 6; ++i) {
        positions.size[i] = FileWord(image, at);
        positions.start[i] = at + 4;
        at += 4 + positions.size[i];
    }
    return positions;
}

enum { kCode, kData, kImports, kSymbols, kResources, kOptions };

// Bytes of the main image that the damage below changes, in the file.
struct Landmarks {
    size_t emptyChainSite = 0;  // the first site of NotExported's empty chain
    size_t relativeMode = 0;    // the mode byte of a relative chain with sites
    size_t nameLength = 0;      // the length byte of that chain's name
    size_t dataFixUp = 0;       // the word at the site of a data fix-up
    size_t codeFixUp = 0;       // the word at the site of a code fix-up
};

// Finds the landmarks through the loader's own reading of the records.
Landmarks FindLandmarks(const std::string& image, const SectionPositions& at)
{
    Landmarks marks;
    // The raw import records come first: "00 06 ff", then the empty chain
    // of NotExported: op 1, mode, first site.
    marks.emptyChainSite = at.start[kImports] + 3 + 2;
    const uint8_t* file = reinterpret_cast<const uint8_t*>(image.data());
    ImageSections sections = {};
    ImageDamage damage = {};
    ImportPlan plan;
    if (!SplitImagePayload(file + at.payload, (uint32_t)(image.size() - 13 - at.payload), at.payload, &sections,
                           &damage) ||
        !ParseImportRecords(sections, &plan, &damage))
        return marks;
    for (unsigned long i = 0; i < plan.records.count; ++i) {
        const ImportRecord& record = plan.records.items[i];
        // An entry-point record: op, mode, first site, the name's length,
        // the name.
        if (record.op == 1 && record.relative && record.chainLength && !marks.relativeMode) {
            marks.relativeMode = (size_t)(record.name - file) - 6;
            marks.nameLength = (size_t)(record.name - file) - 1;
        }
        if (record.op == 2 && !marks.dataFixUp) marks.dataFixUp = at.start[kCode] + record.site;
        if (record.op == 3 && !marks.codeFixUp) marks.codeFixUp = at.start[kCode] + record.site;
    }
    return marks;
}

// A damaged image is refused before any of it is bound or run: no alert of
// a record (the image has several that would fire), no output of the image.
TEST_F(ProgramLoaderTest, DamagedImagesAreRefusedBeforeAnythingRuns)
{
    const std::string image = ReadTestFile(LOADER_IMAGE);
    const SectionPositions at = LocateSections(image);
    const Landmarks marks = FindLandmarks(image, at);
    ASSERT_EQ(image[marks.emptyChainSite - 2], 1);
    ASSERT_EQ(FileWord(image, marks.emptyChainSite), 0u);
    ASSERT_NE(marks.relativeMode, 0u);
    ASSERT_EQ(image[marks.relativeMode], 1) << "relative";
    ASSERT_NE(marks.dataFixUp, 0u);
    ASSERT_NE(marks.codeFixUp, 0u);

    struct Case {
        const char* name;
        void (*damage)(std::string& bytes, const SectionPositions& at, const Landmarks& marks);
        const char* message;
        // When set: reads of the file end at this byte although its size
        // says more (the host cuts them short), after `wholeReads` reads.
        size_t (*readsEndAt)(const std::string& bytes, const SectionPositions& at);
        int wholeReads;
    };
    const Case cases[] = {
        {"payload longer than the file",
         [](std::string& b, const SectionPositions&, const Landmarks&) {
             SetFileWord(b, b.size() - 13, (uint32_t)b.size());
         },
         "the image length runs past the start of the file", nullptr, 0},
        {"code size past the end",
         [](std::string& b, const SectionPositions& p, const Landmarks&) {
             SetFileWord(b, p.start[kCode] - 4, 0x7FFFFFF0);
         },
         "the section runs past the end of the image (code", nullptr, 0},
        {"chain site outside the code",
         [](std::string& b, const SectionPositions& p, const Landmarks& m) {
             SetFileWord(b, m.emptyChainSite, p.size[kCode] - 2);
         },
         "a site lies outside the code section (import records, byte 3)", nullptr, 0},
        // Its sites are the operands of calls: patched with an address
        // instead of a distance, they would send the calls astray.
        {"relative chain with mode 255",
         [](std::string& b, const SectionPositions&, const Landmarks& m) { b[m.relativeMode] = (char)0xFF; },
         "an import record's mode is neither absolute (0) nor relative (1)", nullptr, 0},
        {"data fix-up past the data",
         [](std::string& b, const SectionPositions& p, const Landmarks& m) {
             SetFileWord(b, m.dataFixUp, p.size[kData] + 1);
         },
         "a data fix-up lies outside the data section", nullptr, 0},
        {"code fix-up past the code",
         [](std::string& b, const SectionPositions& p, const Landmarks& m) {
             SetFileWord(b, m.codeFixUp, p.size[kCode] + 1);
         },
         "a code fix-up lies outside the code section", nullptr, 0},
        {"code fix-up at the end of the code",
         [](std::string& b, const SectionPositions& p, const Landmarks& m) {
             SetFileWord(b, m.codeFixUp, p.size[kCode]);
         },
         "a code fix-up lies outside the code section", nullptr, 0},
        // The name takes in its NUL, and the next record's op byte is taken
        // for the NUL.
        {"name's length raised by one",
         [](std::string& b, const SectionPositions&, const Landmarks& m) { ++b[m.nameLength]; },
         "an import record's name is not followed by a NUL", nullptr, 0},
        {"last option cut short",
         [](std::string& b, const SectionPositions& p, const Landmarks&) {
             SetFileWord(b, p.start[kOptions] - 4, p.size[kOptions] - 1);
         },
         "an option record is cut short (options", nullptr, 0},
        {"resource cut short",
         [](std::string& b, const SectionPositions& p, const Landmarks&) {
             SetFileWord(b, p.start[kResources] + 10, 0x10000);
         },
         "a resource's data runs past the end of the resources (resources, byte 0)", nullptr, 0},
        {"symbol name outside the names",
         [](std::string& b, const SectionPositions& p, const Landmarks&) {
             SetFileWord(b, p.start[kSymbols] + 8, 0x7FFFFFFF);
         },
         "a symbol's name lies outside the names (symbols, byte 4)", nullptr, 0},
        {"the end of the executable read short", nullptr,
         "a read returned fewer bytes than asked (trailer, byte 8)",
         [](const std::string& b, const SectionPositions&) { return b.size() - 5; }, 0},
        // The end of the file was read whole.
        {"the payload read short", nullptr, "a read returned fewer bytes than asked (data, byte 1)",
         [](const std::string&, const SectionPositions& p) { return p.start[kData] + 1; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = image;
        if (c.damage) c.damage(damaged, at, marks);
        const std::string path = folder / "damaged";
        ASSERT_TRUE(WriteTestFile(path, damaged, true));
        if (c.readsEndAt) {
            setenv("QZ_SHORT_READ_FILE", path.c_str(), 1);
            setenv("QZ_SHORT_READ_AT", std::to_string(c.readsEndAt(damaged, at)).c_str(), 1);
            setenv("QZ_SHORT_READ_AFTER", std::to_string(c.wholeReads).c_str(), 1);
        }
        const ProgramResult result = Run(path);
        unsetenv("QZ_SHORT_READ_FILE");
        unsetenv("QZ_SHORT_READ_AT");
        unsetenv("QZ_SHORT_READ_AFTER");
        ASSERT_TRUE(result.exited) << "signal " << result.status;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(std::string("the application image is damaged: ") + c.message),
                  std::string::npos)
            << result.err;
    }

    // A part file read short is reported the same way, by its section.
    for (const char* part : {"import.dat", "code.dat", "data.dat", "rsrc.dat", "options.dat",
                             "symbols.dat"})
        ASSERT_TRUE(CopyTestFile(std::string(LOADER_IMAGE_PARTS) + "/" + part, folder / part)) << part;
    setenv("QZ_SHORT_READ_FILE", (folder / "data.dat").c_str(), 1);
    setenv("QZ_SHORT_READ_AT", "3", 1);
    const ProgramResult result = Run(LOADER_HOST);
    unsetenv("QZ_SHORT_READ_FILE");
    unsetenv("QZ_SHORT_READ_AT");
    ASSERT_TRUE(result.exited) << "signal " << result.status;
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("the application image is damaged: a read returned fewer bytes than "
                              "asked (data, byte 3)"),
              std::string::npos)
        << result.err;
}

// The peak memory a run of the host reported ("peak KB: N"), in KiB; -1
// when it reported none.
long ReportedPeakKiB(const ProgramResult& result)
{
    const size_t at = result.err.rfind("peak KB: ");
    return at == std::string::npos ? -1 : atol(result.err.c_str() + at + 9);
}

// What the loader holds follows what the image is, not what its file
// claims: each size is checked against the file before anything is read
// for it, and each section is held once, where it is kept. Measured
// against the same host loading the plain image.
TEST_F(ProgramLoaderTest, SizesAreCheckedBeforeReadingAndEachSectionIsHeldOnce)
{
    const long long kMiB = 1 << 20;
    setenv("QZ_REPORT_PEAK", "1", 1);
    const ProgramResult plain = Run(LOADER_PLAIN_IMAGE);
    const long base = ReportedPeakKiB(plain);
    ASSERT_GT(base, 0) << plain.err;

    // A trailer that claims 1 GiB of payload, all of it a hole after the
    // executable: its first section, the code, is empty, and is found so
    // before the rest is read.
    const std::string holed = folder / "holed";
    ASSERT_TRUE(CopyTestFile(LOADER_HOST, holed, true));
    struct stat status;
    ASSERT_EQ(stat(holed.c_str(), &status), 0);
    const long long hole = 1024 * kMiB;
    ASSERT_EQ(truncate(holed.c_str(), status.st_size + (off_t)hole), 0);
    std::string trailer(4, '\0');
    SetFileWord(trailer, 0, (uint32_t)hole);
    {
        FILE* file = fopen(holed.c_str(), "a");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fwrite(trailer.data(), 1, 4, file), 4u);
        ASSERT_EQ(fwrite("CehNehDeh", 1, 9, file), 9u);
        ASSERT_EQ(fclose(file), 0);
    }
    const ProgramResult empty = Run(holed);
    ASSERT_TRUE(empty.exited) << "signal " << empty.status;
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("the application image has no code"), std::string::npos) << empty.err;
    EXPECT_LT(ReportedPeakKiB(empty), base + 64 * 1024) << "KiB at the peak; " << base << " for the plain image";

    // Part files whose code is padded to 256 MiB: the code is read into its
    // pages and held there alone, beside the check of the import records
    // (a bit per byte of code).
    for (const char* part : {"import.dat", "code.dat", "data.dat"})
        ASSERT_TRUE(CopyTestFile(std::string(LOADER_PLAIN_PARTS) + "/" + part, folder / part)) << part;
    const long long code = 256 * kMiB;
    ASSERT_EQ(truncate((folder / "code.dat").c_str(), (off_t)code), 0);
    const ProgramResult padded = Run(LOADER_HOST);
    unsetenv("QZ_REPORT_PEAK");
    ASSERT_TRUE(padded.exited) << "signal " << padded.status;
    EXPECT_EQ(padded.status, 0) << padded.err;
    EXPECT_EQ(SplitLines(padded.out).front(), "plain: ran");
    EXPECT_LT(ReportedPeakKiB(padded), base + (code + code / 8 + 64 * kMiB) / 1024)
        << "KiB at the peak; " << base << " for the plain image";
}

}  // namespace
