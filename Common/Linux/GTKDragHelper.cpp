#include "Common/Linux/GTKDragHelper.h"

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/builtins/StringFields.h"
#include "Common/files/FolderItemObject.h"
#include "Common/framework/DragItem.h"
#include "Common/framework/MouseCursor.h"
#include "Common/framework/SubPane.h"
#include "Common/framework/SubPaneWatcher.h"
#include "Common/framework/Window.h"
#include "Universal/SimpleVector.h"

bool GTKDragHelper::mDragInProgress;
DragItemObject* GTKDragHelper::mDragObject;

namespace {

// The four edge widgets of one outlined rectangle in one window. A window
// closed during the drag destroys them with it: the pointers then read
// null.
struct OutlineRecord {
    GtkWidget* edges[4];  // left, top, right, bottom
};

// The outline of the running drag in one window.
struct DragDropIndicator {
    SubPaneWatcher* window;
    SimpleVector<OutlineRecord*> records;
};

SimpleVector<DragDropIndicator*> sIndicators;
SubPaneWatcher* sLastTargetWindow;
SubPaneWatcher* sLastDropRecipient;
QZ::Point sInitialPt;

// Where edge `side` of `rect` goes, and its size.
void EdgePlace(const QZ::Rect& rect, int side, int* x, int* y, int* width, int* height)
{
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    *x = rect.left;
    *y = rect.top;
    *width = side == 1 || side == 3 ? (w > 0 ? w : 0) : 1;
    *height = side == 0 || side == 2 ? (h > 0 ? h : 0) : 1;
    if (side == 2) *x = rect.left + w;
    if (side == 3) *y = rect.top + h;
}

gboolean DrawOutlineEdge(GtkWidget* widget, GdkEventExpose*, gpointer sideData)
{
    const int side = GPOINTER_TO_INT(sideData);
    if (!widget->window) return FALSE;
    GdkGC* gc = gdk_gc_new(widget->window);
    const int w = widget->allocation.width;
    const int h = widget->allocation.height;
    switch (side) {
    case 0: gdk_draw_line(widget->window, gc, 0, 0, 0, h); break;
    case 1: gdk_draw_line(widget->window, gc, 0, 0, w, 0); break;
    case 2: gdk_draw_line(widget->window, gc, w - 1, 0, w - 1, h); break;
    default: gdk_draw_line(widget->window, gc, 0, h - 1, w - 1, h - 1); break;
    }
    g_object_unref(gc);
    return FALSE;
}

Window* WatchedWindow(SubPaneWatcher* watcher)
{
    return watcher ? static_cast<Window*>(watcher->GetPane()) : nullptr;
}

SubPane* Watched(SubPaneWatcher* watcher)
{
    return watcher ? watcher->GetPane() : nullptr;
}

void Watch(SubPaneWatcher*& watcher, SubPane* pane)
{
    delete watcher;
    watcher = pane ? new SubPaneWatcher(pane) : nullptr;
}

void Highlight(SubPane* pane, bool on)
{
    if (!pane || !pane->mWidget) return;
    if (on)
        gtk_drag_highlight(pane->mWidget);
    else
        gtk_drag_unhighlight(pane->mWidget);
}

GdkWindow* TopLevelGdkWindow(Window* window)
{
    return window && window->mGtkWindow ? GTK_WIDGET(window->mGtkWindow)->window : nullptr;
}

// The application's window under the pointer; `overApplication` tells
// whether the pointer is over any GDK window of this process.
Window* WindowUnderPointer(bool* overApplication)
{
    GdkWindow* under = gdk_window_at_pointer(nullptr, nullptr);
    *overApplication = under != nullptr;
    if (!under) return nullptr;
    GdkWindow* top = gdk_window_get_toplevel(under);
    for (Window* window = gWindowList; window; window = window->mNextWindow)
        if (TopLevelGdkWindow(window) == top) return window;
    return nullptr;
}

void MakeOutlines(DragItemObject* item, GdkWindow* pressed)
{
    const long rects = DragItemRectCount(item);
    for (Window* window = gWindowList; window; window = window->mNextWindow) {
        if (!window->mWidget || !GTK_IS_FIXED(window->mWidget)) continue;
        DragDropIndicator* indicator = new DragDropIndicator{new SubPaneWatcher(window), {}};
        const bool visible = TopLevelGdkWindow(window) == pressed;
        for (long r = 0; r < rects; ++r) {
            const QZ::Rect rect = DragItemRectAt(item, r);
            OutlineRecord* record = new OutlineRecord;
            for (int side = 0; side < 4; ++side) {
                GtkWidget* edge = gtk_drawing_area_new();
                record->edges[side] = edge;
                g_object_add_weak_pointer(G_OBJECT(edge), reinterpret_cast<gpointer*>(&record->edges[side]));
                g_signal_connect(edge, "expose-event", G_CALLBACK(DrawOutlineEdge), GINT_TO_POINTER(side));
                int x, y, width, height;
                EdgePlace(rect, side, &x, &y, &width, &height);
                gtk_fixed_put(GTK_FIXED(window->mWidget), edge, x, y);
                gtk_widget_set_size_request(edge, width, height);
                if (visible) gtk_widget_show(edge);
            }
            indicator->records.push_back(record);
        }
        sIndicators.push_back(indicator);
        if (visible && item->mCursor) {
            MouseCursor* cursor = CursorOfObject(item->mCursor);
            if (cursor && pressed) gdk_window_set_cursor(pressed, cursor->mGdkCursor);
        }
    }
}

void DestroyOutlines()
{
    for (unsigned long i = 0; i < sIndicators.count; ++i) {
        DragDropIndicator* indicator = sIndicators[i];
        for (unsigned long r = 0; r < indicator->records.count; ++r) {
            OutlineRecord* record = indicator->records[r];
            for (int side = 0; side < 4; ++side) {
                if (!record->edges[side]) continue;
                g_object_remove_weak_pointer(G_OBJECT(record->edges[side]),
                                             reinterpret_cast<gpointer*>(&record->edges[side]));
                gtk_widget_destroy(record->edges[side]);
            }
            delete record;
        }
        indicator->records.resize(0);
        delete indicator->window;
        delete indicator;
    }
    sIndicators.resize(0);
}

// Moves the target window's outline by the pointer's way since the last
// step and hides the outline everywhere else.
void MoveOutlines(Window* target, const QZ::Point& pointer, DragItemObject* item, bool move)
{
    const int dx = pointer.h - sInitialPt.h;
    const int dy = pointer.v - sInitialPt.v;
    for (unsigned long i = 0; i < sIndicators.count; ++i) {
        DragDropIndicator* indicator = sIndicators[i];
        Window* window = WatchedWindow(indicator->window);
        if (!window) continue;
        for (unsigned long r = 0; r < indicator->records.count; ++r) {
            OutlineRecord* record = indicator->records[r];
            if (window != target) {
                if (record->edges[0] && GTK_WIDGET_VISIBLE(record->edges[0]))
                    for (int side = 0; side < 4; ++side)
                        if (record->edges[side]) gtk_widget_hide(record->edges[side]);
                continue;
            }
            if (!move || (dx == 0 && dy == 0)) continue;
            QZ::Rect rect = DragItemRectAt(item, (long)r);
            rect.left = (int16_t)(rect.left + dx);
            rect.right = (int16_t)(rect.right + dx);
            rect.top = (int16_t)(rect.top + dy);
            rect.bottom = (int16_t)(rect.bottom + dy);
            SetDragItemRectAt(item, (long)r, rect);
            for (int side = 0; side < 4; ++side) {
                GtkWidget* edge = record->edges[side];
                if (!edge) continue;
                int x, y, width, height;
                EdgePlace(rect, side, &x, &y, &width, &height);
                gtk_fixed_move(GTK_FIXED(window->mWidget), edge, x, y);
                if (!GTK_WIDGET_VISIBLE(edge)) gtk_widget_show(edge);
            }
        }
    }
    if (move) sInitialPt = pointer;
}

// The recipient under the pointer changes: the old one loses its highlight
// and hears that the drag left, the new one is highlighted and hears that
// it entered.
void ChangeRecipient(SubPane* recipient, DragItemObject* item)
{
    SubPane* last = Watched(sLastDropRecipient);
    if (recipient == last) return;
    Watch(sLastDropRecipient, recipient);
    if (last) {
        Highlight(last, false);
        last->HandleDragLeave(item);
    }
    if (recipient && Watched(sLastDropRecipient) == recipient) {
        Highlight(recipient, true);
        recipient->HandleDragEnter(item);
    }
}

struct FileDrop {
    DragItemObject* item;
    bool any;
};

void AddDroppedFile(const string& path, void* data)
{
    FileDrop* drop = static_cast<FileDrop*>(data);
    RuntimeObject* folderItem = NewFolderItemObject(new FolderItemImpUnix(path, nullptr));
    if (!folderItem) return;
    if (drop->any) DragItemAddItem(&drop->item->header, 0, 0, 0, 0);
    dragItemFolderItemSetter(&drop->item->header, 0, folderItem);
    // The drag item holds the only reference.
    RuntimeUnlockObject(folderItem);
    drop->any = true;
}

void Deliver(DragItemObject* item, SubPane* pane, int x, int y)
{
    item->mCurrentItem = 0;
    GTKDragHelper::mDragObject = item;
    pane->DropObject(x, y);
    GTKDragHelper::mDragObject = nullptr;
}

const char kRegisteredTargets[] = "qz-drop-targets";
enum { kFileTargets = 1, kTextTargets = 2 };

// The targets a drop is asked for, as GTK's info numbers; GTK asks for the
// first of a pane's targets that the other program offers. The forms that
// carry any text as it is (UTF-8) come before the older ones: GTK writes
// "text/plain" as ASCII, other characters as \uXXXX escapes, and "STRING"
// holds Latin-1 only; a program that offers nothing else is still heard.
enum { kURIList, kUTF8String, kPlainUTF8, kPlain, kLatin1String, kTargetCount };
GtkTargetEntry kDropTargets[kTargetCount] = {
    {const_cast<gchar*>("text/uri-list"), 0, kURIList},
    {const_cast<gchar*>("UTF8_STRING"), 0, kUTF8String},
    {const_cast<gchar*>("text/plain;charset=utf-8"), 0, kPlainUTF8},
    {const_cast<gchar*>("text/plain"), 0, kPlain},
    {const_cast<gchar*>("STRING"), 0, kLatin1String},
};

// The dropped bytes as the text they stand for.
string DroppedText(GtkSelectionData* selection, guint info)
{
    const gint length = selection ? gtk_selection_data_get_length(selection) : -1;
    string text;
    if (length > 0) text.ConstructFromBuffer(gtk_selection_data_get_data(selection), length);
    text.SetEncoding(info == kLatin1String ? kEncodingISOLatin1 : kEncodingUTF8);
    // A "text/plain" form ends its lines in CR LF on the way (as MIME
    // text does); they come back as this platform's line ends.
    if (info == kPlainUTF8) text = replaceAll(text, string("\r\n"), string("\n"));
    return text;
}

// The pane's widget accepts the union of everything it was registered for,
// and the drop reaches the pane once, however often it was registered.
void RegisterPane(SubPane* pane, int kind)
{
    GtkWidget* widget = pane ? pane->mWidget : nullptr;
    if (!widget) return;
    const int before = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kRegisteredTargets));
    const int kinds = before | kind;
    GtkTargetEntry* first = kinds & kFileTargets ? &kDropTargets[kURIList] : &kDropTargets[kUTF8String];
    const int count = (kinds & kFileTargets ? 1 : 0) + (kinds & kTextTargets ? kTargetCount - 1 : 0);
    gtk_drag_dest_set(widget, GTK_DEST_DEFAULT_ALL, first, count,
                      (GdkDragAction)(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    g_object_set_data(G_OBJECT(widget), kRegisteredTargets, GINT_TO_POINTER(kinds));
    if (!before)
        g_signal_connect(widget, "drag-data-received", G_CALLBACK(GTKDragHelper::DragDataReceivedCallBack), pane);
}

}  // namespace

