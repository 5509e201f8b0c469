// What the shape plotter draws, recorded exactly: the polygons, lines,
// ovals, texts and pictures of every kind of shape, their colours, borders
// thin and thick, groups and their depth limit, offsets, and the clipping of
// picture sources.
#include "Common/graphics/Drawable.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/PictureObject.h"
#include "Common/graphics/ShapePlotter.h"
#include "Common/kernel/FieldAccessors.h"
#include "ShapeFixtures.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Runs the shape plotter against a canvas that writes down each operation as text, then compares
// the whole list, so order matters as much as coordinates. Plotted wraps one run and returns only
// the drawing operations; tests that care about colour, opacity or saved state read mOps of a
// canvas they pass in. The canvas reports a pane at 10, 20, which shows up in lines, ovals, texts
// and pictures but not in polygons. Expected numbers therefore differ by that offset between a
// shape's fill and its thin border.
const double kPi = M_PI;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // Longer output is cut at 511 characters. FillPolygon formats one point at a time and joins
    // them outside, so long polygons are recorded whole.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string Box(const QZ::Rect& r)
{
    return Format("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
}

// Records every operation as a line of text; texts measure 6 pixels a byte.
class RecordingCanvas : public ShapeCanvas {
public:
    // The two offsets differ so that mixing up the axes would change the recorded text.
    int PaneLeft() override { return 10; }
    int PaneTop() override { return 20; }
    void StoreState() override { mOps.push_back("store"); }
    void RestoreState() override { mOps.push_back("restore"); }
    void SetOpacity(float opacity) override { mOps.push_back(Format("opacity %g", opacity)); }
    void ForeColor(const QZ::RGBColor& c) override
    {
        // Channels are 16 bits wide; dividing by 257 brings 65535 back to 255, so a colour reads
        // as its usual six hex digits.
        mOps.push_back(Format("colour %02X%02X%02X", c.red / 257, c.green / 257, c.blue / 257));
    }
    void FillPolygon(const int32_t* elements, long upperBound) override
    {
        std::string line = "polygon";
        // Coordinates are pairs starting at element 1, and upperBound is the last valid index, not
        // a count. Element 0 is left out of the record.
        for (long i = 1; i + 1 <= upperBound; i += 2) line += Format(" %d,%d", elements[i], elements[i + 1]);
        mOps.push_back(line);
    }
    void MoveTo(int h, int v) override { mOps.push_back(Format("move %d,%d", h, v)); }
    void LineTo(int h, int v) override { mOps.push_back(Format("line %d,%d", h, v)); }
    void FillOval(const QZ::Rect& box) override { mOps.push_back("filloval " + Box(box)); }
    void FrameOval(const QZ::Rect& box) override { mOps.push_back("frameoval " + Box(box)); }
    void PenSize(int width, int height) override { mOps.push_back(Format("pen %d,%d", width, height)); }
    void PenNormal() override { mOps.push_back("pennormal"); }
    void TextStyle(const string& font, int size, unsigned char face) override
    {
        mOps.push_back(Format("font %s %d %d", font.CString(), size, face));
    }
    // The width ignores font and size, so centring can be worked out by hand: "abc" is 18 pixels
    // at any scale.
    long StringWidth(const string& text) override { return 6 * text.Length(); }
    void DrawString(const string& text, int x, int y) override
    {
        mOps.push_back(Format("string %s %d,%d", text.CString(), x, y));
    }
    void DrawTurnedString(const string& text, double x, double y, double rotation) override
    {
        mOps.push_back(Format("turned string %s %g,%g %g", text.CString(), x, y, rotation));
    }
    void StretchPicture(int x, int y, int width, int height, Drawable*, const QZ::Rect& from,
                        unsigned char transparent) override
    {
        mOps.push_back(Format("picture %d,%d %dx%d from %s%s", x, y, width, height, Box(from).c_str(),
                              transparent ? " clear white" : ""));
    }
    bool DrawTurnedPicture(Drawable*, const QZ::Rect& from, const QZ::Rect& place, int side, int left, int top,
                           double rotation, bool whiteIsClear) override
    {
        mOps.push_back(Format("turned picture from %s into %s of %d at %d,%d by %g%s", Box(from).c_str(),
                              Box(place).c_str(), side, left, top, rotation, whiteIsClear ? " clear white" : ""));
        // The attempt is recorded before the result is given, so a refused picture still leaves a
        // line.
        return mTurnedPicturesDrawn;
    }

    // Only what was drawn: no state, opacity or colour lines.
    std::vector<std::string> Drawn() const
    {
        // The lengths 7 and 6 compare just the words "opacity" and "colour", whatever values
        // follow them.
        std::vector<std::string> out;
        for (const std::string& op : mOps)
            if (op != "store" && op != "restore" && op.compare(0, 7, "opacity") != 0 && op.compare(0, 6, "colour") != 0)
                out.push_back(op);
        return out;
    }

    std::vector<std::string> mOps;
    bool mTurnedPicturesDrawn = true;
};

typedef std::vector<std::string> Ops;

// Operations pile up on a canvas that is passed in twice; clear mOps between runs to see only the
// second.
Ops Plotted(Object2DObject* shape, double dx = 0, double dy = 0, RecordingCanvas* canvas = nullptr)
{
    RecordingCanvas own;
    RecordingCanvas* c = canvas ? canvas : &own;
    ShapePlotter plotter(c);
    plotter.Plot(shape, dx, dy);
    return c->Drawn();
}

TEST(ShapePlotter, ADefaultRectangleIsOneFilledPolygon)
{
    HeldRect rect(RectShapeClass());
    RecordingCanvas canvas;
    ShapePlotter plotter(&canvas);
    plotter.Plot(rect.shape(), 0.0, 0.0);
    // Fill corners get 0.5 added and are then cut toward zero, so 50 stays 50 while -50 becomes
    // -49.5 and then -49.
    EXPECT_EQ(canvas.mOps, (Ops{"store", "opacity 1", "colour 000000", "polygon 50,50 -49,50 -49,-49 50,-49",
                                "restore"}));
}

TEST(ShapePlotter, BordersAreLinesWhenThinAndBandsWhenThick)
{
    struct Case {
        double borderWidth, scale;
        Ops drawn;
    } cases[] = {
        {1, 1, {"move 15,15", "line 15,25", "line 5,25", "line 5,15", "line 15,15"}},
        {2, 1, {"polygon 4,4 -4,4 -4,-4 4,-4 4,4 6,6 6,-6 -6,-6 -6,6 6,6"}},
        {1, 1.4, {"move 17,13", "line 17,27", "line 3,27", "line 3,13", "line 17,13"}},
        {1, 1.5, {"polygon 6,6 -6,6 -6,-6 6,-6 6,6 8,8 8,-8 -8,-8 -8,8 8,8"}},
        {0, 1, {}},
    };
    // The scaled border width decides: 1.4 is still a line, 1.5 already a band. At width 2 the
    // edge at 5 moves 1 each way, giving an inner ring at 4 and an outer one at 6, run in opposite
    // directions within one polygon. The thin line starts at the last corner, so it closes itself.
    for (const Case& c : cases) {
        HeldRect rect(RectShapeClass());
        rect->width = rect->height = 10;
        rect->base.fill = 0;
        rect->base.border = 1;
        rect->base.borderWidth = c.borderWidth;
        rect->base.scale = c.scale;
        rect->base.borderColor = 0x123456;
        EXPECT_EQ(Plotted(rect.shape()), c.drawn) << c.borderWidth << " x " << c.scale;
    }
    // The border's colour and opacity.
    HeldRect rect(RectShapeClass());
    // The border value is both the switch and the opacity. The fill comes first, so its polygon is
    // operation 3 and the border's settings follow at 4 and 5.
    rect->base.border = 0.75;
    rect->base.borderColor = 0xFF8000;
    rect->base.fillColor = 0x00FF00;
    RecordingCanvas canvas;
    Plotted(rect.shape(), 0, 0, &canvas);
    EXPECT_EQ(canvas.mOps[1], "opacity 1");
    EXPECT_EQ(canvas.mOps[2], "colour 00FF00");
    EXPECT_EQ(canvas.mOps[4], "opacity 0.75");
    EXPECT_EQ(canvas.mOps[5], "colour FF8000");
}

TEST(ShapePlotter, OvalsAreNativeOnlyWhileUpright)
{
    HeldOval oval(OvalShapeClass());
    oval->rect.width = 20;
    oval->rect.height = 10;
    oval->rect.base.border = 1;
    oval->rect.base.borderWidth = 3;
    // The box is -10 + 10, -5 + 20 to 10 + 10, 5 + 20. A pen of 3 grows the frame by 3 / 2 = 1 on
    // each side, because the pen draws inside the box it is given; a pen of 1 grows it by 0.
    EXPECT_EQ(Plotted(oval.shape()), (Ops{"filloval 0,15,20,25", "pen 3,3", "frameoval -1,14,21,26", "pennormal"}));
    oval->rect.base.borderWidth = 1;
    EXPECT_EQ(Plotted(oval.shape()), (Ops{"filloval 0,15,20,25", "pen 1,1", "frameoval 0,15,20,25", "pennormal"}));

    // Turned by 0.3: the polygon of its 8 outline points, and a line round
    // it.
    oval->rect.base.rotation = 0.3;
    const Ops drawn = Plotted(oval.shape());
    // One polygon, one move and 8 lines, the move starting at the last point so that the line
    // closes. The size rule would give only 30 x 0.2 = 6 points, so the least of 8 applies.
    ASSERT_EQ(drawn.size(), 1u + 1 + 8);
    EXPECT_EQ(std::count(drawn[0].begin(), drawn[0].end(), ','), 8);
    EXPECT_EQ(drawn[1].compare(0, 4, "move"), 0);
}

TEST(ShapePlotter, ArcsAndCurvesDrawTheirOpenLine)
{
    // A quarter arc of 8 segments: the fill includes the centre, the thin
    // border is the arc alone.
    HeldArc arc(ArcShapeClass());
    arc->oval.segments = 8;
    arc->oval.rect.base.border = 1;
    // The middle point is 50 x 0.707 = 35.4 on both axes, cut to 35; the border has the same point
    // with the pane added, 45, 55.
    EXPECT_EQ(Plotted(arc.shape()), (Ops{"polygon 50,0 35,35 0,50 0,0", "move 60,20", "line 45,55", "line 10,70"}));

    HeldCurve line(CurveShapeClass());
    SetCurve(line.get(), 0, 0, 0, 30, 40);
    // The outline also holds the middle of the chord, which must not be drawn as part of the line.
    EXPECT_EQ(Plotted(line.shape()), (Ops{"move 10,20", "line 40,60"}));
    // Thick: a band between the line moved each way, cut toward zero.
    SetCurve(line.get(), 0, 0, 0, 10, 0);
    line->base.borderWidth = 2;
    EXPECT_EQ(Plotted(line.shape()), (Ops{"polygon 0,1 10,1 10,-1 0,-1"}));

    // A thick arc's band ends on its radii.
    arc->oval.rect.base.fill = 0;
    arc->oval.segments = 4;
    arc->oval.rect.base.borderWidth = 4;
    const Ops band = Plotted(arc.shape());
    ASSERT_EQ(band.size(), 1u);
    // With a single step the arc is the chord from 50, 0 to 0, 50. Moving it by 2 shifts its ends
    // along the radii by 2 x 1.414 = 2.83, to 47.17 and 52.83, which are cut to 47 and 52.
    EXPECT_EQ(band[0], "polygon 47,0 0,47 0,52 52,0") << "the inner line forward, the outer one back";
}

TEST(ShapePlotter, GroupsFiguresAndTheDepthLimit)
{
    HeldGroup outer(Group2DClass()), inner(Group2DClass());
    HeldRect a(RectShapeClass()), b(RectShapeClass());
    a->width = a->height = b->width = b->height = 2;
    b->base.x = 5;
    Group2DAppend(outer.object(), a.object());
    // The inner group joins while still empty and gets its member afterwards; the plot must show
    // that later member, so the group refers to the object instead of copying it.
    Group2DAppend(outer.object(), inner.object());
    Group2DAppend(inner.object(), b.object());
    const Ops both = {"polygon 1,1 0,1 0,0 1,0", "polygon 6,1 4,1 4,0 6,0"};
    EXPECT_EQ(Plotted(outer.shape()), both);

    // Drawn 10 to the right: the shapes themselves stay where they were.
    EXPECT_EQ(Plotted(outer.shape(), 10, 0), (Ops{"polygon 11,1 9,1 9,0 11,0", "polygon 16,1 14,1 14,0 16,0"}));
    EXPECT_EQ(outer->base.x, 0);
    EXPECT_EQ(b->base.x, 5);

    // A shape inside 128 groups is drawn, one inside 129 is not.
    for (int levels : {128, 129}) {
        HeldGroup top(Group2DClass());
        RuntimeObject* g = top.object();
        // Counting starts at 1 because top is already the first group.
        for (int i = 1; i < levels; ++i) {
            RuntimeObject* next = CreateInstance(Group2DClass());
            Group2DAppend(g, next);
            // Gives up the test's own reference only after the append, when the parent group keeps
            // the object alive for the next round.
            RuntimeUnlockObject(next);
            g = next;
        }
        Group2DAppend(g, a.object());
        EXPECT_EQ(Plotted(top.shape()).size(), levels == 128 ? 1u : 0u) << levels;
    }

    // A figure is one polygon of its joined curves, not its members.
    HeldGroup figure(FigureShapeClass());
    FigureShapeAddLine(figure.object(), 0, 0, 10, 0);
    FigureShapeAddLine(figure.object(), 10, 0, 0, 10);
    FigureShapeAddLine(figure.object(), 0, 10, 0, 0);
    // A curve alone draws as lines, so a single polygon here also proves that the members were not
    // plotted one by one.
    EXPECT_EQ(Plotted(figure.shape()), (Ops{"polygon 0,0 10,0 0,10"}));
    // Kinds that draw nothing.
    Held<Object2DObject> bare(Object2DClass());
    EXPECT_TRUE(Plotted(bare.shape()).empty());
}

TEST(ShapePlotter, TextsAreCentredOnTheirBaseline)
{
    HeldText text(StringShapeClass());
    text->base.x = 100;
    text->base.y = 50;
    stringSetter(text.object(), offsetof(StringShapeObject, text), string("abc").GetStringStorage());
    text->bold = 1;
    text->underline = 1;
    text->base.scale = 1.5;
    text->base.fillColor = 0x0000FF;
    RecordingCanvas canvas;
    Plotted(text.shape(), 0, 0, &canvas);
    // Size 12 x 1.5 = 18, and face 5 is bold 1 plus underline 4. The text starts at 100 + 10 - 18
    // / 2 = 101 on the baseline 50 + 20 = 70.
    EXPECT_EQ(canvas.mOps, (Ops{"store", "opacity 1", "font System 18 5", "colour 0000FF", "string abc 101,70",
                                "restore"}))
        << "18 pixels wide, halved";
    text->base.rotation = 0.01;
    // Turned text is handed over with its middle, 110, not its left end, so half the width is not
    // taken off here.
    EXPECT_EQ(Plotted(text.shape()), (Ops{"font System 18 5", "turned string abc 110,70 0.01"}));
    text->base.rotation = 2 * kPi;
    EXPECT_EQ(Plotted(text.shape())[1], "string abc 101,70") << "a whole turn is upright";
    text->base.fill = 0.49;
    EXPECT_TRUE(Plotted(text.shape()).empty()) << "not filled, not drawn";
}

// A surface of a given size that draws nothing.
class FakeSurface : public Drawable {
public:
    FakeSurface(int width, int height) : mWidth(width), mHeight(height) {}
    void getSize(int& width, int& height) override
    {
        width = mWidth;
        height = mHeight;
    }
    void DrawPrimitive(Graphics*, const QZ::Rect*, unsigned char) override {}
    int mWidth, mHeight;
};

TEST(ShapePlotter, PicturesAreClippedToTheirSource)
{
    HeldObject picture(CreateInstance(PictureClass()));
    reinterpret_cast<PictureObject*>(picture.object)->drawable = new FakeSurface(50, 40);
    HeldPixmapShape shape(PixmapShapeClass());
    // Takes both the shape's size and its source rectangle from the picture, as the next two
    // checks show.
    PixmapShapeImageCtor(shape.object(), picture);
    EXPECT_EQ(shape->rect.width, 50);
    EXPECT_EQ(shape->sourceHeight, 40);
    // Half the picture's size, so the shape's upper left corner is at 0, 0 and the whole picture
    // lands exactly on the pane's 10, 20.
    shape->rect.base.x = 25;
    shape->rect.base.y = 20;

    struct Case {
        int32_t left, top, width, height;
        double shapeWidth;
        Ops drawn;
        const char* why;
    } cases[] = {
        {0, 0, 50, 40, 50, {"picture 10,20 50x40 from 0,0,50,40"}, "whole"},
        {-10, 0, 50, 40, 50, {"picture 20,20 40x40 from 0,0,40,40"}, "a source left of the picture"},
        {0, 0, 100, 40, 100, {"picture -15,20 50x40 from 0,0,50,40"}, "a source past the picture's right"},
        {30, 0, 40, 40, 80, {"picture -5,20 40x40 from 30,0,50,40"}, "cut and scaled alike"},
        {0, -5, 50, 0, 50, {}, "a source without height divides nothing"},
        {0, 0, 0, 40, 50, {}, "a source without width"},
        {60, 0, 10, 40, 50, {}, "a source beyond the picture"},
    };
    // What is cut from the source is cut from the place too, at the shape's scale. For source 30
    // to 70 drawn 80 wide, the scale is 2; only 30 to 50 exists, so 20 x 2 = 40 pixels are drawn
    // from 25 - 40 + 10 = -5.
    for (const Case& c : cases) {
        shape->sourceLeft = c.left;
        shape->sourceTop = c.top;
        shape->sourceWidth = c.width;
        shape->sourceHeight = c.height;
        shape->rect.width = c.shapeWidth;
        EXPECT_EQ(Plotted(shape.shape()), c.drawn) << c.why;
    }

    // Transparent white passes on; a border follows the picture.
    shape->sourceLeft = shape->sourceTop = 0;
    shape->sourceWidth = 50;
    shape->sourceHeight = 40;
    shape->rect.width = 50;
    reinterpret_cast<PictureObject*>(picture.object)->transparent = 1;
    shape->rect.base.border = 1;
    shape->rect.width = shape->rect.height = 2;
    // The whole source shrinks into 2 x 2 pixels about 35, 40: the picture starts at 34, 39 and
    // the border runs one pixel out on each side of that middle.
    EXPECT_EQ(Plotted(shape.shape()), (Ops{"picture 34,39 2x2 from 0,0,50,40 clear white", "move 36,39",
                                           "line 36,41", "line 34,41", "line 34,39", "line 36,39"}));
    EXPECT_EQ(shape->rect.base.fill, 1) << "Fill is set back after the border";

    // Turned: drawn in the middle of a square of side w + h; when no
    // surface can be had nothing of the shape is drawn, border included.
    shape->rect.width = 50;
    shape->rect.height = 41;
    shape->rect.base.rotation = 0.5;
    RecordingCanvas canvas;
    Ops drawn = Plotted(shape.shape(), 0, 0, &canvas);
    ASSERT_EQ(drawn.size(), 6u) << "the picture and its border";
    // 50 + 41 = 91 becomes a side of 92. The picture sits at (92 - 50) / 2 = 21 and (92 - 41) / 2
    // = 25 inside it, and the square starts half a side before the middle: 35 - 46 = -11 and 40 -
    // 46 = -6.
    EXPECT_EQ(drawn[0], "turned picture from 0,0,50,40 into 21,25,71,66 of 92 at -11,-6 by 0.5 clear white");
    // The canvas is used again, so the six operations above must go before counting.
    canvas.mOps.clear();
    canvas.mTurnedPicturesDrawn = false;
    EXPECT_EQ(Plotted(shape.shape(), 0, 0, &canvas).size(), 1u) << "the attempt, and no border";

    // A vector picture shows no image; its border is drawn.
    RuntimeObject* vector = newPicture(10, 10, 0);
    RuntimeObject* old = shape->image;
    // A bare pointer swap that leaves the references alone, so the first picture has to be kept in
    // old and put back.
    shape->image = vector;
    shape->rect.base.rotation = 0;
    drawn = Plotted(shape.shape());
    // A move and four lines for the border, with no picture line before them.
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].compare(0, 4, "move"), 0);
    // Put back before the vector picture is released, so the shape is not left pointing at an
    // object the test has given up.
    shape->image = old;
    RuntimeUnlockObject(vector);
}

}  // namespace
