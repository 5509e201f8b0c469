// The list box's panes on a native window, under X, in one child process:
// the bevel buttons of header rows (value and direction, the mouse road to
// the delegate, the disabled state, the title cut to its width and the
// sort triangle drawn); the column layer (width expressions, headings,
// the header row, clicks and border drags); the scrolling layer (content
// rectangles and scroller ranges).
#include "Common/controls/BevelButton.h"
#include "Common/controls/ScrollingListbox.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/framework/WindowFixtures.h"
#include "support/GtkChecks.h"
#include "support/RaiseRecorder.h"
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

// A list of the scrolling layer that logs what the layers above would
// redraw and sort.
class TestList : public ScrollingListbox {
public:
    TestList(SubPane* parent, QZ::Rect bounds) : ScrollingListbox(parent, 0, bounds) {}
    void InvalidateCell(long row, long column) override { Add("cell", row, column); }
    void InvalidateRow(long row) override { Add("row", row); }
    void InvalidateColumn(long column) override { Add("column", column); }
    void InvalidateRowAndAllAfter(long row) override { Add("rows from", row); }
    void InvalidateColumnAndAllAfter(long column) override { Add("columns from", column); }
    void ListboxHeaderPress(long column) override { Add("press", column); }
    long GetRowCount() override { return rows; }
    void Add(const char* what, long a, long b = -2)
    {
        log += std::string(what) + " " + std::to_string(a) + (b == -2 ? "" : "," + std::to_string(b)) + ";";
    }
    // Sets the column count and the width texts, then lays them out.
    void Columns(const std::vector<const char*>& texts)
    {
        mColumnCount = (int32_t)texts.size();
        for (size_t i = 0; i < texts.size(); ++i) mColumns[i].widthText = string(texts[i]);
        ReCalculateColumnWidths();
    }
    std::vector<int> Widths()
    {
        std::vector<int> widths;
        for (long i = 0; i < mColumnCount; ++i) widths.push_back(GetColWidthActual(i));
        return widths;
    }
    long rows = 0;
    std::string log;
};

// Bounds whose content (inside the frame's insets 1, 1, 2, 2) is
// `contentWidth` wide.
QZ::Rect ListBounds(int contentWidth, int top = 10, int height = 200)
{
    return R(10, top, 10 + contentWidth + 3, top + height);
}

void ColumnWidths(NativeWindow* w)
{
    RaiseRecorder raises;
    UnsupportedFormatExceptionClass();
    struct Case {
        int contentWidth;
        std::vector<const char*> texts;
        std::vector<int> widths;
    };
    const std::vector<Case> cases = {
        {400, {"", "*", "2*", "25%", "40"}, {65, 65, 130, 100, 40}},
        {401, {"", "*", "2*", "25%", "40"}, {65, 65, 130, 100, 40}},  // one pixel stays unassigned
        {401, {"40", "*", "*"}, {40, 180, 181}},                     // the last star takes the rest
        {400, {"100", "abc", "50"}, {100, 150, 50}},                 // an equal part of what is left
        {400, {"-5", "2.5*", "25%"}, {0, 300, 100}},
    };
    for (const Case& c : cases) {
        auto* list = new TestList(w, ListBounds(c.contentWidth));
        list->Columns(c.texts);
        EXPECT_EQ(list->Widths(), c.widths) << c.contentWidth << " wide, first text " << c.texts[0];
        if (c.texts[0] == std::string("40")) EXPECT_EQ(list->mNominalLastStarWidth, 180);
        list->Close();
    }
    EXPECT_EQ(raises.messages(), (std::vector<std::string>{"Unrecognized expression 'abc'"}));

    auto* list = new TestList(w, ListBounds(400));
    list->Columns({"100", "*"});
    raises.clear();
    list->SetColWidthExpression(0, string("wide"));
    list->SetMinColWidthExpression(0, string("2*"));
    EXPECT_EQ(raises.messages(),
              (std::vector<std::string>{"Unrecognized expression 'wide'",
                                        "MinWidthExpression doesn't support the Asterisk ('*') format."}));
    EXPECT_EQ(std::string(list->GetColWidthExpression(0).CString()), "100") << "a refused text changes nothing";
    list->SetMaxColWidthExpression(1, string("-1"));
    EXPECT_EQ(list->GetMaxColWidthActual(1), -1) << "no maximum";
    list->SetMaxColWidthExpression(1, string("50%"));
    EXPECT_EQ(list->GetMaxColWidthActual(1), 200);
    list->SetColWidthExpression(0, string("25%"));
    EXPECT_EQ(list->Widths(), (std::vector<int>{100, 300}));
    // Pixels set directly rewrite the text in its own form when read.
    list->mTotalStarShares = 0;
    list->SetColWidthActual(0, 150);
    EXPECT_EQ(std::string(list->GetColWidthExpression(0).CString()), "37.5%");
    list->Close();
}

