// Applications that carry plug-in libraries: each case builds an image
// (images/plugin_image.c) with the test plug-ins as its 'QZPl' resources,
// appends it to the runtime executable in a scratch folder and runs it.
#include "support/FileSizeLimit.h"
#include "support/ProgramRun.h"
#include "tools/imagebuilder/ImageBuilder.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <dirent.h>
#include <elf.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Resource {
    std::string name;     // the file name the resource states
    std::string library;  // a test plug-in, or "" for none
    long cut = 0;         // bytes left out at the end
    long pad = 0;         // bytes added at the end
};

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The files of the temporary folder named as the runtime names its copies
// (seven letters and digits) that hold exactly `bytes`.
std::set<std::string> CopiesHolding(const std::string& bytes)
{
    std::set<std::string> copies;
    DIR* folder = opendir("/tmp");
    if (!folder) return copies;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() != 7 || !std::all_of(name.begin(), name.end(), [](char c) { return isalnum(c); })) continue;
        const std::string path = "/tmp/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (size_t)info.st_size == bytes.size() &&
            ReadTestFile(path) == bytes)
            copies.insert(path);
    }
    closedir(folder);
    return copies;
}

std::string Library(const std::string& plugin)
{
    return std::string(PLUGIN_LIBRARY_DIR) + "/libqz" + plugin + ".so";
}

// The program header of the last segment a 32-bit ELF library asks the
// loader to map from its file, or null.
const Elf32_Phdr* LastLoadedSegment(const std::string& library)
{
    if (library.size() < sizeof(Elf32_Ehdr)) return nullptr;
    const Elf32_Ehdr* header = reinterpret_cast<const Elf32_Ehdr*>(library.data());
    if (header->e_phentsize != sizeof(Elf32_Phdr) ||
        header->e_phoff + (size_t)header->e_phnum * sizeof(Elf32_Phdr) > library.size())
        return nullptr;
    const Elf32_Phdr* last = nullptr;
    for (unsigned i = 0; i < header->e_phnum; ++i) {
        const Elf32_Phdr* segment =
            reinterpret_cast<const Elf32_Phdr*>(library.data() + header->e_phoff + i * sizeof(Elf32_Phdr));
        if (segment->p_type == PT_LOAD && segment->p_filesz > 0 && (!last || segment->p_offset > last->p_offset))
            last = segment;
    }
    return last;
}

class PluginImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    // Builds the application with these resources in the scratch folder.
    std::string Build(const std::vector<Resource>& resources)
    {
        std::vector<std::string> arguments;
        std::stringstream objects(PLUGIN_IMAGE_OBJECTS);
        for (std::string object; std::getline(objects, object, ';');) arguments.push_back(object);
        arguments.insert(arguments.end(),
                         {"--lib", "libc.so.6:printf,getenv,strcmp", "--lib", "libglib-2.0.so.0:g_timeout_add,g_free",
                          "--lib", "libgobject-2.0.so.0:g_object_get", "--lib",
                          "libgtk-x11-2.0.so.0:gtk_grab_get_current,gtk_dialog_response"});
        int id = 128;
        for (const Resource& resource : resources) {
            std::string payload(1, (char)resource.name.size());
            payload += resource.name;
            if (!resource.library.empty()) payload += ReadTestFile(Library(resource.library));
            payload.resize(payload.size() - resource.cut + resource.pad);
            const std::string file = folder / ("resource" + std::to_string(id));
            EXPECT_TRUE(WriteTestFile(file, payload));
            arguments.push_back("--resource");
            arguments.push_back("QZPl:" + std::to_string(id++) + ":" + file);
        }
        // Each build its own file: the application just run may still be
        // executing (a child it started can hold it), and rewriting a
        // program in use fails.
        const std::string application = folder / ("app" + std::to_string(++builds));
        arguments.insert(arguments.end(), {"--append-to", APPHOST, "-o", application});
        std::string error;
        EXPECT_TRUE(RunImageBuilder(arguments, error)) << error;
        chmod(application.c_str(), 0755);
        return application;
    }

    // With a file size limit, writes beyond it fail (EFBIG) in the
    // application instead of ending it.
    void Run(const std::vector<Resource>& resources, const char* alert = nullptr, rlim_t fileSizeLimit = 0)
    {
        const std::string application = Build(resources);
        if (alert)
            setenv("QZ_PLUGIN_ALERT", alert, 1);
        else
            unsetenv("QZ_PLUGIN_ALERT");
        // Run from another folder: plug-ins are looked for beside the
        // application, not in the working directory.
        const std::string work = folder / "work";
        mkdir(work.c_str(), 0700);
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (fileSizeLimit) limit.reset(new FileSizeLimit(fileSizeLimit, FileSizeLimit::kStartedPrograms));
            result = RunProgram(application, application, {}, work);
        }
        unsetenv("QZ_PLUGIN_ALERT");
        lines = SplitLines(result.out);
    }

    std::string Transcript() const { return "output:\n" + result.out + "errors:\n" + result.err; }

    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    // The path after the line's prefix, or "".
    std::string PathAfter(const std::string& prefix) const
    {
        for (const std::string& line : lines) {
            if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
        }
        return "";
    }

    // Checks that the plug-in was loaded from a temporary copy that no name
    // leads to: through a descriptor of the process, whose file in the
    // temporary folder had been removed.
    void ExpectNamelessCopy(const std::string& plugin)
    {
        EXPECT_EQ(0u, PathAfter(plugin + " plug-in loaded from ").find("/proc/self/fd/")) << Transcript();
        const std::string file = PathAfter(plugin + " plug-in file is ");
        const std::string removed = " (deleted)";
        ASSERT_GT(file.size(), removed.size()) << Transcript();
        EXPECT_EQ(0u, file.find("/tmp/")) << Transcript();
        EXPECT_EQ(removed, file.substr(file.size() - removed.size())) << Transcript();
        EXPECT_FALSE(Exists(file.substr(0, file.size() - removed.size())));
    }

    void ExpectExitStatus(int status)
    {
        ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << Transcript();
        EXPECT_EQ(status, result.status) << Transcript();
    }

    ScratchFolder folder;
    int builds = 0;
    ProgramResult result;
    std::vector<std::string> lines;
};

const char kInstallFailure[] = "The application cannot continue because a needed file cannot be installed. ";

TEST_F(PluginImage, LoadsTemporaryCopiesRegistersAndUsesTheirClasses)
{
    // A library of that name in the working directory is not looked at.
    mkdir((folder / "work").c_str(), 0700);
    ASSERT_TRUE(CopyTestFile(Library("widget"), folder / "work/libqzwidget.so"));
    Run({{"libqzwidget.so", "widget"}, {"libqzsprocket.so", "sprocket"}});
    ExpectExitStatus(0);
    ExpectNamelessCopy("widget");
    ExpectNamelessCopy("sprocket");
    EXPECT_NE(PathAfter("widget plug-in file is "), PathAfter("sprocket plug-in file is "));
    EXPECT_NE(PathAfter("widget plug-in loaded from "), PathAfter("sprocket plug-in loaded from "));
    EXPECT_FALSE(Exists(folder / "libqzwidget.so"));

    for (const char* line : {"resolver: found, missing", "plug-ins loaded", "widget constructed, data at 24, count 0",
                             "twice 21: 42, same slot: yes", "label set, parameter 4", "label: hello",
                             "widget destroyed, count 7", "gadget is 40 bytes", "gadget constructed, data at 36",
                             "gadget destroyed"}) {
        EXPECT_TRUE(Has(line)) << line << "\n" << Transcript();
    }
}

// A plug-in control's method and property getter, called by compiled code
// through the slots it filled by entry name.
TEST_F(PluginImage, CompiledCodeCallsAControlsMembersByEntryName)
{
    Run({{"libqzwidget.so", "widget"}, {"libqzsprocket.so", "sprocket"}, {"libqzsketch.so", "sketch"}});
    ExpectExitStatus(0);
    EXPECT_TRUE(Has("sketch area 600, downs 5")) << Transcript();
    EXPECT_TRUE(Has("sketch cleared")) << Transcript();
}

