// Pictures, shapes and the language Graphics on GDK, probed pixel by pixel
// through the entry points compiled code calls: rounded rectangles, pixel
// and vector pictures with their Graphics, mask and RGBSurface, the picture
// packer, DrawPicture scaling and clipping, DrawObject, turned pictures and
// texts, and pictures saved and exported as BMP files. Each group saves
// what it drew under screenshots/.
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FolderItemObject.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/graphics/Object2D.h"
#include "Common/graphics/PictureObject.h"
#include "Common/graphics/PixmapRotation.h"
#include "Common/graphics/RGBSurface.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "SurfacePixels.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"
#include "support/RaiseRecorder.h"
#include "Universal/StringEntryPoints.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

extern "C" {
// These prototypes are written out by hand. With C linkage the symbol carries no parameter types,
// so a signature that drifts from its definition still links and then passes wrong arguments.
// Change them together with the functions they name.
void RuntimeGraphicsFillRect(RuntimeObject* g, int32_t x, int32_t y, int32_t width, int32_t height);
void RuntimeGraphicsDrawRoundRect(RuntimeObject* g, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t arcWidth, int32_t arcHeight);
void RuntimeGraphicsFillRoundRect(RuntimeObject* g, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t arcWidth, int32_t arcHeight);
void RuntimeGraphicsDrawObjectXY(RuntimeObject* g, RuntimeObject* shape, int32_t deltaX, int32_t deltaY);
// The unnamed integer in the property accessors must be passed even though nothing here depends on
// it; the tests give 0 throughout.
void graphicsForeColorSetter(RuntimeObject* g, int32_t, int32_t colour);
int32_t graphicsPixelGetter(RuntimeObject* g, int32_t x, int32_t y);
int32_t graphicsForeColorGetter(RuntimeObject* g, int32_t);
void RuntimeGraphicsDrawRect(RuntimeObject* g, int32_t x, int32_t y, int32_t width, int32_t height);
void graphicsPenWidthSetter(RuntimeObject* g, int32_t, int32_t width);
}

