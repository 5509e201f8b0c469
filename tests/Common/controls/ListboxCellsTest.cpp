// The rows and cells of list boxes: cells made on demand at the end of the
// chain, reads that create nothing, references to tags held and given
// back, and the border styles' thickness and facing sides; the row store:
// cells reading their column's settings, borders resolved across shared
// sides, descendants of folder rows.
#include "Common/controls/ListboxCells.h"
#include "Common/controls/ListboxControl.h"
#include "Common/controls/ListboxRowStore.h"
#include "Common/kernel/RuntimeObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Follows the next links from the row's first cell, so the result shows the order in which cells
// were linked and not numeric order. A row given column 3 before column 1 reads {0, 3, 1}.
std::vector<int> Columns(const RowEntry& row)
{
    std::vector<int> columns;
    for (CellEntry* cell = row.firstCell; cell; cell = cell->next) columns.push_back(cell->column);
    return columns;
}

TEST(ListboxCellsTest, CellsOnDemand)
{
    auto* first = new CellEntry(0);
    first->text = string("row text");
    RowEntry row(first, 0, RowEntry::kPlainRow);
    // The second argument decides whether a missing cell is made. Passing false must leave the
    // chain alone, so the chain is checked again on the next line.
    EXPECT_EQ(row.Cell(3, false), nullptr) << "reading creates nothing";
    EXPECT_EQ(Columns(row), (std::vector<int>{0}));
    CellEntry* three = row.Cell(3, true);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ((std::vector<int>{three->type, three->alignment, three->check, three->fontSize, three->border[0]}),
              (std::vector<int>{0, 0, 0, 0, 0}))
        << "a new cell is all defaults";
    EXPECT_TRUE(three->text.IsEmpty());
    EXPECT_EQ(row.Cell(1, true)->column, 1);
    EXPECT_EQ(Columns(row), (std::vector<int>{0, 3, 1})) << "appended at the end of the chain";
    EXPECT_EQ(row.Cell(3, true), three) << "one cell per column";
    // Cell columns run from 0 to 255. Outside that range the answer is null even when creation is
    // asked for, so a caller that passes true must still test the result.
    EXPECT_EQ(row.Cell(256, true), nullptr);
    EXPECT_EQ(row.Cell(-1, true), nullptr);
}

TEST(ListboxCellsTest, TagsAreHeldAndGivenBack)
{
    // The class is filled in by hand; instanceSize has to be set before the first object is made
    // from it.
    RuntimeClass* cls = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    cls->instanceSize = sizeof(RuntimeObject);
    RuntimeObject* tag = RuntimeNewObject(cls);
    RuntimeObject* other = RuntimeNewObject(cls);
    {
        // The row lives in its own block so that its destructor has run by the time the last count
        // is read.
        RowEntry row(new CellEntry(0), 1, RowEntry::kCollapsedFolder);
        row.Cell(2, true)->SetTag(tag);
        // One reference belongs to the test, from creation, and one to the cell.
        EXPECT_EQ(tag->refCount, 2);
        row.Cell(2, false)->SetTag(other);
        EXPECT_EQ(tag->refCount, 1) << "the old tag is given back";
        EXPECT_EQ(other->refCount, 2);
    }
    EXPECT_EQ(other->refCount, 1) << "destroying the row releases its cells' tags";
    // These drop the test's own references, the last ones left on both objects.
    RuntimeUnlockObject(tag);
    RuntimeUnlockObject(other);
}

TEST(ListboxCellsTest, BorderThicknessAndFacingSides)
{
    // The 9 at the end is no border style; an unknown value measures 0, as Default and None do.
    const std::vector<int> thickness = {ListBorderThickness(kBorderDefault), ListBorderThickness(kBorderNone),
                                        ListBorderThickness(kBorderThinDotted), ListBorderThickness(kBorderThinSolid),
                                        ListBorderThickness(kBorderThickSolid),
                                        ListBorderThickness(kBorderDoubleThinSolid), ListBorderThickness(9)};
    EXPECT_EQ(thickness, (std::vector<int>{0, 0, 1, 1, 2, 3, 0}));
    // Facing is symmetric: top pairs with bottom and left with right, which lets two neighbouring
    // cells look up the one line they share.
    EXPECT_EQ((std::vector<int>{FacingSide(kBorderTop), FacingSide(kBorderLeft), FacingSide(kBorderBottom),
                                FacingSide(kBorderRight)}),
              (std::vector<int>{kBorderBottom, kBorderRight, kBorderTop, kBorderLeft}));
}

}  // namespace

