// The language Picture: a pixel picture (a surface) or a vector picture (a
// Group2D of shapes), with a cached Graphics for drawing into its surface,
// an optional mask and resolutions. Files, resources, the clipboard and
// plug-ins make Picture objects around surfaces they decode; the record's
// layout is shared with them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

class Drawable;
class ObjectDefinition;

struct PictureObject {
    RuntimeObject header;
    int32_t transparent;     // 1: white pixels are not drawn
    Drawable* drawable;      // the pixels, one reference; null for a vector picture
    RuntimeObject* graphics; // the cached Graphics object, made on first use
    RuntimeObject* mask;     // the cached mask Picture, made on first use
    int32_t width;           // as constructed (what a vector picture measures)
    int32_t height;
    RuntimeObject* objects;  // the Group2D of a vector picture
};
static_assert(sizeof(PictureObject) == 52, "a Picture is 52 bytes");
static_assert(offsetof(PictureObject, transparent) == 24 && offsetof(PictureObject, drawable) == 28 &&
                  offsetof(PictureObject, graphics) == 32 && offsetof(PictureObject, mask) == 36 &&
                  offsetof(PictureObject, width) == 40 && offsetof(PictureObject, height) == 44 &&
                  offsetof(PictureObject, objects) == 48,
              "Picture field offsets");

// A new Picture object holding `surface` (its reference passes to the
// picture), with one reference for the caller; none (and the surface
// released) when no object can be made.
RuntimeObject* NewPictureWithSurface(Drawable* surface);

// The part of a picture taken and the place it is drawn to, along one axis,
// as DrawPicture and picture shapes clip it: a source starting before the
// picture moves the place on and shrinks it in proportion; a source
// reaching past the picture's `pictureSize` is cut, the place shrunk in
// proportion. Both sizes must be at least 1 on entry, so nothing is divided
// by 0; false when nothing is left to draw.
bool ClipPictureSource(int64_t* place, int64_t* size, int64_t* source, int64_t* sourceSize, int pictureSize);

extern "C" {
RuntimeObject* newPicture(int32_t width, int32_t height, int32_t depth);
void PictureConstructor(RuntimeObject* picture, int32_t width, int32_t height, int32_t depth);
// The picture's pixels as a block: width and height (32 bits each), then
// 0x00RRGGBB per pixel, row by row from the top; nil for a nil picture.
stringStorage* PicturePacker(RuntimeObject* picture);
int32_t exportPicture(RuntimeObject* picture);
int32_t pictureWidthGetter(RuntimeObject* picture, int32_t parameter);
int32_t pictureHeightGetter(RuntimeObject* picture, int32_t parameter);
RuntimeObject* pictureGraphicsGetter(RuntimeObject* picture, int32_t parameter);
RuntimeObject* pluginPictureGraphicsGetter(RuntimeObject* picture, int32_t parameter);
RuntimeObject* pictureGroup2DGetter(RuntimeObject* picture, int32_t parameter);
void pictureGroup2DSetter(RuntimeObject* picture, int32_t parameter, RuntimeObject* group);
int32_t pictureTransparentGetter(RuntimeObject* picture, int32_t parameter);
void pictureTransparentSetter(RuntimeObject* picture, int32_t parameter, int32_t value);
RuntimeObject* pictureRGBSurfaceGetter(RuntimeObject* picture, int32_t parameter);
int32_t pictureImageCountGetter(RuntimeObject* picture, int32_t parameter);
RuntimeObject* pictureMaskGetter(RuntimeObject* picture, int32_t parameter);
int32_t PictureDepthGetter(RuntimeObject* picture, int32_t parameter);
int32_t PictureHResGetter(RuntimeObject* picture, int32_t parameter);
void PictureHResSetter(RuntimeObject* picture, int32_t parameter, int32_t dpi);
int32_t PictureVResGetter(RuntimeObject* picture, int32_t parameter);
void PictureVResSetter(RuntimeObject* picture, int32_t parameter, int32_t dpi);
RuntimeObject* pictureIndexedImage(RuntimeObject* picture, int32_t index);
RuntimeObject* pictureGetPicHandle(RuntimeObject* picture);
}
