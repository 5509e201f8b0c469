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
#include "support/EntryStrings.h"
#include "support/HeldObject.h"

#include "Common/files/FolderItemObject.h"
#include "Universal/FolderItemImp/FolderItemImp.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

using namespace panetest;

namespace {

std::string TextOf(DragItemObject* item)
{
    return TakeText(dragItemTextGetter(&item->header, 0));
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

// ---------------------------------------------------------------------------
// Drops from another program: a second process offers a URI list and a
// text through GTK's drag sources; the pointer drags each onto a pane of
// this process that accepts files and text.

class ReadingDropPane : public LogPane {
public:
    using LogPane::LogPane;
    void DropObject(int, int) override
    {
        DragItemObject* item = GTKDragHelper::GetCurrentDragObject();
        if (!item) return;
        Log() += "drop";
        do {
            if (RuntimeObject* folder = dragItemFolderItemGetter(&item->header, 0)) {
                Log() += std::string(" path ") + FolderItemGetImp(folder)->GetAbsolutePath().CString();
                RuntimeUnlockObject(folder);
            }
            if (DragItemTextAvailable(&item->header)) Log() += " text " + TextOf(item);
        } while (DragItemNextItem(&item->header));
        Log() += ";";
    }
};

const char kURIs[] = "file:///tmp/a%20b\r\nfile:///tmp/c\r\n";
const char kWords[] = "dropped words";

void GiveDragData(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint info, guint, gpointer)
{
    const char* data = info == 0 ? kURIs : kWords;
    gtk_selection_data_set(selection, selection->target, 8, reinterpret_cast<const guchar*>(data),
                           (gint)strlen(data));
}

GtkWidget* Source(GtkWidget* box, const char* target, guint info)
{
    GtkWidget* source = gtk_event_box_new();
    gtk_widget_set_size_request(source, 100, 100);
    GtkTargetEntry entry = {const_cast<gchar*>(target), 0, info};
    gtk_drag_source_set(source, GDK_BUTTON1_MASK, &entry, 1, GDK_ACTION_COPY);
    g_signal_connect(source, "drag-data-get", G_CALLBACK(GiveDragData), nullptr);
    gtk_box_pack_start(GTK_BOX(box), source, FALSE, FALSE, 0);
    return source;
}

gboolean QuitOnInput(GIOChannel*, GIOCondition, gpointer)
{
    gtk_main_quit();
    return FALSE;
}

// The second process: two sources side by side at (700, 100) of the
// screen, URI list on the left, text on the right, until told to stop.
[[noreturn]] void OtherProgram(int fromFirst, int toFirst)
{
    if (!gtk_init_check(nullptr, nullptr)) _exit(3);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* box = gtk_hbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    Source(box, "text/uri-list", 0);
    Source(box, "text/plain", 1);
    gtk_window_move(GTK_WINDOW(window), 700, 100);
    gtk_widget_show_all(window);
    while (!GTK_WIDGET_MAPPED(window)) gtk_main_iteration();
    gdk_display_sync(gdk_display_get_default());
    if (write(toFirst, "r", 1) != 1) _exit(4);
    GIOChannel* channel = g_io_channel_unix_new(fromFirst);
    g_io_add_watch(channel, (GIOCondition)(G_IO_IN | G_IO_HUP), QuitOnInput, nullptr);
    gtk_main();
    _exit(0);
}

gboolean CountMotion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer count)
{
    ++*static_cast<int*>(count);
    return FALSE;
}

// Presses at `from`, moves in small steps to `to` and releases there once
// the target has seen the drag move over it, letting both programs answer
// between the steps.
void DragOnScreen(int fromX, int fromY, int toX, int toY, const int& targetMotions)
{
    auto pause = [](int ms = 40) {
        const gint64 until = g_get_monotonic_time() + ms * 1000;
        while (g_get_monotonic_time() < until) {
            Settle();
            g_usleep(2000);
        }
    };
    FakePointerTo(fromX, fromY);
    // The other program sees the pointer come in before the press.
    pause(300);
    FakeButton1(true);
    pause();
    for (int i = 1; i <= 12; ++i) {
        FakePointerTo(fromX + (toX - fromX) * i / 12, fromY + (toY - fromY) * i / 12);
        pause();
    }
    // A release before the drag reached the target would drop nowhere.
    const int before = targetMotions;
    FakePointerTo(toX + 1, toY + 1);
    EXPECT_TRUE(WaitFor([&] { return targetMotions > before; })) << "the drag reached the target";
    FakeButton1(false);
}

void DropsFromAnotherProgram()
{
    int down[2], up[2];
    ASSERT_EQ(pipe(down), 0);
    ASSERT_EQ(pipe(up), 0);
    fflush(nullptr);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        close(down[1]);
        close(up[0]);
        OtherProgram(down[0], up[1]);
    }
    close(down[0]);
    close(up[1]);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    char ready = 0;
    struct pollfd p = {up[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 60000), 1);
    ASSERT_EQ(read(up[0], &ready, 1), 1);

    gWindow = new NativeWindow("Drops", R(100, 100, 400, 250));
    auto* target = new ReadingDropPane(gWindow, "target", R(20, 20, 220, 120));
    Place(target, gtk_event_box_new());
    // Registered for both: the targets add up, the drop comes once.
    target->acceptFileDrop(string("special/any"));
    target->acceptTypeDrop(string("TEXT"));
    int motions = 0;
    g_signal_connect(target->mWidget, "drag-motion", G_CALLBACK(CountMotion), &motions);
    gWindow->Show();
    Log().clear();

    gint left = 0, top = 0;
    gdk_window_get_origin(gWindow->TopGdkWindow(), &left, &top);
    DragOnScreen(750, 150, left + 100, top + 60, motions);
    EXPECT_TRUE(WaitFor([] { return Log().find(';') != std::string::npos; }));
    DragOnScreen(850, 150, left + 120, top + 70, motions);
    EXPECT_TRUE(WaitFor([] { return Log().find(';') != Log().rfind(';'); }));
    Settle();
    EXPECT_EQ(Log(), "drop path /tmp/a b path /tmp/c;drop text dropped words;");

    ASSERT_EQ(write(down[1], "q", 1), 1);
    int status = -1;
    EXPECT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    gWindow->Close();
}

TEST(DragAndDropDeathTest, DropsFromAnotherProgramArriveOnce)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run -a -s \"-noreset\")";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunChecksInChild(DropsFromAnotherProgram), ::testing::ExitedWithCode(0), "");
}

}  // namespace
