// Feeds any bytes, made UTF-8 as an edit field holds them, to the count of
// a file's lines that the field's bounds are kept by: the lines and the
// longest line must be Pango's paragraphs, which the text widget's lines
// are (an empty one after a final line end not counted).
#include "Common/controls/FileTextBounds.h"
#include "tests/Common/controls/PangoParagraphs.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    gchar* text = g_utf8_make_valid(reinterpret_cast<const gchar*>(data), (gssize)size);
    const size_t length = strlen(text);
    const FileTextShape shape = MeasureFileText(text, length);
    const FileTextShape pango = PangoParagraphs(std::string(text, length));
    g_free(text);
    if (shape.lines != pango.lines || shape.longestLine != pango.longestLine) abort();
    return 0;
}
