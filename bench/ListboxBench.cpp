// Times a list box filled and sorted through the members compiled code
// calls (AddRow and Cell for each row, then SortedColumn and Sort) against
// a GtkTreeView over a GtkListStore filled and sorted straight. Both lists
// have three text columns and sort by the second; the tree view is in its
// best ordinary setup (the store filled before it is attached and sorted
// while detached, with a plain case-insensitive comparison of the texts as
// the list box makes, rows of a fixed height). Each timing starts from a new list in a shown window, with
// the drawing the work asked for done before the clock stops. After each
// timing, untimed, the rows each list holds are read back in their order;
// the two sides' rows must be the same, in the same order, before a ratio
// is printed. Prints the time of each side and the ratios; the best of six
// rounds each, taken in turns.
//
// Then a pop-up menu of 1,000 and of 10,000 rows, through the members
// compiled code calls, against a plain GtkComboBox of texts doing the same,
// in its menu appearance and in its list appearance: filled row by row
// (AddRow, gtk_combo_box_append_text), filled so after its list was opened
// once and closed, its list opened (until drawn); then 100 InsertRow and
// 100 RemoveRow at the top of 5,000 rows. The rows each side's GTK model
// holds, in their order, must be the same. Needs an X display.
//
//   listbox_bench [rows [add|sort|popup]]     (default 100000, all three)
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BestOfRounds.h"
#include "GtkBench.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/PopupMenuGTK.h"
#include "Common/controls/ComboBoxControl.h"
#include "Common/controls/ControlClasses.h"
#include "Common/controls/ListboxClasses.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/framework/Window.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/kernel/RuntimeObject.h"

namespace {

const int kColumns = 3, kSortColumn = 1;

// The texts of row i: its number, a word that puts the rows in another
// order, a size.
void RowTexts(long i, char (&texts)[kColumns][32])
{
    unsigned long h = (unsigned long)i * 2654435761u;
    char word[9];
    for (int k = 0; k < 8; ++k, h /= 26) word[k] = (char)('a' + h % 26);
    word[8] = 0;
    snprintf(texts[0], sizeof texts[0], "Row %06ld", i);
    snprintf(texts[1], sizeof texts[1], "%s", word);
    snprintf(texts[2], sizeof texts[2], "%ld KB", (i * 7919) % 100000);
}

// A control made the way a window makes a designed one: the control record
// placed, then what `setUp` sets, then the class's CreatePane.
template <class SetUp>
RuntimeObject* MakeControl(ObjectDefinition* definition, const char* name, const QZ::Rect& bounds, Window* window,
                           SetUp setUp)
{
    RuntimeObject* object = RuntimeNewObject(LookupObjectDefinition(definition));
    RuntimeControl* control = reinterpret_cast<RuntimeControl*>(object);
    control->mName = string(name).ExtractStringStorage();
    control->mBounds = bounds;
    control->mVisible = 1;
    control->mEnabled = 1;
    control->mWindowPane = window;
    setUp(object);
    void* createPane = FindObjectCode(object, ControlHooks[kControlCreatePane].hook);
    reinterpret_cast<void (*)(RuntimeObject*)>(createPane)(object);
    return object;
}

// The rows of a list's model, in its order.
std::vector<std::string> ModelRows(GtkTreeModel* model)
{
    std::vector<std::string> rows;
    GtkTreeIter iter;
    for (gboolean on = model && gtk_tree_model_get_iter_first(model, &iter); on;
         on = gtk_tree_model_iter_next(model, &iter)) {
        gchar* text = nullptr;
        gtk_tree_model_get(model, &iter, 0, &text, -1);
        rows.push_back(text ? text : "");
        g_free(text);
    }
    return rows;
}

// The GTK peer of a pop-up menu: a plain GtkComboBox of texts, in its menu
// appearance or in its list appearance (the style property
// appears-as-list, given through the widget's name).
enum Appearance { kMenu, kList };
const char* const kAppearance[] = {"as a menu", "as a list"};
const char kAppearanceStyles[] = "style \"bench-menu\" { GtkComboBox::appears-as-list = 0 }\n"
                                 "style \"bench-list\" { GtkComboBox::appears-as-list = 1 }\n"
                                 "widget \"*.bench-menu\" style \"bench-menu\"\n"
                                 "widget \"*.bench-list\" style \"bench-list\"\n";

// Lets GTK handle everything pending, draw what is invalid and the X server
// finish what it was asked.
void SettleDrawn()
{
    Settle();
    gdk_window_process_all_updates();
    gdk_display_sync(gdk_display_get_default());
}

// A pop-up menu and its GTK peer side by side in the window, each made
// anew for every timing, and what the timings do to them.
class PopupSides {
public:
    PopupSides(Window* window, Appearance appearance) : mWindow(window), mAppearance(appearance) {}
    ~PopupSides() { Fresh(-1); }

