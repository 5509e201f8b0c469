// The drawing context on GDK, probed pixel by pixel on off-screen surfaces
// (and a window for the shared native context): rectangles, ovals,
// polygons, lines, pixels, text and its baseline, wrapped text, the origin,
// the clip and the savers; surfaces drawn into others, scaled, transparent
// and masked; BMP data decoded into a surface. Each group saves what it drew
// under screenshots/ for a person to look at.
#include "Common/Linux/GTKHelper.h"
#include "Common/framework/SubPane.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"
#include "SurfacePixels.h"
#include "Common/framework/WindowFixtures.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

namespace {

using panetest::NativeWindow;

const QZ::RGBColor kRed = {65535, 0, 0};
const QZ::RGBColor kBlue = {0, 0, 65535};

QZ::Rect Box(int left, int top, int right, int bottom)
{
    QZ::Rect r;
    QZ::SetRect(&r, (short)left, (short)top, (short)right, (short)bottom);
    return r;
}

void Rectangles()
{
    DrawablePane* s = Surface(60, 40);
    Graphics* g = s->getGraphics();
    g->FrameRect(Box(10, 10, 20, 20));
    {
        Pixels p(s);
        EXPECT_EQ(p.Count(0x000000), 36) << "an outline 9 wide and high, from 10 to 19, inside the rectangle";
        EXPECT_TRUE(p.Ink(10, 10) && p.Ink(19, 10) && p.Ink(10, 19) && p.Ink(19, 19));
        EXPECT_FALSE(p.Ink(20, 10) || p.Ink(10, 20) || p.Ink(11, 11) || p.Ink(18, 18));
    }
    g->EraseRect(Box(0, 0, 60, 40));
    EXPECT_EQ(Pixels(s).Count(0xFFFFFF), 60 * 40) << "erased to white off screen";
    g->FillRect(Box(10, 10, 20, 20));
    {
        Pixels p(s);
        EXPECT_EQ(p.Count(0x000000), 100) << "10 by 10";
        EXPECT_TRUE(p.Ink(10, 10) && p.Ink(19, 19));
        EXPECT_FALSE(p.Ink(20, 19) || p.Ink(19, 20));
    }
    // A reversed rectangle is its normalised form; empty ones draw nothing.
    g->RGBForeColor(kRed);
    g->FillRect(Box(40, 30, 30, 20));
    g->FrameRect(Box(50, 5, 50, 30));
    g->FillRect(Box(50, 5, 55, 5));
    {
        Pixels p(s);
        EXPECT_EQ(p.Count(0xFF0000), 100);
        EXPECT_EQ(p.At(30, 20), 0xFF0000u);
        EXPECT_EQ(p.At(39, 29), 0xFF0000u);
        EXPECT_EQ(p.Count(0xFFFFFF), 60 * 40 - 200);
    }
    // The origin is subtracted from every coordinate.
    g->SetOrigin(5, 5);
    g->RGBForeColor(kBlue);
    g->FillRect(Box(10, 10, 12, 12));
    {
        Pixels p(s);
        EXPECT_EQ(p.At(5, 5), 0x0000FFu);
        EXPECT_EQ(p.At(6, 6), 0x0000FFu);
        EXPECT_EQ(p.Count(0x0000FF), 4);
    }
    SavePNG(s, "graphics_rectangles.png");
    g->Release();
    s->removeReference();
}

void OvalsPolygonsLinesAndPixels()
{
    DrawablePane* frame = Surface(50, 50);
    DrawablePane* fill = Surface(50, 50);
    Graphics* gf = frame->getGraphics();
    Graphics* gl = fill->getGraphics();
    gf->FrameOval(Box(5, 5, 45, 35));
    gl->FillOval(Box(5, 5, 45, 35));
    {
        Pixels a(frame), b(fill);
        int l = 0, t = 0, r = 0, bo = 0;
        ASSERT_TRUE(a.InkBox(&l, &t, &r, &bo));
        EXPECT_EQ(l, 5);
        EXPECT_EQ(t, 5);
        EXPECT_EQ(r, 44);
        EXPECT_EQ(bo, 34);
        int outlineOutsideFill = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) outlineOutsideFill += a.Ink(x, y) && !b.Ink(x, y);
        EXPECT_EQ(outlineOutsideFill, 0) << "a filled oval includes its outline";
        EXPECT_TRUE(b.Ink(25, 20)) << "and its inside";
        EXPECT_FALSE(a.Ink(25, 20));
    }
    SavePNG(frame, "graphics_frame_oval.png");
    SavePNG(fill, "graphics_fill_oval.png");
    gf->EraseRect(Box(0, 0, 50, 50));
    gl->EraseRect(Box(0, 0, 50, 50));

