// What the text widget's lines are, as Pango finds them: the oracle the
// count of a file's lines (FileTextBounds.h) is checked against, by its
// test and by its fuzzer.
#pragma once

#include <pango/pango.h>

#include <string>

#include "Common/controls/FileTextBounds.h"

// Pango's paragraphs of the text, the empty one after a final line end
// left out, and the longest in bytes.
inline FileTextShape PangoParagraphs(const std::string& text)
{
    FileTextShape shape = {0, 0};
    const char* at = text.data();
    int left = (int)text.size();
    while (left > 0) {
        gint delimiter = 0, next = 0;
        pango_find_paragraph_boundary(at, left, &delimiter, &next);
        ++shape.lines;
        if ((size_t)delimiter > shape.longestLine) shape.longestLine = (size_t)delimiter;
        at += next;
        left -= next;
    }
    return shape;
}
