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
// Then a pop-up menu of 1,000 and of 10,000 rows, filled row by row with
// AddRow as compiled code fills one, against a GtkCombo given the same rows
// once (gtk_combo_set_popdown_strings); the rows each GTK list holds, in
// their order, must be the same. Needs an X display.
//
//   listbox_bench [rows [add|sort|popup]]     (default 100000, all three)
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "BestOfRounds.h"
#include "Common/Linux/GTKHelper.h"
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

void Settle()
{
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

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

// The rows a GtkCombo's list holds, in its order.
std::vector<std::string> ComboRows(GtkWidget* combo)
{
    std::vector<std::string> rows;
    for (GList* item = GTK_LIST(GTK_COMBO(combo)->list)->children; item; item = item->next)
        rows.push_back(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item->data)))));
    return rows;
}

// Times a pop-up menu of `rows` rows filled with AddRow against a GtkCombo
// filled once, in the window, each from new; prints the line and answers
// true when both held the same rows.
bool TimePopup(Window* window, long rows)
{
    const QZ::Rect bounds = {10, 10, 36, 210};
    string* texts = new string[rows];
    GList* cTexts = nullptr;
    for (long i = rows; i-- > 0;) {
        char row[kColumns][32];
        RowTexts(i, row);
        texts[i] = string(row[0]);
        cTexts = g_list_prepend(cTexts, g_strdup(row[0]));
    }
    RuntimeObject* ours = nullptr;
    GtkWidget* combo = nullptr;
    auto ourCombo = [&] { return reinterpret_cast<RuntimeControl*>(ours)->mPane->mWidget; };
    auto fresh = [&](int side) {
        if (ours) {
            if (SubPane* pane = reinterpret_cast<RuntimeControl*>(ours)->mPane) pane->Close();
            RuntimeUnlockObject(ours);
            ours = nullptr;
        }
        if (combo) {
            gtk_widget_destroy(combo);
            combo = nullptr;
        }
        Settle();
        if (side == 0) {
            ours = MakeControl(PopupMenuClass(), "popup", bounds, window, [](RuntimeObject*) {});
        } else if (side == 1) {
            combo = gtk_combo_new();
            gtk_fixed_put(GTK_FIXED(window->mWidget), combo, bounds.left, bounds.top);
            gtk_widget_set_size_request(combo, bounds.right - bounds.left, bounds.bottom - bounds.top);
            gtk_widget_show(combo);
        }
    };
    auto fillOurs = [&] {
        for (long i = 0; i < rows; ++i) RuntimeComboBoxAddRow(ours, texts[i].GetStringStorage());
    };
    auto fillStraight = [&] { gtk_combo_set_popdown_strings(GTK_COMBO(combo), cTexts); };
    std::vector<std::string> produced[2];
    double ourFill = 0, straightFill = 0;
    BestOfRoundsThen(fresh, Settle, fillOurs, fillStraight,
                     [&](int side) { produced[side] = ComboRows(side == 0 ? ourCombo() : combo); }, &ourFill,
                     &straightFill);
    const bool same = produced[0] == produced[1] && produced[0].size() == (size_t)rows;
    if (same)
        printf("pop-up of %ld rows filled: %8.1f ms, GtkCombo filled once %8.1f ms, ratio %.2f\n", rows,
               ourFill * 1e3, straightFill * 1e3, ourFill / straightFill);
    else
        printf("pop-up of %ld rows: the two lists hold different rows (%zu and %zu): no ratio\n", rows,
               produced[0].size(), produced[1].size());
    fresh(-1);  // neither: both go
    delete[] texts;
    g_list_free_full(cTexts, g_free);
    return same;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        fputs("listbox_bench: no X display\n", stderr);
        return 1;
    }
    GTKHelper::Init();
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
    bool samePopups = true;
    if (timePopups)
        for (long popupRows : {1000L, 10000L}) samePopups = TimePopup(window, popupRows) && samePopups;
    delete[] texts;
    for (long i = 0; i < rows * kColumns; ++i) g_free(cTexts[i]);
    delete[] cTexts;
    return sameFill && sameSort && samePopups ? 0 : 1;
}
