// The drawing context's state without a display: a plain pane as target
// (no native surface), or none.
#include "Common/framework/FontStructure.h"
#include "Common/framework/Pane.h"
#include "Common/graphics/Graphics.h"
#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Sets up drawing contexts and reads their public fields back, so state is checked without any
// pixels. Contexts are made on a pane, by the pane's own getGraphics, and on a null target. The
// tests go from starting values and calls without a surface, through the way pen pattern and
// origin combine into the aligned pattern, to what the two saver classes keep and give back. Box
// and Bytes shorten the building of rectangles and the comparing of patterns.
QZ::Rect Box(int left, int top, int right, int bottom)
{
    QZ::Rect r;
    QZ::SetRect(&r, (short)left, (short)top, (short)right, (short)bottom);
    return r;
}

// Writes the rows as hex with row 0 first, so a failed comparison prints the whole pattern.
// Sixteen digits and the terminating zero fit the 32 bytes.
std::string Bytes(const Pattern& p)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%02X%02X%02X%02X%02X%02X%02X%02X", p.pat[0], p.pat[1], p.pat[2], p.pat[3],
             p.pat[4], p.pat[5], p.pat[6], p.pat[7]);
    return buf;
}

TEST(GraphicsState, ANewContext)
{
    Pane pane(Box(0, 0, 100, 50));
    pane.mFontName = string("Times");
    pane.mFontSize = 14;
    pane.mTextStyle = 3;
    // Built directly, the context starts with its own defaults although the pane already has Times
    // 14; getGraphics below is what brings the pane's font in.
    Graphics* fresh = new Graphics(&pane);
    EXPECT_TRUE(fresh->mTextFont == "System");
    EXPECT_EQ(fresh->mTextSize, 12);
    EXPECT_EQ(fresh->mTextFace, 0);
    EXPECT_EQ(fresh->mPenWidth, 1);
    EXPECT_EQ(fresh->mPenHeight, 1);
    EXPECT_EQ(fresh->mPenH, 0);
    EXPECT_EQ(fresh->mPenV, 0);
    // The OR is 0 only when all three channels are 0. The AND on the next line is 65535 only when
    // each channel has all of its low 16 bits set.
    EXPECT_EQ(fresh->mForeColor.red | fresh->mForeColor.green | fresh->mForeColor.blue, 0);
    EXPECT_EQ(fresh->mBackColor.red & fresh->mBackColor.green & fresh->mBackColor.blue, 65535);
    EXPECT_EQ(fresh->mOpacity, 1.0f);
    EXPECT_EQ(fresh->mOriginH, 0);
    EXPECT_EQ(fresh->mClipRect, nullptr);
    EXPECT_FALSE(fresh->mPatternInUse);
    EXPECT_FALSE(fresh->mFontValid);
    fresh->Release();

    // The pane's context carries the pane's font.
    Graphics* g = pane.getGraphics();
    EXPECT_TRUE(g->mTextFont == "Times");
    EXPECT_EQ(g->mTextSize, 14);
    EXPECT_EQ(g->mTextFace, 3);
    FontStructure font("Serif", 20);
    font.underline = 1;
    g->TextFont(font);
    EXPECT_TRUE(g->mTextFont == "Serif");
    EXPECT_EQ(g->mTextSize, 20);
    // The new face replaces the pane's 3; combining the two would give 7.
    EXPECT_EQ(g->mTextFace, 4);
    // The mask acts before the call, so TextFace gets 255 and must keep all eight bits.
    g->TextFace(0x1FF & 0xFF);
    EXPECT_EQ(g->mTextFace, 0xFF);
    // No native surface: drawing does nothing, measures are 0.
    g->FillRect(Box(0, 0, 10, 10));
    g->DrawString(string("x"), 0, 0, nullptr);
    EXPECT_EQ(g->GetGdkDrawable(), nullptr);
    EXPECT_EQ(g->GetGC(), nullptr);
    g->Release();

    Graphics* none = new Graphics(nullptr);
    EXPECT_EQ(none->StringWidth(string("abc")), 0);
    EXPECT_EQ(none->GetWrapHeight(string("abc"), 10), 0);
    EXPECT_EQ(none->FindSoftLineBreak(string("abc"), 10, false), 3) << "nothing has width without a target";
    none->DrawConstrainedString(string("abc"), 0, 0, 1, string("..."), nullptr);
    {
        // The recorder has its own block so that it covers this one call: without a pane,
        // SelectPen raises an alert but still marks the pen as selected.
        AlertRecorder alerts;
        none->SelectPen();
        EXPECT_TRUE(alerts.firedOnce("../Common/Graphics", 265, "mPane"));
        EXPECT_TRUE(none->mPenSelected) << "set all the same";
    }
    none->Release();
}