    // Points (1,2)... are elements 1 and 2 onwards; element 0 is not read.
    // The origin does not apply.
    const int32_t triangle[] = {999, 10, 10, 40, 10, 10, 40, 777};
    gf->SetOrigin(3, 3);
    gl->SetOrigin(3, 3);
    gf->DrawPolygon(triangle, 7, 0);  // upper bound 7: the same 3 points
    gl->DrawPolygon(triangle, 6, 1);
    {
        Pixels a(frame), b(fill);
        int l = 0, t = 0, r = 0, bo = 0;
        ASSERT_TRUE(a.InkBox(&l, &t, &r, &bo));
        EXPECT_EQ(l, 10);
        EXPECT_EQ(t, 10);
        EXPECT_EQ(r, 40);
        EXPECT_EQ(bo, 40);
        EXPECT_FALSE(a.Ink(15, 15)) << "an outline only";
        EXPECT_TRUE(b.Ink(15, 15));
        int outlineOutsideFill = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) outlineOutsideFill += a.Ink(x, y) && !b.Ink(x, y);
        EXPECT_EQ(outlineOutsideFill, 0) << "a filled polygon includes its outline";
    }
    SavePNG(fill, "graphics_polygon.png");
    gl->EraseRect(Box(-10, -10, 60, 60));
    gl->DrawPolygon(triangle, 1, 1);
    gl->DrawPolygon(triangle, -1, 1);
    EXPECT_EQ(Pixels(fill).Count(0xFFFFFF), 2500) << "no point, nothing drawn";
    gl->SetOrigin(0, 0);

    // Lines from the pen position; the pen moves.
    gl->MoveTo(2, 3);
    gl->LineTo(12, 3);
    gl->LineTo(12, 8);
    EXPECT_EQ(gl->mPenH, 12);
    EXPECT_EQ(gl->mPenV, 8);
    {
        Pixels p(fill);
        EXPECT_EQ(p.Count(0x000000), 11 + 5);
        EXPECT_TRUE(p.Ink(2, 3) && p.Ink(12, 3) && p.Ink(12, 8));
    }
    // Pixels: set in their own colour, the foreground kept; read back.
    gl->RGBForeColor(kBlue);
    gl->setPixel(30, 30, kRed);
    QZ::RGBColor c = {1, 1, 1};
    gl->getPixel(30, 30, c);
    EXPECT_EQ(c.red, 65535);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 0);
    EXPECT_EQ(gl->mForeColor.blue, 65535);
    gl->FillRect(Box(31, 30, 32, 31));
    EXPECT_EQ(Pixels(fill).At(31, 30), 0x0000FFu) << "the foreground was given back";
    gl->getPixel(500, 500, c);
    EXPECT_EQ(c.red, 65535) << "a point outside leaves the colour alone";

    // Stock icons: 0 to 3 draw, 4 nothing.
    gl->EraseRect(Box(0, 0, 50, 50));
    gl->DrawStandardIcon(4, 0, 0, 32, 32);
    EXPECT_EQ(Pixels(fill).Count(0xFFFFFF), 2500);
    gl->DrawStandardIcon(2, 0, 0, 32, 32);
    EXPECT_LT(Pixels(fill).Count(0xFFFFFF), 2500 - 100);
    SavePNG(fill, "graphics_icon.png");

    gf->Release();
    gl->Release();
    frame->removeReference();
    fill->removeReference();
}

