// Pictures stored in database values as JPEG bytes. Both directions go
// through a new temporary file, which is deleted whether or not the picture
// could be read or written.
#pragma once

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

// The Picture (one reference) the bytes hold, or nil (no bytes, or bytes
// that are no JPEG picture).
RuntimeObject* PictureFromJPEGBytes(const string& bytes);
// The picture saved as JPEG, as bytes of unknown encoding; empty when it
// cannot be saved.
string JPEGBytesOfPicture(RuntimeObject* picture);