TEST(GraphicsState, Patterns)
{
    Graphics g(nullptr);
    g.PenEnumPat(kPatternCheckerboard);
    EXPECT_TRUE(g.mPatternInUse);
    EXPECT_EQ(Bytes(g.mPenPattern), "55AA55AA55AA55AA");
    g.PenEnumPat(kPatternHorizontal);
    EXPECT_EQ(Bytes(g.mPenPattern), "FF00FF00FF00FF00");
    g.PenEnumPat(kPatternVertical);
    EXPECT_EQ(Bytes(g.mAlignedPattern), "AAAAAAAAAAAAAAAA");
    // Both values select a solid pen: all bits are set and the pattern is no longer in use,
    // although vertical stripes were set just before.
    for (int solid : {0, 7}) {
        g.PenEnumPat((QZPatterns)solid);
        EXPECT_FALSE(g.mPatternInUse) << solid;
        EXPECT_EQ(Bytes(g.mPenPattern), "FFFFFFFFFFFFFFFF");
    }
    // Eight different rows make a vertical shift visible, and the single bits in 0x01 and 0x80 a
    // horizontal one.
    const Pattern rows = {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x80}};
    g.PenPat(rows);
    EXPECT_TRUE(g.mPatternInUse);
    EXPECT_EQ(Bytes(g.mAlignedPattern), "0102030405060780");
    // Origin h 3: each row rotates left by 3 within its byte.
    g.SetOrigin(3, 0);
    EXPECT_EQ(g.mAlignedPattern.pat[0], 0x08);
    EXPECT_EQ(g.mAlignedPattern.pat[7], 0x04) << "0x80 rotates round";
    // Origin v 1: row 0 is the pen pattern's row 1.
    g.SetOrigin(0, 1);
    EXPECT_EQ(Bytes(g.mAlignedPattern), "0203040506078001");
    // The origin is still (0, 1) here, and the alignment is added to it.
    g.SetPatternAlign(0, 7);
    EXPECT_EQ(Bytes(g.mAlignedPattern), "0102030405060780") << "(7 + 1) AND 7 is no shift";
    g.PenNormal();
    EXPECT_FALSE(g.mPatternInUse);
}

TEST(GraphicsState, SaversRoundTrip)
{
    Pane pane(Box(0, 0, 100, 50));
    Graphics g(&pane);
    GraphicsStateSaver saver(&g);
    saver.RestoreState();  // nothing stored: nothing changes
    EXPECT_TRUE(g.mTextFont == "System");

    g.RGBForeColor(QZ::RGBColor{1, 2, 3});
    g.TextFont(string("Mono"));
    g.TextSize(30);
    g.TextFace(2);
    g.PenSize(3, 4);
    g.SetOrigin(7, 8);
    g.mOpacity = 0.5f;
    saver.StoreState();
    g.RGBForeColor(QZ::RGBColor{9, 9, 9});
    g.TextFont(string("Sans"));
    g.TextSize(8);
    g.TextFace(1);
    g.PenSize(1, 1);
    g.SetOrigin(0, 0);
    g.mOpacity = 1.0f;
    // Moved after the state was stored, so the 5 expected below shows that restoring leaves the
    // pen where it is.
    g.MoveTo(5, 5);
    saver.RestoreState();
    EXPECT_EQ(g.mForeColor.red, 1);
    EXPECT_EQ(g.mForeColor.blue, 3);
    EXPECT_TRUE(g.mTextFont == "Mono");
    EXPECT_EQ(g.mTextSize, 30);
    EXPECT_EQ(g.mTextFace, 2);
    EXPECT_EQ(g.mPenWidth, 3);
    EXPECT_EQ(g.mPenHeight, 4);
    EXPECT_EQ(g.mOriginH, 7);
    EXPECT_EQ(g.mOriginV, 8);
    EXPECT_EQ(g.mOpacity, 0.5f);
    EXPECT_EQ(g.mPenH, 5) << "the pen position is not part of the state";
    // Restored once: a second restore changes nothing.
    g.TextSize(99);
    saver.RestoreState();
    EXPECT_EQ(g.mTextSize, 99);
    saver.StoreState();
    // Clearing drops the state stored with size 99, so the restore after it leaves 11.
    saver.ClearState();
    g.TextSize(11);
    saver.RestoreState();
    EXPECT_EQ(g.mTextSize, 11);
    GraphicsStateSaver nobody(nullptr);
    nobody.StoreState();
    nobody.RestoreState();

    // The clip of a target that is no pane in a window: kept relative to
    // the origin, saved and given back.
    g.SetOrigin(10, 20);
    {
        // The clip is stored on construction and given back at the end of the block; here that is
        // no clip at all.
        GraphicsClipSaver clip(&g);
        g.ClipRect(Box(10, 20, 30, 40));
        ASSERT_NE(g.mClipRect, nullptr);
        // The origin is subtracted from each corner: (10, 20, 30, 40) less (10, 20) is kept as (0,
        // 0, 20, 20).
        EXPECT_EQ(g.mClipRect->left, 0);
        EXPECT_EQ(g.mClipRect->top, 0);
        EXPECT_EQ(g.mClipRect->right, 20);
    }
    EXPECT_EQ(g.mClipRect, nullptr);
    g.ClipRect(Box(10, 20, 30, 40));
    {
        GraphicsClipSaver clip(&g);
        g.ClipRect(Box(0, 0, 5, 5));
        {
            // Saves and restores with no change between, so the clip set before it must survive:
            // right is 5 - 10 = -5.
            GraphicsClipSaver inner(&g);
        }
        EXPECT_EQ(g.mClipRect->right, -5);
    }
    ASSERT_NE(g.mClipRect, nullptr);
    EXPECT_EQ(g.mClipRect->right, 20);
}

}  // namespace
