// The DragItem class: items, their rectangles and their flavours, and the
// NewDragItem methods of windows and controls that make one.
#include <string.h>

#include "Common/Linux/GTKDragHelper.h"
#include "Common/files/FileClasses.h"
#include "Common/framework/DragItem.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

namespace {

DragItemObject* AsItem(RuntimeObject* object)
{
    return reinterpret_cast<DragItemObject*>(object);
}

// The far edges are summed in long and only then cut to 16 bits: left 10 with width 30 gives right
// 40.
QZ::Rect RectOf(long left, long top, long width, long height)
{
    QZ::Rect rect;
    rect.left = (int16_t)left;
    rect.top = (int16_t)top;
    rect.right = (int16_t)(left + width);
    rect.bottom = (int16_t)(top + height);
    return rect;
}

// The current item counts although its rectangle is not committed yet, so an instance holds one
// item before any AddItem. DragItemNextItem compares against this count.
void ConstructDragItem(RuntimeObject* object)
{
    AsItem(object)->mItemCount = 1;
}

void DestroyDragItem(RuntimeObject* object)
{
    DragItemObject* item = AsItem(object);
    // The field is emptied before the reference is given up, so nothing run by the release can
    // reach the cursor through this object.
    RuntimeObject* cursor = item->mCursor;
    item->mCursor = nullptr;
    if (cursor) RuntimeUnlockObject(cursor);
    item->mItemRects.resize(0);
    DragFlavourEntry* entry = item->mFlavours;
    item->mFlavours = nullptr;
    while (entry) {
        // The successor is read first because the entry is gone after the delete.
        DragFlavourEntry* next = entry->next;
        // Text and typed-data entries are made with a null object, so only the object flavours
        // have a reference to return.
        if (entry->object) RuntimeUnlockObject(entry->object);
        delete entry;
        entry = next;
    }
}

// The first four bytes of a typed value name its type.
bool HasMacType(const string& value, const string& macType)
{
    if (value.Length() < 4) return false;
    // The + 1 steps over the byte that precedes the characters in the PString form. Case is
    // folded, so a stored "ABCDxyz" matches the type "abcd".
    return CompareBytesFolded(value.PString() + 1, 4, macType.PString() + 1, macType.Length()) == 0;
}

stringStorage* Retained(const string& text)
{
    return text.ExtractStringStorage();
}

// The added reference belongs to whoever receives the pointer; null passes through unchanged.
RuntimeObject* RetainedObject(RuntimeObject* object)
{
    if (object) RuntimeLockObject(object);
    return object;
}

// Replaces the object of the current item's entry of the flavour.
void StoreObject(RuntimeObject* object, uint32_t flavour, RuntimeObject* value)
{
    DragFlavourEntry* entry = GetDragItemEntry(AsItem(object), flavour, true, string());
    RuntimeObject* old = entry->object;
    // The new object is locked before the old one is unlocked, so storing the object that is
    // already there cannot drop its last reference. A null value keeps the entry but leaves it
    // without an object.
    entry->object = RetainedObject(value);
    if (old) RuntimeUnlockObject(old);
}

RuntimeObject* ObjectOf(RuntimeObject* object, uint32_t flavour)
{
    // The lookup runs with create off, so reading a flavour does not add an entry. The caller gets
    // its own reference, independent of the one the entry holds.
    DragFlavourEntry* entry = object ? GetDragItemEntry(AsItem(object), flavour, false, string()) : nullptr;
    return entry ? RetainedObject(entry->object) : nullptr;
}

// The committed rectangle of the current item, when drops record them.
const QZ::Rect* DropRect(RuntimeObject* object)
{
    DragItemObject* item = AsItem(object);
    // Null here makes the four Drop getters answer 0, which they also do when the current item has
    // no committed rectangle.
    if (!item || !item->mDropKnown) return nullptr;
    // The match is on the item number stored with the rectangle, not on the position in the
    // vector, so the answer follows mCurrentItem as DragItemNextItem advances it.
    for (unsigned long i = 0; i < item->mItemRects.count; ++i)
        if (item->mItemRects[i].item == item->mCurrentItem) return &item->mItemRects[i].rect;
    return nullptr;
}

}  // namespace

// The rectangle becomes that of item 0 and stays outside mItemRects until DragItemAddItem commits
// it. The result is null when no instance could be made.
DragItemObject* CreateNewDragItem(long left, long top, long width, long height)
{
    DragItemObject* item = AsItem(CreateInstance(DragItemClass()));
    if (!item) return nullptr;
    item->mCurrentRect = RectOf(left, top, width, height);
    item->mCurrentRect2 = item->mCurrentRect;
    item->mCurrentItem = 0;
    item->mItemCount = 1;
    return item;
}