// A plug-in linked against the movie functions binds them to the runtime
// executable at its first call, and they answer without a movie toolkit.
TEST_F(PluginImage, APluginLinkedAgainstTheMovieFunctionsCallsThem)
{
    Run({{"libqzwidget.so", "widget"}, {"libqzsprocket.so", "sprocket"}, {"libqzmovies.so", "movies"}});
    ExpectExitStatus(0);
    for (const char* line : {"movies entered: 0", "built movie holds 1234", "replaced, holds 5678", "no movie holds 0",
                             "plug-ins loaded"})
        EXPECT_TRUE(Has(line)) << line << "\n" << Transcript();
}

TEST_F(PluginImage, ACopyInTheApplicationFolderTakesPrecedenceAndStays)
{
    ASSERT_TRUE(CopyTestFile(Library("widget"), folder / "libqzwidget.so"));
    // The resource's own bytes are no library at all: they are not used.
    Run({{"libqzwidget.so", "nomain"}, {"libqzsprocket.so", "sprocket"}});
    ExpectExitStatus(0);
    EXPECT_EQ(folder / "libqzwidget.so", PathAfter("widget plug-in loaded from ")) << Transcript();
    EXPECT_TRUE(Exists(folder / "libqzwidget.so"));
    EXPECT_TRUE(Has("twice 21: 42, same slot: yes")) << Transcript();
}

TEST_F(PluginImage, ALibraryWithoutItsEntryEndsTheApplication)
{
    for (const char* answer : {"ok", "cancel"}) {
        SCOPED_TRACE(answer);
        Run({{"libqzwidget.so", "widget"}, {"libqznomain.so", "nomain"}, {"libqzsprocket.so", "sprocket"}}, answer);
        ExpectExitStatus(1);
        ExpectNamelessCopy("widget");
        const std::string alert = PathAfter("alert [");
        EXPECT_NE(std::string::npos, alert.find(std::string(kInstallFailure))) << Transcript();
        EXPECT_NE(std::string::npos, alert.find("ZEFAPluginMain")) << Transcript();
        EXPECT_NE(std::string::npos, alert.find("../Common/plugin: 5803")) << Transcript();
        EXPECT_FALSE(Has("plug-ins loaded")) << Transcript();
        // Resources after the failing one are not looked at.
        EXPECT_EQ("", PathAfter("sprocket plug-in loaded from ")) << Transcript();
    }
}

TEST_F(PluginImage, AShortWriteOfTheTemporaryCopyIsReportedAsSuch)
{
    // The limit leaves room for the small files the emulator and the
    // sanitizer write for themselves.
    Run({{"libqzwidget.so", "widget", 0, 4 << 20}}, "ok", 1 << 20);
    ExpectExitStatus(1);
    EXPECT_NE(std::string::npos,
              result.out.find(std::string(kInstallFailure) + "Failed to write the temporary copy of the plug-in.\\n]"))
        << Transcript();
    EXPECT_EQ("", PathAfter("widget plug-in loaded from ")) << Transcript();
}

// A name is a file of the application's folder or an absolute path; one
// that could reach elsewhere, and a resource too short for its name, end the
// application.
TEST_F(PluginImage, NamesOutsideTheTemporaryFolderAndShortResourcesAreRefused)
{
    struct Bad {
        Resource resource;
        const char* reason;
    };
    const Bad cases[] = {
        {{"../escaped.so", "widget"}, "The plug-in file name is not valid.\\n]"},
        {{"sub/escaped.so", "widget"}, "The plug-in file name is not valid.\\n]"},
        {{"/tmp/../escaped.so", "widget"}, "The plug-in file name is not valid.\\n]"},
        {{std::string("lib\0x.so", 8), "widget"}, "The plug-in file name is not valid.\\n]"},
        {{"..", "widget"}, "The plug-in file name is not valid.\\n]"},
        {{"", "widget"}, "The plug-in file name is not valid.\\n]"},
        {{"libqzwidget.so", "", 3}, "The plug-in resource is shorter than its file name.\\n]"},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.resource.name);
        Run({bad.resource}, "ok");
        ExpectExitStatus(1);
        EXPECT_NE(std::string::npos, result.out.find(std::string(kInstallFailure) + bad.reason)) << Transcript();
        EXPECT_EQ("", PathAfter("widget plug-in loaded from ")) << Transcript();
    }
    EXPECT_FALSE(Exists(folder / "sub"));
    EXPECT_FALSE(Exists("/tmp/escaped.so"));
}

