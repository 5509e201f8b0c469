// Reading picture files (outside input) without a display: the formats
// GdkPixbuf reads, the size an XPM file declares, and the bytes a BMP file's
// picture takes. A picture larger than a surface can hold is refused before
// its pixels are allocated, and no more of a file is read than a picture of
// the largest size can take, so that a small file declaring a huge picture,
// or a huge file, costs neither memory nor time.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdint.h>

#include "Common/graphics/BMPDecoder.h"

class RandomAccessMechanism;

// Surfaces are sized in 16-bit coordinates. The readers take the largest
// side as an argument, so that a fuzzer can bound its memory with a
// smaller one.
enum { kPictureMaxSide = kBMPMaxSide };

// The most memory the pixels of a picture read from a file may take, at 4
// bytes a pixel (the most GdkPixbuf's readers make of one): 384 MiB, which a
// 32-bit process can spare beside everything else it holds. A 12,000 x 8,000
// photograph takes 366 MiB; a picture of the largest side would take 4 GiB.
const uint64_t kPictureMostBytes = 384ull << 20;

// Whether a picture of this size can be made: both sides from 1 to
// `maxSide`, and its pixels within kPictureMostBytes.
bool FitsSurface(long long width, long long height, int maxSide = kPictureMaxSide);

// The most bytes a file of a picture with sides of `maxSide` is read for:
// its pixels at 64 bits each, the deepest these formats store, and room for
// headers and palettes.
uint64_t MostPictureFileBytes(int maxSide);

// The picture of the file, read by GdkPixbuf's reader of `type` ("png",
// "jpeg", "gif", "tiff", "xbm", "xpm") from the stream's start, one piece
// at a time: a declared size that does not fit a surface stops the reading
// before the reader allocates the pixels. For XBM and XPM, whose readers
// allocate first, the size their text declares is checked before; so is
// every frame of a GIF file, which carries a size of its own (the reader
// announces only the screen's). A TIFF file is read for its first page only,
// whose size the reader announces. Null when the reader refuses the data or
// the file is longer than MostPictureFileBytes; otherwise the caller
// releases the pixbuf.
GdkPixbuf* ReadPixbufPicture(const char* type, RandomAccessMechanism* file, int maxSide = kPictureMaxSide);

// The values line of an XPM file, found the way GDK's XPM reader finds it:
// the word "XPM", then "{" and the first quoted text, comments skipped.
struct XPMHeader {
    int width;
    int height;
    int colours;
    int charsPerPixel;
};
// False when the file (read from its start) has no such line.
bool ReadXPMHeader(RandomAccessMechanism* file, XPMHeader* header, int maxSide = kPictureMaxSide);

// Whether every width and height an XBM file (read from its start) defines
// before its bits fits `maxSide`, and the last of them fit a surface
// together.
bool XBMSizeFits(RandomAccessMechanism* file, int maxSide = kPictureMaxSide);

// Whether every frame of a GIF file (read from its start) fits a surface
// and lies within `maxSide` of the screen's corner, its place added to its
// size. A file that ends early, or holds something else, is judged by what
// it holds: its reader refuses what is no GIF.
bool GIFFramesFit(RandomAccessMechanism* file, int maxSide = kPictureMaxSide);

// The bytes of a BMP file (read from its start) that its picture takes, for
// the caller to free; `length` receives how many arrived (fewer when the
// file is cut short, which the decoder refuses). Data whose information
// header has another size comes back as far as it was read, for the decoder
// to report. Null when the file declares a picture over `maxSide`, cannot
// be read or is empty.
uint8_t* ReadBMPFile(RandomAccessMechanism* file, unsigned long* length, int maxSide = kPictureMaxSide);
