/*
 * Keeps a list row's cells in a singly linked chain, where a new cell joins the end whatever its
 * column. The row owns the chain and deletes it, while each cell holds counted references to its
 * picture and tag. Two helpers work out border thickness and the side a neighbour shares.
 */
#include "Common/controls/ListboxCells.h"

#include "Common/graphics/PictureObject.h"

CellEntry::CellEntry(uint8_t col)
    : next(nullptr),
      style(0),
      picture(nullptr),
      column(col),
      type(0),
      check(0),
      alignment(0),
      alignmentOffset(0),
      fontSize(0),
      tag(nullptr),
      border{0, 0, 0, 0}
{
}

CellEntry::~CellEntry()
{
    if (picture) RuntimeUnlockObject(&picture->header);
    if (tag) RuntimeUnlockObject(tag);
}

void CellEntry::SetPicture(PictureObject* newPicture)
{
    // Locking before unlocking keeps the object alive when the new picture is the one already
    // held.
    if (newPicture) RuntimeLockObject(&newPicture->header);
    if (picture) RuntimeUnlockObject(&picture->header);
    picture = newPicture;
}

void CellEntry::SetTag(RuntimeObject* newTag)
{
    if (newTag) RuntimeLockObject(newTag);
    if (tag) RuntimeUnlockObject(tag);
    tag = newTag;
}

RowEntry::RowEntry(CellEntry* cell, int16_t rowIndent, int16_t rowState)
    : state(rowState), indent(rowIndent), firstCell(cell)
{
}

RowEntry::~RowEntry()
{
    while (firstCell) {
        CellEntry* next = firstCell->next;
        delete firstCell;
        firstCell = next;
    }
}

CellEntry* RowEntry::Cell(long column, bool create)
{
    // Ends at the null pointer where a new cell belongs, firstCell itself in an empty row.
    CellEntry** link = &firstCell;
    for (CellEntry* cell = firstCell; cell; cell = cell->next) {
        if (cell->column == column) return cell;
        link = &cell->next;
    }
    if (!create || column < 0 || column > 255) return nullptr;
    *link = new CellEntry((uint8_t)column);
    return *link;
}

int ListBorderThickness(int32_t style)
{
    switch (style) {
    case kBorderThinDotted:
    case kBorderThinSolid: return 1;
    case kBorderThickSolid: return 2;
    case kBorderDoubleThinSolid: return 3;
    default: return 0;
    }
}

ListBorderLocation FacingSide(ListBorderLocation side)
{
    // Right is 3: (3 + 2) % 4 = 1, which is left.
    return (ListBorderLocation)((side + 2) % 4);
}