// The lowest row with ink: where glyphs without descenders stand.
int InkBottom(DrawablePane* s)
{
    int l = 0, t = 0, r = 0, b = -1;
    Pixels(s).InkBox(&l, &t, &r, &b);
    return b;
}

void Text()
{
    DrawablePane* s = Surface(200, 80);
    Graphics* g = s->getGraphics();
    for (int size : {9, 12, 20, 30}) {
        g->EraseRect(Box(0, 0, 200, 80));
        g->TextSize(size);
        g->DrawString(string("HEH"), 10, 50, nullptr);
        EXPECT_EQ(InkBottom(s), 49) << "the baseline lies at y, size " << size;
        int l = 0, t = 0, r = 0, b = 0;
        Pixels(s).InkBox(&l, &t, &r, &b);
        EXPECT_GE(l, 10);
        EXPECT_LE(l, 13);
        EXPECT_LE(r - 10, g->StringWidth(string("HEH")));
    }
    EXPECT_EQ(g->FontHeight(), g->FontAscent() + g->FontDescent());
    EXPECT_GT(g->FontAscent(), g->FontDescent());
    EXPECT_EQ(g->FontLeading(), 0);
    EXPECT_GT(g->StringWidth(string("HEHEH")), g->StringWidth(string("HEH")));

    // Underlined: ink below the baseline, as wide as the text.
    g->TextSize(20);
    g->TextFace(4);
    g->EraseRect(Box(0, 0, 200, 80));
    g->DrawString(string("HEH"), 10, 50, nullptr);
    EXPECT_GT(InkBottom(s), 49);
    {
        Pixels p(s);
        const int row = InkBottom(s);
        int ink = 0;
        for (int x = 0; x < 200; ++x) ink += p.Ink(x, row);
        EXPECT_GE(ink, g->StringWidth(string("HEH")) - 2);
    }
    SavePNG(s, "graphics_text.png");
    g->TextFace(0);

    // Text in any encoding draws as its UTF-8 form.
    static const char kUTF8[] = "caf\xC3\xA9 \xC3\xBC";
    static const char kLatin1[] = "caf\xE9 \xFC";
    const uint16_t utf16[] = {'c', 'a', 'f', 0xE9, ' ', 0xFC};
    const string forms[] = {StringFromBytes(kLatin1, 6, kEncodingISOLatin1),
                            StringFromBytes(utf16, sizeof utf16, kEncodingUTF16)};
    g->EraseRect(Box(0, 0, 200, 80));
    g->DrawString(StringFromBytes(kUTF8, 8, kEncodingUTF8), 10, 40, nullptr);
    const Pixels expected(s);
    EXPECT_LT(expected.Count(0xFFFFFF), 200 * 80);
    for (const string& form : forms) {
        g->EraseRect(Box(0, 0, 200, 80));
        g->DrawString(form, 10, 40, nullptr);
        EXPECT_TRUE(Pixels(s) == expected) << form.GetEncoding();
        EXPECT_EQ(g->StringWidth(form), g->StringWidth(StringFromBytes(kUTF8, 8, kEncodingUTF8)));
    }
    g->Release();
    s->removeReference();
}

