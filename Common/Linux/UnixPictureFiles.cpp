// Pictures written to files by Unix folder items: a pixel picture is saved
// as a 24-bit BMP file.
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/graphics/BMPEncoder.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Universal/FileIO/RandomAccessMechanism.h"

bool FolderItemImpUnix::SaveAsPicture(PictureObject* picture, ePictureFormat format)
{
    if (format != 0 && format != 4 && format != 350) {
        char text[80];
        snprintf(text, sizeof text, "SaveAsPicture doesn't support format %d in Linux.", (int)format);
        RaiseExceptionClassWMessage(UnsupportedFormatExceptionClass(), string(text), 0);
        return false;
    }
    DrawablePane* pane = picture ? dynamic_cast<DrawablePane*>(picture->drawable) : nullptr;
    if (!pane) return false;
    RandomAccessMechanism* file = CreateFile(string("image/bitmap"));
    if (!file) return false;
    int width = 0, height = 0;
    pane->getSize(width, height);
    // Every byte must reach the file: a picture that cannot be read or a
    // write that fails is no saved picture.
    bool saved = false;
    const uint32_t size = BMPFileSize(width, height);
    GdkPixbuf* pixels =
        pane->mPixmap && size
            ? gdk_pixbuf_get_from_drawable(nullptr, pane->mPixmap, nullptr, 0, 0, 0, 0, width, height)
            : nullptr;
    uint8_t* bytes = pixels ? static_cast<uint8_t*>(malloc(size)) : nullptr;
    if (bytes) {
        EncodeBMP(gdk_pixbuf_get_pixels(pixels), width, height, gdk_pixbuf_get_rowstride(pixels),
                  gdk_pixbuf_get_n_channels(pixels), bytes);
        saved = file->WriteData(bytes, (int)size);
        free(bytes);
    }
    if (pixels) g_object_unref(pixels);
    if (!file->Close()) saved = false;
    delete file;
    return saved;
}
