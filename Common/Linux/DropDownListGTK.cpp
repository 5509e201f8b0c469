#include "Common/Linux/DropDownListGTK.h"

#include <gdk/gdkkeysyms.h>

#include "Common/Linux/ClosingKeyHeld.h"
#include "Common/Linux/GTKHelper.h"

namespace {

// GtkCombo's height for a list without rows.
const int kEmptyListHeight = 15;

// Keeps the list's selections quiet (no choice) while it lives.
class Quiet {
public:
    explicit Quiet(int& quiet) : mQuiet(quiet) { ++quiet; }
    ~Quiet() { --mQuiet; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int& mQuiet;
};

// Holds the drawing of a shown list while its rows change. GtkTreeView
// draws its rows at once, before the call returns, whenever its scroll
// position moves, as it does when a row above the top row shown goes: a
// row removed would draw the whole list each time (some 50 ms where
// programs run emulated). Held, the list is drawn once, when the main loop
// next draws.
class HeldDrawing {
public:
    explicit HeldDrawing(GtkTreeView* view)
        : mWindow(gtk_widget_get_realized(GTK_WIDGET(view)) ? gtk_tree_view_get_bin_window(view) : nullptr)
    {
        if (mWindow) gdk_window_freeze_updates(mWindow);
    }
    ~HeldDrawing()
    {
        if (mWindow) gdk_window_thaw_updates(mWindow);
    }
    HeldDrawing(const HeldDrawing&) = delete;
    HeldDrawing& operator=(const HeldDrawing&) = delete;

private:
    GdkWindow* mWindow;
};

DropDownListGTK* Self(gpointer list)
{
    return static_cast<DropDownListGTK*>(list);
}

bool Within(GtkWidget* widget, GtkWidget* ancestor)
{
    return widget && (widget == ancestor || gtk_widget_is_ancestor(widget, ancestor));
}

// Takes the pointer and the keyboard for the window, or neither.
bool GrabOn(GdkWindow* window, guint32 time)
{
    if (!window) return false;
    const GdkEventMask events =
        (GdkEventMask)(GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    if (gdk_pointer_grab(window, TRUE, events, nullptr, nullptr, time) != GDK_GRAB_SUCCESS) return false;
    if (gdk_keyboard_grab(window, TRUE, time) == GDK_GRAB_SUCCESS) return true;
    gdk_display_pointer_ungrab(gdk_window_get_display(window), time);
    return false;
}

void ArrowCursor(GtkWidget* widget, gpointer)
{
    GdkCursor* cursor = gdk_cursor_new_for_display(gtk_widget_get_display(widget), GDK_TOP_LEFT_ARROW);
    gdk_window_set_cursor(widget->window, cursor);
    gdk_cursor_unref(cursor);
}

// Whether a button event happened over the widget on the screen. While the
// list holds the pointer, GDK hands an event over another of the
// program's windows to the list's own window, with the coordinates of the
// window it happened in, whenever it has taken the pointer to be in the
// list (as it does once the list has taken it): only the root coordinates
// tell where it was.
bool Over(GtkWidget* widget, const GdkEventButton* event)
{
    if (!gtk_widget_get_mapped(widget)) return false;
    int x = 0, y = 0;
    gdk_window_get_origin(widget->window, &x, &y);
    const GtkAllocation& area = widget->allocation;
    if (!gtk_widget_get_has_window(widget)) {
        x += area.x;
        y += area.y;
    }
    return event->x_root >= x && event->x_root < x + area.width && event->y_root >= y &&
           event->y_root < y + area.height;
}

long IndexOf(GtkTreeModel* model, GtkTreeIter* iter)
{
    GtkTreePath* path = gtk_tree_model_get_path(model, iter);
    const long row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
}

}  // namespace

DropDownListGTK::DropDownListGTK(Chooser* chooser, GtkCombo* combo)
    : mChooser(chooser),
      mCombo(combo),
      mToplevel(nullptr),
      mOpen(false),
      mOpeningPress(false),
      mTracking(false),
      mQuiet(0)
{
    g_object_ref(combo);
    // GtkCombo's handlers open its own list (and step through it with the
    // arrow keys): every one of them is GtkCombo's, connected with the
    // combo as their data.
    g_signal_handlers_block_matched(combo->entry, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, combo);
    g_signal_handlers_block_matched(combo->button, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, combo);
    g_signal_connect(combo->button, "button-press-event", G_CALLBACK(ArrowPressed), this);
    g_signal_connect(combo->button, "leave-notify-event", G_CALLBACK(ArrowLeft), this);
    g_signal_connect(combo, "unmap", G_CALLBACK(Unmapped), this);

    // The window as GtkCombo builds its own, so that a theme draws both
    // alike.
    mWindow = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_widget_set_name(mWindow, "gtk-combo-popup-window");
    gtk_window_set_type_hint(GTK_WINDOW(mWindow), GDK_WINDOW_TYPE_HINT_COMBO);
    gtk_window_set_resizable(GTK_WINDOW(mWindow), FALSE);
    gtk_widget_add_events(mWindow, GDK_KEY_PRESS_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(mWindow, "button-press-event", G_CALLBACK(WindowPressed), this);
    g_signal_connect(mWindow, "button-release-event", G_CALLBACK(WindowReleased), this);
    g_signal_connect(mWindow, "key-press-event", G_CALLBACK(WindowKey), this);
    g_signal_connect(mWindow, "grab-broken-event", G_CALLBACK(GrabBroken), this);
    GtkWidget* box = gtk_event_box_new();
    g_signal_connect(box, "realize", G_CALLBACK(ArrowCursor), nullptr);
    gtk_container_add(GTK_CONTAINER(mWindow), box);
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_OUT);
    gtk_container_add(GTK_CONTAINER(box), frame);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    // GtkCombo's list sits in a sunken viewport.
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    gtk_widget_set_can_focus(GTK_SCROLLED_WINDOW(scrolled)->vscrollbar, FALSE);
    gtk_container_add(GTK_CONTAINER(frame), scrolled);

    mStore = gtk_list_store_new(1, G_TYPE_STRING);
    mView = gtk_tree_view_new_with_model(GTK_TREE_MODEL(mStore));
    GtkTreeView* view = View();
    gtk_tree_view_set_headers_visible(view, FALSE);
    gtk_tree_view_set_enable_search(view, FALSE);
    mRenderer = gtk_cell_renderer_text_new();
    // Rows of one line each, cut with an ellipsis where the list is too
    // narrow: every row has the first row's height, so that the tree view
    // measures one row, not all of them.
    g_object_set(mRenderer, "ellipsize", PANGO_ELLIPSIZE_END, "single-paragraph-mode", TRUE, "xpad", 0, "ypad", 0, nullptr);
    GtkTreeViewColumn* column = gtk_tree_view_column_new();
    gtk_tree_view_column_pack_start(column, mRenderer, TRUE);
    gtk_tree_view_column_add_attribute(column, mRenderer, "text", 0);
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, 1);
    gtk_tree_view_column_set_expand(column, TRUE);
    gtk_tree_view_append_column(view, column);
    gtk_tree_view_set_fixed_height_mode(view, TRUE);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_BROWSE);
    g_signal_connect(selection, "changed", G_CALLBACK(SelectionChanged), this);
    g_signal_connect(mView, "button-press-event", G_CALLBACK(ViewPressed), this);
    g_signal_connect(mView, "motion-notify-event", G_CALLBACK(ViewMoved), this);
    g_signal_connect(mView, "button-release-event", G_CALLBACK(ViewReleased), this);
    gtk_container_add(GTK_CONTAINER(scrolled), mView);
    gtk_widget_show_all(box);
}

