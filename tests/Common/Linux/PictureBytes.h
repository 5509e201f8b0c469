// Picture files built in memory, and what GDK's own readers make of bytes,
// shared by the picture file tests and the picture file fuzzer (so nothing
// here uses gtest: callers check the results themselves).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdint.h>
#include <stdlib.h>

#include <string>

namespace picturebytes {

// `value` as `count` bytes, least significant first.
inline std::string Little(uint32_t value, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += (char)(value >> (8 * i));
    return bytes;
}

// The file header and the information header of `informationSize` bytes of
// a 24-bit BMP picture, its rows right after them.
inline std::string BmpHead(int width, int height, uint32_t informationSize = 40)
{
    const uint32_t row = ((uint32_t)width * 3 + 3) / 4 * 4;
    return "BM" + Little(54 + row * (uint32_t)height, 4) + Little(0, 4) + Little(54, 4) + Little(informationSize, 4) +
           Little((uint32_t)width, 4) + Little((uint32_t)height, 4) + Little(1, 2) + Little(24, 2) +
           std::string(24, '\0');
}

// A red picture of `width` x `height`, saved by GdkPixbuf as `type`; empty
// when GdkPixbuf could not save it (a saved picture never is).
inline std::string SavedPixbuf(const char* type, int width, int height)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    if (!pixbuf) return std::string();
    gdk_pixbuf_fill(pixbuf, 0xFF000000);
    gchar* buffer = nullptr;
    gsize size = 0;
    const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
    g_object_unref(pixbuf);
    std::string bytes = saved && buffer ? std::string(buffer, size) : std::string();
    g_free(buffer);
    return bytes;
}

// GDK's reader of `type` on the bytes: the picture's width and height, or
// false for none. A type GDK has no reader for is a broken set-up rather
// than a file refused, so it aborts.
inline bool GdkReads(const char* type, const uint8_t* data, size_t size, int* width, int* height)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
    if (!loader) abort();
    gdk_pixbuf_loader_write(loader, data, size, nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) {
        *width = gdk_pixbuf_get_width(pixbuf);
        *height = gdk_pixbuf_get_height(pixbuf);
    }
    g_object_unref(loader);
    return pixbuf != nullptr;
}

}  // namespace picturebytes
