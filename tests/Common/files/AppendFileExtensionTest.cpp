/*
 * Runs a table of file names through AppendFileExtension and checks both its return value and the
 * name it leaves behind.
 */
#include "Common/files/AppendFileExtension.h"

#include <gtest/gtest.h>

namespace {

TEST(AppendFileExtension, NamesGetTheRequiredExtension)
{
    struct Case {
        const char* name;
        // Semicolon-separated and matched whatever the case: NOTES.TXT passes "txt;text"
        // unchanged. The dot counts, so "atxt" becomes "atxt.txt".
        const char* acceptable;
        const char* extension;
        // Limits the whole result, extension included: with 6, ".pdf" takes four characters and
        // "report" is cut to "re".
        long maximum;
        bool changed;
        const char* result;
    } cases[] = {
        {"NOTES.TXT", "txt;text", "txt", 255, false, "NOTES.TXT"},
        {"notes.text", "txt;text", "txt", 255, false, "notes.text"},
        {"report.doc", "pdf", "pdf", 255, true, "report.pdf"},
        {"report.doc", "pdf", "pdf", 6, true, "re.pdf"},
        {"archive.tar.gz", "zip", "zip", 255, true, "archive.tar.zip"},
        {"plain", "", "md", 255, true, "plain.md"},
        {"plain", "md", "", 255, false, "plain"},
        {"atxt", "txt", "txt", 255, true, "atxt.txt"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, since the call edits the name in place.
        string name(c.name);
        EXPECT_EQ(AppendFileExtension(name, string(c.acceptable), string(c.extension), c.maximum), c.changed)
            << c.name;
        EXPECT_STREQ(name.CString(), c.result) << c.name;
    }
}

}  // namespace
