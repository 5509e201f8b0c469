#pragma once
// Lays relocatable objects out as an image's code and data sections and
// turns their relocations into import records: imported names become site
// chains, references into the image become code, data or string-record
// fix-ups, and PC-relative references between code symbols are resolved
// here. Anything the record format cannot express is an ImageBuildError.

#include "BuilderOptions.h"
#include "ElfObject.h"
#include "ImageSections.h"

#include <vector>

// Fills code, data, imports and symbols of `image`.
void LinkImage(const std::vector<ElfObject>& objects, const BuilderOptions& options, ImageSections& image);
