// The list of rows a GtkCombo drops down, in place of GtkCombo's own: the
// rows in a GtkListStore, shown by a GtkTreeView of rows of one height in a
// pop-up window built as GtkCombo's (a frame around a scrolled list, as
// wide as the combo, below its entry or above it where the screen has more
// room there). GtkCombo's own list makes a widget, and once shown an X
// window, for every row and walks them all for every row it takes, lays
// every row out to open and redraws them all for a row added after it was
// shown: its cost grows with the square of the rows. The tree view keeps
// its rows in a balanced tree and lays out and draws only the rows in
// sight, so that a row added, inserted, changed or removed costs the same
// whatever the rows around it, in every state of the list, and a list of
// any length opens at once.
//
// It opens as GtkCombo's does: a press on the combo's arrow (the list
// takes the pointer and the keyboard; a release over the arrow keeps it
// open, a release over a row chooses that row), or from the keyboard
// through Open. A click on a row, an arrow key (or Page Up, Page Down,
// Home, End) in the open list, Return or the space bar chooses a row and
// tells the chooser; Return, a click, Escape, Alt+Up, a press outside the
// list, a grab taken by another program, or the combo or its window hidden
// closes it. Opening and closing choose nothing: the list opens showing the
// chooser's row selected, or none. A key that closes the list stays the
// list's while it is held (ClosingKeyHeld.h): its repeats reach no window.
#pragma once

#include <gtk/gtk.h>

#include "Common/framework/FontStructure.h"

class DropDownListGTK {
public:
    class Chooser {
    public:
        // The user chose the row; called while GTK is still handling the
        // press or key that chose it.
        virtual void RowChosen(long row) = 0;
        // The row chosen now, -1 for none: the list opens showing it.
        virtual long ChosenRow() = 0;

    protected:
        ~Chooser() = default;
    };

    // Takes over the combo's arrow: GtkCombo's own handlers of the arrow
    // and of the entry are blocked for as long as the combo lives (the
    // owner handles the entry's keys).
    DropDownListGTK(Chooser* chooser, GtkCombo* combo);
    ~DropDownListGTK();
    DropDownListGTK(const DropDownListGTK&) = delete;
    DropDownListGTK& operator=(const DropDownListGTK&) = delete;

    // The rows, by their place; none of these is a choice.
    void Append(const char* text);
    // Before the row; at the end past it.
    void Insert(long row, const char* text);
    void Change(long row, const char* text);
    void Remove(long row);
    void Clear();
    // Rows in this font (and underlined when it is).
    void SetFont(const FontStructure& font);
    // Shows the row selected (and in sight once open), as no choice.
    void Select(long row);

    // Opens the list from a press of `button` (0: from the keyboard) at
    // `time`; false when it could not take the pointer and the keyboard
    // (another program holds them) or is open already.
    bool Open(guint button, guint32 time);
    void Close();
    bool IsOpen() const { return mOpen; }

    GtkWidget* Window() const { return mWindow; }
    GtkTreeView* View() const { return GTK_TREE_VIEW(mView); }

private:
    GtkTreeIter Row(long row);
    // The row under a pointer event of the tree view, -1 for none.
    long RowAt(GdkEventButton* event);
    long RowAt(GdkWindow* window, double x, double y);
    // The row the list shows selected, -1 for none.
    long Selected();
    void Choose(long row);
    // Where the list opens, and its size.
    void Place(int* x, int* y, int* width, int* height);
    // Shows the arrow pressed, or no longer.
    void PressArrow();
    void ReleaseArrow();

    static gboolean ArrowPressed(GtkWidget* arrow, GdkEventButton* event, gpointer list);
    static gboolean ArrowLeft(GtkWidget* arrow, GdkEventCrossing* event, gpointer list);
    static void Unmapped(GtkWidget* widget, gpointer list);
    static gboolean WindowPressed(GtkWidget* window, GdkEventButton* event, gpointer list);
    static gboolean WindowReleased(GtkWidget* window, GdkEventButton* event, gpointer list);
    static gboolean WindowKey(GtkWidget* window, GdkEventKey* event, gpointer list);
    static gboolean GrabBroken(GtkWidget* window, GdkEventGrabBroken* event, gpointer list);
    static gboolean ViewPressed(GtkWidget* view, GdkEventButton* event, gpointer list);
    static gboolean ViewMoved(GtkWidget* view, GdkEventMotion* event, gpointer list);
    static gboolean ViewReleased(GtkWidget* view, GdkEventButton* event, gpointer list);
    static void SelectionChanged(GtkTreeSelection* selection, gpointer list);

    Chooser* mChooser;
    GtkCombo* mCombo;  // held
    // The window the combo was in when the list opened, while it is open.
    GtkWidget* mToplevel;
    GtkWidget* mWindow;
    GtkWidget* mView;
    GtkListStore* mStore;  // held
    GtkCellRenderer* mRenderer;
    bool mOpen;
    // The press that opened the list is still held.
    bool mOpeningPress;
    // A press in the list is held: the row under the pointer shows
    // selected, and the release chooses it.
    bool mTracking;
    // Set while the list selects a row itself: no choice.
    int mQuiet;
};