DropDownListGTK::~DropDownListGTK()
{
    Close();
    g_signal_handlers_disconnect_matched(mCombo->button, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    g_signal_handlers_disconnect_matched(mCombo, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    {
        Quiet quiet(mQuiet);
        gtk_widget_destroy(mWindow);
    }
    g_object_unref(mStore);
    g_object_unref(mCombo);
}

GtkTreeIter DropDownListGTK::Row(long row)
{
    GtkTreeIter iter;
    gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(mStore), &iter, nullptr, (gint)row);
    return iter;
}

void DropDownListGTK::Append(const char* text)
{
    Insert(-1, text);
}

void DropDownListGTK::Insert(long row, const char* text)
{
    Quiet quiet(mQuiet);
    gtk_list_store_insert_with_values(mStore, nullptr, (gint)row, 0, text, -1);
}

void DropDownListGTK::Change(long row, const char* text)
{
    Quiet quiet(mQuiet);
    GtkTreeIter iter = Row(row);
    gtk_list_store_set(mStore, &iter, 0, text, -1);
}

void DropDownListGTK::Remove(long row)
{
    Quiet quiet(mQuiet);
    HeldDrawing held(View());
    GtkTreeIter iter = Row(row);
    gtk_list_store_remove(mStore, &iter);
}

void DropDownListGTK::Clear()
{
    // A new store lets the old one go at once, without telling the tree
    // view of every row removed.
    Quiet quiet(mQuiet);
    GtkListStore* empty = gtk_list_store_new(1, G_TYPE_STRING);
    gtk_tree_view_set_model(View(), GTK_TREE_MODEL(empty));
    g_object_unref(mStore);
    mStore = empty;
}

void DropDownListGTK::SetFont(const FontStructure& font)
{
    GTKHelper::SetupFont(mView, font);
    g_object_set(mRenderer, "underline", font.underline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE, nullptr);
}

void DropDownListGTK::Select(long row)
{
    if (row == Selected()) return;
    Quiet quiet(mQuiet);
    GtkTreeView* view = View();
    HeldDrawing held(view);
    if (row < 0 || row >= gtk_tree_model_iter_n_children(GTK_TREE_MODEL(mStore), nullptr)) {
        gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view));
        return;
    }
    GtkTreePath* path = gtk_tree_path_new_from_indices((gint)row, -1);
    gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
    gtk_tree_path_free(path);
}

