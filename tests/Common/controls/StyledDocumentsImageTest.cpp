// The files people open in a text editor made in the language, opened with
// OpenStyledEditField into a styled field that wraps its lines and into one
// that does not: source code with a long line, minified JavaScript and JSON
// on one line, CSV with an encoded field, a log of long lines, prose, long
// URLs, and lines of words and of encoded bytes as long as a line may be,
// are taken whole by both fields; a file past a bound leaves the field as
// it was and sets the item's LastErrorCode to the bound's error, so that
// the editor does not save its old text over the file it meant to open.
// A save that fails (here the process may write no file longer than
// 100 KB, as a full disk fails it) says so in LastErrorCode and leaves the
// file as it was.
#include "Common/controls/FileTextBounds.h"
#include "support/EverydayTextFiles.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const rlim_t kFileSizeLimit = 100 * 1000;

struct Document {
    std::string file;
    std::string text;
    int error;  // the LastErrorCode of an open; 0: taken
};

// What the program prints of a document opened into a field.
std::string Opened(const Document& d, const char* field)
{
    std::string shown = d.file + " " + field + ": LastErrorCode " + std::to_string(d.error) + ", ";
    if (d.error) return shown + "as before";
    const long lines = 1 + (long)std::count(d.text.begin(), d.text.end(), '\n');
    return shown + std::to_string(d.text.size()) + " bytes, " + std::to_string(lines) + " lines";
}

TEST(StyledDocumentsImage, FilesPeopleOpenAreTakenAndRefusalsAreSaid)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    std::vector<Document> documents;
    for (const everyday::EverydayFile& file : everyday::EverydayFiles()) documents.push_back({file.fileName, file.text, 0});
    const size_t most = (size_t)kMostFileLineBytes;
    documents.push_back({"words-at-the-bound.txt", everyday::WordLine(most) + "\n", 0});
    documents.push_back({"base64-at-the-bound.txt", everyday::Base64Run(most), 0});
    documents.push_back({"line-past-the-bound.txt", everyday::WordLine(most + 1) + "\n", EOVERFLOW});
    documents.push_back({"base64-past-the-bound.txt", everyday::Base64Run(most + 1), EOVERFLOW});
    documents.push_back({"lines-past-the-bound.txt", std::string(kMostFileTextLines + 1, '\n'), EFBIG});
    ScratchFolder folder;
    std::vector<std::string> paths;
    for (const Document& d : documents) {
        ASSERT_TRUE(WriteTestFile(folder / d.file, d.text)) << d.file;
        paths.push_back(folder / d.file);
    }
    // Past the bound of bytes: a sparse file, which takes no room on the
    // disk and is refused before it is read.
    const std::string large = folder / "bytes-past-the-bound.txt";
    ASSERT_TRUE(WriteTestFile(large, "x"));
    ASSERT_EQ(truncate(large.c_str(), (off_t)kMostFileTextBytes + 1), 0);
    paths.push_back(large);
    documents.push_back({"bytes-past-the-bound.txt", "", EFBIG});
    ASSERT_TRUE(WriteTestFile(folder / "save", ""));

    // The program may write no file longer than kFileSizeLimit.
    ProgramResult result;
    {
        FileSizeLimit limit(kFileSizeLimit, FileSizeLimit::kStartedPrograms);
        result = RunProgram(STYLED_DOCUMENTS_IMAGE, STYLED_DOCUMENTS_IMAGE, paths, folder.path());
    }
    ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    const auto printed = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(printed("documents: " + std::to_string(documents.size()))) << result.out;
    for (const Document& d : documents)
        for (const char* field : {"wrapping", "not wrapping"})
            EXPECT_TRUE(printed(Opened(d, field))) << Opened(d, field) << "\n" << result.out;

    // The editor saved what it opened, with its edit, where the file system
    // let it; a file the field refused it did not save over.
    for (const Document& d : documents) {
        const std::string now = d.error ? "" : ReadTestFile(folder / d.file);
        if (d.error) {
            EXPECT_TRUE(printed(d.file + " not opened (LastErrorCode " + std::to_string(d.error) + "): not saved"))
                << d.file << "\n" << result.out;
            if (!d.text.empty()) {
                EXPECT_TRUE(ReadTestFile(folder / d.file) == d.text) << d.file << " changed";
            }
        } else if (d.text.size() + 9 > kFileSizeLimit) {
            EXPECT_TRUE(printed(d.file + " saved: LastErrorCode " + std::to_string(EFBIG))) << d.file << "\n"
                                                                                           << result.out;
            EXPECT_TRUE(now == d.text) << d.file << " holds " << now.size() << " bytes instead of " << d.text.size();
        } else {
            EXPECT_TRUE(printed(d.file + " saved: LastErrorCode 0")) << d.file << "\n" << result.out;
            EXPECT_TRUE(now == d.text + " (edited)") << d.file << " holds " << now.size() << " bytes";
        }
    }
    struct stat status;
    ASSERT_EQ(stat(large.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, (off_t)kMostFileTextBytes + 1);
}

}  // namespace
