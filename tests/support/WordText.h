// Text made of words and spaces, as the files people keep are: lines of a
// length asked for, and the file at every bound of what an edit field
// takes (FileTextBounds.h). Shared by the tests and the benchmarks of the
// styled field, so that both measure the same files.
#pragma once

#include "Common/controls/FileTextBounds.h"

#include <stddef.h>

#include <string>

// `length` bytes of words and spaces, no line end in them; `next` is the
// word to start with, moved on past the words used.
inline std::string WordRun(size_t length, size_t& next)
{
    static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "theta"};
    std::string text;
    text.reserve(length + 8);
    while (text.size() < length) {
        text += kWords[next++ % 7];
        text += ' ';
    }
    text.resize(length);
    return text;
}

// `lines` lines of `length` bytes each, each ending in a line feed.
inline std::string WordLines(size_t lines, size_t length)
{
    size_t next = 0;
    std::string text;
    text.reserve(lines * (length + 1));
    for (size_t i = 0; i < lines; ++i) text += WordRun(length, next) + "\n";
    return text;
}

// The file at every bound at once: kMostFileTextBytes bytes in
// kMostFileTextLines lines (each ending in a line feed), the first of them
// `firstLine` long (at most the longest line the field takes), the others
// about 31 bytes.
inline std::string AtEveryFileTextBound(size_t firstLine)
{
    size_t next = 0;
    std::string file = WordRun(firstLine, next) + "\n";
    const size_t others = kMostFileTextLines - 1;
    const size_t rest = kMostFileTextBytes - file.size();
    const size_t shortLine = rest / others, longer = rest % others;
    file.reserve(kMostFileTextBytes);
    for (size_t i = 0; i < others; ++i) file += WordRun(shortLine - 1 + (i < longer ? 1 : 0), next) + "\n";
    return file;
}