void WrappedText()
{
    DrawablePane* s = Surface(200, 120);
    Graphics* g = s->getGraphics();
    const string text("iii WWW iii WWW iii WWW");
    const QZ::Rect box = Box(20, 10, 120, 100);
    const long height = g->GetWrapHeight(text, 100);
    EXPECT_GT(height, g->FontHeight()) << "more than one line";
    EXPECT_EQ(g->GetWrapHeight(string("iii"), 100), g->FontHeight() > 0 ? g->GetWrapHeight(string("WWW"), 100) : 0);

    // Every line the wrap height counts is drawn. Right: every line ends at
    // the box's right edge; centre: the gaps on both sides are equal. Lines
    // are probed row band by row band.
    const int lineHeight = (int)g->GetWrapHeight(string("W"), 100);
    ASSERT_GT(lineHeight, 0);
    for (int alignment : {2, 1, 0}) {
        g->EraseRect(Box(0, 0, 200, 120));
        g->DrawWrapText(text, box, alignment);
        Pixels p(s);
        for (int line = 0; line * lineHeight < height; ++line) {
            int left = 999, right = -1;
            for (int y = 10 + line * lineHeight; y < 10 + (line + 1) * lineHeight && y < 120; ++y)
                for (int x = 0; x < 200; ++x)
                    if (p.Ink(x, y)) {
                        if (x < left) left = x;
                        if (x > right) right = x;
                    }
            if (right < 0) {
                ADD_FAILURE() << "line " << line << " has no ink, alignment " << alignment;
                continue;
            }
            EXPECT_GE(left, 20) << alignment;
            EXPECT_LE(right, 120) << alignment;  // a glyph may overhang its advance by a pixel
            if (alignment == 2) {
                EXPECT_GE(right, 116) << "line " << line;
            }
            if (alignment == 1) {
                EXPECT_NEAR(left - 20, 119 - right, 3) << "line " << line;
            }
            if (alignment == 0) {
                EXPECT_LE(left, 23) << "line " << line;
            }
        }
        if (alignment == 2) SavePNG(s, "graphics_wrap_right.png");
        if (alignment == 1) SavePNG(s, "graphics_wrap_centre.png");
    }

    // Constrained to a width: cut with the ellipsis inside the width; the
    // face as before.
    g->EraseRect(Box(0, 0, 200, 120));
    g->TextFace(1);
    g->DrawConstrainedString(string("A rather long text that cannot fit"), 10, 40, 80, string("..."), nullptr);
    EXPECT_EQ(g->mTextFace, 1);
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(Pixels(s).InkBox(&l, &t, &r, &b));
    EXPECT_LT(r, 10 + 80);
    EXPECT_GT(r, 10 + 40);
    SavePNG(s, "graphics_constrained.png");
    g->EraseRect(Box(0, 0, 200, 120));
    g->DrawConstrainedString(string("Text"), 10, 40, g->StringWidth(string("...")), string("..."), nullptr);
    EXPECT_EQ(Pixels(s).Count(0xFFFFFF), 200 * 120) << "an ellipsis as wide as the box: nothing";
    g->Release();
    s->removeReference();
}

// A surface of four coloured 5 x 5 quarters, black top left.
DrawablePane* Quarters()
{
    DrawablePane* s = Surface(10, 10);
    Graphics* g = s->getGraphics();
    g->FillRect(Box(0, 0, 5, 5));
    g->RGBForeColor(kRed);
    g->FillRect(Box(5, 0, 10, 5));
    g->RGBForeColor(kBlue);
    g->FillRect(Box(0, 5, 5, 10));
    g->Release();  // bottom right stays white
    return s;
}