namespace {

// Rows "r0".."r<n-1>" at the indents given.
void Fill(ListboxRowStore& store, const std::vector<int>& indents)
{
    // Inserting at Count() appends, so row i carries the text "r<i>". The new rows are handed to
    // the store and not deleted here.
    for (size_t i = 0; i < indents.size(); ++i) {
        auto* cell = new CellEntry(0);
        cell->text = string(("r" + std::to_string(i)).c_str());
        store.Insert(store.Count(), new RowEntry(cell, (int16_t)indents[i], RowEntry::kPlainRow));
    }
}

TEST(ListboxRowStoreTest, CellsReadTheirColumnsDefaults)
{
    // Zeroed first, so column 1 differs from the other columns in just the three settings written
    // below.
    ListboxControl owner = {};
    owner.columnType[1] = kCellTypeCheckbox;
    owner.columnAlignment[1] = kCellAlignRight;
    owner.columnAlignmentOffset[1] = 7;
    ListboxRowStore store(&owner);
    Fill(store, {0, 0, 0});
    // The last argument of CellFontSize is the size to fall back on: the cell has none of its own,
    // so 11 comes back.
    EXPECT_EQ((std::vector<int>{store.CellType(0, 1), store.CellAlignment(0, 1), store.CellAlignmentOffset(0, 1),
                                store.CellFontSize(0, 1, 11)}),
              (std::vector<int>{kCellTypeCheckbox, kCellAlignRight, 7, 11}))
        << "a cell never written reads as its column";
    EXPECT_EQ(store.Cell(0, 1, false), nullptr) << "and reading made none";
    // Past the last column even the fallback size is not used: column 70 gives 0 where column 1
    // gave 11.
    EXPECT_EQ((std::vector<int>{store.CellType(0, 70), store.CellAlignment(0, 70), store.CellAlignmentOffset(0, 70),
                                store.CellFontSize(0, 70, 11)}),
              (std::vector<int>{0, 0, 0, 0}))
        << "nothing beyond column 63";
    CellEntry* own = store.Cell(1, 1, true);
    own->alignment = kCellAlignLeft;
    // Column 1's offset of 7 goes with the column's alignment. Once the cell sets an alignment,
    // its own offset counts, here still 0.
    EXPECT_EQ(store.CellAlignmentOffset(1, 1), 0) << "aligned on its own: its own offset, not the column's";
    own->type = kCellTypeEditable;
    own->fontSize = 20;
    EXPECT_EQ((std::vector<int>{store.CellType(1, 1), store.CellFontSize(1, 1, 11)}),
              (std::vector<int>{kCellTypeEditable, 20}));
}

TEST(ListboxRowStoreTest, BordersResolveAcrossSharedSides)
{
    ListboxControl owner = {};
    owner.gridLinesHorizontal = kBorderThinDotted;
    owner.gridLinesVertical = kBorderThinSolid;
    ListboxRowStore store(&owner);
    Fill(store, {0, 0, 0, 0});
    EXPECT_EQ((std::vector<int>{store.CellBorderStyle(kBorderTop, 2, 4, true),
                                store.CellBorderStyle(kBorderLeft, 2, 4, true)}),
              (std::vector<int>{kBorderThinDotted, kBorderThinSolid}))
        << "no styles: the grid lines";
    // The right side of column 3 and the left side of column 4 are one line, so a style set on
    // either cell shows when the other is asked.
    store.Cell(2, 3, true)->border[kBorderRight] = kBorderThickSolid;
    EXPECT_EQ(store.CellBorderStyle(kBorderLeft, 2, 4, true), kBorderThickSolid);
    EXPECT_EQ(store.CellBorderThickness(kBorderLeft, 2, 4), 2);
    // With false as the last argument the neighbour and the grid lines are left out, and the
    // cell's unset side reads Default.
    EXPECT_EQ(store.CellBorderStyle(kBorderLeft, 2, 4, false), kBorderDefault) << "its own side has none";
    store.Cell(2, 4, true)->border[kBorderLeft] = kBorderDoubleThinSolid;
    // The shared line now has thick solid (2) from column 3 and double thin (3) from column 4; the
    // larger thickness is taken.
    EXPECT_EQ(store.CellBorderThickness(kBorderLeft, 2, 4), 3) << "the heavier side wins";
    // None and Default both measure 0 but differ here: Default lets the dotted grid line through,
    // None blocks it, seen from row 0's bottom and from row 1's top alike.
    store.Cell(0, 0, true)->border[kBorderBottom] = kBorderNone;
    EXPECT_EQ(store.CellBorderStyle(kBorderBottom, 0, 0, true), kBorderNone) << "None suppresses the default";
    EXPECT_EQ(store.CellBorderStyle(kBorderTop, 1, 0, true), kBorderNone);
}

TEST(ListboxRowStoreTest, RowsAndDescendants)
{
    ListboxRowStore store(nullptr);
    Fill(store, {0, 1, 2, 1, 0, 1});
    // ParentInsertRow gives the row just after the last descendant, the next one whose indent is
    // not deeper. Row 0 covers rows 1 to 3 and gives 4; row 1 covers row 2 and gives 3; row 5 has
    // none below it and gives 6.
    EXPECT_EQ((std::vector<long>{store.ParentInsertRow(0), store.ParentInsertRow(1), store.ParentInsertRow(4),
                                 store.ParentInsertRow(5)}),
              (std::vector<long>{4, 3, 6, 6}));
    store.Row(4)->state = RowEntry::kExpandedFolder;
    EXPECT_TRUE(store.Expanded(4));
    // Row 0 has deeper rows below it, yet its state is still plain; Expanded goes by the state and
    // not by the indents.
    EXPECT_FALSE(store.Expanded(0));
    // Take unlinks the one row and passes it to the caller, who deletes it. Its descendant "r2"
    // stays in the store and moves up to index 1.
    RowEntry* taken = store.Take(1);
    EXPECT_EQ(std::string(taken->firstCell->text.CString()), "r1");
    delete taken;
    EXPECT_EQ(store.Count(), 5);
    EXPECT_EQ(std::string(store.Row(1)->firstCell->text.CString()), "r2");
    EXPECT_EQ(store.CellType(0, 3), 0) << "no owner: no column settings";
}

}  // namespace
