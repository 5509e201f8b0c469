// The language class ScrollableCursor: a copy, as text, of a RecordSet's
// rows from its current row to its end, kept on disk in a ListChunk so that
// list-like controls can ask for any row by number (listDataProvider).
// Each row is one chunk: per column the text's length as an encoded int and
// its bytes.
#include "Common/database/DataBindClasses.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/database/ListChunk.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FileIO/RandomAccessMechanism.h"

extern "C" void RuntimeBackgroundTask();

namespace {

struct ScrollableCursorObject {
    RuntimeObject header;
    ListChunk* chunks;  // owned
    int32_t columnCount;
};
static_assert(offsetof(ScrollableCursorObject, chunks) == 24 && offsetof(ScrollableCursorObject, columnCount) == 28,
              "ScrollableCursor: the list of rows, then the column count");

ScrollableCursorObject* AsScrollable(RuntimeObject* object)
{
    return reinterpret_cast<ScrollableCursorObject*>(object);
}

// Writes one column's text; false when the storage refuses it.
bool WriteColumn(RandomAccessMechanism* storage, DatabaseCursorObject* cursor, int32_t number)
{
    RuntimeObject* field = cursorGetFieldByIndex(cursor, number);
    if (!field) return storage->WriteEncodedInt(0);
    stringStorage* text = cursorFieldStringValueGetter(reinterpret_cast<DatabaseFieldObject*>(field), 0);
    RuntimeUnlockObject(field);
    const long length = text ? text->length : 0;
    bool ok = storage->WriteEncodedInt((int)length) &&
              (length == 0 || storage->WriteData(stringStorage::CString(text), (int)length));
    stringStorage::RemoveReference(text);
    return ok;
}

// The next column's text of a chunk; false when what is stored cannot be
// a column (a row cut short when its file could not be written).
bool ReadColumn(RandomAccessMechanism* storage, string& text)
{
    int length = 0;
    if (!storage->ReadEncodedInt(length) || length < 0) return false;
    text = string();
    if (length == 0) return true;
    const int remaining = storage->GetLength() - storage->GetPosition();
    if (length > remaining) return false;
    text.ConstructFromBuffer(nullptr, length);
    if (text.Length() != length) return false;
    int got = 0;
    return storage->ReadData(text.MutableChar(0), length, &got) && got == length;
}

void ScrollableCursorDestructor(RuntimeObject* object)
{
    ScrollableCursorObject* scrollable = AsScrollable(object);
    disposeListChunk(scrollable->chunks);
    scrollable->chunks = nullptr;
}

}  // namespace

extern "C" {

void scrollableCursorConstructor(RuntimeObject* object, RuntimeObject* source)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    ScrollableCursorObject* scrollable = AsScrollable(object);
    disposeListChunk(scrollable->chunks);
    scrollable->chunks = nullptr;
    scrollable->columnCount = 0;
    DatabaseCursorObject* cursor = reinterpret_cast<DatabaseCursorObject*>(source);
    if (!cursor) return;
    RuntimeLockObject(source);
    scrollable->columnCount = cursorFieldCount(cursor, 0);
    // Without temporary files nothing is kept; a row that cannot be written
    // whole ends the copy with the rows before it.
    scrollable->chunks = newListChunk();
    while (scrollable->chunks && !cursorEOFGetter(cursor, 0)) {
        RandomAccessMechanism* storage = addListChunk(scrollable->chunks);
        bool written = storage != nullptr;
        for (int32_t number = 1; written && number <= scrollable->columnCount; ++number)
            written = WriteColumn(storage, cursor, number);
        if (!written) {
            if (storage) dropLastListChunk(scrollable->chunks);
            break;
        }
        cursorMoveNext(cursor);
        RuntimeBackgroundTask();
    }
    RuntimeUnlockObject(source);
}

int32_t scrollableCursorGetCount(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    return object ? listChunkCount(AsScrollable(object)->chunks) : 0;
}

RuntimeObject* scrollableCursorGetRow(RuntimeObject* object, int32_t row)
{
    QZ_ENTRY_FRAME();
    if (!object) return nullptr;
    ScrollableCursorObject* scrollable = AsScrollable(object);
    RandomAccessMechanism* storage = getListChunk(scrollable->chunks, row - 1);
    if (!storage) return nullptr;
    RuntimeObject* record = CreateInstance(DatabaseRecordClass());
    if (!record) return nullptr;
    DatabaseRecordColumn** tail = &reinterpret_cast<DatabaseRecordObject*>(record)->columns;
    for (int32_t i = 0; i < scrollable->columnCount; ++i) {
        string text;
        if (!ReadColumn(storage, text)) text = string();
        text.SetEncoding(kEncodingUnknown);
        *tail = new DatabaseRecordColumn{nullptr, string(), text, kColumnText};
        tail = &(*tail)->next;
    }
    return record;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

ObjectDefinition* ScrollableCursorClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectParameterTemplate cursorParameters[1] = {{"cursor", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    cursorParameters[0].parameterType = DatabaseRecordSetClass();
    static ObjectParameterTemplate rowParameters[1] = {{"v", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static PropertyMethod methods[3];
    SetUpMethod(methods[0], "ScrollableCursor", cursorParameters, 1, nullptr, (void*)scrollableCursorConstructor,
                "scrollableCursorConstructor");
    SetUpMethod(methods[1], "GetCount", nullptr, 0, &integerType, (void*)scrollableCursorGetCount,
                "scrollableCursorGetCount");
    SetUpMethod(methods[2], "GetRow", rowParameters, 1, TupleInterfaceClass(), (void*)scrollableCursorGetRow,
                "scrollableCursorGetRow");

    definition.nonGUI = 1;
    definition.creatable = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(ScrollableCursorObject);
    definition.destructor = ScrollableCursorDestructor;
    definition.methods = FillMethods(methods, 3);
    definition.addInterface(ListDataProviderClass());
    definition.className = string("ScrollableCursor");
    return &definition;
}
