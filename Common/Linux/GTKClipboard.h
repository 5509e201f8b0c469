// The Clipboard class's entry points on the X clipboard (see
// GTKClipboard.cpp), and the picture block this process offers.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

// Replaces the process's picture block with a copy of the rows (3 bytes a
// pixel, red first, `stride` bytes a row); false when the sizes are not
// sound or memory is short.
bool SetClipboardPictureBlock(int width, int height, int stride, const uint8_t* rows);

extern "C" {
void clipboardSetText(RuntimeObject* object, stringStorage* text);
void clipboardTextSetter(RuntimeObject* object, int32_t parameter, stringStorage* text);
stringStorage* clipboardTextGetter(RuntimeObject* object, int32_t parameter);
int32_t clipboardTextAvailable(RuntimeObject* object);
int32_t clipboardMacDataAvailable(RuntimeObject* object, stringStorage* kind);
stringStorage* clipboardMacData(RuntimeObject* object, stringStorage* kind);
void clipboardAddMacData(RuntimeObject* object, stringStorage* data, stringStorage* kind);
void clipboardPictureSetter(RuntimeObject* object, int32_t parameter, RuntimeObject* picture);
int32_t clipboardPictureAvailable(RuntimeObject* object);
RuntimeObject* clipboardPictureGetter(RuntimeObject* object, int32_t parameter);
void clipboardClose(RuntimeObject* object);
}