DragFlavourEntry* GetDragItemEntry(DragItemObject* item, uint32_t flavour, bool create, const string& macType)
{
    for (DragFlavourEntry* entry = item->mFlavours; entry; entry = entry->next) {
        // Entries of other items stay in the same list but are passed over, so every getter and
        // setter built on this lookup works on the current item alone.
        if (entry->item != item->mCurrentItem || entry->flavour != flavour) continue;
        // An empty type skips this test, so the newest typed entry of the current item is taken
        // whatever its type.
        if (flavour == kDragFlavourMacData && !macType.IsEmpty() && !HasMacType(entry->text, macType)) continue;
        return entry;
    }
    if (!create) return nullptr;
    // The old head becomes the successor, which keeps the list newest first. The entry starts with
    // empty text and no object; the caller must fill in the value.
    DragFlavourEntry* entry = new DragFlavourEntry{item->mFlavours, item->mCurrentItem, flavour, string(), nullptr};
    item->mFlavours = entry;
    return entry;
}

long DragItemRectCount(DragItemObject* item)
{
    // The current item's rectangle lives outside the vector and adds the one: two committed items
    // give 3, with valid indexes 0 to 2.
    return (long)item->mItemRects.count + 1;
}

QZ::Rect DragItemRectAt(DragItemObject* item, long index)
{
    // Every index outside the committed range, negative ones included, falls through to the
    // current rectangle. With two committed items, index 2 is the current one.
    if (index >= 0 && (unsigned long)index < item->mItemRects.count) return item->mItemRects[index].rect;
    return item->mCurrentRect;
}

void SetDragItemRectAt(DragItemObject* item, long index, const QZ::Rect& rect)
{
    if (index >= 0 && (unsigned long)index < item->mItemRects.count) {
        item->mItemRects[index].rect = rect;
        // Both copies are written together so that they stay equal after a move.
        item->mItemRects[index].rect2 = rect;
    } else {
        item->mCurrentRect = rect;
        item->mCurrentRect2 = rect;
    }
}

extern "C" {

RuntimeObject* formNewDragItem(RuntimeObject*, int32_t left, int32_t top, int32_t width, int32_t height)
{
    QZ_ENTRY_FRAME();
    // The header is the first member, so its address is also that of the whole object. The window
    // argument plays no part: the coordinates are used as given.
    return &CreateNewDragItem(left, top, width, height)->header;
}

RuntimeObject* controlNewDragItem(RuntimeObject*, int32_t left, int32_t top, int32_t width, int32_t height)
{
    QZ_ENTRY_FRAME();
    return &CreateNewDragItem(left, top, width, height)->header;
}

stringStorage* dragItemTextGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    // The null test must come first, because the lookup reads the list through the pointer.
    DragFlavourEntry* entry = object ? GetDragItemEntry(AsItem(object), kDragFlavourText, false, string()) : nullptr;
    return entry ? Retained(entry->text) : nullptr;
}

void dragItemTextSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    // An existing text entry is overwritten, so repeated assignments leave one text per item.
    if (object) GetDragItemEntry(AsItem(object), kDragFlavourText, true, string())->text = string(text);
}

RuntimeObject* dragItemPictureGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return ObjectOf(object, kDragFlavourPicture);
}

void dragItemPictureSetter(RuntimeObject* object, int32_t, RuntimeObject* picture)
{
    QZ_ENTRY_FRAME();
    // Only pixel pictures travel in a drag.
    if (!object || !picture || !reinterpret_cast<PictureObject*>(picture)->drawable) return;
    // A null picture was turned away above and so leaves an earlier picture in place, unlike a
    // null folder item, which replaces the stored one.
    StoreObject(object, kDragFlavourPicture, picture);
}

RuntimeObject* dragItemFolderItemGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return ObjectOf(object, kDragFlavourFolder);
}

void dragItemFolderItemSetter(RuntimeObject* object, int32_t, RuntimeObject* item)
{
    QZ_ENTRY_FRAME();
    if (object) StoreObject(object, kDragFlavourFolder, item);
}

int32_t dragItemDropLeft(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    const QZ::Rect* rect = DropRect(object);
    // The 0 for no known rectangle looks the same as a real left edge at 0.
    return rect ? rect->left : 0;
}

int32_t dragItemDropTop(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    const QZ::Rect* rect = DropRect(object);
    return rect ? rect->top : 0;
}

int32_t dragItemDropWidth(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    const QZ::Rect* rect = DropRect(object);
    // An empty or inverted rectangle gives 0, not a negative width: left 10 and right 40 give 30,
    // left 40 and right 10 give 0.
    return rect && rect->right > rect->left ? rect->right - rect->left : 0;
}

int32_t dragItemDropHeight(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    const QZ::Rect* rect = DropRect(object);
    return rect && rect->bottom > rect->top ? rect->bottom - rect->top : 0;
}