    // Side 0 ours, 1 the peer, -1 neither: the old ones go first.
    void Fresh(int side)
    {
        if (mOurs) {
            if (SubPane* pane = reinterpret_cast<RuntimeControl*>(mOurs)->mPane) pane->Close();
            RuntimeUnlockObject(mOurs);
            mOurs = nullptr;
        }
        if (mPeer) {
            gtk_widget_destroy(mPeer);
            mPeer = nullptr;
        }
        SettleDrawn();
        const QZ::Rect bounds = {10, 10, 36, 210};
        if (side == 0) {
            mOurs = MakeControl(PopupMenuClass(), "popup", bounds, mWindow, [](RuntimeObject*) {});
        } else if (side == 1) {
            mPeer = gtk_combo_box_new_text();
            gtk_widget_set_name(mPeer, mAppearance == kList ? "bench-list" : "bench-menu");
            gtk_fixed_put(GTK_FIXED(mWindow->mWidget), mPeer, bounds.left, bounds.top);
            gtk_widget_set_size_request(mPeer, bounds.right - bounds.left, bounds.bottom - bounds.top);
            gtk_widget_show(mPeer);
        }
        SettleDrawn();
    }
    void Fill(int side, const std::vector<std::string>& rows)
    {
        for (const std::string& row : rows) {
            if (side == 0) {
                string text(row.c_str());
                RuntimeComboBoxAddRow(mOurs, text.GetStringStorage());
            } else {
                gtk_combo_box_append_text(GTK_COMBO_BOX(mPeer), row.c_str());
            }
        }
    }
    // InsertRow and RemoveRow at the top, `times` each.
    void InsertAndRemove(int side, int times)
    {
        string text("Inserted");
        for (int i = 0; i < times; ++i) {
            if (side == 0)
                RuntimeComboBoxInsertRow(mOurs, 0, text.GetStringStorage());
            else
                gtk_combo_box_insert_text(GTK_COMBO_BOX(mPeer), 0, "Inserted");
        }
        for (int i = 0; i < times; ++i) {
            if (side == 0)
                RuntimeComboBoxRemoveRow(mOurs, 0);
            else
                gtk_combo_box_remove_text(GTK_COMBO_BOX(mPeer), 0);
        }
    }
    void Empty(int side)
    {
        if (side == 0) {
            RuntimeComboBoxEmpty(mOurs);
            return;
        }
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(mPeer));
        for (gint n = gtk_tree_model_iter_n_children(model, nullptr); n > 0; --n)
            gtk_combo_box_remove_text(GTK_COMBO_BOX(mPeer), 0);
    }
    void Open(int side)
    {
        if (side == 0)
            static_cast<PopupMenuGTK*>(reinterpret_cast<RuntimeControl*>(mOurs)->mPane)->List().Open(0, GDK_CURRENT_TIME);
        else
            gtk_combo_box_popup(GTK_COMBO_BOX(mPeer));
    }
    void Close(int side)
    {
        if (side == 0)
            static_cast<PopupMenuGTK*>(reinterpret_cast<RuntimeControl*>(mOurs)->mPane)->List().Close();
        else
            gtk_combo_box_popdown(GTK_COMBO_BOX(mPeer));
        SettleDrawn();
    }
    // Opened once and closed, as a user does, and left without rows.
    void OpenOnce(int side)
    {
        Fill(side, {"One", "Two", "Three"});
        SettleDrawn();
        Open(side);
        SettleDrawn();
        Close(side);
        Empty(side);
        SettleDrawn();
    }
    // The rows GTK holds for the side, in their order.
    std::vector<std::string> Rows(int side)
    {
        if (side == 1) return ModelRows(gtk_combo_box_get_model(GTK_COMBO_BOX(mPeer)));
        PopupMenuGTK* pane = static_cast<PopupMenuGTK*>(reinterpret_cast<RuntimeControl*>(mOurs)->mPane);
        return ModelRows(gtk_tree_view_get_model(pane->List().View()));
    }

private:
    Window* mWindow;
    Appearance mAppearance;
    RuntimeObject* mOurs = nullptr;
    GtkWidget* mPeer = nullptr;
};

