// The drag item: the language object that carries the data of a drag, one
// or more items each with a rectangle and any of four flavours (text, a
// picture, a folder item, typed raw data). Compiled code fills one and
// drags it; the drop code of the GTK port builds them for drops from other
// applications.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/QZString.h"
#include "Universal/Rectangles.h"
#include "Universal/SimpleVector.h"

// Flavour codes: four characters, the first in the most significant byte.
enum : uint32_t {
    kDragFlavourText = 0x54455854,     // 'TEXT': a string
    kDragFlavourPicture = 0x50494354,  // 'PICT': a Picture object
    kDragFlavourFolder = 0x464F4C44,   // 'FOLD': a FolderItem object
    kDragFlavourMacData = 0x4D414344,  // 'MACD': four-character type, then the data
};

// One flavour of one item. Text and typed data are held in `text`, the
// two object flavours in `object` (one reference).
struct DragFlavourEntry {
    DragFlavourEntry* next;
    int32_t item;
    uint32_t flavour;
    string text;
    RuntimeObject* object;
};

// The rectangle of an item committed by AddItem.
struct DragItemRect {
    int32_t item;
    QZ::Rect rect;
    QZ::Rect rect2;
};

class DragItemObject {
public:
    RuntimeObject header;
    RuntimeObject* mCursor;  // the MouseCursor shown during the drag, counted
    uint8_t mReorderRows;    // set by a list box dragging its own rows
    uint8_t mDropKnown;      // the Drop... properties answer only when set
    int32_t mCurrentItem;
    int32_t mItemCount;
    SimpleVector<DragItemRect> mItemRects;  // committed items, in order
    DragFlavourEntry* mFlavours;            // newest first
    QZ::Rect mCurrentRect;                  // of the current (last) item, kept twice
    QZ::Rect mCurrentRect2;
    RuntimeObject* mDestination;  // nothing sets it on this platform
};
static_assert(offsetof(DragItemObject, mCursor) == 24, "the cursor follows the object header");

// A new drag item (one reference) whose current rectangle is (left, top,
// left + width, top + height), with one item.
DragItemObject* CreateNewDragItem(long left, long top, long width, long height);
// The current item's entry of the flavour; for 'MACD' with a non-empty type
// only an entry of that type (case ignored). Made (at the front) when
// missing and `create` is set; else none.
DragFlavourEntry* GetDragItemEntry(DragItemObject* item, uint32_t flavour, bool create, const string& macType);
// The rectangles of every item, committed ones first and then the current
// one, in the order the drag's outline uses them.
long DragItemRectCount(DragItemObject* item);
QZ::Rect DragItemRectAt(DragItemObject* item, long index);
// Moves the rectangle `index` (same order) to `rect`.
void SetDragItemRectAt(DragItemObject* item, long index, const QZ::Rect& rect);

extern "C" {
RuntimeObject* formNewDragItem(RuntimeObject* window, int32_t left, int32_t top, int32_t width, int32_t height);
RuntimeObject* controlNewDragItem(RuntimeObject* control, int32_t left, int32_t top, int32_t width, int32_t height);
stringStorage* dragItemTextGetter(RuntimeObject* object, int32_t parameter);
void dragItemTextSetter(RuntimeObject* object, int32_t parameter, stringStorage* text);
RuntimeObject* dragItemPictureGetter(RuntimeObject* object, int32_t parameter);
void dragItemPictureSetter(RuntimeObject* object, int32_t parameter, RuntimeObject* picture);
RuntimeObject* dragItemFolderItemGetter(RuntimeObject* object, int32_t parameter);
void dragItemFolderItemSetter(RuntimeObject* object, int32_t parameter, RuntimeObject* item);
int32_t dragItemDropLeft(RuntimeObject* object, int32_t parameter);
int32_t dragItemDropTop(RuntimeObject* object, int32_t parameter);
int32_t dragItemDropWidth(RuntimeObject* object, int32_t parameter);
int32_t dragItemDropHeight(RuntimeObject* object, int32_t parameter);
int32_t dragItemGetHandle(RuntimeObject* object, int32_t parameter);
int32_t DragItemTextAvailable(RuntimeObject* object);
int32_t DragItemPictureAvailable(RuntimeObject* object);
int32_t DragItemFolderItemAvailable(RuntimeObject* object);
int32_t DragItemMacDataAvailable(RuntimeObject* object, stringStorage* macType);
stringStorage* DragItemGetMacData(RuntimeObject* object, stringStorage* macType);
void DragItemSetMacData(RuntimeObject* object, stringStorage* macType, stringStorage* data);
void DragItemSetPrivateMacData(RuntimeObject* object, stringStorage* macType, stringStorage* data);
int32_t DragItemNextItem(RuntimeObject* object);
void DragItemAddItem(RuntimeObject* object, int32_t left, int32_t top, int32_t width, int32_t height);
void DragItemDrag(RuntimeObject* object);
}