void SurfacesIntoSurfaces()
{
    DrawablePane* source = Quarters();
    DrawablePane* target = Surface(60, 40);
    Graphics* g = target->getGraphics();

    // Unscaled into a destination of the picture's size.
    QZ::Rect dst = Box(3, 4, 13, 14);
    source->Draw(g, &dst, 0);
    {
        Pixels p(target);
        EXPECT_EQ(p.At(3, 4), 0x000000u);
        EXPECT_EQ(p.At(8, 4), 0xFF0000u);
        EXPECT_EQ(p.At(3, 9), 0x0000FFu);
        EXPECT_EQ(p.At(12, 13), 0xFFFFFFu);
        EXPECT_EQ(p.Count(0x000000) + p.Count(0xFF0000) + p.Count(0x0000FF), 75);
    }
    // 10 x 10 into 20 x 10 doubles the width.
    g->EraseRect(Box(0, 0, 60, 40));
    source->DrawPiece(g, Box(0, 0, 10, 10), Box(20, 0, 40, 10), 0);
    {
        Pixels p(target);
        EXPECT_EQ(p.Count(0x000000), 50);
        EXPECT_EQ(p.At(29, 0), 0x000000u);
        EXPECT_EQ(p.At(30, 0), 0xFF0000u);
    }
    // Transparent: the white quarter leaves the target as it was.
    g->RGBForeColor(QZ::RGBColor{0, 65535, 0});
    g->FillRect(Box(0, 20, 60, 40));
    g->CopyFromOffscreen(0, 25, source, 0, 0, 10, 10, 1);
    {
        Pixels p(target);
        EXPECT_EQ(p.At(0, 25), 0x000000u);
        EXPECT_EQ(p.At(7, 32), 0x00FF00u) << "white was transparent";
    }
    g->CopyFromOffscreen(20, 25, source, 0, 0, 10, 10, 0);
    EXPECT_EQ(Pixels(target).At(27, 32), 0xFFFFFFu) << "opaque without the flag";
    // Stretched, from an origin.
    g->SetOrigin(-30, 0);
    g->StretchFromOffscreen(0, 25, 5, 5, source, 0, 0, 10, 10, 0);
    EXPECT_EQ(Pixels(target).At(30, 25), 0x000000u);
    EXPECT_EQ(Pixels(target).At(34, 29), 0xFFFFFFu);
    g->SetOrigin(0, 0);

    // A source reaching past the picture: only the part inside is drawn,
    // what lies beyond is left alone.
    g->EraseRect(Box(0, 0, 60, 40));
    g->RGBForeColor(QZ::RGBColor{0, 65535, 0});
    g->FillRect(Box(0, 0, 60, 40));
    QZ::Rect big = Box(2, 2, 32, 22);
    source->Draw(g, &big, 0);
    {
        Pixels p(target);
        EXPECT_EQ(p.At(2, 2), 0x000000u);
        EXPECT_EQ(p.At(11, 11), 0xFFFFFFu);
        EXPECT_EQ(p.At(12, 2), 0x00FF00u) << "beyond the picture";
        EXPECT_EQ(p.At(2, 12), 0x00FF00u);
    }
    source->DrawPiece(g, Box(20, 20, 30, 30), Box(40, 0, 50, 10), 0);
    source->DrawPiece(g, Box(-5, -5, 5, 5), Box(40, 20, 50, 30), 0);
    {
        Pixels p(target);
        EXPECT_EQ(p.At(45, 5), 0x00FF00u) << "nothing of the picture there";
        EXPECT_EQ(p.At(44, 24), 0x00FF00u);
        EXPECT_EQ(p.At(45, 25), 0x000000u) << "the part inside, at its place";
    }

    // A clip saver around a clip on an off-screen context.
    {
        GraphicsClipSaver saver(g);
        g->ClipRect(Box(0, 0, 5, 5));
        ASSERT_NE(g->mClipRect, nullptr);
    }
    EXPECT_EQ(g->mClipRect, nullptr) << "made without clip: none afterwards";
    g->ClipRect(Box(0, 0, 55, 35));
    {
        GraphicsClipSaver saver(g);
        g->ClipRect(Box(0, 0, 5, 5));
    }
    ASSERT_NE(g->mClipRect, nullptr);
    EXPECT_EQ(g->mClipRect->right, 55) << "the clip it was made with";
    // The clip cuts pictures at its right and bottom.
    g->FillRect(Box(0, 0, 60, 40));
    g->ClipRect(Box(0, 0, 25, 25));
    source->DrawPiece(g, Box(0, 0, 10, 10), Box(20, 20, 30, 30), 0);
    {
        Pixels p(target);
        EXPECT_EQ(p.At(22, 22), 0x000000u);
        EXPECT_EQ(p.At(26, 22), 0x00FF00u) << "clipped";
    }
    SavePNG(target, "graphics_surfaces.png");
    g->Release();

    // Masks: black opaque, white transparent, mid-grey half.
    DrawablePane* masked = Quarters();
    masked->CreateMask(0);
    Drawable* mask = masked->GetMask();
    ASSERT_NE(mask, nullptr);
    masked->CreateMask(0);
    EXPECT_EQ(masked->GetMask(), mask) << "made once";
    Graphics* gm = static_cast<DrawablePane*>(mask)->getGraphics();
    gm->FillRect(Box(0, 0, 5, 10));
    gm->RGBForeColor(QZ::RGBColor{128 * 257, 128 * 257, 128 * 257});
    gm->FillRect(Box(5, 0, 10, 5));
    gm->Release();
    g = target->getGraphics();
    g->EraseRect(Box(0, 0, 60, 40));
    QZ::Rect at = Box(0, 0, 10, 10);
    masked->Draw(g, &at, 1);
    {
        Pixels p(target);
        EXPECT_EQ(p.At(0, 0), 0x000000u) << "black mask: opaque";
        EXPECT_EQ(p.At(0, 7), 0x0000FFu);
        const uint32_t half = p.At(7, 2);  // red at alpha 127 over white
        EXPECT_EQ(half >> 16, 0xFFu);
        EXPECT_NEAR((int)(half >> 8 & 0xFF), 128, 2);
        EXPECT_NEAR((int)(half & 0xFF), 128, 2);
    }
    g->FillRect(Box(0, 20, 60, 40));
    at = Box(0, 20, 10, 30);
    masked->Draw(g, &at, 0);
    EXPECT_EQ(Pixels(target).At(7, 27), 0x000000u) << "white mask: transparent, flag or not";
    SavePNG(target, "graphics_mask.png");
    // A mask smaller than its picture is not read: the picture is opaque.
    DrawablePane* small = Quarters();
    small->mMask = Surface(4, 4);
    at = Box(20, 0, 30, 10);
    small->Draw(g, &at, 0);
    EXPECT_EQ(Pixels(target).At(27, 2), 0xFF0000u);
    small->removeReference();
    g->Release();
    masked->removeReference();
    target->removeReference();
    source->removeReference();
}

