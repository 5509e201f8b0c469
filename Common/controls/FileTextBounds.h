// What an edit field takes from a file (OpenStyledEditField): no more than
// the field can show and hold within a stated memory. The text widget keeps
// about 100 bytes for every line, and Pango lays out a whole line (a
// paragraph) at once, taking about 100 bytes for each of its characters
// while it does; so the file's bytes, its lines and its longest line are
// all bounded. Laying out a line takes Pango time growing faster than its
// length (about a quarter of a second for 16 KiB on an emulated machine
// under load, seconds for 256 KiB), all in one go between two events: the
// longest line is bounded so that the main loop answers within half a
// second while the field shows it. A file past any bound leaves the field
// as it was.
//
// A process that opens a file at every bound at once and draws it stays
// well under 300 MB (the figures are in docs/gui.md); several megabytes of
// ordinary text, in lines of any length a person writes, open whole.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The most bytes of text, in the file and as the UTF-8 the widget holds.
const int32_t kMostFileTextBytes = 32 << 20;
// The most lines: each ends at a line feed, a carriage return, the two
// together or a paragraph separator (U+2029), as the text widget breaks
// them, or at the end of the text; an empty end after the last line is no
// line.
const int32_t kMostFileTextLines = 1 << 20;
// The most bytes of UTF-8 in one line, its end not counted: what Pango lays
// out in well under half a second where programs run emulated.
const int32_t kMostFileLineBytes = 16 << 10;

// The lines of UTF-8 text, counted as above, and the longest line's bytes.
struct FileTextShape {
    size_t lines;
    size_t longestLine;
};
FileTextShape MeasureFileText(const char* utf8, size_t length);

// Whether UTF-8 text of this length and shape fits every bound.
bool WithinFileTextBounds(size_t length, const FileTextShape& shape);
