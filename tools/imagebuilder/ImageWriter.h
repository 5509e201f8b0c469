#pragma once
// Writes an image: appended to an executable behind a trailer, or as the
// six part files.

#include "ImageSections.h"

#include <string>

// The six sections, each as a 32-bit count and its bytes, then the trailer:
// the payload's length and "CehNehDeh".
ByteBuffer PayloadWithTrailer(const ImageSections& image);

void WriteAppendedImage(const ImageSections& image, const std::string& executable, const std::string& output);

// "import.dat", "code.dat", "data.dat", "rsrc.dat", "options.dat" and
// "symbols.dat"; with `omitEmpty`, empty resources, options and symbols get
// no file (a stale one is removed). The code, its data and its import
// records always get one, empty or not: the loader refuses an image
// without them, since a lost one cannot be told from one left out.
void WriteImageParts(const ImageSections& image, const std::string& directory, bool omitEmpty);