// A surface that tells when it goes.
class WatchedSurface : public DrawablePane {
public:
    WatchedSurface(bool* gone) : DrawablePane(Box(0, 0, 4, 4), 32, 0), mGone(gone) {}
    ~WatchedSurface() override { *mGone = true; }
    bool* mGone;
};

void ReferencesAndDescriptions()
{
    bool gone = false;
    Drawable* d = new WatchedSurface(&gone);
    drawableDescription desc = {9, nullptr, 0, 0};
    EXPECT_FALSE(d->lockDescription(&desc, 3));
    EXPECT_EQ(desc.kind, 0);
    EXPECT_EQ(desc.handle, nullptr);
    EXPECT_EQ(d->mRefCount, 2) << "a reference all the same";
    d->unlockDescription();
    EXPECT_TRUE(d->lockDescription(&desc, 6));
    EXPECT_EQ(desc.kind, 6);
    EXPECT_EQ(desc.handle, static_cast<DrawablePane*>(d)->mPixmap);
    EXPECT_EQ(desc.width, 4);
    d->unlockDescription();
    EXPECT_EQ(d->getPageCount(), 1);
    Drawable* page = d->getIndexedPage(0);
    EXPECT_EQ(page, d);
    page->removeReference();
    EXPECT_EQ(d->GetHorizontalRes(), 72);
    EXPECT_FALSE(gone);

    // The count cannot wrap round and free a drawable still referenced.
    for (int i = 0; i < 70000; ++i) d->addReference();
    for (int i = 0; i < 70000; ++i) d->removeReference();
    EXPECT_FALSE(gone);
    EXPECT_EQ(d->mRefCount, INT16_MAX) << "kept for good";

    bool secondGone = false;
    Drawable* second = new WatchedSurface(&secondGone);
    second->addReference();
    second->removeReference();
    EXPECT_FALSE(secondGone);
    second->removeReference();
    EXPECT_TRUE(secondGone);
}

