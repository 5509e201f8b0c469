// A drag inside the application, driven by the X server's pointer (XTest):
// a press on a source pane starts DragItem.Drag, the pointer crosses two
// panes that accept text, and the release drops the item on the second.
// The panes hear Enter, Over and Leave in order and exactly one drop,
// which reads the item from its first item on.
#include "Common/Linux/GTKDragHelper.h"
#include "Common/framework/DragItem.h"
#include "FakeButton.h"
#include "WindowFixtures.h"
#include "support/GtkChecks.h"
#include "support/HeldObject.h"
#include "Universal/StringEntryPoints.h"

#include <gtest/gtest.h>

#include <string>

using namespace panetest;

namespace {

std::string TextOf(DragItemObject* item)
{
    stringStorage* storage = dragItemTextGetter(&item->header, 0);
    const string text(storage);
    if (storage) RuntimeUnlockString(storage);
    return text.CString();
}

// The drag highlight draws through a handler of its own on "expose-event"
// (connected without data).
guint ExposeHandlers(GtkWidget* widget)
{
    const guint signal = g_signal_lookup("expose-event", GTK_TYPE_WIDGET);
    const guint count =
        g_signal_handlers_block_matched(widget, (GSignalMatchType)(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA), signal, 0, nullptr, nullptr, nullptr);
    g_signal_handlers_unblock_matched(widget, (GSignalMatchType)(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA), signal, 0, nullptr, nullptr, nullptr);
    return count;
}

class DropPane : public LogPane {
public:
    using LogPane::LogPane;
    void HandleDragEnter(DragItemObject*) override
    {
        Log() += "enter " + name + ";";
        highlightedHandlers = ExposeHandlers(mWidget);
    }
    void HandleDragLeave(DragItemObject*) override { Log() += "leave " + name + ";"; }
    bool HandleDragOver(int, int, DragItemObject*) override
    {
        // Moves within one pane may come as one or several motion events.
        const std::string over = "over " + name + ";";
        if (Log().size() < over.size() || Log().compare(Log().size() - over.size(), over.size(), over) != 0)
            Log() += over;
        return true;
    }
    void DropObject(int, int) override
    {
        DragItemObject* item = GTKDragHelper::GetCurrentDragObject();
        Log() += "drop " + name + " item " + std::to_string(item ? item->mCurrentItem : -1) + ";";
        if (item) dropped = item;
    }
    DragItemObject* dropped = nullptr;
    guint highlightedHandlers = 0;
};

NativeWindow* gWindow;
DragItemObject* gItem;

// Each step runs from the drag's own event loop.
const struct {
    int x, y;
} kSteps[] = {{40, 40}, {60, 45}, {190, 40}, {200, 42}};
int gStep;

gboolean NextStep(gpointer)
{
    if (gStep < (int)(sizeof kSteps / sizeof kSteps[0])) {
        WarpTo(gWindow, kSteps[gStep].x, kSteps[gStep].y);
        ++gStep;
        return TRUE;
    }
    FakeButton1(false);
    return FALSE;
}

gboolean StartDrag(GtkWidget*, GdkEventButton*, gpointer)
{
    gItem = CreateNewDragItem(10, 70, 40, 20);
    const string text("first");
    dragItemTextSetter(&gItem->header, 0, text.GetStringStorage());
    DragItemAddItem(&gItem->header, 60, 70, 30, 20);
    g_timeout_add(60, NextStep, nullptr);
    DragItemDrag(&gItem->header);
    Log() += "drag over;";
    return TRUE;
}

void DragAcrossTwoPanes()
{
    gWindow = new NativeWindow("Drag", R(100, 100, 400, 250));
    auto* source = new LogPane(gWindow, "source", R(10, 70, 110, 110));
    auto* a = new DropPane(gWindow, "A", R(10, 10, 110, 60));
    auto* b = new DropPane(gWindow, "B", R(150, 10, 250, 60));
    GtkWidget* sourceWidget = Place(source, gtk_event_box_new());
    Place(a, gtk_event_box_new());
    Place(b, gtk_event_box_new());
    a->acceptTypeDrop(string("TEXT"));
    b->acceptTypeDrop(string("TEXT"));
    g_signal_connect(sourceWidget, "button-press-event", G_CALLBACK(StartDrag), nullptr);
    gtk_widget_add_events(sourceWidget, GDK_BUTTON_PRESS_MASK);
    gWindow->Show();
    const guint plain = ExposeHandlers(b->mWidget);
    WarpTo(gWindow, 30, 80);
    Settle();
    Log().clear();

    FakeButton1(true);
    EXPECT_TRUE(WaitFor([] { return Log().find("drag over;") != std::string::npos; }));
    EXPECT_EQ(Log(), "enter A;over A;leave A;enter B;over B;drop B item 0;drag over;");
    EXPECT_EQ(b->dropped, gItem);
    EXPECT_EQ(a->dropped, nullptr);
    EXPECT_EQ(a->highlightedHandlers, plain + 1) << "highlighted while the drag was over it";
    EXPECT_EQ(b->highlightedHandlers, plain + 1);
    EXPECT_EQ(ExposeHandlers(a->mWidget), plain) << "the highlight went when the drag left";
    EXPECT_EQ(ExposeHandlers(b->mWidget), plain) << "and with the drop";
    EXPECT_FALSE(GTKDragHelper::IsDragInProgress());
    EXPECT_EQ(GTKDragHelper::GetCurrentDragObject(), nullptr);
    if (gItem) {
        EXPECT_EQ(TextOf(gItem), "first") << "read from the first item";
        EXPECT_EQ(DragItemNextItem(&gItem->header), 1);
        RuntimeUnlockObject(&gItem->header);
    }
    // The outline went with the drag: only the panes' own widgets remain.
    GList* children = gtk_container_get_children(GTK_CONTAINER(gWindow->mWidget));
    EXPECT_EQ(g_list_length(children), 3u);
    g_list_free(children);
    gWindow->Close();
    Settle();
}

TEST(DragAndDropDeathTest, DragAcrossTwoPanesDropsOnce)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run -a -s \"-noreset\")";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(DragAcrossTwoPanes), ::testing::ExitedWithCode(0), "");
}

}  // namespace
