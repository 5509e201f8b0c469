// The files people open in a text editor made in the language, opened with
// OpenStyledEditField into a styled field that wraps its lines, into one
// that does not, and into a single-line one: source code with a long line,
// minified JavaScript and JSON on one line, CSV with an encoded field, a
// log of long lines, prose, long URLs, and lines of words and of encoded
// bytes as long as a line may be, are taken whole by the multi-line fields;
// the single-line field takes what its entry holds whole (65,534 bytes),
// whatever the lines. A file past a bound, or one that is not UTF-8 text,
// leaves the field as it was and sets the item's LastErrorCode to the
// bound's error (EILSEQ for bytes that are no UTF-8, which the field would
// hold and save as U+FFFD), so that the editor saves over the file it meant
// to open neither its old text nor what the field made of the file.
// A save writes exactly the field's bytes. A save that fails (here the
// process may write no file longer than 100 KB, as a full disk fails it)
// says so in LastErrorCode and leaves the file as it was, written in place
// (it has a second name) or not; so does the save of a file its user may
// only read. The editor runs as a user whom permissions stop.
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
    int error;            // the LastErrorCode of an open into a multi-line field; 0: taken
    int singleLineError;  // the same into the single-line field
    mode_t mode = 0644;
    bool secondName = false;  // saved in place, so that the other name keeps the file
};

// What the program prints of a document opened into a field.
std::string Opened(const Document& d, const char* field, int error)
{
    std::string shown = d.file + " " + field + ": LastErrorCode " + std::to_string(error) + ", ";
    if (error) return shown + "as before";
    const long lines = 1 + (long)std::count(d.text.begin(), d.text.end(), '\n');
    return shown + std::to_string(d.text.size()) + " bytes, " + std::to_string(lines) + " lines";
}

std::string OtherName(const Document& d)
{
    return "other name of " + d.file;
}

// Where the program runs as another user, it reaches the X display with a
// copy of the display's cookie that the user may read (xvfb-run keeps its
// own in a folder of the test's user alone, a desktop in that user's home);
// put back as it was when this goes.
class DisplayCookieFor {
public:
    DisplayCookieFor(uid_t user, const ScratchFolder& folder)
    {
        if (user == (uid_t)-1) return;
        const char* named = getenv("XAUTHORITY");
        const char* home = getenv("HOME");
        const std::string cookie = named ? named : home ? std::string(home) + "/.Xauthority" : std::string();
        const std::string copy = folder / "cookie";
        if (cookie.empty() || access(cookie.c_str(), R_OK) != 0 || !CopyTestFile(cookie, copy) ||
            chmod(copy.c_str(), 0600) != 0 || !GiveToUser(copy, user) || chmod(folder.path().c_str(), 0711) != 0)
            return;
        mHad = named != nullptr;
        if (mHad) mSaved = named;
        mSet = setenv("XAUTHORITY", copy.c_str(), 1) == 0;
    }
    ~DisplayCookieFor()
    {
        if (mSet && mHad) setenv("XAUTHORITY", mSaved.c_str(), 1);
        if (mSet && !mHad) unsetenv("XAUTHORITY");
    }
    DisplayCookieFor(const DisplayCookieFor&) = delete;
    DisplayCookieFor& operator=(const DisplayCookieFor&) = delete;

private:
    bool mSet = false, mHad = false;
    std::string mSaved;
};