void BMPIntoSurfaces()
{
    // 3 x 2, 24 bits: the first row stored is the bottom one.
    std::vector<uint8_t> bmp(54, 0);
    bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 3, bmp[22] = 2, bmp[26] = 1, bmp[28] = 24;
    const uint8_t rows[] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0,
                            0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0, 0, 0};
    bmp.insert(bmp.end(), rows, rows + sizeof rows);
    DrawablePane* s = GetBitmapFromMemory(reinterpret_cast<const char*>(bmp.data()), bmp.size());
    ASSERT_NE(s, nullptr);
    int w = 0, h = 0;
    s->getSize(w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(s->GetPictureDepth(), 24);
    {
        Pixels p(s);
        EXPECT_EQ(p.At(0, 0), 0xFFFFFFu);
        EXPECT_EQ(p.At(1, 0), 0x000000u);
        EXPECT_EQ(p.At(2, 0), 0x808080u);
        EXPECT_EQ(p.At(0, 1), 0xFF0000u);
        EXPECT_EQ(p.At(1, 1), 0x00FF00u);
        EXPECT_EQ(p.At(2, 1), 0x0000FFu);
    }
    s->removeReference();

    AlertRecorder alerts;
    auto decode = [](DrawablePane* (*read)(const char*, unsigned long), const std::vector<uint8_t>& data) {
        return read(reinterpret_cast<const char*>(data.data()), data.size());
    };
    // The same picture with the 108-byte header that other programs write.
    std::vector<uint8_t> v4 = bmp;
    v4.insert(v4.begin() + 54, 108 - 40, 0);
    v4[10] = 14 + 108;
    v4[14] = 108;
    for (auto read : {GetBitmapFromMemory, GetBitmapFromFileData}) {
        DrawablePane* s4 = decode(read, v4);
        ASSERT_NE(s4, nullptr);
        Pixels p(s4);
        EXPECT_EQ(p.At(0, 0), 0xFFFFFFu);
        EXPECT_EQ(p.At(2, 1), 0x0000FFu);
        s4->removeReference();
    }
    EXPECT_EQ(alerts.count(), 0u);

    // A 1-bit picture whose palette says 0 is black and 1 white: the
    // image's resources read a set bit as black, a file reads its palette.
    std::vector<uint8_t> mono(62, 0);
    mono[0] = 'B', mono[1] = 'M', mono[10] = 62, mono[14] = 40, mono[18] = 2, mono[22] = 1, mono[26] = 1, mono[28] = 1;
    mono[58] = mono[59] = mono[60] = 0xFF;
    mono.insert(mono.end(), {0x80, 0, 0, 0});
    const struct {
        DrawablePane* (*read)(const char*, unsigned long);
        uint32_t set, clear;
    } readings[] = {{GetBitmapFromMemory, 0x000000, 0xFFFFFF}, {GetBitmapFromFileData, 0xFFFFFF, 0x000000}};
    for (const auto& reading : readings) {
        DrawablePane* s1 = decode(reading.read, mono);
        ASSERT_NE(s1, nullptr);
        Pixels p(s1);
        EXPECT_EQ(p.At(0, 0), reading.set);
        EXPECT_EQ(p.At(1, 0), reading.clear);
        s1->removeReference();
    }

    // A header of a size no BMP format has: the image's resources report
    // it through the alert, a file is refused without a word.
    std::vector<uint8_t> odd = bmp;
    odd[14] = 200;
    EXPECT_EQ(decode(GetBitmapFromFileData, odd), nullptr);
    EXPECT_EQ(alerts.count(), 0u) << "a file never puts up the alert";
    EXPECT_EQ(decode(GetBitmapFromMemory, odd), nullptr);
    EXPECT_EQ(alerts.count(), 1u);
    if (alerts.count()) {
        EXPECT_EQ(alerts.alerts()[0].condition, "0");
    }
    alerts.clear();
    EXPECT_EQ(GetBitmapFromMemory(reinterpret_cast<const char*>(bmp.data()), bmp.size() - 1), nullptr);
    EXPECT_EQ(GetBitmapFromMemory(nullptr, 100), nullptr);
    EXPECT_EQ(GetBitmapFromFileData(nullptr, 100), nullptr);
    EXPECT_EQ(alerts.count(), 0u) << "damaged data is refused quietly";
}

