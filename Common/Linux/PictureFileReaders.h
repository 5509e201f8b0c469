// Reading picture files (outside input) without a display: the formats
// GdkPixbuf reads, the size an XPM file declares, and the bytes a BMP file's
// picture takes. Each reader foresees what reading a file will hold at once
// (the reader's buffers, the frames and file bytes it keeps, the pixels)
// and refuses a file that would pass the limits (PictureSizeLimits.h)
// before the memory is taken; no more of a file is read than the limits
// allow, so that a small file declaring a huge picture, or a huge file,
// costs neither memory nor time.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <stdint.h>

#include "Common/graphics/BMPDecoder.h"
#include "Common/graphics/PictureSizeLimits.h"

class RandomAccessMechanism;

// The picture of the file, read by GdkPixbuf's reader of `type` ("png",
// "jpeg", "gif", "tiff", "xbm") from the stream's start, one piece at a
// time: a declared size that does not fit a surface within the limits
// stops the reading before the reader allocates the pixels. Where the
// reader allocates before it tells the size, or allocates more than the
// pixels, the file's headers are read first and what would pass the limits
// refused: the size an XBM file declares; a JPEG file's frame header
// (progressive files buffer every coefficient and are drawn once a scan);
// a TIFF file's first directory (its reader is given only the bytes that
// hold the first page); every frame of a GIF file. A GIF file is read by
// `path` (its reader takes a stream given piece by piece in time that grows
// with the square of the first frame's data, a file it reads by name in
// time that grows with its length), and only when GdkPixbuf would choose
// its GIF reader for it. A PNG file is read only when its image data hold
// every row, a JPEG file only when its markers are followed to the end
// marker: their readers give a picture of a file cut short without a word. Null when refused, when the reader refuses the data or
// reports an error (the picture it made then shows what was never
// decoded), or when the file is longer than the limits; otherwise the
// caller releases the pixbuf.
GdkPixbuf* ReadPixbufPicture(const char* type, RandomAccessMechanism* file, const char* path = nullptr,
                             const PictureLimits& limits = kPictureLimits);

// Whether GdkPixbuf, asked for the file by name, reads it with its reader
// of `type`: it chooses by what the file's first bytes look like, and by
// the name only where they leave it unsure.
bool PixbufReadsFileAs(const char* path, const char* type);

// The values line of an XPM file, found the way GDK's XPM reader finds it:
// the word "XPM", then "{" and the first quoted text, comments skipped.
struct XPMHeader {
    int width;
    int height;
    int colours;
    int charsPerPixel;
};
// False when the file (read from its start) has no such line.
bool ReadXPMHeader(RandomAccessMechanism* file, XPMHeader* header, const PictureLimits& limits = kPictureLimits);
// What GDK's XPM reader holds for the header: its table of colours, which
// it allocates for every colour declared before it reads one, and the
// pixels. A file of `fileBytes` cannot hold more than one colour for every
// two of its bytes (each is a quoted text of its own): more costs more
// than any limit.
PictureCost XPMDecodeCost(const XPMHeader& header, uint64_t fileBytes);

// Whether every width and height an XBM file (read from its start) defines
// before its bits fits the largest side, and the last of them fit a
// surface within the limits together.
bool XBMSizeFits(RandomAccessMechanism* file, const PictureLimits& limits = kPictureLimits);

// What reading a GIF file (from its start) through GdkPixbuf takes: every
// frame's data, kept until the end, the whole screen at 4 bytes a pixel,
// and the first frame (the picture shows it) once more for its indexes and,
// when it is to be restored afterwards, at 4 bytes a pixel. False when the
// screen or a frame does not fit a surface, a frame has no pixels (a side
// of 0, which the reader fails on), or a frame does not lie within the
// largest side of the screen's corner, its place added to its size; a
// file that ends early, or holds something else, is judged by what it
// holds: its reader refuses what is no GIF.
bool GIFDecodeCost(RandomAccessMechanism* file, const PictureLimits& limits, PictureCost* cost);

// The bytes of a BMP file (read from its start) that its picture takes, for
// the caller to free; `length` receives how many arrived (fewer when the
// file is cut short, which the decoder refuses). Data whose information
// header has another size comes back as far as it was read, for the decoder
// to report. Null when the file declares a picture past the limits (the
// bytes of the file read and its decoded pixels at 3 bytes each are held
// together), cannot be read or is empty.
uint8_t* ReadBMPFile(RandomAccessMechanism* file, unsigned long* length, const PictureLimits& limits = kPictureLimits);