// One piece of work on a pop-up menu of `rows` rows against a GtkComboBox
// doing the same, in each appearance; `prepare(sides, side)` readies a
// new side untimed, `work(sides, side)` is timed. Prints a line and
// answers true when both held the same rows after each timing. A menu of
// 10,000 rows takes GTK minutes to fill and to open under the emulator:
// it gets one round.
template <class Prepare, class Work>
bool TimePopupWork(Window* window, const char* what, long rows, Prepare prepare, Work work)
{
    double ours[2] = {0, 0}, peer[2] = {0, 0};
    bool same = true;
    for (Appearance appearance : {kMenu, kList}) {
        PopupSides sides(window, appearance);
        std::vector<std::string> held[2];
        BestOfRoundsThen(
            [&](int side) {
                sides.Fresh(side);
                prepare(sides, side);
                SettleDrawn();
            },
            SettleDrawn, [&] { work(sides, 0); }, [&] { work(sides, 1); },
            [&](int side) {
                held[side] = sides.Rows(side);
                sides.Close(side);
            },
            &ours[appearance], &peer[appearance], Now, appearance == kMenu && rows > 5000 ? 1 : 6);
        if (held[0] != held[1]) {
            printf("pop-up of %ld rows %s: it and the GtkComboBox %s hold different rows (%zu and %zu): no ratio\n",
                   rows, what, kAppearance[appearance], held[0].size(), held[1].size());
            same = false;
        }
    }
    if (same)
        printf("pop-up of %ld rows %s: %8.1f ms; GtkComboBox %s %8.1f ms, ratio %.3g; %s %8.1f ms, ratio %.3g\n",
               rows, what, std::min(ours[0], ours[1]) * 1e3, kAppearance[kMenu], peer[kMenu] * 1e3,
               std::min(ours[0], ours[1]) / peer[kMenu], kAppearance[kList], peer[kList] * 1e3,
               std::min(ours[0], ours[1]) / peer[kList]);
    // The lines come minutes apart under the emulator.
    fflush(stdout);
    return same;
}

// The rows of a pop-up menu of `count` rows.
std::vector<std::string> PopupRows(long count)
{
    std::vector<std::string> rows;
    for (long i = 0; i < count; ++i) {
        char row[kColumns][32];
        RowTexts(i, row);
        rows.push_back(row[0]);
    }
    return rows;
}

