// The rows and cells of an unbound list box: each row keeps its folder
// state, its indent and a chain of cells, at most one per column, made on
// demand (a cell never written reads as the defaults of its column).
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"

struct PictureObject;

// Cell types and alignments; 0 takes the column's.
enum ListCellType : uint8_t { kCellTypeDefault = 0, kCellTypeNormal = 1, kCellTypeCheckbox = 2, kCellTypeEditable = 3 };
enum ListCellAlignment : uint8_t {
    kCellAlignDefault = 0,
    kCellAlignLeft = 1,
    kCellAlignCenter = 2,
    kCellAlignRight = 3,
    kCellAlignDecimal = 4,
};
// Border styles, lightest first (a heavier style wins on a shared side),
// and the sides of a cell.
enum ListBorderStyle : int32_t {
    kBorderDefault = 0,
    kBorderNone = 1,
    kBorderThinDotted = 2,
    kBorderThinSolid = 3,
    kBorderThickSolid = 4,
    kBorderDoubleThinSolid = 5,
};
enum ListBorderLocation : int32_t { kBorderTop = 0, kBorderLeft = 1, kBorderBottom = 2, kBorderRight = 3 };

class CellEntry {
public:
    // Every field 0 or nil.
    explicit CellEntry(uint8_t column = 0);
    // Releases the picture and the tag.
    ~CellEntry();
    CellEntry(const CellEntry&) = delete;
    CellEntry& operator=(const CellEntry&) = delete;

    // Holds one reference to the new picture (nil allowed).
    void SetPicture(PictureObject* picture);
    // Holds one reference to the new tag (nil allowed).
    void SetTag(RuntimeObject* tag);

    CellEntry* next;
    uint8_t style;  // 1 bold, 2 italic, 4 underline
    string text;
    PictureObject* picture;
    uint8_t column;
    uint8_t type;
    uint8_t check;
    uint8_t alignment;
    int32_t alignmentOffset;
    int16_t fontSize;  // 0: the list's
    RuntimeObject* tag;
    int32_t border[4];  // by ListBorderLocation
};

class RowEntry {
public:
    enum : int16_t { kPlainRow = -1, kCollapsedFolder = 0, kExpandedFolder = 1 };

    // Takes over the cell chain given.
    RowEntry(CellEntry* firstCell, int16_t indent, int16_t state);
    // Destroys every cell, in chain order.
    ~RowEntry();
    RowEntry(const RowEntry&) = delete;
    RowEntry& operator=(const RowEntry&) = delete;

    // The row's cell of the column; with `create`, a default cell is
    // appended when there is none.
    CellEntry* Cell(long column, bool create);

    int16_t state;
    int16_t indent;
    CellEntry* firstCell;
};

// The thickness of the lines a style draws: 1 thin, 2 thick, 3 double.
int ListBorderThickness(int32_t style);
// The side a neighbour shares: top with bottom, left with right.
ListBorderLocation FacingSide(ListBorderLocation side);
