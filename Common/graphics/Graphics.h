// The drawing context through which panes, controls, pictures and printer
// pages are drawn. One context is bound to one target pane for its life and
// holds the drawing state (font, pen, colours, pattern, origin, clip).
// Coordinates are window coordinates; the origin is subtracted from each.
// The drawing, measuring and clipping operations draw on GDK and measure
// with Pango (Common/Linux/GraphicsGTK.cpp); without a target pane they do
// nothing and measure 0.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"
#include "Universal/Rectangles.h"

class Drawable;
class FontStructure;
class Pane;
typedef struct _GdkGC GdkGC;
typedef struct _GdkDrawable GdkDrawable;
typedef struct _PangoFontDescription PangoFontDescription;

// The pen patterns of PenEnumPat; any other number is solid.
enum QZPatterns : int { kPatternSolid = 0, kPatternCheckerboard = 1, kPatternHorizontal = 2, kPatternVertical = 3 };

// An 8x8 one-bit pen pattern, one byte per row, row 0 first.
struct Pattern {
    uint8_t pat[8];
};

class Graphics {
public:
    explicit Graphics(Pane* pane);
    virtual ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Deletes the context.
    void Release();
    // Gives the native context back and forgets the target pane: the
    // context draws nothing from then on (its pane is going).
    void DetachPane();
    void Flush() {}
    void SelectGraphics() {}
    void DeselectGraphics() {}

    // Text state: each clears the font so that the next text operation
    // builds it again. The face keeps its low 8 bits: 1 bold, 2 italic,
    // 4 underline, 8 condense.
    void TextFont(const string& name);
    void TextFont(const FontStructure& font);
    void TextSize(int size);
    void TextFace(unsigned char bits);
    void TextMode(int mode);
    // Pen state. Lines and fills are solid and one pixel wide on this
    // platform: size, mode and pattern are kept, not applied.
    void PenSize(int width, int height);
    void PenNormal();
    void PenMode(int mode);
    void PenEnumPat(QZPatterns pattern);
    void PenPat(const Pattern& pattern);
    void SelectPen();
    void RGBForeColor(const QZ::RGBColor& colour);
    void RGBBackColor(const QZ::RGBColor& colour);
    void MoveTo(int h, int v);
    void SetOrigin(int h, int v);
    void SetPatternAlign(int h, int v);
    // Regions have no effect on this platform.
    void ClipRgn(long) {}
    void setVisibleRgn(long) {}

    // Drawing.
    void LineTo(int h, int v);
    void Line(int, int) {}
    void FrameRect(const QZ::Rect& r);
    void PaintRect(const QZ::Rect& r);
    void FillRect(const QZ::Rect& r);
    void FrameWindowRect(const QZ::Rect& r) { FrameRect(r); }
    void PaintWindowRect(const QZ::Rect& r) { PaintRect(r); }
    // Fills with the window's background colour (white off screen).
    void EraseRect(const QZ::Rect& r);
    void InvertRect(const QZ::Rect&) {}
    void HighlightRect(const QZ::Rect&) {}
    void FrameOval(const QZ::Rect& r);
    // A filled oval includes its outline.
    void FillOval(const QZ::Rect& r);
    // Rounded rectangles, drawn as rounded-rectangle shapes placed relative
    // to the target pane (the origin not applied); the frame is as wide as
    // the pen.
    void FrameRoundRect(const QZ::Rect& r, int ovalWidth, int ovalHeight);
    void FillRoundRect(const QZ::Rect& r, int ovalWidth, int ovalHeight);
    // Points relative to the target pane, the origin not applied: pairs
    // (x, y) read from elements 1, 2, 3, ... of an Integer array's element
    // buffer whose upper bound is `upperBound`. A filled polygon includes
    // its outline.
    void DrawPolygon(const int32_t* elements, long upperBound, unsigned char fill);
    // Stock dialog icon 0 error, 1 information, 2 warning, 3 question,
    // scaled to width x height at (x, y) of the drawable; other numbers
    // draw nothing.
    void DrawStandardIcon(int icon, int x, int y, long width, long height);
    void setPixel(int x, int y, const QZ::RGBColor& colour);
    void getPixel(int x, int y, QZ::RGBColor& colour);
    // Text in any encoding; y is the first baseline.
    void DrawString(const string& text, int x, int y, const QZ::Rect* clip);
    // Word-wrapped in the box's width from its top left: alignment 1 centre,
    // 2 right, else left.
    void DrawWrapText(const string& text, const QZ::Rect& box, int alignment);
    long StringWidth(const string& text);
    long GetWrapHeight(const string& text, int width);
    int FontAscent();
    int FontDescent();
    int FontHeight();
    int FontLeading() { return 0; }
    // Limits drawing to the rectangle.
    void ClipRect(const QZ::Rect& r);

