// The list box's panes on a native window, under X, in one child process:
// the bevel buttons of header rows (value and direction, the mouse road to
// the delegate, the disabled state, the title cut to its width and the
// sort triangle drawn); the column layer (width expressions, headings,
// the header row, clicks and border drags); the scrolling layer (content
// rectangles and scroller ranges); the row engine (selection runs, change
// notifications, clicks with modifiers, drags, keys, deferred redraws and
// scrolling); the Listbox pane (Change without nesting, listeners, cells
// and their drawing, rows of no height).
#include "Common/controls/BevelButton.h"
#include "Common/controls/ListboxControl.h"
#include "Common/controls/NuListbox.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/controls/ScrollingListbox.h"
#include "Common/framework/DeferredUpdates.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/framework/FakeButton.h"
#include "Common/framework/WindowFixtures.h"
#include "Common/Linux/GTKDragHelper.h"
#include "Common/Linux/SurfacePixels.h"
#include "support/GtkChecks.h"
#include "support/RaiseRecorder.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <functional>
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
    const Pixels drawn(surface);  // read at once, not a round trip per pixel
    std::vector<uint32_t> pixels;
    for (int y = button->mBounds.top; y < button->mBounds.bottom; ++y) {
        for (int x = button->mBounds.left; x < button->mBounds.right; ++x) pixels.push_back(drawn.At(x, y));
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

// The list drawn into a picture: whether its vertical scroll bar shows the
// same across the track near its top (where a thumb of its own size lies
// at the first row) as half way down (bare trough), as it does when the
// thumb fills the whole track.
bool ThumbFillsTheTrack(ScrollingListbox* list, Scroller* bar, const char* png)
{
    DrawablePane* surface = Surface(240, 160);
    Graphics* g = surface->getGraphics();
    list->DrawIntoOffscreen(g);
    SavePNG(surface, png);
    const Pixels drawn(surface);
    const QZ::Rect& r = bar->mBounds;
    const int nearTop = r.top + 18, halfway = (r.top + r.bottom) / 2;
    bool alike = true;
    for (int x = r.left; x < r.right; ++x) alike = alike && drawn.At(x, nearTop) == drawn.At(x, halfway);
    g->Release();
    surface->removeReference();
    return alike;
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
    EXPECT_EQ((std::vector<long>{v->GetMaximum(), v->GetValue()}), (std::vector<long>{12, 12}))
        << "rows that no longer reach the position: back to where they fill the list";
    list->rows = 5;
    list->AdjustVScroller();
    EXPECT_EQ((std::vector<long>{v->GetMaximum(), v->GetValue()}), (std::vector<long>{0, 0}))
        << "every row fits: back to the first, though the bar has no room";
    // Every row fits: the scroll bar's thumb fills its trough, as on a bar
    // that cannot scroll; rows beyond the frame give it room again.
    GtkAdjustment* shown = gtk_range_get_adjustment(GTK_RANGE(v->mWidget));
    EXPECT_FALSE(v->mEnabled);
    EXPECT_EQ(shown->page_size, shown->upper - shown->lower) << "one page covers the whole range";
    EXPECT_GT(shown->page_size, 0);
    // Drawn into a picture it looks the same.
    EXPECT_TRUE(ThumbFillsTheTrack(list, v, "list_all_rows_fit.png"));
    list->rows = 14;
    list->AdjustVScroller();
    EXPECT_TRUE(v->mEnabled);
    EXPECT_EQ((std::vector<double>{shown->lower, shown->upper, shown->page_size}), (std::vector<double>{0, 4, 0}));
    EXPECT_FALSE(ThumbFillsTheTrack(list, v, "list_rows_beyond.png"));
    list->rows = 5;
    list->AdjustVScroller();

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

// The engine with a provider and delegate that log, rows of 12 pixels.
class EngineList : public NuListbox, public NuListboxProvider, public NuListboxDelegate {
public:
    EngineList(SubPane* parent, QZ::Rect bounds, bool multiple, bool uniform = true)
        : NuListbox(this, this, parent, 0, bounds, uniform, multiple)
    {
        mRowHeight = 12;
        mRowHeightKnown = 1;
    }
    long GetRowHeight(long) override { return rowHeight; }
    void InvalidateCell(long row, long column) override { Add("cell", row, column); }
    void InvalidateRow(long) override {}
    void InvalidateColumn(long) override {}
    void InvalidateRowAndAllAfter(long row) override { Add("rows from", row); }
    void InvalidateColumnAndAllAfter(long) override {}
    void HandleDrawEnvironment(Graphics*, const QZ::Rect&) override {}
    void HandleDrawRow(Graphics*, long, const QZ::Rect&, bool) override {}
    void HandleHighlightRow(Graphics*, long, const QZ::Rect&, bool) override {}
    void HandleExternalClick(int x, int y, int) override { Add("header click", x, y); }
    bool HandleRowClick(long, int, int, int) override { return false; }
    void ListboxDoubleClick(NuListbox*) override { log += "double;"; }
    void ListboxSelChanging(NuListbox*) override { log += "changing;"; }
    void ListboxSelChange(NuListbox*) override { log += "change;"; }
    void ListboxScrolled(NuListbox*, long pixels) override { Add("scrolled", pixels); }
    void Add(const char* what, long a, long b = -2)
    {
        log += std::string(what) + " " + std::to_string(a) + (b == -2 ? "" : "," + std::to_string(b)) + ";";
    }
    // The runs in list order, "{first,count}" each.
    std::string Runs()
    {
        std::string text;
        for (SelectionRun* r = mRuns; r; r = r->next)
            text += "{" + std::to_string(r->first) + "," + std::to_string(r->count) + "}";
        return text;
    }
    void Select(std::initializer_list<long> rows)
    {
        ClearSelection();
        for (long row : rows) setSelected(row, true);
    }
    // Window coordinates of a point in the row.
    int RowY(long row) { return GetContentRect().top + (int)(row - mFirstVisibleRow) * 12 + 3; }
    int RowX() { return GetContentRect().left + 5; }
    std::string log;
    long rowHeight = 12;
};

void SelectionRuns(NativeWindow* w)
{
    auto* list = new EngineList(w, R(10, 10, 210, 133), true);
    list->InsertRows(0, 10);
    struct Case {
        const char* what;
        std::function<void(EngineList*)> change;
        const char* runs;
    };
    const std::vector<Case> cases = {
        {"rows 1..6", [](EngineList* l) { l->SpreadSelection(1, 6); }, "{1,6}"},
        {"remove 3..4 from {1,6}", [](EngineList* l) { l->RemoveRows(3, 2); }, "{1,2}{3,2}"},
        {"insert 2 at 3 into {1,6}",
         [](EngineList* l) {
             l->InsertRows(10, 2);
             l->Select({1, 2, 3, 4, 5, 6});
             l->InsertRows(3, 2);
         },
         "{1,2}{5,4}"},
        {"deselect inside splits", [](EngineList* l) { l->setSelected(6, false); }, "{1,2}{5,1}{7,2}"},
        {"select beside a run grows it", [](EngineList* l) { l->setSelected(6, true); }, "{1,2}{5,2}{7,2}"},
        {"a lone row goes to the head", [](EngineList* l) { l->setSelected(11, true); }, "{11,1}{1,2}{5,2}{7,2}"},
        {"deselect the ends", [](EngineList* l) {
             l->setSelected(11, false);
             l->setSelected(1, false);
             l->setSelected(8, false);
         },
         "{2,1}{5,2}{7,1}"},
        {"remove a whole run and shift", [](EngineList* l) { l->RemoveRows(0, 3); }, "{2,2}{4,1}"},
        {"insert at the first row of a run moves the run whole", [](EngineList* l) { l->InsertRows(2, 1); },
         "{3,2}{5,1}"},
    };
    for (const Case& c : cases) {
        c.change(list);
        EXPECT_EQ(list->Runs(), c.runs) << c.what;
    }
    EXPECT_EQ((std::vector<long>{list->Selection(), list->lastSelection(), list->getSelCount()}),
              (std::vector<long>{3, 5, 3}));
    long row = -1;
    std::vector<long> rows;
    while (list->nextSelectedRow(row)) rows.push_back(row);
    EXPECT_EQ(rows, (std::vector<long>{3, 4, 5}));

    // SelectAll: nothing and no notices when everything is selected.
    list->SelectAll();
    list->log.clear();
    list->SelectAll();
    EXPECT_EQ(list->log, "");
    list->setSelected(list->GetCount() - 1, false);
    list->log.clear();
    list->SelectAll();
    EXPECT_EQ(list->Runs(), "{0," + std::to_string(list->GetCount()) + "}");
    EXPECT_EQ(list->log, "changing;cell -1,-1;change;");
    list->Close();
}

void ClicksAndKeys(NativeWindow* w)
{
    auto* list = new EngineList(w, R(10, 150, 210, 273), true);
    list->InsertRows(0, 20);
    list->AddVScroller();
    // Plain click on 5, Shift-click on 2: rows 2..5, anchor 5, one pair
    // of notices per click.
    list->log.clear();
    EXPECT_TRUE(list->HandleClick(list->RowX(), list->RowY(5), 0));
    EXPECT_TRUE(list->HandleClick(list->RowX(), list->RowY(2), kModifierShift));
    EXPECT_EQ(list->Runs().size() > 0, true);
    EXPECT_EQ((std::vector<long>{list->Selection(), list->lastSelection(), list->getSelCount(), list->mAnchorRow}),
              (std::vector<long>{2, 5, 4, 5}));
    EXPECT_EQ(list->log, "changing;change;changing;change;");

    // A Control-click on a selected row deselects it; the drag from there
    // deselects what it passes.
    list->HandleClick(list->RowX(), list->RowY(3), kModifierControl);
    EXPECT_FALSE(list->getSelected(3));
    list->HandleMouseDrag(list->RowX(), list->RowY(5));
    EXPECT_EQ(list->getSelCount(), 1) << "rows 3..5 deselected";
    EXPECT_TRUE(list->getSelected(2));

    // Double clicks: same row, same modifiers, no drag in between.
    list->log.clear();
    list->HandleClick(list->RowX(), list->RowY(7), 0);
    list->HandleClick(list->RowX(), list->RowY(7), 0);
    EXPECT_EQ(list->log, "changing;change;double;");
    list->mLastClickTime = 0;
    list->log.clear();
    list->HandleClick(list->RowX(), list->RowY(8), 0);
    list->HandleClick(list->RowX(), list->RowY(8), kModifierControl);
    EXPECT_EQ(list->log.find("double"), std::string::npos) << "other modifiers";
    list->mLastClickTime = 0;
    list->HandleClick(list->RowX(), list->RowY(9), 0);
    list->HandleMouseDrag(list->RowX(), list->RowY(10));
    list->mNoDoubleClick = 1;  // as the drag left it until the release
    list->log.clear();
    list->HandleClick(list->RowX(), list->RowY(9), 0);
    EXPECT_EQ(list->log.find("double"), std::string::npos) << "a drag to another row";

    // A click above the rows goes to the header.
    list->SetHeadingNames(-1, string("A"));
    list->UpdateHeaders();
    list->log.clear();
    const QZ::Rect content = list->GetContentRect();
    list->HandleClick(content.left + 4, content.top - 5, 0);
    EXPECT_EQ(list->log,
              "header click " + std::to_string(content.left + 4) + "," + std::to_string(content.top - 5) + ";");

    // Keys.
    list->Select({4, 7});
    list->HandleKeyPress(30, 0, 0);
    EXPECT_EQ(list->Runs(), "{4,1}") << "Up collapses to the lowest";
    EXPECT_EQ(list->mFocusRow, 4);
    list->HandleKeyPress(31, 0, kModifierShift);
    EXPECT_EQ(list->Runs(), "{4,2}") << "Shift-Down adds below";
    list->HandleKeyPress(31, 0, 0);
    EXPECT_EQ(list->Runs(), "{5,1}");
    list->HandleKeyPress(31, 0, 0);
    EXPECT_EQ(list->Runs(), "{6,1}");
    list->ClearSelection();
    list->HandleKeyPress(31, 0, 0);
    EXPECT_EQ(list->Runs(), "{0,1}") << "nothing selected: row 0";
    EXPECT_FALSE(list->HandleKeyPress(31, 0, kModifierCommand));
    EXPECT_FALSE(list->HandleKeyPress('a', 0, 0));
    list->HandleKeyPress(4, 0, 0);
    EXPECT_EQ(list->mVScroller->GetValue(), list->mVScroller->GetMaximum()) << "End";
    EXPECT_EQ(list->GetScrollRow(), list->mVScroller->GetMaximum());
    list->HandleKeyPress(11, 0, 0);
    EXPECT_EQ(list->mVScroller->GetValue(), list->mVScroller->GetMaximum() - list->mVScroller->mKeyboardPageStep);
    list->HandleKeyPress(1, 0, 0);
    EXPECT_EQ(list->GetScrollRow(), 0) << "Home";
    list->SetSelection(19, true);
    EXPECT_GT(list->GetScrollRow(), 0) << "revealed";
    list->Close();
}

void DeferredRedraws(NativeWindow* w)
{
    auto* list = new EngineList(w, R(220, 10, 400, 133), false);
    list->mContentInvalid = 0;  // as after the owner's full redraw
    list->log.clear();
    for (int i = 0; i < 1000; ++i) list->InsertRows(list->GetCount(), 1);
    EXPECT_EQ(list->log, "") << "nothing redrawn yet";
    applyDeferredUpdates();
    EXPECT_EQ(list->log, "cell -1,-1;") << "one redraw for the whole pass";
    EXPECT_EQ(list->mPendingUpdate, nullptr);
    list->log.clear();
    list->mContentInvalid = 0;
    list->RemoveRows(2, 1);
    list->RemoveRows(2, 1);
    list->InsertRows(0, 1);
    EXPECT_EQ(list->log, "rows from 0;") << "a change elsewhere redraws from its row at once";
    applyDeferredUpdates();

    // Uniform heights report the scroll in pixels; per-row heights never.
    list->AddVScroller();
    list->log.clear();
    list->SetScrollRow(3);
    EXPECT_EQ(list->log, "scrolled -36;");
    auto* varied = new EngineList(w, R(220, 150, 400, 273), false, false);
    varied->InsertRows(0, 50);
    varied->AddVScroller();
    varied->log.clear();
    varied->SetScrollRow(3);
    EXPECT_EQ(varied->GetScrollRow(), 3);
    EXPECT_EQ(varied->log, "");
    varied->Close();

    // Rows of no height divide nothing by zero.
    list->rowHeight = 0;
    long row;
    int x, y;
    EXPECT_TRUE(list->RowFromPoint(list->RowX(), list->GetContentRect().top, row, x, y));
    EXPECT_EQ(row, list->GetScrollRow());
    list->revealRow(500);
    list->InsertRows(0, 1);
    list->Close();
}

// A Listbox record as the kernel makes one: zero-filled, one column.
struct OwnerRecord {
    OwnerRecord()
    {
        cls = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
        cls->instanceSize = sizeof(ListboxControl);
        object = RuntimeNewObject(cls);
        record = reinterpret_cast<ListboxControl*>(object);
        record->columnCount = 1;
        record->defaultRowHeight = -1;
    }
    ~OwnerRecord() { RuntimeUnlockObject(object); }
    RuntimeClass* cls;
    RuntimeObject* object;
    ListboxControl* record;
};

RuntimeListbox* sChangeList;
int sChanges;

void ChangeSettingListIndex(RuntimeObject*)
{
    ++sChanges;
    sChangeList->SetSelection(sChangeList->Selection() + 1, false);
}

uint8_t KeyDownTakesAll(RuntimeObject*, stringStorage*)
{
    return 1;
}

CellEntry* TextCell(const char* text)
{
    auto* cell = new CellEntry(0);
    cell->text = string(text);
    return cell;
}

void ListboxPane(NativeWindow* w)
{
    RaiseRecorder raises;
    OwnerRecord owner;
    owner.record->selectionType = 1;
    auto* list = new RuntimeListbox(owner.record, w, 0, R(10, 150, 250, 300));
    EXPECT_EQ(list->mMultipleSelection, 1) << "SelectionType multiple";
    EXPECT_EQ(std::string(list->mHeadings[0].CString()), "0") << "the first heading of a new list";
    for (const char* text : {"one", "two", "three", "four"}) list->AddItem(TextCell(text), 0, -1);
    EXPECT_EQ(list->GetCount(), 4);

    // A Change handler that sets ListIndex fires no nested Change.
    sChangeList = list;
    sChanges = 0;
    list->mHandlers[kListChange] = (void*)ChangeSettingListIndex;
    list->SetSelection(0, false);
    EXPECT_EQ(sChanges, 1);
    EXPECT_EQ(list->Selection(), 1) << "the handler's own change took place";
    list->mHandlers[kListChange] = nullptr;

    // KeyDown answering True takes every key from the list.
    list->mHandlers[kListKeyDown] = (void*)KeyDownTakesAll;
    EXPECT_TRUE(list->HandleKeyPress(31, 0, 0));
    EXPECT_EQ(list->Selection(), 1) << "no navigation";
    list->mHandlers[kListKeyDown] = nullptr;

    // Cells; removing rows keeps the store and the engine in step.
    list->GetItemCell(2, 1, true)->text = string("2,1");
    list->RemoveItem(0);
    EXPECT_EQ((std::vector<long>{list->GetCount(), list->mStore.Count()}), (std::vector<long>{3, 3}));
    EXPECT_EQ(std::string(list->GetItemCell(1, 1, false)->text.CString()), "2,1");
    list->InvalidateCell(-2, 0);
    EXPECT_EQ(raises.count("OutOfBoundsException"), 1) << "a row below -1";

    // Listeners: one registration of a twice-registered object goes.
    RuntimeObject* listener = RuntimeNewObject(owner.cls);
    list->addLSNR(listener);
    list->addLSNR(listener);
    list->removeLSNR(listener);
    EXPECT_EQ(list->mListeners.GetCount(), 1);
    EXPECT_EQ(listener->refCount, 2);

    // DefaultRowHeight 0: rows of no height, nothing divides by it.
    owner.record->defaultRowHeight = 0;
    list->MakeSureRowVisible(2);
    long row;
    int x, y;
    list->RowFromPoint(list->GetContentRect().left + 2, list->GetContentRect().top, row, x, y);
    owner.record->defaultRowHeight = -1;
    EXPECT_GT(list->GetRowHeight(-1), 0) << "the font's height again";
    list->Close();
    EXPECT_EQ(listener->refCount, 1) << "closing releases the listeners";
    RuntimeUnlockObject(listener);
}

// The widths CellBackgroundPaint's Graphics reported, by column.
std::string sPaintLog;

uint8_t LogPaintWidth(RuntimeObject*, RuntimeObject* g, int32_t row, int32_t column)
{
    Graphics* drawing = reinterpret_cast<RuntimeGraphics*>(g)->mGraphics;
    if (row == 0) sPaintLog += std::to_string(column) + ":" + std::to_string(drawing->mPane->mWidth) + ";";
    return 0;
}

// A 3 x 3 list with a header, a selected row, a check box column and a
// right-aligned column, for a person to look at.
void ListboxPicture(NativeWindow* w)
{
    OwnerRecord owner;
    owner.record->columnType[1] = kCellTypeCheckbox;
    owner.record->columnAlignment[2] = kCellAlignRight;
    owner.record->hasHeading = 1;
    // Inside the window's own bounds: panes outside them are clipped away.
    auto* list = new RuntimeListbox(owner.record, w, 0, R(140, 150, 380, 260));
    list->mColumnCount = 3;
    list->AddVScroller();
    list->SetHeadingNames(-1, string("Name\tDone\tSize"));
    list->UpdateHeaders();
    list->ReCalculateColumnWidths();
    const char* names[3] = {"Apples", "Pears", "Plums"};
    const char* sizes[3] = {"12", "7", "1024"};
    for (int i = 0; i < 3; ++i) {
        const long row = list->AddItem(TextCell(names[i]), 0, -1);
        list->GetItemCell(row, 1, true)->check = i == 1;
        list->GetItemCell(row, 2, true)->text = string(sizes[i]);
    }
    list->SetSelection(1, false);
    list->mHandlers[kListCellBackgroundPaint] = (void*)LogPaintWidth;
    Settle();
    list->InvalidatePane(false);
    Settle();
    EXPECT_EQ(list->mWholeRedrawDue, 0) << "the expose drew the list";
    EXPECT_NE(sPaintLog.find("0:" + std::to_string(list->GetColWidthActual(0)) + ";1:" +
                             std::to_string(list->GetColWidthActual(1)) + ";"),
              std::string::npos)
        << sPaintLog << ": each cell's Graphics is as wide as its column";
    SaveWindowPNG(GTK_WIDGET(w->mGtkWindow), QZ_SCREENSHOT_DIR "/listbox_3x3.png");
    list->Close();
}


// What the list's handlers saw, in order.
std::string sListLog;
RuntimeListbox* sList;

void LogCellAction(RuntimeObject*, int32_t row, int32_t column)
{
    sListLog += "action " + std::to_string(row) + "," + std::to_string(column) + ";";
}

void LogCellLostFocus(RuntimeObject*, int32_t row, int32_t column)
{
    sListLog += "lost " + std::to_string(row) + "," + std::to_string(column) + ";";
}

void RemoveFirstRow(RuntimeObject*, int32_t, int32_t)
{
    sListLog += "remove;";
    sList->RemoveItem(0);
}

void RemoveRowsOnChange(RuntimeObject*)
{
    sListLog += "change;";
    while (sList->GetCount() > 1) sList->RemoveItem(sList->GetCount() - 1);
}

uint8_t CellClickTakesAll(RuntimeObject*, int32_t row, int32_t column, int32_t, int32_t)
{
    sListLog += "cellclick " + std::to_string(row) + "," + std::to_string(column) + ";";
    return 1;
}

uint8_t MouseDownKeeps(RuntimeObject*, int32_t x, int32_t y)
{
    sListLog += "down " + std::to_string(x) + "," + std::to_string(y) + ";";
    return 1;
}

void LogMouseUp(RuntimeObject*, int32_t x, int32_t y)
{
    sListLog += "up " + std::to_string(x) + "," + std::to_string(y) + ";";
}

std::string CellText(RuntimeListbox* list, long row, long column)
{
    CellEntry* cell = list->GetItemCell(row, column, false);
    return cell ? std::string(cell->text.CString(), cell->text.Length()) : std::string();
}

// Column 0 of every row, joined by spaces.
std::string Column0(RuntimeListbox* list)
{
    std::string text;
    for (long row = 0; row < list->GetCount(); ++row) {
        if (row) text += " ";
        text += std::string(list->GetItemRow(row)->indent, '.') + CellText(list, row, 0);
    }
    return text;
}

// A point in the middle of a cell, window coordinates.
std::pair<int, int> CellPoint(RuntimeListbox* list, long row, long column, int dx = -1)
{
    const QZ::Rect r = list->GetCellBounds(row, column);
    return {dx >= 0 ? r.left + dx : (r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

RuntimeListbox* TwoColumnList(NativeWindow* w, ListboxControl* owner, QZ::Rect bounds)
{
    auto* list = new RuntimeListbox(owner, w, 0, bounds);
    list->mColumnCount = 2;
    list->ReCalculateColumnWidths();
    return list;
}

// Clicks in cells: check boxes, editable cells and the editor's Return
// and Escape, CellClick and MouseDown taking the click, rows removed from
// inside CellAction and Change.
void ListboxCellClicks(NativeWindow* w)
{
    OwnerRecord owner;
    owner.record->columnType[1] = kCellTypeEditable;
    auto* list = TwoColumnList(w, owner.record, R(10, 10, 250, 200));
    sList = list;
    for (const char* text : {"zero", "one", "two", "three"}) {
        const long row = list->AddItem(TextCell(text), 0, -1);
        list->GetItemCell(row, 1, true)->text = string((std::string(text) + "!").c_str());
    }
    list->mHandlers[kListCellAction] = (void*)LogCellAction;
    list->mHandlers[kListCellLostFocus] = (void*)LogCellLostFocus;

    // A click on an editable cell opens the editor on its text, all of it
    // selected; Return stores the new text.
    sListLog.clear();
    auto p = CellPoint(list, 1, 1);
    EXPECT_TRUE(list->HandleClick(p.first, p.second, 0));
    EXPECT_EQ((std::vector<long>{list->mEditRow, list->mEditColumn, list->Selection()}),
              (std::vector<long>{1, 1, 1}));
    EditControl* editor = list->EditInstance();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(std::string(editor->GetText(kEncodingUTF8).CString()), "one!");
    EXPECT_EQ((std::vector<int>{editor->GetSelStart(), editor->GetSelEnd()}), (std::vector<int>{0, 4}));
    EXPECT_EQ(list->GetCellType(1, 1), kCellTypeEditable);
    editor->SetText(string("uno"));
    EXPECT_TRUE(list->EditControlHandleKeyPress(editor, (unsigned char)13, 0, 0));
    EXPECT_EQ(CellText(list, 1, 1), "uno");
    EXPECT_EQ(sListLog, "action 1,1;lost 1,1;");
    EXPECT_EQ((std::vector<long>{list->mEditRow, list->Selection()}), (std::vector<long>{-1, 1}));
    EXPECT_FALSE(editor->mVisible);

    // Escape keeps the old text and fires no CellAction.
    sListLog.clear();
    list->EditCell(2, 1);
    editor->SetText(string("dos"));
    EXPECT_TRUE(list->EditControlHandleKeyPress(editor, (unsigned char)27, 0, 0));
    EXPECT_EQ(CellText(list, 2, 1), "two!");
    EXPECT_EQ(sListLog, "lost 2,1;");

    // A check box cell edited in place is editable meanwhile, a check box
    // again after.
    list->GetItemCell(3, 0, true)->type = kCellTypeCheckbox;
    list->EditCell(3, 0);
    EXPECT_EQ(list->GetCellType(3, 0), kCellTypeEditable);
    list->EditCell(2, 1);  // ends the first edit
    EXPECT_EQ(list->GetCellType(3, 0), kCellTypeCheckbox);
    list->CancelEdit();

    // Check boxes: a click in the box toggles and is taken; beside it the
    // row is selected.
    list->SetSelection(-1, false);
    sListLog.clear();
    p = CellPoint(list, 3, 0, 4 + 6);
    EXPECT_TRUE(list->HandleClick(p.first, p.second, 0));
    EXPECT_EQ(list->GetItemCell(3, 0, false)->check, 1);
    EXPECT_EQ(sListLog, "action 3,0;");
    EXPECT_EQ(list->getSelCount(), 0) << "the click was the check box's";
    p = CellPoint(list, 3, 0, 40);
    list->HandleClick(p.first, p.second, 0);
    EXPECT_EQ(list->GetItemCell(3, 0, false)->check, 1);
    EXPECT_EQ(list->Selection(), 3);

    // CellClick answering True takes the click from everything else.
    list->mHandlers[kListCellClick] = (void*)CellClickTakesAll;
    sListLog.clear();
    p = CellPoint(list, 0, 1);
    list->HandleClick(p.first, p.second, 0);
    EXPECT_EQ(sListLog, "cellclick 0,1;");
    EXPECT_EQ((std::vector<long>{list->Selection(), list->mEditRow}), (std::vector<long>{3, -1}));
    list->mHandlers[kListCellClick] = nullptr;

    // MouseDown answering True: nothing selected, MouseUp gets pane
    // coordinates.
    list->mHandlers[kListMouseDown] = (void*)MouseDownKeeps;
    list->mHandlers[kListMouseUp] = (void*)LogMouseUp;
    sListLog.clear();
    p = CellPoint(list, 0, 0);
    list->HandleClick(p.first, p.second, 0);
    list->HandleMouseUp(p.first + 1, p.second);
    ReleaseMouse();
    const int px = p.first - 10, py = p.second - 10;
    EXPECT_EQ(sListLog, "down " + std::to_string(px) + "," + std::to_string(py) + ";up " + std::to_string(px + 1) +
                            "," + std::to_string(py) + ";");
    EXPECT_EQ(list->Selection(), 3);
    list->mHandlers[kListMouseDown] = list->mHandlers[kListMouseUp] = nullptr;

    // Rows removed while an edit ends, and from inside Change: nothing
    // left pointing past the rows.
    list->mHandlers[kListCellAction] = (void*)RemoveFirstRow;
    list->EditCell(3, 1);
    list->CommitEdit();
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->mEditRow, -1);
    list->mHandlers[kListCellAction] = nullptr;
    list->mHandlers[kListChange] = (void*)RemoveRowsOnChange;
    p = CellPoint(list, 2, 0, 40);
    sListLog.clear();
    list->HandleClick(p.first, p.second, 0);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(sListLog, "change;");
    for (long row : {(long)list->mAnchorRow, (long)list->mLastClickedRow, (long)list->mFocusRow, list->lastSelection()})
        EXPECT_LT(row, 1);
    list->mHandlers[kListChange] = nullptr;
    list->Close();
}

void AddChildRows(RuntimeObject*, int32_t row)
{
    // As the class's AddRow does while a folder opens.
    for (const char* text : {"c", "A", "b"}) {
        const long at = sList->ParentInsertRow(sList->mExpandingRow);
        sList->InsertItem(at, TextCell(text), sList->GetItemIndent(row) + 1, -1);
    }
}

uint8_t CompareByLength(RuntimeObject*, int32_t row1, int32_t row2, int32_t column, int32_t* result)
{
    *result = (int32_t)(CellText(sList, row1, column).size() - CellText(sList, row2, column).size());
    return 1;
}

// Folders opened by ExpandRow and closed; sorting by a header click,
// levels apart, the one selected row followed.
void ListboxHierarchyAndSort(NativeWindow* w)
{
    OwnerRecord owner;
    owner.record->hasHeading = 1;
    auto* list = new RuntimeListbox(owner.record, w, 0, R(10, 10, 250, 260));
    sList = list;
    list->mHierarchical = 1;
    list->mColumnCount = 1;
    list->ReCalculateColumnWidths();
    list->UpdateHeaders();
    list->AddItem(TextCell("pears"), 0, RowEntry::kCollapsedFolder);
    list->AddItem(TextCell("Apples"), 0, RowEntry::kCollapsedFolder);
    list->AddItem(TextCell(""), 0, -1);
    list->mHandlers[kListExpandRow] = (void*)AddChildRows;

    // A click on the triangle opens the folder; the children come under it
    // one level deeper, in the order added.
    const QZ::Rect r = list->GetCellBounds(1, 0);
    list->HandleClick(r.left + 8, (r.top + r.bottom) / 2, 0);
    EXPECT_EQ(Column0(list), "pears Apples .c .A .b ");
    EXPECT_EQ(list->GetItemRow(1)->state, RowEntry::kExpandedFolder);
    list->SetSelection(0, false);
    EXPECT_TRUE(list->HandleCmdKeyPress(29, 0, 0)) << "right arrow opens the selected folder";
    EXPECT_EQ(Column0(list), "pears .c .A .b Apples .c .A .b ");

    // Ascending by a click on the heading: case ignored, empty first, every
    // level apart; the selected row stays selected where it went.
    list->SetSelection(3, false);  // pears' "b"
    CommonListboxHeader* header = list->HeaderOfColumn(0);
    ASSERT_NE(header, nullptr);
    const QZ::Rect hb = header->mButton->mBounds;
    list->HandleClick(hb.left + 5, hb.top + 5, 0);
    header->mButton->HandleMouseUp(hb.left + 5, hb.top + 5);
    ReleaseMouse();
    EXPECT_EQ(list->mSortColumn, 0);
    EXPECT_EQ(Column0(list), " Apples .A .b .c pears .A .b .c");
    EXPECT_EQ(list->Selection(), 7) << "pears' b";

    // Descending; CompareRows decides (by length) where it answers.
    list->sortDirection[0] = -1;
    list->ListboxResort(0);
    EXPECT_EQ(Column0(list), "pears .c .b .A Apples .c .b .A ");
    list->mHandlers[kListCompareRows] = (void*)CompareByLength;
    list->sortDirection[0] = 1;
    list->ListboxResort(0);
    std::string top;
    for (long row = 0; row < list->GetCount(); ++row)
        if (list->GetItemIndent(row) == 0) top += CellText(list, row, 0) + "/";
    EXPECT_EQ(top, "/pears/Apples/") << "by length";
    EXPECT_EQ(list->GetItemIndent(2) + list->GetItemIndent(3) + list->GetItemIndent(4), 3) << "children kept under";
    list->mHandlers[kListCompareRows] = nullptr;

    // Left arrow closes; the children go.
    list->SetSelection(1, false);
    EXPECT_TRUE(list->HandleCmdKeyPress(28, 0, 0));
    EXPECT_EQ(list->GetCount(), 6);
    EXPECT_FALSE(list->CollapseItem(1)) << "already closed";
    list->Close();
}

// InitialValue's rows, cells and headings; rows reordered by a drop.
void ListboxContentAndReorder(NativeWindow* w)
{
    OwnerRecord owner;
    auto* list = TwoColumnList(w, owner.record, R(10, 10, 250, 200));
    struct Case {
        const char* text;
        uint8_t heading;
        const char* rows;  // column 0 of every row
        const char* heading0;
    } cases[] = {
        {"a\tb\nc", 0, "a c", "0"},
        {"a\n\nb\n", 0, "a  b", "0"},
        {"\tSize\nx\t1\t\n", 1, "x", "0"},
        {"Name\tSize\nx\t1", 1, "x", "Name"},
    };
    for (const Case& c : cases) {
        owner.record->hasHeading = c.heading;
        string value(c.text);
        owner.record->initialValue = value.GetStringStorage();
        list->ResetInitialContent();
        owner.record->initialValue = nullptr;
        EXPECT_EQ(Column0(list), c.rows) << c.text;
        EXPECT_EQ(std::string(list->mHeadings[0].CString()), c.heading0) << c.text;
    }
    EXPECT_EQ(CellText(list, 0, 1), "1");
    EXPECT_EQ(list->GetItemCell(0, 2, false), nullptr) << "a tab ending the line makes no cell";

    // Rows 1 and 2 dropped above row 4: 0 3 1 2 4, the moved rows
    // selected.
    list->ResetContent();
    for (const char* text : {"0", "1", "2", "3", "4"}) list->AddItem(TextCell(text), 0, -1);
    list->SetSelection(1, false);
    list->setSelected(2, true);
    auto drop = [&](long dropRow) {
        list->mDragReorder = 1;
        list->mDraggedRows = new SimpleVector<long>;
        list->mDraggedRows->push_back(1);
        list->mDraggedRows->push_back(2);
        list->mDropRow = (int32_t)dropRow;
        const bool done = list->CompleteDragReorder();
        delete list->mDraggedRows;
        list->mDraggedRows = nullptr;
        list->mDragReorder = 0;
        return done;
    };
    EXPECT_FALSE(drop(2)) << "onto the block's own second row";
    EXPECT_EQ(Column0(list), "0 1 2 3 4");
    EXPECT_TRUE(drop(4));
    EXPECT_EQ(Column0(list), "0 3 1 2 4");
    EXPECT_EQ((std::vector<long>{list->Selection(), list->lastSelection(), list->getSelCount()}),
              (std::vector<long>{2, 3, 2}));
    list->Close();
}

// The pointer's way during a row drag, in screen coordinates: each point
// is reached from the drag's own event loop, then the button goes up.
std::vector<std::pair<int, int>> sDragWay;
size_t sDragStep;
bool sDragReleased;
// Where the window is saved as a picture just before the button goes up,
// with the insertion marker showing; none for no picture.
std::string sDragPicture;
NativeWindow* sDragWindow;

gboolean NextDragStep(gpointer)
{
    if (sDragStep < sDragWay.size()) {
        FakePointerTo(sDragWay[sDragStep].first, sDragWay[sDragStep].second);
        ++sDragStep;
        return TRUE;
    }
    if (!sDragPicture.empty()) SaveWindowPNG(GTK_WIDGET(sDragWindow->mGtkWindow), sDragPicture);
    FakeButton1(false);
    sDragReleased = true;
    return FALSE;
}

// Presses the X server's button at window point `from` of `w` and moves the
// pointer a little (a drag), then to each of `to` in turn, and lets go
// there.
void DragWithThePointer(NativeWindow* w, QZ::Point from, const std::vector<QZ::Point>& to)
{
    gint originX = 0, originY = 0;
    gdk_window_get_origin(w->TopGdkWindow(), &originX, &originY);
    sDragWay.clear();
    sDragWay.push_back({originX + from.h, originY + from.v + 2});
    for (const QZ::Point& p : to) sDragWay.push_back({originX + p.h, originY + p.v});
    sDragStep = 0;
    sDragReleased = false;
    sDragWindow = w;
    FakePointerTo(originX + from.h, originY + from.v);
    Settle();
    FakeButton1(true);
    g_timeout_add(60, NextDragStep, nullptr);
    EXPECT_TRUE(WaitFor([] { return sDragReleased && !GTKDragHelper::IsDragInProgress(); }));
    Settle();
}

// Rows 1 and 2 of five dragged with the pointer to the boundary above row
// 4, on lists at the window's corner and away from it: the drop row is
// found where the pointer is, whatever the list's place.
void ListboxRowDragsWithThePointer(NativeWindow* w)
{
    const struct {
        int left, top;
    } places[] = {{0, 0}, {10, 10}, {40, 120}};
    for (const auto& place : places) {
        OwnerRecord owner;
        owner.record->selectionType = 1;
        auto* list = new RuntimeListbox(owner.record, w, 0, R(place.left, place.top, place.left + 200, place.top + 120));
        list->mDragReorderEnabled = 1;
        for (const char* text : {"0", "1", "2", "3", "4"}) list->AddItem(TextCell(text), 0, -1);
        list->SetSelection(1, false);
        list->setSelected(2, true);
        Settle();
        const QZ::Rect content = list->GetContentRect();
        const int h = (int)list->GetRowHeight(-1), x = content.left + 10;
        // The lower half of row 3, then the upper half of row 4.
        sDragPicture = place.top == 120 ? QZ_SCREENSHOT_DIR "/listbox_row_drag.png" : "";
        DragWithThePointer(w, QZ::Point{content.top + h + h / 2, x},
                           {QZ::Point{content.top + 4 * h - 2, x}, QZ::Point{content.top + 4 * h + 1, x + 1}});
        const std::string at = std::to_string(place.left) + "," + std::to_string(place.top);
        EXPECT_EQ(Column0(list), "0 3 1 2 4") << "a list at " << at;
        EXPECT_EQ((std::vector<long>{list->Selection(), list->lastSelection()}), (std::vector<long>{2, 3})) << at;
        list->Close();
        Settle();
    }

    // The scroll zones, at the points the drag gives the list: its own.
    OwnerRecord owner;
    auto* list = new RuntimeListbox(owner.record, w, 0, R(40, 120, 240, 220));
    for (int i = 0; i < 30; ++i) list->AddItem(TextCell(std::to_string(i).c_str()), 0, -1);
    list->AddVScroller();
    list->AdjustVScroller();
    list->mVScroller->SetValue(5);
    list->mDragReorder = 1;
    // The upper half of the third row shown (row 7): the drop goes above it.
    const int h = (int)list->GetRowHeight(-1);
    const int middle = list->GetContentRect().top - list->mBounds.top + 2 * h + 1;
    list->HandleDragOver(20, middle, nullptr);
    EXPECT_EQ(list->mVScroller->GetValue(), 5) << "the middle of the list scrolls nothing";
    EXPECT_EQ(list->mDropRow, 7);
    list->HandleDragOver(20, 1, nullptr);
    EXPECT_LT(list->mVScroller->GetValue(), 5) << "the top zone scrolls up";
    const long up = list->mVScroller->GetValue();
    list->HandleDragOver(20, list->mHeight - 1, nullptr);
    EXPECT_GT(list->mVScroller->GetValue(), up) << "the bottom zone scrolls down";
    list->mDragReorder = 0;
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
    SelectionRuns(w);
    ClicksAndKeys(w);
    DeferredRedraws(w);
    ListboxPane(w);
    ListboxPicture(w);
    ListboxCellClicks(w);
    ListboxHierarchyAndSort(w);
    ListboxContentAndReorder(w);
    ListboxRowDragsWithThePointer(w);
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