void HeaderRow(NativeWindow* w)
{
    auto* list = new TestList(w, ListBounds(300, 120, 150));
    list->Columns({"100", "*", "50"});
    list->SetHeadingNames(-1, string("Alpha\tBeta\rGamma"));
    list->UpdateHeaders();
    EXPECT_EQ(list->HeaderButtonCount(), 5) << "a filler at each end";
    std::vector<std::string> titles;
    for (CommonListboxHeader* node = list->mHeaders; node; node = node->mNext)
        titles.push_back(node->mButton->mTitle.CString());
    EXPECT_EQ(titles, (std::vector<std::string>{"", "Alpha", "Beta", "2", ""}));
    const QZ::Rect content = list->GetContentRect();
    EXPECT_EQ(content.top, 120 + 1 + 19) << "the content starts below the header row";
    EXPECT_EQ(list->GetHeaderRect().bottom, 120 + 1 + 19);

    // Clicks on a column button select it; again flips the direction; the
    // fillers never sort.
    CommonListboxHeader* first = list->mHeaders;
    BevelButton* beta = list->HeaderOfColumn(1)->mButton;
    const int y = beta->mBounds.top + 5;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(first->HandleClick(beta->mBounds.left + 20, y, 0));
        beta->HandleMouseUp(beta->mBounds.left + 20, y);
        ReleaseMouse();
    }
    EXPECT_EQ(list->log, "press 1;press 1;");
    EXPECT_EQ(list->sortDirection[1], -1);
    BevelButton* alpha = list->HeaderOfColumn(0)->mButton;
    list->mSortColumn = 1;  // the owner stores the sort column
    list->SetSortColumn(0);
    EXPECT_EQ((std::vector<int>{alpha->getValue(), beta->getValue()}), (std::vector<int>{1, 0}));
    list->log.clear();
    BevelButton* filler = first->mButton;
    list->mColumns[0].width = 0;  // lets a click reach the left filler
    list->UpdateColumnPositions();
    filler->mPressed = 1;
    filler->HandleMouseUp(0, 0);
    EXPECT_EQ(list->log, "") << "fillers never sort";
    list->mColumns[0].width = 100;
    list->UpdateColumnPositions();

    // Border drags: a resizable border moves, the star column gives way.
    list->SetUserResizable(true);
    list->log.clear();
    const int border = alpha->mBounds.right;
    EXPECT_TRUE(first->HandleClick(border, y, 0));
    list->mHeaderTracking = 1;
    first->HandleMouseDrag(border + 30, y);
    EXPECT_EQ(list->Widths(), (std::vector<int>{130, 120, 50}));
    EXPECT_EQ(list->log, "columns from 0;");
    first->HandleMouseDrag(content.left - 40, y);
    EXPECT_LE(list->GetColWidthActual(0), 1) << "clamped at the content's left";
    EXPECT_EQ(list->GetColWidthActual(0) + list->GetColWidthActual(1), 250);
    list->mHeaderTracking = 0;
    ReleaseMouse();

    // The last column's border does nothing while star columns exist.
    list->Columns({"100", "*", "50"});
    const std::vector<int> before = list->Widths();
    BevelButton* last = list->HeaderOfColumn(2)->mButton;
    EXPECT_TRUE(first->HandleClick(last->mBounds.right - 1, y, 0));
    list->mHeaderTracking = 1;
    first->HandleMouseDrag(last->mBounds.right - 20, y);
    EXPECT_EQ(list->Widths(), before);
    list->mHeaderTracking = 0;
    ReleaseMouse();

    list->mColumnCount = 1;
    list->UpdateHeaders();
    EXPECT_EQ(list->HeaderButtonCount(), 3) << "buttons beyond the columns are closed";
    Settle();
    SaveWindowPNG(GTK_WIDGET(w->mGtkWindow), QZ_SCREENSHOT_DIR "/list_header_row.png");
    list->Close();
}

void ScrollerRanges(NativeWindow* w)
{
    auto* list = new TestList(w, R(10, 10, 210, 133));  // 120 pixels of rows inside the frame
    const QZ::Rect header = list->GetHeaderRect();
    EXPECT_EQ((std::vector<int>{header.top, header.left, header.bottom, header.right}), (std::vector<int>{0, 0, 0, 0}))
        << "no headers";
    list->mRowHeight = 12;
    list->mRowHeightKnown = 1;
    list->rows = 25;
    Scroller* v = list->AddVScroller();
    EXPECT_EQ((std::vector<long>{v->GetMaximum(), v->GetPageStep(), v->mKeyboardPageStep}),
              (std::vector<long>{15, 9, 9}));
    list->rows = 40;
    list->AdjustVScroller();
    v->SetValue(20);
    list->rows = 22;
    list->AdjustVScroller();
    EXPECT_EQ(v->GetMaximum(), 20) << "the position stays valid";
    list->rows = 5;
    v->SetValue(0);
    list->AdjustVScroller();
    EXPECT_EQ(v->GetMaximum(), 0);

    const QZ::Rect alone = list->GetContentRect();
    list->AddHScroller();
    const QZ::Rect both = list->GetContentRect();
    EXPECT_EQ((std::vector<int>{alone.right - both.right, alone.bottom - both.bottom}), (std::vector<int>{0, 18}));
    EXPECT_EQ(alone.right, 210 - 2 - 18);
    QZ::Rect placed;
    list->PositionVScroller(&placed);
    EXPECT_EQ(placed.bottom, 133 - 18);
    list->RemoveVScroller();
    EXPECT_EQ(list->mVScroller, nullptr);
    EXPECT_EQ(list->GetContentRect().right, 210 - 2);
    list->Close();
}

void ListBoxPanesUnderX()
{
    GTKHelper::Init();
    auto* w = new NativeWindow("list panes", R(60, 60, 460, 400));
    w->Show();
    BevelValueAndDirection(w);
    BevelMouse(w);
    BevelDrawing(w);
    ColumnWidths(w);
    HeaderRow(w);
    ScrollerRanges(w);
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