// Filling a pop-up menu row by row with AddRow (fresh, and after its list
// was opened once), opening its list, and 100 InsertRow and RemoveRow at
// the top of 5,000 rows, each against a GtkComboBox doing the same.
bool TimePopups(Window* window)
{
    gtk_rc_parse_string(kAppearanceStyles);
    bool same = true;
    for (long count : {1000L, 10000L}) {
        const std::vector<std::string> rows = PopupRows(count);
        auto fill = [&](PopupSides& sides, int side) { sides.Fill(side, rows); };
        same = TimePopupWork(window, "filled", count, [](PopupSides&, int) {}, fill) && same;
        same = TimePopupWork(
                   window, "filled after an opening", count,
                   [](PopupSides& sides, int side) { sides.OpenOnce(side); }, fill) &&
               same;
        same = TimePopupWork(window, "opened", count, fill, [](PopupSides& sides, int side) { sides.Open(side); }) &&
               same;
    }
    const std::vector<std::string> rows = PopupRows(5000);
    same = TimePopupWork(
               window, "with 100 InsertRow and RemoveRow at the top", 5000,
               [&](PopupSides& sides, int side) { sides.Fill(side, rows); },
               [](PopupSides& sides, int side) { sides.InsertAndRemove(side, 100); }) &&
           same;
    return same;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!StartGtk("listbox_bench", &argc, &argv)) return 1;
    const long rows = argc > 1 ? atol(argv[1]) : 100000;
    const char* only = argc > 2 ? argv[2] : "";
    const bool all = !*only;
    const bool timeAdd = all || !strcmp(only, "add"), timeSort = all || !strcmp(only, "sort");
    const bool timePopups = all || !strcmp(only, "popup");
    const QZ::Rect bounds = {10, 10, 410, 510};
    Window* window = new Window(string("list box bench"), QZ::Rect{100, 100, 520, 620}, Window::kDocumentWindow, true);
    window->AboutToYield();
    Settle();

    string* texts = new string[rows * kColumns];
    char** cTexts = new char*[rows * kColumns];
    for (long i = 0; i < rows; ++i) {
        char row[kColumns][32];
        RowTexts(i, row);
        for (int c = 0; c < kColumns; ++c) {
            texts[i * kColumns + c] = string(row[c]);
            cTexts[i * kColumns + c] = g_strdup(row[c]);
        }
    }

    RuntimeObject* ours = nullptr;
    GtkWidget* scrolled = nullptr;
    GtkTreeView* view = nullptr;
    GtkListStore* store = nullptr;
    // A list with its columns set before its pane.
    auto makeOurs = [&] {
        ours = MakeControl(ListboxClass(), "list", bounds, window, [](RuntimeObject* list) {
            listColumnCountSetter(list, 0, kColumns);
            listHasHeadingSetter(list, 0, 1);
            listDefaultRowHeightSetter(list, 0, -1);
        });
    };
    auto makeStraight = [&] {
        scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        view = GTK_TREE_VIEW(gtk_tree_view_new());
        for (int c = 0; c < kColumns; ++c) {
            GtkTreeViewColumn* column =
                gtk_tree_view_column_new_with_attributes(cTexts[c], gtk_cell_renderer_text_new(), "text", c, nullptr);
            gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
            gtk_tree_view_column_set_fixed_width(column, 120);
            gtk_tree_view_column_set_sort_column_id(column, c);
            gtk_tree_view_append_column(view, column);
        }
        gtk_tree_view_set_fixed_height_mode(view, TRUE);
        gtk_container_add(GTK_CONTAINER(scrolled), GTK_WIDGET(view));
        gtk_fixed_put(GTK_FIXED(window->mWidget), scrolled, bounds.left, bounds.top);
        gtk_widget_set_size_request(scrolled, bounds.right - bounds.left, bounds.bottom - bounds.top);
        gtk_widget_show_all(scrolled);
    };
    auto fillOurs = [&] {
        for (long i = 0; i < rows; ++i) {
            RuntimeListAddRow(ours, texts[i * kColumns].GetStringStorage());
            for (int c = 1; c < kColumns; ++c)
                listSetCell(ours, (int32_t)i, c, texts[i * kColumns + c].GetStringStorage());
        }
    };
    auto fillStraight = [&] {
        store = gtk_list_store_new(kColumns, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING);
        for (long i = 0; i < rows; ++i)
            gtk_list_store_insert_with_values(store, nullptr, -1, 0, cTexts[i * kColumns], 1, cTexts[i * kColumns + 1],
                                              2, cTexts[i * kColumns + 2], -1);
        gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
        g_object_unref(store);
    };
    auto sortOurs = [&] {
        listSortedColumnSetter(ours, 0, kSortColumn);
        RuntimeListResort(ours);
    };
    auto sortStraight = [&] {
        // The store's default comparison collates each pair of texts
        // anew for the locale; this one compares them as they are.
        gtk_tree_sortable_set_sort_func(
            GTK_TREE_SORTABLE(store), kSortColumn,
            [](GtkTreeModel* model, GtkTreeIter* a, GtkTreeIter* b, gpointer) -> gint {
                gchar *x = nullptr, *y = nullptr;
                gtk_tree_model_get(model, a, kSortColumn, &x, -1);
                gtk_tree_model_get(model, b, kSortColumn, &y, -1);
                const gint order = g_ascii_strcasecmp(x ? x : "", y ? y : "");
                g_free(x);
                g_free(y);
                return order;
            },
            nullptr, nullptr);
        g_object_ref(store);
        gtk_tree_view_set_model(view, nullptr);
        gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), kSortColumn, GTK_SORT_ASCENDING);
        gtk_tree_view_set_model(view, GTK_TREE_MODEL(store));
        g_object_unref(store);
    };

    // Each timing starts from a new list; the old ones go first.
    auto fresh = [&](int side) {
        if (ours) {
            // Closing may end the pane at once.
            if (RuntimeListbox* pane = ListboxPaneOf(ours)) pane->Close();
            RuntimeUnlockObject(ours);
            ours = nullptr;
        }
        if (scrolled) {
            gtk_widget_destroy(scrolled);
            scrolled = nullptr;
            store = nullptr;
        }
        Settle();
        if (side == 0)
            makeOurs();
        else
            makeStraight();
    };
    // The rows a list holds, in its order: its cells' texts, one after the
    // other.
    auto rowsOf = [&](int side) {
        std::vector<std::string> cells;
        if (side == 0) {
            const int32_t count = listCountGetter(ours, 0);
            for (int32_t i = 0; i < count; ++i)
                for (int c = 0; c < kColumns; ++c) {
                    stringStorage* cell = listGetCell(ours, i, c);
                    cells.push_back(stringStorage::CString(cell));
                    stringStorage::RemoveReference(cell);
                }
            return cells;
        }
        GtkTreeModel* model = gtk_tree_view_get_model(view);
        GtkTreeIter iter;
        for (gboolean on = model && gtk_tree_model_get_iter_first(model, &iter); on;
             on = gtk_tree_model_iter_next(model, &iter))
            for (int c = 0; c < kColumns; ++c) {
                gchar* cell = nullptr;
                gtk_tree_model_get(model, &iter, c, &cell, -1);
                cells.push_back(cell ? cell : "");
                g_free(cell);
            }
        return cells;
    };
    // Each side's rows from its last round; both must agree.
    std::vector<std::string> produced[2];
    auto keepRows = [&](int side) { produced[side] = rowsOf(side); };
    auto agree = [&](const char* what) {
        const bool same = produced[0] == produced[1] && produced[0].size() == (size_t)(rows * kColumns);
        if (!same)
            printf("%ld rows %s: the two lists hold different rows (%zu and %zu cells): no ratio\n", rows, what,
                   produced[0].size(), produced[1].size());
        produced[0].clear();
        produced[1].clear();
        return same;
    };
    double ourFill = 0, straightFill = 0, ourSort = 0, straightSort = 0;
    bool sameFill = true, sameSort = true;
    if (timeAdd) {
        BestOfRoundsThen(fresh, Settle, fillOurs, fillStraight, keepRows, &ourFill, &straightFill);
        sameFill = agree("added");
    }
    // Sorting: the list is filled before the clock starts.
    if (timeSort) {
        BestOfRoundsThen(
            [&](int side) {
                fresh(side);
                if (side == 0)
                    fillOurs();
                else
                    fillStraight();
            },
            Settle, sortOurs, sortStraight, keepRows, &ourSort, &straightSort);
        sameSort = agree("sorted");
    }
    if (timeAdd && sameFill)
        printf("%ld rows added:  %8.1f ms, GtkTreeView straight %8.1f ms, ratio %.2f\n", rows, ourFill * 1e3,
               straightFill * 1e3, ourFill / straightFill);
    if (timeSort && sameSort)
        printf("%ld rows sorted: %8.1f ms, GtkTreeView straight %8.1f ms, ratio %.2f\n", rows, ourSort * 1e3,
               straightSort * 1e3, ourSort / straightSort);
    if (timeAdd && timeSort && sameFill && sameSort)
        printf("together:        %8.1f ms, GtkTreeView straight %8.1f ms, ratio %.2f\n", (ourFill + ourSort) * 1e3,
           (straightFill + straightSort) * 1e3, (ourFill + ourSort) / (straightFill + straightSort));
    const bool samePopups = !timePopups || TimePopups(window);
    delete[] texts;
    for (long i = 0; i < rows * kColumns; ++i) g_free(cTexts[i]);
    delete[] cTexts;
    return sameFill && sameSort && samePopups ? 0 : 1;
}