bool GTKDragHelper::IsDragInProgress()
{
    return mDragInProgress;
}

void GTKDragHelper::StopDragProgress()
{
    mDragInProgress = false;
}

DragItemObject* GTKDragHelper::GetCurrentDragObject()
{
    return mDragObject;
}

void GTKDragHelper::RegisterPaneForTextDrop(SubPane* pane)
{
    RegisterPane(pane, kTextTargets);
}

void GTKDragHelper::RegisterPaneForFileDrop(SubPane* pane)
{
    RegisterPane(pane, kFileTargets);
}

void GTKDragHelper::PerformDrag(DragItemObject* item)
{
    GdkEvent* event = gtk_get_current_event();
    if (!event || event->type != GDK_BUTTON_PRESS || mDragInProgress) {
        if (event) gdk_event_free(event);
        return;
    }
    // Handlers run during the drag and may release every other reference.
    RuntimeLockObject(&item->header);
    MakeOutlines(item, gdk_window_get_toplevel(event->button.window));
    mDragObject = item;
    mDragInProgress = true;
    Watch(sLastTargetWindow, nullptr);
    Watch(sLastDropRecipient, nullptr);
    UpdateDragProgress();
    while (mDragInProgress) gtk_main_iteration_do(FALSE);
    DestroyOutlines();

    bool overApplication = false;
    Window* target = WindowUnderPointer(&overApplication);
    if (!target && overApplication) target = WatchedWindow(sLastTargetWindow);
    SubPane* recipient = nullptr;
    if (target) {
        const QZ::Point where = GTKHelper::GetCursorPos(target);
        recipient = target->FindDropRecipient(where.h, where.v, item);
        // The highlight goes wherever the drag ends, and a pane left
        // without a drop hears that the drag left it.
        SubPane* last = Watched(sLastDropRecipient);
        if (last && last != recipient) {
            Watch(sLastDropRecipient, nullptr);
            Highlight(last, false);
            last->HandleDragLeave(item);
        }
        if (recipient) {
            SubPaneWatcher watcher(recipient);
            Deliver(item, recipient, where.h, where.v);
            Highlight(watcher.GetPane(), false);
        }
    } else if (SubPane* last = Watched(sLastDropRecipient)) {
        Watch(sLastDropRecipient, nullptr);
        Highlight(last, false);
        last->HandleDragLeave(item);
    }
    Watch(sLastTargetWindow, nullptr);
    Watch(sLastDropRecipient, nullptr);
    mDragObject = nullptr;
    gdk_event_free(event);
    RuntimeUnlockObject(&item->header);
}

