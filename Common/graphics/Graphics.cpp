// The portable half of the drawing context: its state, the pattern
// alignment, the copies from off-screen surfaces, the text fitting and the
// savers. The native half is Common/Linux/GraphicsGTK.cpp.
#include "Common/graphics/Graphics.h"

#include <string.h>

#include "Common/framework/FontStructure.h"
#include "Common/framework/Pane.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/TextFitting.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

namespace {

// Every bit is set, so rotating it changes nothing. The constructor can therefore use it for
// mAlignedPattern without calling AlignPattern.
const Pattern kSolidPattern = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

// The context's own measure, face and drawing for the text-fitting rules.
class GraphicsText : public ConstrainedTextTarget {
public:
    // Both pointers are borrowed for the length of one call. A null clip is kept as it is and
    // reaches DrawString as null.
    GraphicsText(Graphics* g, const QZ::Rect* clip) : mGraphics(g), mClip(clip) {}
    long Width(const string& text) override { return mGraphics->StringWidth(text); }
    uint8_t Face() override { return (uint8_t)mGraphics->mTextFace; }
    // Goes through TextFace, which clears the built font, so the next Width measures with the new
    // face.
    void SetFace(uint8_t face) override { mGraphics->TextFace(face); }
    void Draw(const string& text, int x, int y) override { mGraphics->DrawString(text, x, y, mClip); }

private:
    Graphics* mGraphics;
    const QZ::Rect* mClip;
};

}  // namespace

// Starts as black on white with a solid pen of one pixel. The pane is not owned unless mOwnsPane
// is set later, and its font is not read here; Pane::getGraphics copies that in.
Graphics::Graphics(Pane* pane)
    : mPatternInUse(false),
      mFontDescription(nullptr),
      mGC(nullptr),
      mPrinting(false),
      mRenderer(0),
      mOwnsPane(false),
      mPane(pane),
      mTextFont("System"),
      mTextSize(12),
      mTextFace(0),
      mTextMode(0),
      mPenWidth(1),
      mPenHeight(1),
      mPenMode(0),
      mPenH(0),
      mPenV(0),
      mOpacity(1.0f),
      mForeColor{0, 0, 0},
      mBackColor{65535, 65535, 65535},
      mPenSelected(false),
      mFontValid(false),
      mAlignedPattern(kSolidPattern),
      mPenPattern(kSolidPattern),
      mOriginH(0),
      mOriginV(0),
      mPatternAlignH(0),
      mPatternAlignV(0),
      mClipRect(nullptr),
      mClipOnGC(false)
{
}

Graphics::~Graphics()
{
    if (currentGraphics == this) DeselectGraphics();
    ReleaseFontDescription();
    // The native context is borrowed from the pane, so it goes back before the pane may be deleted
    // below.
    ReleaseGC();
    delete mClipRect;
    if (mOwnsPane && mPane) delete mPane;
}

// The context must have been made with new, as Pane::getGraphics does, and the caller's pointer is
// dead afterwards.
void Graphics::Release()
{
    delete this;
}

void Graphics::DetachPane()
{
    // Done while mPane is still set, because the native context belongs to that pane. With mPane
    // null afterwards, the destructor leaves the pane alone even if mOwnsPane is set.
    ReleaseGC();
    mPane = nullptr;
}

void Graphics::TextFont(const FontStructure& font)
{
    TextFont(font.name);
    TextSize(font.size);
    TextFace(font.getMacStyle());
}

void Graphics::TextMode(int mode)
{
    mTextMode = mode;
}

void Graphics::PenMode(int mode)
{
    mPenMode = mode;
}

void Graphics::PenSize(int width, int height)
{
    mPenWidth = width;
    mPenHeight = height;
}

// Resets the size and the pattern flag. The pen mode, the stored pattern and the pen position stay
// as they were.
void Graphics::PenNormal()
{
    PenSize(1, 1);
    mPatternInUse = false;
}

void Graphics::RGBBackColor(const QZ::RGBColor& colour)
{
    mBackColor = colour;
}

void Graphics::MoveTo(int h, int v)
{
    mPenH = h;
    mPenV = v;
}

void Graphics::SelectPen()
{
    if (!mPane) DisplayRuntimeError(4, "../Common/Graphics", 265, "mPane", nullptr);
    mPenSelected = true;
}