long DropDownListGTK::Selected()
{
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(View()), &model, &iter)) return -1;
    return IndexOf(model, &iter);
}

long DropDownListGTK::RowAt(GdkWindow* window, double x, double y)
{
    GtkTreeView* view = View();
    GtkTreePath* path = nullptr;
    if (window != gtk_tree_view_get_bin_window(view) ||
        !gtk_tree_view_get_path_at_pos(view, (gint)x, (gint)y, &path, nullptr, nullptr, nullptr))
        return -1;
    const long row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
}

long DropDownListGTK::RowAt(GdkEventButton* event)
{
    return RowAt(event->window, event->x, event->y);
}

void DropDownListGTK::Choose(long row)
{
    if (row >= 0) mChooser->RowChosen(row);
}

void DropDownListGTK::Place(int* x, int* y, int* width, int* height)
{
    // As GtkCombo places its own list: as wide as the combo, below the
    // entry, or above it where the list does not fit below and the screen
    // has more room above.
    GtkWidget* combo = GTK_WIDGET(mCombo);
    GtkWidget* entry = mCombo->entry;
    gdk_window_get_origin(entry->window, x, y);
    if (gtk_widget_get_direction(combo) == GTK_TEXT_DIR_RTL)
        *x -= combo->allocation.width - entry->allocation.width;
    const int entryTop = *y;
    *y += MIN(entry->requisition.height, entry->allocation.height);
    const int below = gdk_screen_get_height(gtk_widget_get_screen(combo)) - *y;

    GtkWidget* scrolled = gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(mWindow))))));
    GtkWidget* frame = gtk_widget_get_parent(scrolled);
    GtkRequisition rows;
    gtk_widget_size_request(mView, &rows);
    if (!gtk_tree_model_iter_n_children(GTK_TREE_MODEL(mStore), nullptr)) rows.height = kEmptyListHeight;
    const int around = 2 * (frame->style->ythickness + (int)gtk_container_get_border_width(GTK_CONTAINER(frame)) +
                             (int)gtk_container_get_border_width(GTK_CONTAINER(scrolled)) + scrolled->style->ythickness);
    GtkRequisition bar;
    gtk_widget_size_request(GTK_SCROLLED_WINDOW(scrolled)->vscrollbar, &bar);
    const int whole = around + rows.height;
    *width = combo->allocation.width;
    if (whole <= below) {
        *height = whole;
    } else if (around + MIN(rows.height, bar.height) > below && entryTop > below) {
        *height = MIN(whole, entryTop);
        *y = entryTop - *height;
    } else {
        *height = below;
    }
    if (*x < 0) *x = 0;
}