    // Copies from off-screen surfaces, scaled when the sizes differ.
    void CopyFromOffscreen(int x, int y, Drawable* source, int sx, int sy, int width, int height,
                           unsigned char transparent);
    void StretchFromOffscreen(int x, int y, int width, int height, Drawable* source, int sx, int sy,
                              int sourceWidth, int sourceHeight, unsigned char transparent);

    // Bytes of the text that fit in `width` pixels (see TextFitting.h).
    long FindSoftLineBreak(const string& text, long width, bool skipSpaces);
    // The text cut to the width, condensed or with the ellipsis.
    void DrawConstrainedString(const string& text, int x, int y, int width, const string& ellipsis,
                               const QZ::Rect* clip);

    // The native side.
    GdkGC* GetGC();
    void ReleaseGC();
    GdkDrawable* GetGdkDrawable();
    void SelectFont();
    void ReleaseFontDescription();

    bool mPatternInUse;
    PangoFontDescription* mFontDescription;
    GdkGC* mGC;  // borrowed from the target pane
    bool mPrinting;
    int32_t mRenderer;
    bool mOwnsPane;
    Pane* mPane;
    string mTextFont;
    int32_t mTextSize;
    int32_t mTextFace;
    int32_t mTextMode;
    int32_t mPenWidth, mPenHeight;
    int32_t mPenMode;
    int32_t mPenH, mPenV;
    float mOpacity;
    QZ::RGBColor mForeColor;
    QZ::RGBColor mBackColor;
    bool mPenSelected;
    bool mFontValid;
    Pattern mAlignedPattern;
    Pattern mPenPattern;
    int32_t mOriginH, mOriginV;
    int32_t mPatternAlignH, mPatternAlignV;
    QZ::Rect* mClipRect;  // owned; only for targets that are not panes in a window
    // A clip was set on the borrowed native context: taken off again when
    // the context goes back, so that it cannot reach later drawing.
    bool mClipOnGC;

private:
    void AlignPattern();
};

// Keeps a context's clip rectangle and gives it back when it goes (the clip
// of targets that are not panes in a window).
class GraphicsClipSaver {
public:
    explicit GraphicsClipSaver(Graphics* g);
    ~GraphicsClipSaver();
    GraphicsClipSaver(const GraphicsClipSaver&) = delete;
    GraphicsClipSaver& operator=(const GraphicsClipSaver&) = delete;

private:
    Graphics* mGraphics;
    QZ::Rect* mClip;
};

// Stores a context's colour, opacity, font, pen and origin and puts them
// back.
class GraphicsStateSaver {
public:
    explicit GraphicsStateSaver(Graphics* g) : mGraphics(g), mStored(false) {}
    void StoreState();
    // Nothing unless a state is stored.
    void RestoreState();
    void ClearState() { mStored = false; }

private:
    Graphics* mGraphics;
    bool mStored;
    QZ::RGBColor mForeColor;
    float mOpacity;
    string mTextFont;
    int32_t mTextSize;
    int32_t mTextFace;
    int32_t mTextMode;
    int32_t mPenWidth, mPenHeight;
    int32_t mPenMode;
    int32_t mOriginH, mOriginV;
};
