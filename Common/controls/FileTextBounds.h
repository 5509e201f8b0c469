// What an edit field takes from a file (OpenStyledEditField): no more than
// GTK can show and hold in reasonable time and memory. The text widget
// keeps about 100 bytes for every line, and Pango lays out a whole line (a
// paragraph) at once, taking about 100 bytes for each of its characters
// while it does, in time growing faster than the line's length, all in one
// go between two events; so the file's bytes, its lines and its longest
// line are all bounded. The bound of a line is set beside a plain
// GtkTextView given the same file (styledfile_bench): it takes the long
// lines of the files people open (minified JavaScript and JSON on one line,
// encoded fields, long URLs and log lines), in a field that wraps or not,
// and refuses only lines that hold GTK itself for seconds. A file past any
// bound leaves the field as it was, and the folder item says why.
//
// A process that opens a file at every bound at once and draws it stays
// well under 300 MB (the figures are in docs/gui.md); several megabytes of
// ordinary text open whole.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The most bytes of text in the file (UTF-8, which the widget holds as it
// is).
const int32_t kMostFileTextBytes = 32 << 20;
// The most lines: each ends at a line feed, a carriage return, the two
// together or a paragraph separator (U+2029), as the text widget breaks
// them, or at the end of the text; an empty end after the last line is no
// line.
const int32_t kMostFileTextLines = 1 << 20;
// The most bytes of UTF-8 in one line, its end not counted, in any field,
// whether it wraps its lines or not, and whether the line has places to
// wrap or is one run (an encoded block): where programs run emulated, a
// plain GtkTextView's loop is held a second or two by a line of 64 KiB
// wrapped and a fraction of that unwrapped, and by one of 256 KiB seconds
// more (docs/benchmarks.md).
const int32_t kMostFileLineBytes = 64 << 10;

// The most bytes of UTF-8 a single-line field holds, its line ends
// counted: GTK 2's entry keeps no more. A file that holds more is refused
// rather than cut, since the field would then save the cut over it.
const int32_t kMostSingleLineBytes = 65534;

// The lines of UTF-8 text, counted as above, and the longest line's bytes.
struct FileTextShape {
    size_t lines;
    size_t longestLine;
};
FileTextShape MeasureFileText(const char* utf8, size_t length);

// Whether UTF-8 text of this length and shape fits every bound of a
// multi-line field, or of a single-line one: 0 when it does, otherwise the
// error the folder item reports (LastErrorCode): EFBIG for more bytes or
// more lines than the field takes, EOVERFLOW for a line longer than it
// takes.
int FileTextBoundsError(size_t length, const FileTextShape& shape, bool singleLine);
