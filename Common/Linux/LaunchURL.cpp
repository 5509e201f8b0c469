/*
 * Hands a URL to a browser program as its single argument. The environment's choice is cached
 * across calls, while the fallback lookups run again on each call that needs them.
 */
#include "Common/Linux/LaunchURL.h"

#include <stdlib.h>

#include "Common/Linux/UnixProcesses.h"
#include "Common/kernel/RelocEntry.h"

namespace {

bool gBrowserRead = false;
string gBrowser;

bool IsAbsolute(const string& path) { return path.Length() > 0 && path.PString()[1] == '/'; }

// Copies the runs between line feeds. A lookup's output "/usr/bin/opera\n" has 15 characters: the
// run 0 to 14 is kept, and the empty one after it adds nothing.
string WithoutLineFeeds(const string& text)
{
    const unsigned char* bytes = text.PString() + 1;
    const long length = text.Length();
    string result;
    long start = 0;
    // Runs one step past the last character, so that a text without a final line feed still gets
    // its last run.
    for (long i = 0; i <= length; ++i) {
        if (i < length && bytes[i] != '\n') continue;
        if (i > start) result += StringFromBytes(bytes + start, i - start, text.GetEncoding());
        start = i + 1;
    }
    return result;
}

}  // namespace

void ForgetLaunchURLBrowser()
{
    gBrowserRead = false;
    gBrowser = string();
}

bool LaunchURL(const string& url)
{
    // The browser would read such an argument as one of its options: no
    // URL starts with "-", so none is opened.
    if (url.Length() > 0 && url.PString()[1] == '-') return false;
    if (!gBrowserRead) {
        // A flag of its own, since an unset BROWSER leaves an empty string that must count as read
        // too.
        gBrowserRead = true;
        const char* value = getenv("BROWSER");
        gBrowser = value ? string(value) : string();
    }
    string candidate = gBrowser;
    if (!IsAbsolute(candidate)) {
        // Fixed command texts: nothing from outside reaches the shell.
        static const char* const kLookups[] = {"which galeon", "which konqueror", "which mozilla",
                                               "which opera"};
        for (const char* lookup : kLookups) {
            candidate = RunShellCommand(string(lookup), true);
            if (IsAbsolute(candidate)) break;
        }
        if (!IsAbsolute(candidate)) return false;
    }
    candidate = WithoutLineFeeds(candidate);
    return StartProgramWithArgument(candidate.CString(), url.CString()) == 0;
}

extern "C" void GlobalShowURL(stringStorage* url)
{
    QZ_ENTRY_FRAME();
    LaunchURL(string(url).GetUTF8String());
}
