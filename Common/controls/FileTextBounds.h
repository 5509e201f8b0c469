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

// The most bytes of UTF-8 in a field that wraps its lines with no place to
// wrap between them. A line the view must wrap where it has no word to
// wrap at (a long number, an encoded block, text run together) is laid out
// row by row, each row searched from the run's start again, in time
// growing with the square of the run: where programs run emulated, a line
// of 2 KiB so made takes Pango some 30 ms, one of 4 KiB a tenth of a
// second, one of 16 KiB a second and a half (of words, some hundredths);
// and the view lays out the lines it shows in one go, a screenful of them
// 0.16 s at 2 KiB and 0.5 s at 4 KiB.
const int32_t kMostUnbrokenRunBytes = 2 << 10;

// The lines of UTF-8 text, counted as above, the longest line's bytes and
// the longest run of bytes with no place to wrap (UnbrokenRuns).
struct FileTextShape {
    size_t lines;
    size_t longestLine;
    size_t longestRun;
};
FileTextShape MeasureFileText(const char* utf8, size_t length);

// The runs of UTF-8 text with no place to wrap, given byte by byte. A run
// ends at a space or a tab, where the view wraps words, at a line end, and
// at a character of three or four bytes, not counted: the scripts written
// without spaces, such as Chinese and Japanese, which the view wraps
// between any two characters, are among those, and never make a run
// (U+2029, a line end, is one too).
struct UnbrokenRuns {
    size_t run = 0, longest = 0;
    bool inWide = false;  // within a character of three or four bytes
    void Add(unsigned char byte)
    {
        if (byte >= 0x80 && byte < 0xC0 && inWide) return;
        inWide = byte >= 0xE0;
        if (inWide || byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r') {
            run = 0;
            return;
        }
        if (++run > longest) longest = run;
    }
};

// The longest run of the text's bytes with no place to wrap.
size_t LongestUnbrokenRun(const char* utf8, size_t length);

// Whether UTF-8 text of this length and shape fits every bound of a field
// that wraps its lines, or of one that does not.
bool WithinFileTextBounds(size_t length, const FileTextShape& shape, bool wraps);