int32_t dragItemGetHandle(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!object) DisplayRuntimeError(4, "DragItem", __LINE__, "obj", nullptr);
    return 0;
}

int32_t DragItemTextAvailable(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    // The test is for an entry and not for its content, so a text that was set to empty still
    // counts as available.
    return object && GetDragItemEntry(AsItem(object), kDragFlavourText, false, string()) ? 1 : 0;
}

int32_t DragItemPictureAvailable(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    return object && GetDragItemEntry(AsItem(object), kDragFlavourPicture, false, string()) ? 1 : 0;
}

int32_t DragItemFolderItemAvailable(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    return object && GetDragItemEntry(AsItem(object), kDragFlavourFolder, false, string()) ? 1 : 0;
}

int32_t DragItemMacDataAvailable(RuntimeObject* object, stringStorage* macType)
{
    QZ_ENTRY_FRAME();
    // An empty macType asks whether the current item has typed data of any type.
    return object && GetDragItemEntry(AsItem(object), kDragFlavourMacData, false, string(macType)) ? 1 : 0;
}

stringStorage* DragItemGetMacData(RuntimeObject* object, stringStorage* macType)
{
    QZ_ENTRY_FRAME();
    const string type(macType);
    DragFlavourEntry* entry = object ? GetDragItemEntry(AsItem(object), kDragFlavourMacData, false, type) : nullptr;
    // The lookup accepts any typed entry when the type is empty, so the type is compared again
    // here. This also ensures at least four bytes, which keeps the length computed below from
    // going negative.
    if (!entry || !HasMacType(entry->text, type)) return nullptr;
    string data;
    // Skips the leading byte and the four type bytes: a stored "ABCDxyz" has length 7 and yields
    // the 3 bytes "xyz".
    data.ConstructFromBuffer(entry->text.PString() + 1 + 4, entry->text.Length() - 4);
    data.SetEncoding(entry->text.GetEncoding());
    return Retained(data);
}

// Stores type and data as one run of bytes, the layout that HasMacType and DragItemGetMacData take
// apart again.
void DragItemSetMacData(RuntimeObject* object, stringStorage* macType, stringStorage* data)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    const string type(macType);
    const string bytes(data);
    // The bytes are kept as they are: joining texts would convert them.
    string value;
    // The null buffer only asks for room of the combined length; the two copies below fill it.
    value.ConstructFromBuffer(nullptr, type.Length() + bytes.Length());
    // A length that falls short means the room was not obtained. Leaving before the entry is
    // looked up keeps an earlier value of this type intact.
    if (value.Length() != type.Length() + bytes.Length()) return;
    // MutableChar counts characters from 0, while the source pointer has to step over its leading
    // byte. Empty parts are skipped, so no position is asked for when there is nothing to copy.
    if (type.Length()) memcpy(value.MutableChar(0), type.PString() + 1, (size_t)type.Length());
    if (bytes.Length()) memcpy(value.MutableChar(type.Length()), bytes.PString() + 1, (size_t)bytes.Length());
    // The encoding describes the data part, and DragItemGetMacData passes it on with the bytes.
    value.SetEncoding(bytes.IsEmpty() ? kEncodingUnknown : bytes.GetEncoding());
    // A value of the same type is replaced, while another type gets its own entry, so one item can
    // carry several typed values.
    GetDragItemEntry(AsItem(object), kDragFlavourMacData, true, type)->text = value;
}

void DragItemSetPrivateMacData(RuntimeObject* object, stringStorage* macType, stringStorage* data)
{
    // Private data goes into the same entries as ordinary typed data, so either property reads
    // what the other has stored.
    DragItemSetMacData(object, macType, data);
}

int32_t DragItemNextItem(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    DragItemObject* item = AsItem(object);
    // With a count of 3, calls starting at item 0 move to 1 and then 2, and the next one returns 0
    // and stays on item 2. Directly after DragItemAddItem the current item is the last, so the
    // answer is 0.
    if (!item || item->mCurrentItem + 1 >= item->mItemCount) return 0;
    ++item->mCurrentItem;
    return 1;
}

// The arguments describe the new item, while the rectangle committed is that of the item being
// left. Starting from (0, 0, 10, 10), adding (20, 0, 10, 10) commits right edge 10 under item 0,
// then makes item 1 current with edges 20 and 30 and a count of 2.
void DragItemAddItem(RuntimeObject* object, int32_t left, int32_t top, int32_t width, int32_t height)
{
    QZ_ENTRY_FRAME();
    DragItemObject* item = AsItem(object);
    if (!item) return;
    item->mItemRects.push_back(DragItemRect{item->mCurrentItem, item->mCurrentRect, item->mCurrentRect});
    // From here on the flavour setters fill the new item; entries made earlier keep their old item
    // number.
    ++item->mCurrentItem;
    ++item->mItemCount;
    item->mCurrentRect = RectOf(left, top, width, height);
    item->mCurrentRect2 = item->mCurrentRect;
}