namespace {

const uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// A picture's pixels as 0xRRGGBB.
Pixels Of(RuntimeObject* picture)
{
    // The dynamic_cast yields null for a drawable that is no DrawablePane, so pass pictures made
    // with pixels, not vector ones. Make a new Pixels after drawing, as the callers do, rather
    // than keeping one across drawing calls.
    return Pixels(dynamic_cast<DrawablePane*>(reinterpret_cast<PictureObject*>(picture)->drawable));
}

void Save(RuntimeObject* picture, const char* name)
{
    SavePNG(dynamic_cast<DrawablePane*>(reinterpret_cast<PictureObject*>(picture)->drawable), name);
}

// The picture's Graphics object, held.
struct PictureGraphics {
    // The getter hands out a reference that the caller has to release, as the explicit unlocks in
    // PixelAndVectorPictures show; HeldObject does that here.
    HeldObject g;
    explicit PictureGraphics(RuntimeObject* picture) : g(pictureGraphicsGetter(picture, 0)) {}
    // Lets the holder be passed straight to the entry points. The pointer is borrowed: a temporary
    // PictureGraphics keeps it valid until the end of the full expression, which is enough for one
    // call.
    operator RuntimeObject*() const { return g.object; }
};

// A picture has one Graphics object, so the colour set here stays behind on any Graphics the
// caller already holds for the same picture. Set the foreground colour again after Fill and before
// drawing, as RoundRectangles does after it wipes to white.
void Fill(RuntimeObject* picture, int x, int y, int w, int h, uint32_t colour)
{
    PictureGraphics g(picture);
    graphicsForeColorSetter(g, 0, (int32_t)colour);
    RuntimeGraphicsFillRect(g, x, y, w, h);
}

void RoundRectangles()
{
    HeldObject picture(newPicture(60, 40, 32));
    PictureGraphics g(picture);
    // No colour is set yet, so this draws in the colour a new Graphics starts with. The checks
    // therefore ask for ink, not for a particular colour.
    RuntimeGraphicsFillRoundRect(g, 5, 5, 30, 20, 10, 10);
    {
        Pixels p = Of(picture);
        int l = 0, t = 0, r = 0, b = 0;
        // The box is inclusive: x runs from 5 to 5 + 30 - 1 = 34 and y from 5 to 5 + 20 - 1 = 24.
        ASSERT_TRUE(p.InkBox(&l, &t, &r, &b));
        EXPECT_EQ(l, 5);
        EXPECT_EQ(t, 5);
        EXPECT_EQ(r, 34);
        EXPECT_EQ(b, 24);
        EXPECT_TRUE(p.Ink(20, 15)) << "filled";
        EXPECT_FALSE(p.Ink(5, 5)) << "the corner is rounded away";
        EXPECT_TRUE(p.Ink(5, 15) && p.Ink(20, 5));
    }
    Save(picture, "pictures_fill_round_rect.png");
    // Wiping to white keeps the filled shape from passing for part of the frame drawn next.
    Fill(picture, 0, 0, 60, 40, kWhite);
    graphicsForeColorSetter(g, 0, (int32_t)kRed);
    RuntimeGraphicsDrawRoundRect(g, 5, 5, 30, 20, 10, 10);
    {
        Pixels p = Of(picture);
        EXPECT_EQ(p.At(20, 5), kRed) << "the top edge";
        EXPECT_EQ(p.At(20, 24), kRed) << "the bottom edge";
        EXPECT_EQ(p.At(5, 15), kRed);
        EXPECT_EQ(p.At(20, 15), kWhite) << "a frame only";
        EXPECT_EQ(p.At(5, 5), kWhite);
        // Passes when more than 60 pixels are red: then the count is compared with itself,
        // otherwise with -1, which no count equals. A square-cornered frame of 30 x 20 would have
        // 2 * (30 + 20) - 4 = 96 pixels, and the rounded corners take some away.
        EXPECT_EQ(p.Count(kRed), p.Count(kRed) > 60 ? p.Count(kRed) : -1) << "a closed line round it";
    }
    EXPECT_EQ(graphicsForeColorGetter(g, 0), (int32_t)kRed) << "the colour stays";
    // A pen 4 wide draws a band as wide.
    Fill(picture, 0, 0, 60, 40, kWhite);
    graphicsForeColorSetter(g, 0, (int32_t)kBlue);
    graphicsPenWidthSetter(g, 0, 4);
    RuntimeGraphicsDrawRoundRect(g, 10, 10, 40, 20, 8, 8);
    {
        Pixels p = Of(picture);
        int run = 0;
        // Counts blue down column 30, through the middle of the shape, so it crosses the top and
        // the bottom band. Two bands of 4 would give 8; 6 is accepted, which leaves room for a row
        // lost to rounding in each.
        for (int y = 0; y < 40; ++y) run += p.At(30, y) == kBlue;
        EXPECT_GE(run, 2 * 3) << "top and bottom bands";
        EXPECT_EQ(p.At(30, 20), kWhite);
    }
    Save(picture, "pictures_frame_round_rect.png");
}

void PixelAndVectorPictures()
{
    HeldObject pixels(newPicture(10, 20, 32));
    EXPECT_EQ(pictureWidthGetter(pixels, 0), 10);
    EXPECT_EQ(pictureHeightGetter(pixels, 0), 20);
    EXPECT_EQ(PictureDepthGetter(pixels, 0), 32);
    // A picture with a depth has one image and no shape group. The vector picture below, made with
    // depth 0, is the reverse: a group, but no Graphics, RGBSurface, mask or images.
    EXPECT_EQ(pictureImageCountGetter(pixels, 0), 1);
    EXPECT_EQ(pictureGroup2DGetter(pixels, 0), nullptr);
    EXPECT_EQ(Of(pixels).Count(kWhite), 200) << "all white";
    EXPECT_EQ(PictureHResGetter(pixels, 0), 72);
    PictureHResSetter(pixels, 0, 300);
    EXPECT_EQ(PictureHResGetter(pixels, 0), 300);
    // The drawables are compared, not the picture objects, so the page may be an object of its own
    // as long as it shares the pixels.
    HeldObject page(pictureIndexedImage(pixels, 0));
    EXPECT_EQ(reinterpret_cast<PictureObject*>(page.object)->drawable,
              reinterpret_cast<PictureObject*>(pixels.object)->drawable)
        << "the same surface";

    HeldObject vector(newPicture(10, 20, 0));
    EXPECT_EQ(pictureWidthGetter(vector, 0), 10);
    EXPECT_EQ(pictureHeightGetter(vector, 0), 20);
    EXPECT_EQ(PictureDepthGetter(vector, 0), 0);
    EXPECT_EQ(pictureGraphicsGetter(vector, 0), nullptr);
    EXPECT_EQ(pictureRGBSurfaceGetter(vector, 0), nullptr);
    EXPECT_EQ(pictureImageCountGetter(vector, 0), 0);
    EXPECT_EQ(pictureMaskGetter(vector, 0), nullptr);
    EXPECT_EQ(PictureVResGetter(vector, 0), 72);
    HeldObject group(pictureGroup2DGetter(vector, 0));
    ASSERT_NE(group.object, nullptr);
    EXPECT_EQ(Group2DCount(group, 0), 0);

    // One Graphics object, and it may outlive its picture.
    RuntimeObject* picture = newPicture(8, 8, 32);
    // Each getter call adds a reference even though the object is the same. One is dropped here
    // and one kept, so g is still valid after the picture's last reference goes, and the fill that
    // follows must cope with a Graphics whose picture is gone.
    RuntimeObject* g = pictureGraphicsGetter(picture, 0);
    RuntimeObject* again = pictureGraphicsGetter(picture, 0);
    EXPECT_EQ(g, again);
    RuntimeUnlockObject(again);
    RuntimeUnlockObject(picture);
    RuntimeGraphicsFillRect(g, 0, 0, 8, 8);
    EXPECT_EQ(graphicsPixelGetter(g, 0, 0), 0) << "draws and reads nothing";
    RuntimeUnlockObject(g);

    // The mask: one picture, black at first; drawing white into it lets
    // the picture's pixels through only where it stays black.
    HeldObject masked(newPicture(20, 20, 32));
    Fill(masked, 0, 0, 20, 20, kRed);
    HeldObject mask(pictureMaskGetter(masked, 0));
    // The second call must return the same mask, or drawing into the first would not affect the
    // picture. Its extra reference is released by hand, since mask holds just its own.
    RuntimeObject* sameMask = pictureMaskGetter(masked, 0);
    EXPECT_EQ(sameMask, mask.object);
    RuntimeUnlockObject(sameMask);
    EXPECT_EQ(Of(mask).Count(kBlack), 400);
    // Columns 10 to 19 of the mask turn white and 0 to 9 stay black. So x = 5 on the target shows
    // the picture's red, and x = 15 keeps the green that was there before.
    Fill(mask, 10, 0, 10, 20, kWhite);
    HeldObject target(newPicture(20, 20, 32));
    Fill(target, 0, 0, 20, 20, kGreen);
    // With -10000 for the four sizes the picture is drawn whole at its own size; the first case in
    // DrawPictureScalesAndClips shows the same.
    RuntimeGraphicsDrawPicture(PictureGraphics(target), masked, 0, 0, -10000, -10000, 0, 0, -10000, -10000);
    EXPECT_EQ(Of(target).At(5, 5), kRed);
    EXPECT_EQ(Of(target).At(15, 5), kGreen) << "white in the mask is clear";
    Save(target, "pictures_masked.png");
}

void PackedPixels()
{
    HeldObject two(newPicture(2, 1, 32));
    Fill(two, 0, 0, 1, 1, kRed);
    Fill(two, 1, 0, 1, 1, kBlue);
    stringStorage* block = PicturePacker(two);
    ASSERT_NE(block, nullptr);
    // packed must keep the characters itself, because the reference returned by PicturePacker is
    // released on the next line and the bytes are read after that.
    const string packed(block);
    RuntimeUnlockString(block);
    // Width 2 and height 1 come first as 32-bit little-endian numbers, then four bytes for each
    // pixel. Red, 0xFF0000, is stored as 0, 0, 0xFF, 0, which makes 8 + 2 * 4 = 16 bytes.
    const unsigned char expected[16] = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
    ASSERT_EQ(packed.Length(), 16);
    // The block is full of zero bytes, so it is compared by length; a C string comparison would
    // stop at the second byte.
    EXPECT_EQ(memcmp(packed.CString(), expected, 16), 0);
    EXPECT_EQ(PicturePacker(nullptr), nullptr);

    // A vector picture is drawn into a plain picture first.
    HeldObject vector(newPicture(4, 3, 0));
    HeldObject group(pictureGroup2DGetter(vector, 0));
    HeldObject rect(CreateInstance(RectShapeClass()));
    RectShapeObject* r = reinterpret_cast<RectShapeObject*>(rect.object);
    // x and y are the shape's centre, so a 2 x 2 rectangle at (1, 1) covers columns and rows 0 and
    // 1.
    r->width = r->height = 2;
    r->base.x = r->base.y = 1;
    r->base.fillColor = (int32_t)kGreen;
    Group2DAppend(group, rect);
    stringStorage* shapes = PicturePacker(vector);
    ASSERT_NE(shapes, nullptr);
    const string s(shapes);
    RuntimeUnlockString(shapes);
    ASSERT_EQ(s.Length(), 8 + 4 * 3 * 4);
    uint32_t p[12];
    // Skips the two sizes and copies the pixels into aligned integers. Pixel (x, y) is p[x + 4 *
    // y]: p[1 + 4] is (1, 1), inside the rectangle, while p[3] is (3, 0) and p[11] is (3, 2), both
    // outside it.
    memcpy(p, s.CString() + 8, sizeof p);
    EXPECT_EQ(p[0], kGreen);
    EXPECT_EQ(p[1 + 4], kGreen);
    EXPECT_EQ(p[3], kWhite);
    EXPECT_EQ(p[11], kWhite);
}

void SurfacePixelsFillsAndTransforms()
{
    RaiseRecorder raises;
    HeldObject picture(newPicture(30, 20, 32));
    HeldObject surface(pictureRGBSurfaceGetter(picture, 0));
    ASSERT_NE(surface.object, nullptr);
    // One reference belongs to the HeldObject and the other to the surface.
    EXPECT_EQ(picture.object->refCount, 2) << "the surface keeps its picture";

    rgbSurfaceSetPixel(surface, 3, 4, (int32_t)0x123456);
    EXPECT_EQ(rgbSurfaceGetPixel(surface, 3, 4), 0x123456);
    EXPECT_EQ(Of(picture).At(3, 4), 0x123456u);
    // Reading or writing outside the picture is quiet: the count of OutOfBoundsException checked
    // further down starts from the top of this function and allows for the seed fill alone.
    EXPECT_EQ(rgbSurfaceGetPixel(surface, -1, 0), 0);
    // The picture is 30 wide, so x = 30 is the first column past its right edge.
    rgbSurfaceSetPixel(surface, 30, 0, (int32_t)kRed);
    EXPECT_EQ(Of(picture).Count(kRed), 0) << "outside: nothing";

    // Writing a pixel leaves the colour of the picture's Graphics alone.
    PictureGraphics g(picture);
    graphicsForeColorSetter(g, 0, (int32_t)kRed);
    RuntimeGraphicsFillRect(g, 0, 0, 1, 1);
    // The blue pixel is written between two fills that share one colour setting. If the surface
    // wrote through the Graphics' colour and left it changed, the second fill would come out blue.
    rgbSurfaceSetPixel(surface, 5, 5, (int32_t)kBlue);
    RuntimeGraphicsFillRect(g, 1, 0, 1, 1);
    EXPECT_EQ(Of(picture).At(1, 0), kRed);

    // A flood fill inside a frame.
    Fill(picture, 0, 0, 30, 20, kWhite);
    graphicsForeColorSetter(g, 0, (int32_t)kBlack);
    // The frame covers 2 to 11 both ways with a line one pixel wide, which leaves 3 to 10 inside:
    // 8 x 8 = 64 white pixels for the seed fill to turn green.
    RuntimeGraphicsDrawRect(g, 2, 2, 10, 10);
    rgbSurfaceSeedFill(surface, 5, 5, (int32_t)kGreen);
    {
        Pixels p = Of(picture);
        EXPECT_EQ(p.Count(kGreen), 8 * 8);
        EXPECT_EQ(p.At(3, 3), kGreen);
        EXPECT_EQ(p.At(2, 2), kBlack);
        EXPECT_EQ(p.At(20, 5), kWhite);
    }
    // Seeding with the colour already there has nothing to replace and must still come to an end.
    // It raises nothing; the one exception counted belongs to the seed at x = -1.
    rgbSurfaceSeedFill(surface, 5, 5, (int32_t)kGreen);
    rgbSurfaceSeedFill(surface, -1, 0, (int32_t)kRed);
    EXPECT_EQ(raises.count("OutOfBoundsException"), 1);

    // Transforms through lookup tables.
    RuntimeArray* invert = CreateArray(1, kArrayInteger, 255);
    RuntimeArray* red = CreateArray(1, kArrayInteger, 255);
    RuntimeArray* zero = CreateArray(1, kArrayInteger, 255);
    RuntimeArray* short_ = CreateArray(1, kArrayInteger, 9);
    RuntimeArray* seven = CreateArray(1, kArrayInteger, 7);
    for (int i = 0; i < 256; ++i) {
        static_cast<int32_t*>(invert->buffer)[i] = 255 - i;
        // 300 does not fit a channel. It is 0x12C, so its low byte is 0x2C, or 44.
        static_cast<int32_t*>(red->buffer)[i] = 300;
    }
    // Each channel v becomes 255 - v: green 0x00FF00 turns into 0xFF00FF and the black frame into
    // white.
    rgbSurfaceTransform(surface, invert);
    EXPECT_EQ(Of(picture).At(3, 3), 0xFF00FFu);
    EXPECT_EQ(Of(picture).At(2, 2), kWhite);
    // The background at (20, 5) was white and is black after the inversion. Whatever a channel
    // held, red now becomes 44 and green and blue become 0.
    rgbSurfaceTransformRGB(surface, red, zero, zero);
    EXPECT_EQ(Of(picture).At(20, 5), 0x2C0000u) << "300 gives its low byte, 44";
    rgbSurfaceTransform(surface, short_);
    ASSERT_EQ(raises.count("UnsupportedFormatException"), 1);
    EXPECT_EQ(raises.messages().back(), "Transform map UBound must be 255, not 9");
    // Two maps are too short here, with bounds 7 and 9. The message names 7, so the red map is
    // checked first, and a refused call must leave the pixels as they were.
    rgbSurfaceTransformRGB(surface, seven, short_, invert);
    ASSERT_EQ(raises.count("UnsupportedFormatException"), 2);
    EXPECT_EQ(raises.messages().back(), "Transform map UBound must be 255, not 7") << "the red map's bound";
    EXPECT_EQ(Of(picture).At(20, 5), 0x2C0000u) << "nothing changed";
    // CreateArray's references belong to this function, so each array is released once, after its
    // last use.
    for (RuntimeArray* a : {invert, red, zero, short_, seven}) RuntimeUnlockArray(a);
}

void DrawPictureScalesAndClips()
{
    // A 50 x 40 picture: its top-left quarter red, the rest blue.
    HeldObject source(newPicture(50, 40, 32));
    // The order matters: blue goes over everything first, then red over columns 0 to 24 and rows 0
    // to 19.
    Fill(source, 0, 0, 50, 40, kBlue);
    Fill(source, 0, 0, 25, 20, kRed);
    HeldObject target(newPicture(200, 100, 32));
    PictureGraphics g(target);
    // Builds new Pixels at each call, so the box reflects the target as it is then.
    auto ink = [&](int* l, int* t, int* r, int* b) { return Of(target).InkBox(l, t, r, b); };
    struct Case {
        // In the order of the call: destination x, y, width, height, then source x, y, width,
        // height.
        int32_t args[8];
        int left, top, right, bottom;
        // The last red column on the target; the column after it must be blue.
        int redRight;
        const char* why;
    } cases[] = {
        {{0, 0, -10000, -10000, 0, 0, -10000, -10000}, 0, 0, 49, 39, 24, "whole"},
        {{0, 0, 100, 80, 0, 0, -10000, -10000}, 0, 0, 49, 39, 24, "clipped to the picture, not scaled"},
        {{0, 0, 100, 80, 0, 0, 50, 40}, 0, 0, 99, 79, 49, "scaled to 100 x 80"},
        {{0, 0, 100, 80, -10, 0, 50, 40}, 20, 0, 99, 79, 69, "20 to the right, 40 columns taken"},
        {{10, 10, 20, 20, 20, 10, 20, 20}, 10, 10, 29, 29, 14, "a part, moved"},
    };
    // In the fourth case source columns -10 to 39 are spread over 100 columns, a factor of 2. The
    // 10 columns left of the picture leave 20 untouched, the red 25 become 50, at 20 to 69, and
    // blue runs on to 99. In the last case source columns 20 to 24 are red, so the target is red
    // from 10 to 14.
    for (const Case& c : cases) {
        // The box below takes in every inked pixel, so what the case before drew has to go first.
        Fill(target, 0, 0, 200, 100, kWhite);
        const int32_t* a = c.args;
        RuntimeGraphicsDrawPicture(g, source, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_TRUE(ink(&l, &t, &r, &b)) << c.why;
        EXPECT_EQ(l, c.left) << c.why;
        EXPECT_EQ(t, c.top) << c.why;
        EXPECT_EQ(r, c.right) << c.why;
        EXPECT_EQ(b, c.bottom) << c.why;
        Pixels p = Of(target);
        EXPECT_EQ(p.At(c.redRight, c.top), kRed) << c.why;
        // Exact colours on both sides of the border mean that scaling may not blend neighbouring
        // pixels.
        EXPECT_EQ(p.At(c.redRight + 1, c.top), kBlue) << c.why;
    }
    Save(target, "pictures_draw_picture.png");
    // Nothing from or to an empty rectangle, heights included.
    for (const auto& args : std::vector<std::vector<int32_t>>{{0, 0, 0, 80, 0, 0, 50, 40},
                                                              {0, 0, 100, 0, 0, -5, 50, 40},
                                                              {0, 0, 100, 80, 0, -5, 50, 0},
                                                              {0, 0, 100, 80, 0, 0, -3, 40}}) {
        // The target is wiped each time, so all 20000 pixels must still be white afterwards. The
        // four cases put a zero or negative size in the destination width, destination height,
        // source height and source width in turn.
        Fill(target, 0, 0, 200, 100, kWhite);
        RuntimeGraphicsDrawPicture(g, source, args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                                   args[7]);
        EXPECT_EQ(Of(target).Count(kWhite), 200 * 100) << args[2] << " " << args[3] << " " << args[7];
    }
    // A null picture is accepted; the check is simply that the call returns.
    RuntimeGraphicsDrawPicture(g, nullptr, 0, 0, 10, 10, 0, 0, 10, 10);

    // Transparent white is not drawn.
    Fill(target, 0, 0, 200, 100, kGreen);
    // The red quarter is made white so that the transparent setting has something to leave out:
    // (5, 5) lies in it and keeps the target's green, while (30, 5) is blue in the source and is
    // drawn.
    Fill(source, 0, 0, 25, 20, kWhite);
    pictureTransparentSetter(source, 0, 1);
    RuntimeGraphicsDrawPicture(g, source, 0, 0, -10000, -10000, 0, 0, -10000, -10000);
    EXPECT_EQ(Of(target).At(5, 5), kGreen);
    EXPECT_EQ(Of(target).At(30, 5), kBlue);
}

void ShapesIntoPictures()
{
    HeldObject picture(newPicture(120, 80, 32));
    PictureGraphics g(picture);
    HeldObject group(CreateInstance(Group2DClass()));
    HeldObject rect(CreateInstance(RectShapeClass()));
    HeldObject oval(CreateInstance(OvalShapeClass()));
    RectShapeObject* r = reinterpret_cast<RectShapeObject*>(rect.object);
    OvalShapeObject* o = reinterpret_cast<OvalShapeObject*>(oval.object);
    // Centred on (20, 20), the 20 x 10 rectangle covers x 10 to 29 and y 15 to 24. Drawn with the
    // offset (10, 30) it covers 20 to 39 and 45 to 54, so (21, 46) is just inside and (19, 50)
    // just outside.
    r->width = 20;
    r->height = 10;
    r->base.x = 20;
    r->base.y = 20;
    r->base.fillColor = (int32_t)kRed;
    // The offset moves the oval's centre from (60, 20) to (70, 50), so its box is x 60 to 79 and y
    // 40 to 59. (70, 40) is the top of its frame, and (61, 41) lies in the box's corner, outside
    // the curve.
    o->rect.width = o->rect.height = 20;
    o->rect.base.x = 60;
    o->rect.base.y = 20;
    o->rect.base.fillColor = (int32_t)kBlue;
    o->rect.base.border = 1;
    o->rect.base.borderColor = (int32_t)kBlack;
    Group2DAppend(group, rect);
    Group2DAppend(group, oval);
    // Neither shape uses green, so finding it again afterwards shows that the colours set for the
    // shapes were undone.
    graphicsForeColorSetter(g, 0, (int32_t)kGreen);
    RuntimeGraphicsDrawObjectXY(g, group, 10, 30);
    {
        Pixels p = Of(picture);
        EXPECT_EQ(p.At(30, 50), kRed) << "the rectangle's centre, moved";
        EXPECT_EQ(p.At(21, 46), kRed);
        EXPECT_EQ(p.At(19, 50), kWhite);
        EXPECT_EQ(p.At(70, 50), kBlue);
        EXPECT_EQ(p.At(70, 40), kBlack) << "the oval's frame";
        EXPECT_EQ(p.At(61, 41), kWhite) << "round";
    }
    EXPECT_EQ(r->base.x, 20) << "the shapes stay where they were";
    EXPECT_EQ(graphicsForeColorGetter(g, 0), (int32_t)kGreen) << "the drawing state is given back";
    Save(picture, "pictures_draw_object.png");

    // A vector picture drawn with DrawPicture: its shapes moved, not scaled.
    HeldObject vector(newPicture(40, 40, 0));
    // The vector picture takes the same group, whose shapes still have their own positions. Drawn
    // at (5, 5), the rectangle's centre moves from (20, 20) to (25, 25).
    pictureGroup2DSetter(vector, 0, group);
    Fill(picture, 0, 0, 120, 80, kWhite);
    RuntimeGraphicsDrawPicture(g, vector, 5, 5, -10000, -10000, 0, 0, -10000, -10000);
    EXPECT_EQ(Of(picture).At(25, 25), kRed);
}

void TurnedPicturesAndTexts()
{
    {
        // Missing or identical surfaces: reported, answered true, and the
        // destination keeps its pixels.
        AlertRecorder alerts;
        HeldObject a(newPicture(4, 4, 32));
        Fill(a, 0, 0, 2, 4, kRed);
        DrawablePane* pane = dynamic_cast<DrawablePane*>(reinterpret_cast<PictureObject*>(a.object)->drawable);
        // The same pane as source and destination would be overwritten while it is being read, so
        // the call is refused. The 1 it returns is also what a real turn returns: the result does
        // not tell the two apart, the alert does.
        EXPECT_EQ(RotateDrawablePane(pane, pane, 1, 0), 1);
        EXPECT_EQ(RotateDrawablePane(nullptr, pane, 1, 0), 1);
        EXPECT_EQ(RotateDrawablePane(pane, nullptr, 1, 0), 1);
        EXPECT_EQ(alerts.count(), 3u);
        EXPECT_EQ(alerts.alerts()[0].condition, "srcDP and dstDP and srcDP != dstDP");
        Pixels p = Of(a);
        EXPECT_EQ(p.Count(kRed), 8);
        EXPECT_EQ(p.At(1, 3), kRed);
        EXPECT_EQ(p.At(2, 0), kWhite);
    }
    // A red bar 20 x 6 across a 20 x 20 surface, turned a quarter: a bar
    // down the middle.
    HeldObject from(newPicture(20, 20, 32));
    HeldObject to(newPicture(20, 20, 32));
    // The bar fills rows 7 to 12, 20 * 6 = 120 pixels. Turned about the centre it fills columns 7
    // to 12 from top to bottom. The exact count rules out gaps and blended edges; the direction of
    // the turn is not tested, since both ways look alike.
    Fill(from, 0, 7, 20, 6, kRed);
    DrawablePane* source = dynamic_cast<DrawablePane*>(reinterpret_cast<PictureObject*>(from.object)->drawable);
    DrawablePane* turned = dynamic_cast<DrawablePane*>(reinterpret_cast<PictureObject*>(to.object)->drawable);
    EXPECT_EQ(RotateDrawablePane(source, turned, M_PI / 2, 0), 1);
    {
        Pixels p = Of(to);
        EXPECT_EQ(p.Count(kRed), 120);
        EXPECT_EQ(p.At(10, 0), kRed);
        EXPECT_EQ(p.At(10, 19), kRed);
        EXPECT_EQ(p.At(0, 10), kWhite);
    }

    // A picture shape turned by a quarter, drawn by the plotter.
    HeldObject picture(newPicture(100, 100, 32));
    PictureGraphics g(picture);
    HeldObject shape(CreateInstance(PixmapShapeClass()));
    HeldObject bar(newPicture(40, 10, 32));
    Fill(bar, 0, 0, 40, 10, kRed);
    // The shape gets its image here, and its 40 x 10 size with it, as no size is set below. Turned
    // about (50, 50) it should cover about x 45 to 54 and y 30 to 69.
    PixmapShapeImageCtor(shape, bar);
    PixmapShapeObject* s = reinterpret_cast<PixmapShapeObject*>(shape.object);
    s->rect.base.x = 50;
    s->rect.base.y = 50;
    s->rect.base.rotation = M_PI / 2;
    RuntimeGraphicsDrawObjectXY(g, shape, 0, 0);
    {
        Pixels p = Of(picture);
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_TRUE(p.InkBox(&l, &t, &r, &b));
        // The edges may be one pixel off, because the middle of an even number of pixels falls
        // between two of them. The count of 40 * 10 = 400 has no such leeway.
        EXPECT_NEAR(l, 45, 1);
        EXPECT_NEAR(r, 54, 1);
        EXPECT_NEAR(t, 30, 1);
        EXPECT_NEAR(b, 69, 1);
        EXPECT_EQ(p.Count(kRed), 400) << "every pixel of the bar, and only those";
    }
    Save(picture, "pictures_turned_picture.png");

    // A text shape turned: drawn, and taller than wide.
    Fill(picture, 0, 0, 100, 100, kWhite);
    HeldObject text(CreateInstance(StringShapeClass()));
    StringShapeObject* t = reinterpret_cast<StringShapeObject*>(text.object);
    // Goes through the generic string setter, which finds the field by its byte offset, in the
    // same way as the dialog properties registered below.
    stringSetter(text, offsetof(StringShapeObject, text), string("Turned").GetStringStorage());
    t->base.x = 50;
    t->base.y = 50;
    t->base.rotation = M_PI / 2;
    t->textSize = 16;
    RuntimeGraphicsDrawObjectXY(g, text, 0, 0);
    {
        int l = 0, tp = 0, r = 0, b = 0;
        ASSERT_TRUE(Of(picture).InkBox(&l, &tp, &r, &b));
        // Lying flat, the word is much wider than it is high, so a height over twice the width
        // shows that the text was turned and not merely drawn.
        EXPECT_GT(b - tp, 2 * (r - l)) << "turned on its side";
    }
    Save(picture, "pictures_turned_text.png");
}

// A save dialog of the file services, as far as the export uses it: the
// class with its prompt and suggested name, and the ShowModal entry.
struct DialogRecord {
    // Must stay the first member: TestShowModal casts the RuntimeObject pointer it is given
    // straight to this record.
    RuntimeObject header;
    stringStorage* prompt;
    stringStorage* suggested;
};
// sChosenPath is set by the test before the export, and empty means that the user cancels. The
// other two are written by TestShowModal for the test to read afterwards.
std::string sChosenPath, sPrompt, sSuggested;

// Takes the user's place: notes the texts the dialog was given, then answers at once with a file
// item for the chosen path, or null for a cancelled dialog.
extern "C" RuntimeObject* TestShowModal(RuntimeObject* dialog)
{
    DialogRecord* d = reinterpret_cast<DialogRecord*>(dialog);
    sPrompt = string(d->prompt).CString();
    sSuggested = string(d->suggested).CString();
    if (sChosenPath.empty()) return nullptr;
    return NewFolderItemObject(new FolderItemImpUnix(string(sChosenPath.c_str()), FolderItemImpUnix::kPathAsGiven));
}

void RegisterTestSaveDialog()
{
    // Both tables are static because their addresses are handed to the class registration and have
    // to outlive this call.
    static ObjectDefinition definition;
    // Each row names a property, its type, its getter and setter with their names, and the field's
    // offset. The offsets come from offsetof, so the fields of DialogRecord can move without a
    // change here.
    static ObjectInstanceTemplate properties[] = {
        {0, "PromptText", &stringType, (void*)stringGetter, "stringGetter", (void*)stringSetter, "stringSetter",
         offsetof(DialogRecord, prompt), 0},
        {0, "SuggestedFileName", &stringType, (void*)stringGetter, "stringGetter", (void*)stringSetter,
         "stringSetter", offsetof(DialogRecord, suggested), 0},
    };
    definition.staticRecords = 1;
    // Objects of the class need room for the two strings behind the header; the setters write at
    // offsets within this size.
    definition.objectSize = sizeof(DialogRecord);
    // The 2 is the number of rows above and has to change with them.
    definition.SetPropertyListHead(FillInstances(properties, 2));
    definition.className = string("SaveAsDialog");
    addIntrinsicClass(&definition);
    // Ties the entry's name to the function above. This has to be in place before exportPicture
    // runs, and it lasts for the rest of the process.
    AddRelocEntry("FolderItemDialogShowModal", (void*)TestShowModal);
}

void SavedAndExportedAsBMP()
{
    RaiseRecorder raises;
    ScratchFolder folder;
    // 3 x 2: red, green, blue above white, black, grey.
    HeldObject picture(newPicture(3, 2, 32));
    HeldObject surface(pictureRGBSurfaceGetter(picture, 0));
    const uint32_t colours[6] = {kRed, kGreen, kBlue, kWhite, kBlack, 0x808080};
    // i % 3 is the column and i / 3 the row: i = 4 puts black at (1, 1).
    for (int i = 0; i < 6; ++i) rgbSurfaceSetPixel(surface, i % 3, i / 3, (int32_t)colours[i]);
    // BMP rows run from the bottom up, so the white, black and grey row comes first, and the bytes
    // of a pixel are in the order blue, green, red. A row of 9 bytes is padded to 12, which gives
    // 54 + 2 * 12 = 78 bytes.
    const unsigned char expected[78] = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 96, 0, 0, 0, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0,
        0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0,
    };
    // The length is given because the data holds zero bytes, where a plain C string would end.
    const std::string bytes(reinterpret_cast<const char*>(expected), 78);

    FolderItemImpUnix item(string((folder / "saved.bmp").c_str()), FolderItemImpUnix::kPathAsGiven);
    EXPECT_TRUE(item.SaveAsPicture(reinterpret_cast<PictureObject*>(picture.object), (ePictureFormat)0));
    EXPECT_EQ(ReadTestFile(folder / "saved.bmp"), bytes);
    // An unsupported format both returns false and raises; the message names the number that was
    // passed.
    EXPECT_FALSE(item.SaveAsPicture(reinterpret_cast<PictureObject*>(picture.object), (ePictureFormat)1));
    ASSERT_EQ(raises.count("UnsupportedFormatException"), 1);
    EXPECT_EQ(raises.messages().back(), "SaveAsPicture doesn't support format 1 in Linux.");
    HeldObject vector(newPicture(3, 2, 0));
    EXPECT_FALSE(item.SaveAsPicture(reinterpret_cast<PictureObject*>(vector.object), (ePictureFormat)350));
    // Nothing creates the folder in this path, so the file cannot be opened for writing.
    FolderItemImpUnix nowhere(string((folder / "missing/x.bmp").c_str()), FolderItemImpUnix::kPathAsGiven);
    EXPECT_FALSE(nowhere.SaveAsPicture(reinterpret_cast<PictureObject*>(picture.object), (ePictureFormat)0));
    // A file whose bytes do not all arrive is no saved picture: a full
    // device takes the file but none of its bytes.
    struct stat device;
    // Opening /dev/full succeeds and writing to it fails for lack of space. With buffered output
    // that may not show until the flush or close, so a save that ignores their results would
    // return true here. The device check keeps an ordinary file of that name from being used.
    if (stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode)) {
        FolderItemImpUnix full(string("/dev/full"), FolderItemImpUnix::kPathAsGiven);
        EXPECT_FALSE(full.SaveAsPicture(reinterpret_cast<PictureObject*>(picture.object), (ePictureFormat)0));
    } else {
        ADD_FAILURE() << "no /dev/full to save to";
    }
    // A folder without write permission, also for root, who is let into any
    // folder: the save runs as nobody then.
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    // The scratch folder was given mode 0755 just before, so that another user can get through to
    // this one. Otherwise the save could fail on the way in and prove nothing about the locked
    // folder.
    const std::string locked = folder / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    FolderItemImpUnix inLocked(string((locked + "/x.bmp").c_str()), FolderItemImpUnix::kPathAsGiven);
    const uid_t user = geteuid();
    // Changes the effective user alone; the real one stays root, which is what allows the change
    // back.
    if (user == 0) ASSERT_EQ(seteuid(65534), 0);
    // EXPECT rather than ASSERT: a failed ASSERT would return from here with the process still
    // running as nobody, and the later saves and the folder's removal would run without root's
    // rights.
    EXPECT_FALSE(inLocked.SaveAsPicture(reinterpret_cast<PictureObject*>(picture.object), (ePictureFormat)0));
    if (user == 0) ASSERT_EQ(seteuid(0), 0);
    EXPECT_NE(access((locked + "/x.bmp").c_str(), F_OK), 0) << "nothing made in the locked folder";

