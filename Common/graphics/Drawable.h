// Picture surfaces: a reference-counted drawable that knows its size,
// resolution and depth, may carry a mask, hands out drawing contexts and
// draws a rectangle of itself into a Graphics, scaled when the rectangles
// differ. The one concrete surface is DrawablePane, a GDK pixmap that is a
// pane at the same time, so that a Graphics draws into it.
#pragma once

#include <stdint.h>

#include "Common/framework/Pane.h"
#include "Universal/PurgeableObject.h"
#include "Universal/Rectangles.h"

class Graphics;
typedef struct _GdkDrawable GdkPixmap;

// What a plug-in is told of a drawable: kind 0 none, 6 a GDK pixmap.
struct drawableDescription {
    long kind;
    void* handle;
    int width;
    int height;
};
static_assert(sizeof(drawableDescription) == 16, "drawableDescription is four 32-bit fields");

enum { kDrawableNone = 0, kDrawableGdkPixmap = 6 };

class DrawablePageProvider {
public:
    virtual ~DrawablePageProvider() {}
    virtual int getPageCount() = 0;
    virtual class Drawable* getPage(int index) = 0;
};

class Drawable : public purgableObject {
public:
    Drawable();
    // The mask loses its reference.
    ~Drawable() override;

    // Drawables never join the purgeable list.
    bool purge() override { return false; }
    // One more reference each, given back by unlockDescription.
    virtual void lockDescription(drawableDescription* description);
    // True only when `kind` is the kind this drawable is.
    virtual bool lockDescription(drawableDescription* description, long kind);
    virtual void unlockDescription();
    virtual void Closing() {}
    // The top-left part of the destination's size, unscaled, into `dst`.
    virtual void Draw(Graphics* g, const QZ::Rect* dst, unsigned char transparent);
    virtual bool GetPixelSurface(long*, char**, long*) { return false; }
    virtual void UnlockPixelSurface() {}
    virtual void getSize(int& width, int& height) = 0;
    virtual void DrawPrimitive(Graphics* g, const QZ::Rect* dst, unsigned char transparent) = 0;
    virtual void PrimitiveDrawPiece(Graphics*, const QZ::Rect&, const QZ::Rect&, unsigned char targetIsSubPane,
                                    unsigned char transparent);
    virtual bool IsCacheable() { return true; }
    virtual Graphics* getGraphics() { return nullptr; }
    virtual void Preload() {}
    virtual long getGeneration() { return 0; }
    virtual long GetHorizontalRes() { return mHorizontalRes; }
    virtual long GetVerticalRes() { return mVerticalRes; }
    virtual void SetHorizontalRes(long dpi) { mHorizontalRes = dpi; }
    virtual void SetVerticalRes(long dpi) { mVerticalRes = dpi; }

    // The count saturates at its largest value: a drawable referenced that
    // often is never freed rather than freed while still referenced.
    void addReference();
    // At 0 the drawable closes and deletes itself.
    void removeReference();
    Drawable* GetMask() { return mMask; }
    // A white surface of the drawable's size (once); black mask pixels are
    // opaque, white ones transparent.
    void CreateMask(int unused);
    long GetPictureDepth() { return mPictureDepth; }
    int getPageCount();
    // The page with one reference for the caller (this drawable itself
    // without a page provider).
    Drawable* getIndexedPage(int index);
    // `src` of this drawable into `dst` of the context, scaled.
    void DrawPiece(Graphics* g, const QZ::Rect& src, const QZ::Rect& dst, unsigned char transparent);
    void ClearCache() {}

    int16_t mRefCount;
    long mHorizontalRes;
    long mVerticalRes;
    long mPictureDepth;
    Drawable* mMask;
    DrawablePageProvider* mPageProvider;
};

class DrawablePane : public Drawable, public Pane {
public:
    // The pixmap has the screen's depth whatever `depth` says; it starts
    // white. `flag` is not used.
    DrawablePane(QZ::Rect bounds, int depth, unsigned char flag);
    ~DrawablePane() override;

    void lockDescription(drawableDescription* description) override;
    bool lockDescription(drawableDescription* description, long kind) override;
    // Leaves the pane framework's current drawing state first.
    void Closing() override;
    bool GetPixelSurface(long*, char**, long*) override { return true; }
    void UnlockPixelSurface() override {}
    void getSize(int& width, int& height) override;
    // The whole picture scaled into `dst`.
    void DrawPrimitive(Graphics* g, const QZ::Rect* dst, unsigned char transparent) override;
    void PrimitiveDrawPiece(Graphics* g, const QZ::Rect& src, const QZ::Rect& dst, unsigned char targetIsSubPane,
                            unsigned char transparent) override;
    // A new context on the pane, for the caller to release.
    Graphics* getGraphics() override;
    long getGeneration() override { return mGeneration; }
    void EstablishDrawingSurface() override {}
    void ResetDrawingSurface() override {}
    GdkGC* GetGC() override { return mGC; }
    void ReleaseGC() override {}
    GdkDrawable* GetGdkDrawable() override;

    // The surface has pixels to draw into and from.
    bool IsValid() { return mPixmap != nullptr; }
    // A context of its own for single pixels, so that their colours never
    // reach the drawing contexts that share mGC (made on first use; null
    // without pixels).
    GdkGC* PixelGC();

    GdkGC* mGC;
    GdkGC* mPixelGC;
    GdkPixmap* mPixmap;
    long mGeneration;
    int mPixmapWidth;
    int mPixmapHeight;
};

// A new surface holding the BMP data, or none (damaged, unsupported or too
// large data). Only the first `length` bytes are read. This is how the
// application image's own BMP resources are read: a 1-bit picture's set
// bits are black whatever its palette says, and data whose information
// header has a size no BMP format has is reported through the
// failed-assertion alert.
DrawablePane* GetBitmapFromMemory(const char* data, unsigned long length);
// The same for the bytes of a file another program wrote: read as the
// format says (a 1-bit picture by its palette), and what cannot be read is
// none, without a word.
DrawablePane* GetBitmapFromFileData(const char* data, unsigned long length);
// Pictures in other formats are not read from memory here.
Drawable* GetPictureFromMemory(char** data, long length);
