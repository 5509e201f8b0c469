// The rows and cells of list boxes: cells made on demand at the end of the
// chain, reads that create nothing, references to tags held and given
// back, and the border styles' thickness and facing sides.
#include "Common/controls/ListboxCells.h"
#include "Common/kernel/RuntimeObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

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
    EXPECT_EQ(row.Cell(256, true), nullptr);
    EXPECT_EQ(row.Cell(-1, true), nullptr);
}

TEST(ListboxCellsTest, TagsAreHeldAndGivenBack)
{
    RuntimeClass* cls = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
    cls->instanceSize = sizeof(RuntimeObject);
    RuntimeObject* tag = RuntimeNewObject(cls);
    RuntimeObject* other = RuntimeNewObject(cls);
    {
        RowEntry row(new CellEntry(0), 1, RowEntry::kCollapsedFolder);
        row.Cell(2, true)->SetTag(tag);
        EXPECT_EQ(tag->refCount, 2);
        row.Cell(2, false)->SetTag(other);
        EXPECT_EQ(tag->refCount, 1) << "the old tag is given back";
        EXPECT_EQ(other->refCount, 2);
    }
    EXPECT_EQ(other->refCount, 1) << "destroying the row releases its cells' tags";
    RuntimeUnlockObject(tag);
    RuntimeUnlockObject(other);
}

TEST(ListboxCellsTest, BorderThicknessAndFacingSides)
{
    const std::vector<int> thickness = {ListBorderThickness(kBorderDefault), ListBorderThickness(kBorderNone),
                                        ListBorderThickness(kBorderThinDotted), ListBorderThickness(kBorderThinSolid),
                                        ListBorderThickness(kBorderThickSolid),
                                        ListBorderThickness(kBorderDoubleThinSolid), ListBorderThickness(9)};
    EXPECT_EQ(thickness, (std::vector<int>{0, 0, 1, 1, 2, 3, 0}));
    EXPECT_EQ((std::vector<int>{FacingSide(kBorderTop), FacingSide(kBorderLeft), FacingSide(kBorderBottom),
                                FacingSide(kBorderRight)}),
              (std::vector<int>{kBorderBottom, kBorderRight, kBorderTop, kBorderLeft}));
}

}  // namespace
