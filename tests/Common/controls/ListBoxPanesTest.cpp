// The list box's panes on a native window, under X, in one child process:
// the bevel buttons of header rows (value and direction, the mouse road to
// the delegate, the disabled state, the title cut to its width and the
// sort triangle drawn).
#include "Common/controls/BevelButton.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/framework/WindowFixtures.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace panetest;

namespace {

struct BevelRecorder : BevelButtonDelegate {
    void BevelChangeCursor(BevelButton*, int x, int y) override { Add("cursor", x, y); }
    void BevelButtonClicked(BevelButton*) override { log += "clicked;"; }
    void BevelButtonDown(BevelButton*) override { log += "down;"; }
    void BevelMouseDrag(BevelButton*, int x, int y) override { Add("drag", x, y); }
    void BevelMouseOver(BevelButton*, int x, int y) override { Add("over", x, y); }
    void Add(const char* what, int x, int y)
    {
        log += std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) + ";";
    }
    std::string log;
};

FontStructure SystemFont()
{
    return FontStructure("System", 0);
}

void BevelValueAndDirection(NativeWindow* w)
{
    auto* button = new BevelButton(nullptr, SystemFont(), w, 0, R(10, 10, 110, 30), string("Name"),
                                   kBevelButtonHeader);
    EXPECT_EQ((std::vector<int>{button->getValue(), button->mSortDirection, button->mType}),
              (std::vector<int>{0, 1, 1}));
    // Each step: the value set, then value and direction after it.
    const std::vector<std::pair<int, std::pair<int, int>>> steps = {
        {0, {0, 1}},  {1, {1, 1}},  {1, {1, -1}}, {1, {1, 1}}, {0, {0, 1}},
        {2, {2, 1}},  {2, {2, 1}},  {1, {1, 1}},  {1, {1, -1}},
    };
    for (const auto& step : steps) {
        button->setValue(step.first);
        EXPECT_EQ(std::make_pair(button->getValue(), button->mSortDirection), step.second)
            << "after setValue(" << step.first << ")";
    }
    button->mSortDirection = 0;
    button->setValue(1);
    EXPECT_EQ(button->mSortDirection, 0) << "no direction stays none";
    button->Close();
}

void BevelMouse(NativeWindow* w)
{
    BevelRecorder recorder;
    auto* button =
        new BevelButton(&recorder, SystemFont(), w, 0, R(10, 40, 110, 60), string("Size"), kBevelButtonHeader);
    Settle();
    EXPECT_FALSE(button->HandleClick(5, 45, 0)) << "outside";
    EXPECT_TRUE(button->HandleClick(20, 45, 0));
    EXPECT_TRUE(button->mPressed);
    EXPECT_EQ(GetCaptureMouse(), button) << "the button follows the mouse";
    button->HandleMouseDrag(200, 45);
    EXPECT_FALSE(button->mPressed) << "left the button";
    button->HandleMouseDrag(30, 50);
    EXPECT_TRUE(button->mPressed) << "back inside";
    button->HandleMouseDrag(200, 50);
    button->HandleMouseUp(200, 50);
    ReleaseMouse();
    EXPECT_EQ(recorder.log, "down;drag 200,45;drag 30,50;drag 200,50;") << "a release outside clicks nothing";

    recorder.log.clear();
    EXPECT_TRUE(button->HandleClick(20, 45, 0));
    button->HandleMouseUp(20, 45);
    ReleaseMouse();
    EXPECT_FALSE(button->mPressed);
    button->HandleMouseMove(3, 4);
    button->HandleAction(2000);
    EXPECT_EQ(recorder.log, "down;clicked;cursor 13,44;over 13,44;clicked;")
        << "hover points in the parent's coordinates; the press action clicks";

    button->HandleMouseEnter();
    EXPECT_TRUE(button->mHovered);
    button->HandleMouseExit();
    EXPECT_FALSE(button->mHovered);

    // Disabled: no clicks, no hover, no cursor.
    button->EnablePane(false, true);
    recorder.log.clear();
    EXPECT_FALSE(button->HandleClick(20, 45, 0));
    button->HandleMouseEnter();
    button->HandleMouseMove(3, 4);
    EXPECT_FALSE(button->mHovered);
    EXPECT_EQ(recorder.log, "");
    button->Close();
}

// The pixels of the button's area drawn into a picture, as 0xRRGGBB.
std::vector<uint32_t> DrawnPixels(BevelButton* button)
{
    auto* surface = new DrawablePane(R(0, 0, 300, 100), 32, 0);
    Graphics* g = surface->getGraphics();
    button->DrawIntoOffscreen(g);
    std::vector<uint32_t> pixels;
    for (int y = button->mBounds.top; y < button->mBounds.bottom; ++y) {
        for (int x = button->mBounds.left; x < button->mBounds.right; ++x) {
            QZ::RGBColor c;
            g->getPixel(x, y, c);
            pixels.push_back((uint32_t)(c.red >> 8) << 16 | (uint32_t)(c.green >> 8) << 8 | (c.blue >> 8));
        }
    }
    g->Release();
    surface->removeReference();
    return pixels;
}

void BevelDrawing(NativeWindow* w)
{
    auto* shortTitle =
        new BevelButton(nullptr, SystemFont(), w, 0, R(10, 70, 130, 90), string("Id"), kBevelButtonHeader);
    auto* wideTitle = new BevelButton(nullptr, SystemFont(), w, 0, R(140, 70, 200, 90),
                                      string("A heading far too wide for its column"), kBevelButtonHeader);
    Settle();
    for (BevelButton* button : {shortTitle, wideTitle}) {
        button->setValue(1);
        const std::vector<uint32_t> up = DrawnPixels(button);
        button->setValue(1);
        ASSERT_EQ(button->mSortDirection, -1);
        const std::vector<uint32_t> down = DrawnPixels(button);
        if (button == shortTitle)
            EXPECT_NE(up, down) << "the triangle points the direction";
        else
            EXPECT_EQ(up, down) << "no triangle beside a title that fills the button";
    }
    Settle();
    SaveWindowPNG(GTK_WIDGET(w->mGtkWindow), QZ_SCREENSHOT_DIR "/bevel_buttons.png");
    shortTitle->Close();
    wideTitle->Close();
}

void ListBoxPanesUnderX()
{
    GTKHelper::Init();
    auto* w = new NativeWindow("list panes", R(60, 60, 460, 400));
    w->Show();
    BevelValueAndDirection(w);
    BevelMouse(w);
    BevelDrawing(w);
    w->Close();
    Settle();
}

TEST(ListBoxPanesDeathTest, UnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(ListBoxPanesUnderX), ::testing::ExitedWithCode(0), "");
}

}  // namespace