void DragItemDrag(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (object) GTKDragHelper::PerformDrag(AsItem(object));
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

#define QZ_ACCESSOR(function) (void*)function, #function

ObjectDefinition* DragItemClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[10] = {
        {0, "Text", &stringType, QZ_ACCESSOR(dragItemTextGetter), QZ_ACCESSOR(dragItemTextSetter), 0, 0},
        {0, "Picture", nullptr, QZ_ACCESSOR(dragItemPictureGetter), QZ_ACCESSOR(dragItemPictureSetter), 0, 0},
        {0, "FolderItem", nullptr, QZ_ACCESSOR(dragItemFolderItemGetter), QZ_ACCESSOR(dragItemFolderItemSetter), 0,
         0},
        {0, "MouseCursor", nullptr, QZ_ACCESSOR(objGetter), QZ_ACCESSOR(objSetter),
         offsetof(DragItemObject, mCursor), 0},
        {0, "DropLeft", &integerType, QZ_ACCESSOR(dragItemDropLeft), nullptr, nullptr, 0, 0},
        {0, "DropTop", &integerType, QZ_ACCESSOR(dragItemDropTop), nullptr, nullptr, 0, 0},
        {0, "DropWidth", &integerType, QZ_ACCESSOR(dragItemDropWidth), nullptr, nullptr, 0, 0},
        {0, "DropHeight", &integerType, QZ_ACCESSOR(dragItemDropHeight), nullptr, nullptr, 0, 0},
        {0, "Destination", nullptr, QZ_ACCESSOR(objGetter), nullptr, nullptr,
         offsetof(DragItemObject, mDestination), 0},
        {0, "Handle", &integerType, QZ_ACCESSOR(dragItemGetHandle), nullptr, nullptr, 0, 0},
    };
    // The indexes follow the order of the table above, so a property inserted there shifts them.
    // The types must be in place before FillInstances receives the table.
    properties[1].type = PictureClass();
    properties[2].type = FolderItemType();
    properties[3].type = MouseCursorClass();
    properties[8].type = ObjectClass();
    static ObjectParameterTemplate typeParameter[1] = {
        {"macType", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate rectParameters[4] = {
        {"left", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"top", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"width", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"height", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[9];
    SetUpMethod(methods[0], "TextAvailable", nullptr, 0, &booleanType, QZ_ACCESSOR(DragItemTextAvailable));
    SetUpMethod(methods[1], "PictureAvailable", nullptr, 0, &booleanType, QZ_ACCESSOR(DragItemPictureAvailable));
    SetUpMethod(methods[2], "FolderItemAvailable", nullptr, 0, &booleanType,
                QZ_ACCESSOR(DragItemFolderItemAvailable));
    SetUpMethod(methods[3], "MacDataAvailable", typeParameter, 1, &booleanType,
                QZ_ACCESSOR(DragItemMacDataAvailable));
    SetUpMethod(methods[4], "MacData", typeParameter, 1, &stringType, QZ_ACCESSOR(DragItemGetMacData));
    // The second implementation is the assigning form, which takes the data after the type
    // parameter.
    methods[4].implementations[1].function = (void*)DragItemSetMacData;
    methods[4].implementations[1].entryName = "DragItemSetMacData";
    SetUpMethod(methods[5], "PrivateMacData", typeParameter, 1, &stringType, QZ_ACCESSOR(DragItemGetMacData));
    methods[5].implementations[1].function = (void*)DragItemSetPrivateMacData;
    methods[5].implementations[1].entryName = "DragItemSetPrivateMacData";
    SetUpMethod(methods[6], "NextItem", nullptr, 0, &booleanType, QZ_ACCESSOR(DragItemNextItem));
    SetUpMethod(methods[7], "AddItem", rectParameters, 4, nullptr, QZ_ACCESSOR(DragItemAddItem));
    SetUpMethod(methods[8], "Drag", nullptr, 0, nullptr, QZ_ACCESSOR(DragItemDrag));

    definition.objectSize = sizeof(DragItemObject);
    definition.constructor = ConstructDragItem;
    definition.destructor = DestroyDragItem;
    // The counts given here and to FillMethods must match the sizes of the two arrays.
    definition.SetPropertyListHead(FillInstances(properties, 10));
    definition.methods = FillMethods(methods, 9);
    definition.staticRecords = 1;
    // The name is set last because the test at the top takes a non-empty name to mean that the
    // description is complete.
    definition.className = string("DragItem");
    return &definition;
}