// On a window: the pane's shared native context. A clip one context set
// does not reach the drawing of another once it is released.
void SharedContextOfAWindow()
{
    auto* w = new NativeWindow("Drawing", Box(100, 100, 300, 200));
    w->Show();
    Graphics* a = w->getGraphics();
    Graphics* b = w->getGraphics();
    b->FillRect(Box(0, 0, 1, 1));
    ASSERT_NE(a->GetGC(), nullptr);
    EXPECT_EQ(a->GetGC(), b->GetGC()) << "one context for the pane";
    a->ClipRect(Box(10, 10, 20, 20));
    a->RGBForeColor(kRed);
    a->FillRect(Box(0, 0, 200, 100));
    Pixels p(w->GetGdkDrawable(), 200, 100);
    EXPECT_EQ(p.At(10, 10), 0xFF0000u);
    EXPECT_NE(p.At(25, 25), 0xFF0000u) << "clipped";
    a->Release();
    b->RGBForeColor(kBlue);
    b->FillRect(Box(0, 0, 200, 100));
    Pixels q(w->GetGdkDrawable(), 200, 100);
    EXPECT_EQ(q.At(25, 25), 0x0000FFu) << "the clip went with the context that set it";
    EXPECT_EQ(q.At(199, 99), 0x0000FFu);
    EXPECT_TRUE(SaveWindowPNG(w->mWidget, std::string(QZ_SCREENSHOT_DIR) + "/graphics_window.png"));
    b->Release();
    w->Close();
}

// Window coordinates on a window with a menu bar land below the bar; a
// pane with a GDK window of its own draws its top left at its own 0,0.
void MappingToWindows()
{
    auto* w = new NativeWindow("Mapped", Box(100, 100, 300, 200));
    w->AddMenuBar();
    auto* area = new panetest::LogPane(w, "area", Box(20, 30, 60, 70));
    Place(area, gtk_drawing_area_new());
    w->Show();
    const int m = GTKHelper::GetMenuBarHeight(w);
    ASSERT_GT(m, 0);

    Graphics* g = w->getGraphics();
    g->RGBForeColor(kRed);
    g->FillRect(Box(100, 0, 110, 10));
    GdkDrawable* top = w->GetGdkDrawable();
    {
        Pixels p(top, 200, 100 + m);
        EXPECT_EQ(p.At(100, m), 0xFF0000u) << "window 0 is below the menu bar";
        EXPECT_NE(p.At(100, m - 1), 0xFF0000u);
    }
    g->Release();

    ASSERT_NE(area->GetGdkDrawable(), top) << "the drawing area has a GDK window of its own";
    Graphics* a = area->getGraphics();
    a->RGBForeColor(kBlue);
    a->FillRect(Box(20, 30, 25, 35));
    {
        Pixels p(area->GetGdkDrawable(), 40, 40);
        EXPECT_EQ(p.At(0, 0), 0x0000FFu) << "the pane's top left is its own 0,0";
        EXPECT_EQ(p.At(4, 4), 0x0000FFu);
        EXPECT_NE(p.At(5, 5), 0x0000FFu);
    }
    EXPECT_TRUE(SaveWindowPNG(w->mWidget, std::string(QZ_SCREENSHOT_DIR) + "/graphics_mapping.png"));
    a->Release();
    w->Close();
}

void DrawingUnderX()
{
    Rectangles();
    OvalsPolygonsLinesAndPixels();
    Text();
    WrappedText();
    SurfacesIntoSurfaces();
    ReferencesAndDescriptions();
    BMPIntoSurfaces();
    SharedContextOfAWindow();
    MappingToWindows();
}

TEST(GraphicsGTKDeathTest, DrawingOnSurfacesUnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(DrawingUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
