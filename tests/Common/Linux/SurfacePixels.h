// The pixels of off-screen surfaces and windows, read back for probing, and
// surfaces saved as PNG files under the screenshot folder.
#pragma once

#include "Common/graphics/Drawable.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <stdint.h>

#include <string>
#include <vector>

// The pixels of a drawable as 0xRRGGBB values.
class Pixels {
public:
    // If the read fails, the width and height keep the values passed in but there are no pixels:
    // Loaded is false and At throws.
    Pixels(GdkDrawable* drawable, int width, int height) : mWidth(width), mHeight(height)
    {
        // The colormap is passed explicitly because a pixmap need not have one of its own. The
        // null destination makes GDK create a new pixbuf, which has to be released here.
        GdkPixbuf* p = gdk_pixbuf_get_from_drawable(nullptr, drawable, gdk_rgb_get_colormap(), 0, 0, 0, 0, width,
                                                    height);
        EXPECT_NE(p, nullptr);
        if (!p) return;
        Read(p);
        g_object_unref(p);
    }
    // The pixels of an image file; none (not Loaded) when it cannot be read.
    explicit Pixels(const std::string& path) : mWidth(0), mHeight(0)
    {
        GdkPixbuf* p = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        if (!p) return;
        // Read loops over these two members, so they must be set before it is called.
        mWidth = gdk_pixbuf_get_width(p);
        mHeight = gdk_pixbuf_get_height(p);
        Read(p);
        g_object_unref(p);
    }
    explicit Pixels(DrawablePane* pane) : Pixels(pane->mPixmap, pane->mPixmapWidth, pane->mPixmapHeight) {}

    bool Loaded() const { return !mPixels.empty(); }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Only the flat index is checked. In an image 10 wide, At(10, 0) is index 10, the pixel (0,
    // 1); an index past the last pixel throws.
    uint32_t At(int x, int y) const { return mPixels.at((size_t)(y * mWidth + x)); }
    // Pixels of the area not of the colour.
    int CountOther(int left, int top, int right, int bottom, uint32_t colour) const
    {
        // The right and bottom edges are exclusive: the area 0, 0, 2, 2 covers four pixels.
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += At(x, y) != colour;
        return n;
    }
    // The comparison is exact, so even 0xFFFFFE counts as ink.
    bool Ink(int x, int y) const { return At(x, y) != 0xFFFFFF; }
    int Count(uint32_t colour) const
    {
        int n = 0;
        for (uint32_t p : mPixels) n += p == colour;
        return n;
    }
    // The bounding box of the pixels that are not white; false when none.
    bool InkBox(int* left, int* top, int* right, int* bottom, int fromX = 0, int toX = -1) const
    {
        // The end column is exclusive, and a negative one stands for the full width.
        if (toX < 0) toX = mWidth;
        bool any = false;
        for (int y = 0; y < mHeight; ++y)
            for (int x = fromX; x < toX; ++x)
                if (Ink(x, y)) {
                    // The first ink pixel sets all four values, so the caller need not initialise
                    // them; without ink they stay untouched. Right and bottom are inclusive,
                    // unlike in CountOther: a single pixel at (3, 5) gives 3, 5, 3, 5.
                    if (!any || x < *left) *left = x;
                    if (!any || x > *right) *right = x;
                    if (!any || y < *top) *top = y;
                    if (!any || y > *bottom) *bottom = y;
                    any = true;
                }
        return any;
    }
    bool operator==(const Pixels& other) const { return mPixels == other.mPixels; }

    int mWidth, mHeight;
    std::vector<uint32_t> mPixels;

private:
    // Pixels are appended row by row, the order that At relies on, so this may run only once for
    // an object.
    void Read(GdkPixbuf* p)
    {
        const guchar* bytes = gdk_pixbuf_get_pixels(p);
        const int stride = gdk_pixbuf_get_rowstride(p), channels = gdk_pixbuf_get_n_channels(p);
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x) {
                // Rows can be padded, so the step between them is the stride and not width times
                // channels. A fourth channel, alpha, is passed over.
                const guchar* c = bytes + y * stride + x * channels;
                mPixels.push_back((uint32_t)c[0] << 16 | c[1] << 8 | c[2]);
            }
    }
};

inline void SavePNG(DrawablePane* pane, const char* name)
{
    GdkPixbuf* p = gdk_pixbuf_get_from_drawable(nullptr, pane->mPixmap, gdk_rgb_get_colormap(), 0, 0, 0, 0,
                                                pane->mPixmapWidth, pane->mPixmapHeight);
    ASSERT_NE(p, nullptr);
    const std::string folder = QZ_SCREENSHOT_DIR;
    // The result is not checked: a folder that could not be made shows up as a failed save below.
    g_mkdir_with_parents(folder.c_str(), 0755);
    EXPECT_TRUE(gdk_pixbuf_save(p, (folder + "/" + name).c_str(), "png", nullptr, nullptr)) << name;
    g_object_unref(p);
}

inline DrawablePane* Surface(int width, int height)
{
    // The rectangle takes the height before the width, and its 16-bit fields limit each to 32767.
    // The caller owns the new pane.
    return new DrawablePane(QZ::Rect{0, 0, (int16_t)height, (int16_t)width}, 32, 0);
}

