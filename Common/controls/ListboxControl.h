// The language Listbox's instance record: compiled images and the kernel's
// generic accessors address its fields by byte position, so the order and
// widths below are a contract. What is kept here stands for the pane while
// there is none (sort column, column count, scroll positions) or is read by
// the pane when it is made (selection type, grid lines, initial content).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/database/NotifierHandler.h"
#include "Common/kernel/ObjFontStructure.h"
#include "Common/kernel/RuntimeControl.h"

enum : int32_t { kListboxColumnSettings = 64 };

struct ListboxControl {
    RuntimeControl control;
    stringStorage* dataSource;
    stringStorage* dataField;
    uint8_t hierarchical;
    uint8_t enableDrag;
    uint8_t enableDragReorder;
    uint8_t hasHeading;
    uint8_t useFocusRing;
    uint8_t scrollBarHorizontal;
    uint8_t scrollBarVertical;
    uint8_t unused115;
    int32_t selectionType;  // 0 single, 1 multiple
    int32_t sortColumn;     // while there is no pane
    int32_t columnCount;    // while there is no pane; 1 after construction
    int32_t scrollPosition;
    int32_t scrollPositionX;
    int32_t gridLinesHorizontal;  // border styles
    int32_t gridLinesVertical;
    stringStorage* initialValue;
    stringStorage* columnWidths;
    uint8_t columnsResizable;
    uint8_t unused153[3];
    int32_t defaultRowHeight;
    ObjFontStructure font;
    uint8_t changeGuard;  // set while Change runs
    uint8_t unused173[2];
    uint8_t columnType[kListboxColumnSettings];
    uint8_t columnAlignment[kListboxColumnSettings];
    uint8_t unused303;
    int16_t columnAlignmentOffset[kListboxColumnSettings];
    int32_t lastIndex;            // the row of the last AddRow, AddFolder, InsertRow or InsertFolder
    RuntimeObject* boundList;     // the listDataProvider given to BindList, counted; nil: unbound
    ActionNotifierHandler gotFocusReceivers;
    ActionNotifierHandler lostFocusReceivers;
};
static_assert(sizeof(ListboxControl) == 448, "a Listbox is 448 bytes");
static_assert(offsetof(ListboxControl, dataSource) == 100 && offsetof(ListboxControl, dataField) == 104 &&
                  offsetof(ListboxControl, hierarchical) == 108 && offsetof(ListboxControl, enableDrag) == 109 &&
                  offsetof(ListboxControl, enableDragReorder) == 110 && offsetof(ListboxControl, hasHeading) == 111 &&
                  offsetof(ListboxControl, useFocusRing) == 112 &&
                  offsetof(ListboxControl, scrollBarHorizontal) == 113 &&
                  offsetof(ListboxControl, scrollBarVertical) == 114,
              "Listbox: DataSource, DataField and the flags from Hierarchical to ScrollBarVertical");
static_assert(offsetof(ListboxControl, selectionType) == 116 && offsetof(ListboxControl, sortColumn) == 120 &&
                  offsetof(ListboxControl, columnCount) == 124 && offsetof(ListboxControl, scrollPosition) == 128 &&
                  offsetof(ListboxControl, scrollPositionX) == 132 &&
                  offsetof(ListboxControl, gridLinesHorizontal) == 136 &&
                  offsetof(ListboxControl, gridLinesVertical) == 140,
              "Listbox: SelectionType, the values kept without a pane, the grid lines");
static_assert(offsetof(ListboxControl, initialValue) == 144 && offsetof(ListboxControl, columnWidths) == 148 &&
                  offsetof(ListboxControl, columnsResizable) == 152 &&
                  offsetof(ListboxControl, defaultRowHeight) == 156 && offsetof(ListboxControl, font) == 160 &&
                  offsetof(ListboxControl, changeGuard) == 172,
              "Listbox: InitialValue, ColumnWidths, ColumnsResizable, DefaultRowHeight, font, Change guard");
static_assert(offsetof(ListboxControl, columnType) == 175 && offsetof(ListboxControl, columnAlignment) == 239 &&
                  offsetof(ListboxControl, columnAlignmentOffset) == 304 &&
                  offsetof(ListboxControl, lastIndex) == 432 && offsetof(ListboxControl, boundList) == 436 &&
                  offsetof(ListboxControl, gotFocusReceivers) == 440 &&
                  offsetof(ListboxControl, lostFocusReceivers) == 444,
              "Listbox: the column settings, LastIndex, the bound list, the focus receivers");