bool DropDownListGTK::Open(guint button, guint32 time)
{
    GtkWidget* combo = GTK_WIDGET(mCombo);
    if (mOpen || !gtk_widget_get_mapped(combo)) return false;
    // As GtkCombo does: the pointer and keyboard are taken where the press
    // was before anything opens, so that no list opens that another
    // program keeps from the user.
    if (!GrabOn(mCombo->button->window, time)) return false;
    int x = 0, y = 0, width = 0, height = 0;
    Place(&x, &y, &width, &height);
    GtkWidget* toplevel = gtk_widget_get_toplevel(combo);
    if (GTK_IS_WINDOW(toplevel)) {
        gtk_window_group_add_window(gtk_window_get_group(GTK_WINDOW(toplevel)), GTK_WINDOW(mWindow));
        gtk_window_set_transient_for(GTK_WINDOW(mWindow), GTK_WINDOW(toplevel));
    }
    gtk_window_set_screen(GTK_WINDOW(mWindow), gtk_widget_get_screen(combo));
    gtk_widget_set_size_request(mWindow, width, height);
    gtk_window_move(GTK_WINDOW(mWindow), x, y);
    {
        // Opening chooses nothing. The first time the window is shown, GTK
        // moves the focus into it; focusing the tree view puts its cursor on
        // the first row when it has none, which selects it. The list then
        // shows the row chosen, or none.
        Quiet quiet(mQuiet);
        gtk_widget_show(mWindow);
        gtk_widget_grab_focus(mView);
        Select(mChooser->ChosenRow());
        const long shown = Selected();
        if (shown >= 0) {
            GtkTreePath* path = gtk_tree_path_new_from_indices((gint)shown, -1);
            gtk_tree_view_scroll_to_cell(View(), path, nullptr, FALSE, 0, 0);
            gtk_tree_path_free(path);
        }
    }
    if (!GrabOn(mWindow->window, time)) {
        gtk_widget_hide(mWindow);
        gdk_display_pointer_ungrab(gtk_widget_get_display(combo), time);
        return false;
    }
    gtk_grab_add(mWindow);
    // Hiding a window does not unmap the widgets in it: the list follows
    // the window as well as the combo.
    if (GTK_IS_WINDOW(toplevel)) {
        mToplevel = GTK_WIDGET(g_object_ref(toplevel));
        g_signal_connect(mToplevel, "unmap", G_CALLBACK(Unmapped), this);
    }
    mOpen = true;
    mOpeningPress = button != 0;
    mTracking = false;
    if (mOpeningPress) PressArrow();
    return true;
}