    // ExportPicture asks the save dialog for a file and saves the BMP there.
    RegisterTestSaveDialog();
    sChosenPath = folder / "exported.bmp";
    // 1 means that the file was saved. The bytes have to match those of SaveAsPicture above.
    EXPECT_EQ(exportPicture(picture), 1);
    EXPECT_EQ(sPrompt, "Export Image As:");
    EXPECT_EQ(sSuggested, "Untitled Image.bmp");
    EXPECT_EQ(ReadTestFile(folder / "exported.bmp"), bytes);
    sChosenPath.clear();
    EXPECT_EQ(exportPicture(picture), 0) << "cancelled";
    // No picture is an error, not a cancelled dialog: the result is 0 in both cases, but this one
    // also raises NilObjectException.
    EXPECT_EQ(exportPicture(nullptr), 0);
    EXPECT_EQ(raises.count("NilObjectException"), 1);
}

void PicturesUnderX()
{
    // The groups make their own pictures and recorders, so none needs another's results. The
    // dialog class registered by the last one stays registered, so that group can run just once in
    // a process.
    RoundRectangles();
    PixelAndVectorPictures();
    PackedPixels();
    SurfacePixelsFillsAndTransforms();
    DrawPictureScalesAndClips();
    ShapesIntoPictures();
    TurnedPicturesAndTexts();
    SavedAndExportedAsBMP();
}

TEST(PicturesGTKDeathTest, PicturesShapesAndGraphicsUnderX)
{
    // Checked before the child is started, so a machine without a display reports a skipped test
    // and not a failed one.
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run -a -s \"-noreset\")";
    // In the fast style the child is forked and goes straight on from here, instead of starting
    // the test program again.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The drawing runs in a child process, so a crash there fails this test without ending the
    // whole run. The empty pattern accepts whatever the child prints; its exit code of 0 is what
    // counts.
    EXPECT_EXIT(RunGtkChecksInChild(PicturesUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