void GTKDragHelper::UpdateDragProgress()
{
    DragItemObject* item = mDragObject;
    if (!item) return;
    bool overApplication = false;
    Window* window = WindowUnderPointer(&overApplication);
    if (!window) {
        // Over another window of the application (a child widget's own,
        // say): nothing changes but the outlines elsewhere are hidden.
        if (overApplication) MoveOutlines(WatchedWindow(sLastTargetWindow), sInitialPt, item, false);
        return;
    }
    const QZ::Point pointer = GTKHelper::GetCursorPos(window);
    if (window != WatchedWindow(sLastTargetWindow)) {
        // The outline does not jump on entering the first window.
        if (!WatchedWindow(sLastTargetWindow)) sInitialPt = pointer;
        Watch(sLastTargetWindow, window);
    }
    SubPane* recipient = window->FindDropRecipient(pointer.h, pointer.v, item);
    ChangeRecipient(recipient, item);
    if (recipient && Watched(sLastDropRecipient) == recipient)
        recipient->HandleDragOver(pointer.h - recipient->mBounds.left, pointer.v - recipient->mBounds.top, item);
    if (WatchedWindow(sLastTargetWindow) == window) MoveOutlines(window, pointer, item, true);
}

void GTKDragHelper::DragDataReceivedCallBack(GtkWidget*, GdkDragContext* context, gint x, gint y,
                                             GtkSelectionData* selection, guint info, guint time, gpointer data)
{
    SubPane* pane = static_cast<SubPane*>(data);
    if (info >= kTargetCount) return;
    const string text = DroppedText(selection, info);
    if (mDragObject) {
        // An in-application drag is running: its own drop delivers it.
        mDragObject->mCurrentItem = 0;
        gtk_drag_finish(context, TRUE, FALSE, time);
        return;
    }
    DragItemObject* item = CreateNewDragItem(0, 0, 0, 0);
    if (item) {
        FileDrop drop = {item, false};
        if (info != kURIList || !ReadDroppedURIList(text, AddDroppedFile, &drop))
            dragItemTextSetter(&item->header, 0, text.GetStringStorage());
        pane->Protect();
        Deliver(item, pane, x, y);
        pane->UnprotectCausesDeath();
        RuntimeUnlockObject(&item->header);
    }
    gtk_drag_finish(context, TRUE, FALSE, time);
}