void DropDownListGTK::Close()
{
    if (!mOpen) return;
    mOpen = mOpeningPress = mTracking = false;
    if (mToplevel) {
        g_signal_handlers_disconnect_matched(mToplevel, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        g_object_unref(mToplevel);
        mToplevel = nullptr;
    }
    gtk_grab_remove(mWindow);
    GdkDisplay* display = gtk_widget_get_display(mWindow);
    gdk_display_pointer_ungrab(display, GDK_CURRENT_TIME);
    gdk_display_keyboard_ungrab(display, GDK_CURRENT_TIME);
    gtk_widget_hide(mWindow);
    ReleaseArrow();
}

void DropDownListGTK::PressArrow()
{
    g_signal_emit_by_name(mCombo->button, "pressed");
}

void DropDownListGTK::ReleaseArrow()
{
    // Released away from the arrow, so that it does not count as a click.
    GtkButton* arrow = GTK_BUTTON(mCombo->button);
    if (!arrow->button_down) return;
    arrow->in_button = FALSE;
    g_signal_emit_by_name(arrow, "released");
}

gboolean DropDownListGTK::ArrowPressed(GtkWidget*, GdkEventButton* event, gpointer list)
{
    DropDownListGTK* self = Self(list);
    GtkWidget* entry = self->mCombo->entry;
    if (!gtk_widget_has_focus(entry)) gtk_widget_grab_focus(entry);
    if (event->button != 1) return FALSE;
    return self->Open(event->button, event->time);
}

gboolean DropDownListGTK::ArrowLeft(GtkWidget*, GdkEventCrossing*, gpointer list)
{
    // The arrow stays pressed while the press that opened the list is held.
    return Self(list)->mOpeningPress;
}

void DropDownListGTK::Unmapped(GtkWidget*, gpointer list)
{
    Self(list)->Close();
}

gboolean DropDownListGTK::WindowPressed(GtkWidget* window, GdkEventButton* event, gpointer list)
{
    // A press the list's own widgets did not take: on its border it does
    // nothing, anywhere else (the list has the pointer) it closes the list.
    GtkWidget* target = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
    if (target != window && Within(target, window)) return FALSE;
    // GDK follows the second press of a double click with an event of its
    // own: the press itself has had its effect (on the arrow, it opened the
    // list again).
    if (event->type != GDK_BUTTON_PRESS) return TRUE;
    Self(list)->Close();
    return TRUE;
}

gboolean DropDownListGTK::WindowReleased(GtkWidget*, GdkEventButton* event, gpointer list)
{
    DropDownListGTK* self = Self(list);
    if (self->mOpeningPress && event->button == 1) {
        self->mOpeningPress = false;
        // A click on the arrow leaves the list open.
        if (Over(self->mCombo->button, event)) {
            GrabOn(self->mWindow->window, event->time);
            return TRUE;
        }
    }
    self->Close();
    return TRUE;
}

gboolean DropDownListGTK::WindowKey(GtkWidget*, GdkEventKey* event, gpointer list)
{
    DropDownListGTK* self = Self(list);
    const guint state = event->state & gtk_accelerator_get_default_mod_mask();
    switch (event->keyval) {
    case GDK_Escape:
        if (state) return FALSE;
        HoldClosingKey(event);
        self->Close();
        return TRUE;
    case GDK_Return:
    case GDK_ISO_Enter:
    case GDK_KP_Enter: {
        if (state) return FALSE;
        const long row = self->Selected();
        HoldClosingKey(event);
        self->Close();
        self->Choose(row);
        return TRUE;
    }
    case GDK_space:
    case GDK_KP_Space:
        if (state) return FALSE;
        self->Choose(self->Selected());
        return TRUE;
    case GDK_Up:
    case GDK_KP_Up:
        if (state != GDK_MOD1_MASK) return FALSE;
        HoldClosingKey(event);
        self->Close();
        return TRUE;
    case GDK_Tab:
    case GDK_KP_Tab:
    case GDK_ISO_Left_Tab:
        // Nothing else in the list takes the focus.
        return TRUE;
    default:
        // The tree view's: the arrow keys, Page Up and Down, Home and End
        // move the selection, which chooses.
        return FALSE;
    }
}

gboolean DropDownListGTK::GrabBroken(GtkWidget*, GdkEventGrabBroken* event, gpointer list)
{
    // Another program took the pointer or the keyboard, or the list's
    // window went: the list is no longer the user's.
    if (!event->grab_window) Self(list)->Close();
    return TRUE;
}

gboolean DropDownListGTK::ViewPressed(GtkWidget*, GdkEventButton* event, gpointer list)
{
    DropDownListGTK* self = Self(list);
    if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
        self->mTracking = true;
        const long row = self->RowAt(event);
        if (row >= 0) self->Select(row);
    }
    return TRUE;
}

gboolean DropDownListGTK::ViewMoved(GtkWidget*, GdkEventMotion* event, gpointer list)
{
    DropDownListGTK* self = Self(list);
    if (self->mTracking || self->mOpeningPress) {
        const long row = self->RowAt(event->window, event->x, event->y);
        if (row >= 0 && row != self->Selected()) self->Select(row);
    }
    return FALSE;
}

gboolean DropDownListGTK::ViewReleased(GtkWidget*, GdkEventButton* event, gpointer list)
{
    DropDownListGTK* self = Self(list);
    if (event->button != 1 || !(self->mTracking || self->mOpeningPress)) return TRUE;
    const long row = self->RowAt(event);
    self->Close();
    self->Choose(row);
    return TRUE;
}

void DropDownListGTK::SelectionChanged(GtkTreeSelection*, gpointer list)
{
    DropDownListGTK* self = Self(list);
    if (!self->mQuiet) self->Choose(self->Selected());
}