void Graphics::PenEnumPat(QZPatterns pattern)
{
    static const Pattern kPatterns[] = {
        {{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},
        {{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}},
        {{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
    };
    mPatternInUse = true;
    // The table leaves out solid, so the index is one less than the number: kPatternHorizontal (2)
    // takes kPatterns[1], whose rows are full and empty in turn. Any other number also takes back
    // the flag set above.
    if (pattern >= 1 && pattern <= 3) {
        mPenPattern = kPatterns[pattern - 1];
    } else {
        mPenPattern = kSolidPattern;
        mPatternInUse = false;
    }
    AlignPattern();
}

void Graphics::PenPat(const Pattern& pattern)
{
    mPatternInUse = true;
    mPenPattern = pattern;
    AlignPattern();
}

void Graphics::SetOrigin(int h, int v)
{
    mOriginH = h;
    mOriginV = v;
    // The pattern's shift depends on the origin, so it has to be worked out again.
    AlignPattern();
}

void Graphics::SetPatternAlign(int h, int v)
{
    mPatternAlignH = h;
    mPatternAlignV = v;
    AlignPattern();
}

// Starts from mPenPattern each time, so repeated calls do not add up their shifts. The & 7 also
// wraps negative sums: -1 gives a shift of 7.
void Graphics::AlignPattern()
{
    const int rowShift = (mPatternAlignV + mOriginV) & 7;
    for (int i = 0; i < 8; ++i) mAlignedPattern.pat[i] = mPenPattern.pat[(rowShift + i) & 7];
    const int columnShift = (mOriginH + mPatternAlignH) & 7;
    if (columnShift == 0) return;
    for (int i = 0; i < 8; ++i) {
        // Rotates the row left, bringing the bits that leave the byte back in on the right: 0x81
        // shifted by 1 is 0x102, and or-ing in 0x102 >> 8 leaves 0x03 in the low byte.
        const unsigned r = (unsigned)mAlignedPattern.pat[i] << columnShift;
        mAlignedPattern.pat[i] = (uint8_t)(r | (r >> 8));
    }
}

void Graphics::CopyFromOffscreen(int x, int y, Drawable* source, int sx, int sy, int width, int height,
                                 unsigned char transparent)
{
    StretchFromOffscreen(x, y, width, height, source, sx, sy, width, height, transparent);
}

void Graphics::StretchFromOffscreen(int x, int y, int width, int height, Drawable* source, int sx, int sy,
                                    int sourceWidth, int sourceHeight, unsigned char transparent)
{
    if (!source) return;
    QZ::Rect src, dst;
    QZ::SetRect(&src, (short)sx, (short)sy, (short)(sx + sourceWidth), (short)(sy + sourceHeight));
    // The origin is taken off the destination but not the source, which counts in the surface's
    // own pixels. With x 50, width 20 and mOriginH 10 the rectangle runs from 40 to 60.
    QZ::SetRect(&dst, (short)(x - mOriginH), (short)(y - mOriginV), (short)(x + width - mOriginH),
                (short)(y + height - mOriginV));
    source->DrawPiece(this, src, dst, transparent);
}

long Graphics::FindSoftLineBreak(const string& text, long width, bool skipSpaces)
{
    GraphicsText measure(this, nullptr);
    // The :: is needed: without it the name would find this member instead of the free function.
    return ::FindSoftLineBreak(measure, text, width, skipSpaces);
}

void Graphics::DrawConstrainedString(const string& text, int x, int y, int width, const string& ellipsis,
                                     const QZ::Rect* clip)
{
    if (!mPane) return;
    SelectGraphics();
    SelectFont();
    GraphicsText target(this, clip);
    DrawConstrainedText(target, text, x, y, width, ellipsis);
}

// The caller owns the new context and ends it with Release. It begins with the pane's own font,
// size and style in place of the constructor's defaults.
Graphics* Pane::getGraphics()
{
    Graphics* g = new Graphics(this);
    g->TextFont(mFontName);
    g->TextSize((int)mFontSize);
    g->TextFace((unsigned char)mTextStyle);
    return g;
}

GraphicsClipSaver::GraphicsClipSaver(Graphics* g) : mGraphics(g), mClip(nullptr)
{
    // A copy, since the context owns its rectangle and may replace it meanwhile. A null mClip
    // stands for no clip.
    if (g && g->mClipRect) mClip = new QZ::Rect(*g->mClipRect);
}

GraphicsClipSaver::~GraphicsClipSaver()
{
    if (!mGraphics) {
        delete mClip;
        return;
    }
    // The context takes over the saved copy, so it is not deleted here. The context must still
    // exist when the saver goes.
    delete mGraphics->mClipRect;
    mGraphics->mClipRect = mClip;
}

// Holds one state: a second call overwrites the first. The background colour, pattern, pen
// position and clip are not kept.
void GraphicsStateSaver::StoreState()
{
    Graphics* g = mGraphics;
    if (!g) return;
    mForeColor = g->mForeColor;
    mOpacity = g->mOpacity;
    mTextFont = g->mTextFont;
    mTextSize = g->mTextSize;
    mTextFace = g->mTextFace;
    mTextMode = g->mTextMode;
    mPenWidth = g->mPenWidth;
    mPenHeight = g->mPenHeight;
    mPenMode = g->mPenMode;
    mOriginH = g->mOriginH;
    mOriginV = g->mOriginV;
    mStored = true;
}

void GraphicsStateSaver::RestoreState()
{
    Graphics* g = mGraphics;
    if (!g || !mStored) return;
    // The setters are used so that what depends on these values, such as the built font and the
    // aligned pattern, follows them.
    g->RGBForeColor(mForeColor);
    g->SetOrigin(mOriginH, mOriginV);
    g->PenMode(mPenMode);
    g->PenSize(mPenWidth, mPenHeight);
    g->TextFont(mTextFont);
    g->TextSize(mTextSize);
    g->TextFace((unsigned char)mTextFace);
    g->TextMode(mTextMode);
    g->mOpacity = mOpacity;
    mStored = false;
}

// Compiled images may call it; text drawing has no other mode here.
extern "C" void EnableCoreGraphicsTextOnOSX()
{
    QZ_ENTRY_FRAME();
}