// An absolute name is loaded from that path when the file is there, and
// installed as a temporary copy when it is not.
TEST_F(PluginImage, AnAbsoluteNameIsLoadedFromThatPath)
{
    const std::string shipped = folder / "elsewhere/libqzwidget.so";
    mkdir((folder / "elsewhere").c_str(), 0700);
    ASSERT_TRUE(CopyTestFile(Library("widget"), shipped));
    Run({{shipped, "nomain"}, {folder / "missing/libqzsprocket.so", "sprocket"}}, "ok");
    ExpectExitStatus(0);
    EXPECT_EQ(shipped, PathAfter("widget plug-in loaded from ")) << Transcript();
    EXPECT_TRUE(Exists(shipped));
    ExpectNamelessCopy("sprocket");
    EXPECT_FALSE(Exists(folder / "missing"));
}

// A library whose file ends inside what its headers describe is refused
// before the dynamic loader maps it, whether it is a temporary copy or a
// file shipped beside the application; no copy is left behind. It is cut
// where a segment is still to begin, and inside the last segment the loader
// maps, which begins within the file but ends past it.
TEST_F(PluginImage, ALibraryCutShortEndsTheApplicationAndLeavesNoCopy)
{
    const std::string library = ReadTestFile(Library("widget"));
    const Elf32_Phdr* last = LastLoadedSegment(library);
    ASSERT_NE(nullptr, last) << "no loadable segment in the test plug-in";
    ASSERT_GT(last->p_filesz, 1u);
    const struct {
        const char* what;
        size_t length;
    } cuts[] = {
        {"at byte 3,000", 3000},
        {"inside the last loadable segment", last->p_offset + last->p_filesz / 2},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.length, library.size());
        const std::string cut = library.substr(0, c.length);
        const std::set<std::string> before = CopiesHolding(cut);
        for (bool shipped : {false, true}) {
            SCOPED_TRACE(shipped ? "shipped" : "temporary copy");
            if (shipped) {
                ASSERT_TRUE(WriteTestFile(folder / "libqzwidget.so", cut));
            } else {
                unlink((folder / "libqzwidget.so").c_str());
            }
            Run({{"libqzwidget.so", "widget", (long)(library.size() - c.length)}}, "ok");
            ExpectExitStatus(1);
            EXPECT_NE(std::string::npos,
                      result.out.find(std::string(kInstallFailure) + "The plug-in library is cut short"))
                << Transcript();
            EXPECT_EQ("", PathAfter("widget plug-in loaded from ")) << Transcript();
            EXPECT_EQ(CopiesHolding(cut), before) << "a copy was left in the temporary folder";
        }
        EXPECT_EQ(ReadTestFile(folder / "libqzwidget.so"), cut);
    }
}

// Something shipped under the library's name that is no regular file (a
// FIFO, whose open would wait for a writer) is refused at once.
TEST_F(PluginImage, AShippedFifoIsNoLibrary)
{
    ASSERT_EQ(0, mkfifo((folder / "libqzwidget.so").c_str(), 0600));
    Run({{"libqzwidget.so", "widget"}}, "ok");
    ExpectExitStatus(1);
    EXPECT_NE(std::string::npos,
              result.out.find(std::string(kInstallFailure) + "The plug-in library cannot be read as a file."))
        << Transcript();
    EXPECT_EQ("", PathAfter("widget plug-in loaded from ")) << Transcript();
}

// However the process ends, even killed inside the dynamic loader (by the
// library's initialiser), no copy of a plug-in is left behind.
TEST_F(PluginImage, NoCopyOutlivesAProcessKilledWhileLoading)
{
    const std::string library = ReadTestFile(Library("doomed"));
    ASSERT_FALSE(library.empty());
    const std::set<std::string> before = CopiesHolding(library);
    Run({{"libqzdoomed.so", "doomed"}});
    ASSERT_FALSE(result.exited) << Transcript();
    EXPECT_EQ(SIGKILL, result.status);
    EXPECT_EQ(CopiesHolding(library), before) << "a copy was left in the temporary folder";
}

}  // namespace