TEST(StyledDocumentsImage, FilesPeopleOpenAreTakenAndRefusalsAreSaid)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const size_t entry = (size_t)kMostSingleLineBytes;
    std::vector<Document> documents;
    for (const everyday::EverydayFile& file : everyday::EverydayFiles())
        documents.push_back({file.fileName, file.text, 0, file.text.size() > entry ? EFBIG : 0});
    const size_t most = (size_t)kMostFileLineBytes;
    const std::vector<Document> rows = {
        {"words-at-the-bound.txt", everyday::WordLine(most) + "\n", 0, EFBIG},
        {"base64-at-the-bound.txt", everyday::Base64Run(most), 0, EFBIG},
        {"line-past-the-bound.txt", everyday::WordLine(most + 1) + "\n", EOVERFLOW, EOVERFLOW},
        {"base64-past-the-bound.txt", everyday::Base64Run(most + 1), EOVERFLOW, EOVERFLOW},
        {"lines-past-the-bound.txt", std::string(kMostFileTextLines + 1, '\n'), EFBIG, EFBIG},
        // What a single-line field's entry holds, and a byte more; short
        // lines past it.
        {"entry-full.txt", WordLines(entry / 31, 30), 0, 0},
        {"entry-and-a-byte.txt", WordLines(entry / 31, 30) + "x", 0, EFBIG},
        {"short-lines.txt", WordLines(3000, 30), 0, EFBIG},
        // UTF-8 with a byte-order mark, characters of two to four bytes and
        // CR LF line ends is taken as it is; Latin-1, UTF-16 and a NUL are
        // no UTF-8.
        {"utf-8.txt", "\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9D\x84\x9E\r\nna\xC3\xAFve\r\n", 0, 0},
        {"latin-1.txt", "Caf\xE9 cr\xE8me\n", EILSEQ, EILSEQ},
        {"utf-16.txt", std::string("\xFF\xFE" "C\0a\0f\0\xE9\0\n\0", 12), EILSEQ, EILSEQ},
        {"nul.txt", std::string("before\0after\n", 13), EILSEQ, EILSEQ},
        // Saved in place: within the limit, and past it.
        {"linked.txt", "a letter with a second name\n", 0, 0, 0644, true},
        {"linked.log", everyday::LogLines(46, 2200), 0, EFBIG, 0644, true},
        // A file its user may read and not write, in a folder the user may
        // write in; with a second name too.
        {"read-only.txt", "a letter kept as it is\n", 0, 0, 0444},
        {"read-only-linked.txt", "a letter kept as it is, with a second name\n", 0, 0, 0444, true},
    };
    documents.insert(documents.end(), rows.begin(), rows.end());
    // The program runs as a user whom permissions stop; its folder and
    // files are the user's.
    const uid_t user = UserWhomPermissionsStop();
    const auto give = [&](const std::string& path) { return GiveToUser(path, user); };
    ScratchFolder folder, display;
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    ASSERT_TRUE(give(folder.path()));
    std::vector<std::string> paths;
    for (const Document& d : documents) {
        const std::string path = folder / d.file;
        ASSERT_TRUE(WriteTestFile(path, d.text)) << d.file;
        ASSERT_TRUE(give(path)) << d.file;
        ASSERT_EQ(chmod(path.c_str(), d.mode), 0) << d.file;
        if (d.secondName) ASSERT_EQ(link(path.c_str(), (folder / OtherName(d)).c_str()), 0) << d.file;
        paths.push_back(path);
    }
    // Past the bound of bytes: a sparse file, which takes no room on the
    // disk and is refused before it is read.
    const std::string large = folder / "bytes-past-the-bound.txt";
    ASSERT_TRUE(WriteTestFile(large, "x"));
    ASSERT_EQ(truncate(large.c_str(), (off_t)kMostFileTextBytes + 1), 0);
    ASSERT_TRUE(give(large));
    paths.push_back(large);
    documents.push_back({"bytes-past-the-bound.txt", "", EFBIG, EFBIG});
    ASSERT_TRUE(WriteTestFile(folder / "save", ""));

    // The program may write no file longer than kFileSizeLimit.
    ProgramResult result;
    {
        DisplayCookieFor cookie(user, display);
        FileSizeLimit limit(kFileSizeLimit, FileSizeLimit::kStartedPrograms);
        result = RunProgram(STYLED_DOCUMENTS_IMAGE, STYLED_DOCUMENTS_IMAGE, paths, folder.path(), std::string(), user);
    }
    ASSERT_TRUE(result.exited && result.status == 0) << result.out << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    const auto printed = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(printed("documents: " + std::to_string(documents.size()))) << result.out;
    for (const Document& d : documents) {
        for (const char* field : {"wrapping", "not wrapping"})
            EXPECT_TRUE(printed(Opened(d, field, d.error))) << Opened(d, field, d.error) << "\n" << result.out;
        EXPECT_TRUE(printed(Opened(d, "single line", d.singleLineError)))
            << Opened(d, "single line", d.singleLineError) << "\n" << result.out;
    }

    // The editor saved what it opened, with its edit, where the file system
    // let it; a file the field refused it did not save over, and a save
    // that failed left the file as it was, under each of its names.
    for (const Document& d : documents) {
        if (d.error) {
            EXPECT_TRUE(printed(d.file + " not opened (LastErrorCode " + std::to_string(d.error) + "): not saved"))
                << d.file << "\n" << result.out;
            if (!d.text.empty()) {
                EXPECT_TRUE(ReadTestFile(folder / d.file) == d.text) << d.file << " changed";
            }
            continue;
        }
        const int saveError = d.mode == 0444 ? EACCES : d.text.size() + 9 > kFileSizeLimit ? EFBIG : 0;
        const std::string now = ReadTestFile(folder / d.file);
        EXPECT_TRUE(printed(d.file + " saved: LastErrorCode " + std::to_string(saveError))) << d.file << "\n"
                                                                                           << result.out;
        const std::string expected = saveError ? d.text : "(edited) " + d.text;
        EXPECT_TRUE(now == expected) << d.file << " holds " << now.size() << " bytes instead of " << expected.size();
        if (d.secondName) {
            const std::string other = ReadTestFile(folder / OtherName(d));
            EXPECT_TRUE(other == expected) << OtherName(d) << " holds " << other.size() << " bytes";
        }
    }
    struct stat status;
    ASSERT_EQ(stat(large.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, (off_t)kMostFileTextBytes + 1);
}

}  // namespace
