// What an edit field takes from a file (OpenStyledEditField): no more than
// the field can show and hold within a stated memory. The text widget keeps
// about 100 bytes for every line, and Pango lays out a whole line (a
// paragraph) at once, taking about 100 bytes for each of its characters
// while it does; so the file's bytes, its lines and its longest line are
// all bounded. Laying out a line takes Pango time growing faster than its
// length (tens of milliseconds for 16 KiB on an emulated machine under
// load, seconds for 256 KiB), all in one go between two events, and the
// view lays out whole every line it draws: the longest line is bounded so
// that the main loop answers within half a second while the field shows
// it. A field that wraps shows a long line in many rows, so that at most
// two of them are on screen at once, part shown; one that does not wrap
// shows a line in every row, each laid out whole whenever the field is
// drawn (a field as large as a 1280 x 1024 screen, in the default font,
// has some sixty rows), and takes only short lines. A file past any bound
// leaves the field as it was.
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
// The most bytes of UTF-8 in one line, its end not counted, in a field that
// wraps its lines: what Pango lays out in well under half a second where
// programs run emulated, twice over (the ends of two lines on screen).
const int32_t kMostFileLineBytes = 16 << 10;
// The same in a field that does not wrap: a screenful of such lines is laid
// out in about a tenth of a second where programs run emulated on a loaded
// machine (docs/benchmarks.md).
const int32_t kMostUnwrappedLineBytes = 512;

// The lines of UTF-8 text, counted as above, and the longest line's bytes.
struct FileTextShape {
    size_t lines;
    size_t longestLine;
};
FileTextShape MeasureFileText(const char* utf8, size_t length);

// Whether UTF-8 text of this length and shape fits every bound of a field
// that wraps its lines, or of one that does not.
bool WithinFileTextBounds(size_t length, const FileTextShape& shape, bool wraps);
