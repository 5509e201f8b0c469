// The ordered cursor of the runtime's SQL layer (ORDER BY, and the sort
// before grouping): every row of the source is read, sorted, and served
// from temporary files, forwards and backwards.
//
// Rows are held in memory up to a budget of value bytes; each full batch is
// sorted and written as a run (one ListChunk, a row per chunk), and runs of
// equal size are merged a few at a time as they arise, so every row is
// merged a logarithmic number of times and the whole sort takes O(n log n);
// the runs left at the end and the last batch are merged in one pass. The order: by the
// keys, then by every column in turn, ascending; numbers by value, texts by
// the collation map's weights (a proper prefix first), dates and times field
// by field, booleans false first, as comparisons in WHERE order them. Numbers
// come before texts, dates, times and booleans, then any other value (binary
// data, which the SQL layer does not let a key name), and NULL after all of
// them; those two in the order the source delivered them (reversed under a
// descending key). Rows equal in every column come out in the reverse of the
// source's order.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Common/database/ColumnTypeCodes.h"
#include "Common/database/ConditionValues.h"
#include "Common/database/ListChunk.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/database/RuntimeSQLCursors.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/EngineValues.h"
#include "Universal/CollationMap.h"
#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/MemoryAllocator.h"
#include "Universal/SimpleVector.h"

extern "C" void RuntimeBackgroundTask();

long gOrderedCursorMemoryBudget = kOrderedCursorMemoryBudget;

namespace {

// At most this many rows in memory at once, whatever their size, so that
// the bookkeeping of a batch stays bounded as well.
enum : long { kMaxBatchRows = 32768 };

// In the order the kinds sort in; kOther and kNull keep the source's order.
enum ValueClass : int32_t { kNumber, kText, kDate, kTime, kBoolean, kOther, kNull };

struct LoadedValue {
    uint8_t* data;  // inside the record's block; none when the length is 0
    int32_t type;
    int32_t length;
    int32_t kind;   // how the value sorts (ValueClass)
    double number;  // the value of a number, date, time or boolean, as it sorts
};

// One row of the source: its values in column order, and its place in the
// order the source delivered the rows. One block holds the record, its
// values and the row as a chunk holds it (the values' bytes lie in it), so
// that the row is written to a run or read from one in a single piece. A
// writable cursor's row ends with its place in its table (the bytes after
// the values), which travels with the row through the sort and is never
// compared.
struct LoadedRecord {
    uint32_t arrival;
    int32_t count;
    int32_t length;         // the row's bytes in the chunk format
    int32_t valuesEnd;      // where its values end in them: the row's place follows
    LoadedValue values[1];  // `count` of them, then the row's bytes
};

long RecordHeaderSize(int32_t count)
{
    return (long)offsetof(LoadedRecord, values) + (long)sizeof(LoadedValue) * (count > 0 ? count : 1);
}

uint8_t* RecordBytes(LoadedRecord* record)
{
    return (uint8_t*)record + RecordHeaderSize(record->count);
}

// A date's or time's three fields as one number that sorts as they do:
// each signed 16-bit field moved to 0..65535 and packed into 48 bits, which
// a double holds exactly.
double PackedFields(const long fields[3])
{
    double packed = 0;
    for (int i = 0; i < 3; ++i) packed = packed * 65536 + (double)(fields[i] + 32768);
    return packed;
}

void Classify(LoadedValue& v)
{
    v.kind = v.type == kColumnNone ? kNull : kOther;
    v.number = 0;
    long fields[3];
    switch (v.type) {
    case kColumnDate:
    case kColumnTime:
        if (!StoredDateFields(v.data, v.length, fields)) return;
        v.number = PackedFields(fields);
        v.kind = v.type == kColumnDate ? kDate : kTime;
        return;
    case kColumnBoolean:
        if (v.length < 1) return;
        v.number = v.data[0] != 0 ? 1 : 0;
        v.kind = kBoolean;
        return;
    case 2:
        if (v.length < 2) return;
        int16_t s;
        memcpy(&s, v.data, 2);
        v.number = s;
        break;
    case 3:
        if (v.length < 4) return;
        int32_t i;
        memcpy(&i, v.data, 4);
        v.number = i;
        break;
    case 6:
        if (v.length < 4) return;
        float f;
        memcpy(&f, v.data, 4);
        v.number = f;
        break;
    case 7:
        if (v.length < 8) return;
        memcpy(&v.number, v.data, 8);
        break;
    case 5:
    case 15:
        v.kind = kText;
        return;
    default:
        return;
    }
    v.kind = kNumber;
}

// A row being loaded from the source: its bytes in the chunk format (per
// value a 16-bit type, a 32-bit length and the bytes, in host order), and
// its values' types, lengths and places in those bytes before a record is
// made of them in one piece.
struct RowScratch {
    SimpleVector<LoadedValue> values;  // data holds the offset into `bytes`
    uint8_t* bytes = nullptr;
    long used = 0, capacity = 0;
    long valuesEnd = 0;
    std::string place;  // the row's place, filled by the caller
    ~RowScratch()
    {
        if (bytes) OSfree(bytes);
    }
    void Clear()
    {
        values.count = 0;
        used = 0;
        valuesEnd = 0;
    }
    uint8_t* Room(long length)
    {
        if (used + length > capacity) {
            long grown = capacity ? capacity * 2 : 256;
            while (grown < used + length) grown *= 2;
            uint8_t* larger = (uint8_t*)OSalloc(grown, kMemFullFatal);
            if (used) memcpy(larger, bytes, (size_t)used);
            if (bytes) OSfree(bytes);
            bytes = larger;
            capacity = grown;
        }
        uint8_t* room = bytes + used;
        used += length;
        return room;
    }
    // Appends a value in the chunk format.
    void Add(int32_t type, const void* data, int32_t length)
    {
        if (length < 0 || !data) length = 0;
        const uint16_t type16 = (uint16_t)type;
        memcpy(Room(2), &type16, 2);
        memcpy(Room(4), &length, 4);
        const long at = used;
        if (length > 0) memcpy(Room(length), data, (size_t)length);
        values.push_back(LoadedValue{(uint8_t*)(uintptr_t)at, type, length, kOther, 0});
        valuesEnd = used;
    }
    // Appends the row's place, after its values.
    void AddPlace()
    {
        if (!place.empty()) memcpy(Room((long)place.size()), place.data(), place.size());
    }
    LoadedRecord* Make(uint32_t arrival) const
    {
        const int32_t count = (int32_t)values.count;
        const long header = RecordHeaderSize(count);
        LoadedRecord* record = (LoadedRecord*)OSalloc(header + used, kMemFullFatal);
        record->arrival = arrival;
        record->count = count;
        record->length = (int32_t)used;
        record->valuesEnd = (int32_t)valuesEnd;
        uint8_t* row = (uint8_t*)record + header;
        if (used) memcpy(row, bytes, (size_t)used);
        for (int32_t i = 0; i < count; ++i) {
            LoadedValue v = values.items[i];
            v.data = v.length > 0 ? row + (long)(uintptr_t)v.data : nullptr;
            Classify(v);
            record->values[i] = v;
        }
        return record;
    }
};

// Reads the values of `count` columns from `length` bytes in the chunk
// format into `values`, their data pointing into the bytes, and where they
// end into `end`; false when they are not all there.
bool ParseRow(const uint8_t* bytes, long length, int32_t count, LoadedValue* values, int32_t* end)
{
    long at = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (at + 6 > length) return false;
        uint16_t type;
        int32_t n;
        memcpy(&type, bytes + at, 2);
        memcpy(&n, bytes + at + 2, 4);
        at += 6;
        if (n < 0 || n > length - at) return false;
        LoadedValue& v = values[i];
        v.data = n > 0 ? const_cast<uint8_t*>(bytes) + at : nullptr;
        v.type = type;
        v.length = n;
        Classify(v);
        at += n;
    }
    *end = (int32_t)at;
    return true;
}

// Rows read from a list one after another into one block, which the next
// read reuses (a row is never larger than the sort's budget and its
// headers).
struct RecordReader {
    LoadedRecord* record = nullptr;
    long capacity = 0;
    RecordReader() = default;
    RecordReader(const RecordReader&) = delete;  // it owns its buffer
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader()
    {
        if (record) OSfree(record);
    }
    // Row `index` of the list, of `count` values; nil when it cannot be
    // read whole. Valid until the next read.
    LoadedRecord* Read(ListChunk* list, int32_t index, int32_t count, uint32_t arrival)
    {
        long start, length;
        if (!listChunkPlace(list, index, &start, &length) || length > INT32_MAX) return nullptr;
        const long header = RecordHeaderSize(count);
        if (header + length > capacity) {
            long grown = capacity ? capacity * 2 : 256;
            while (grown < header + length) grown *= 2;
            if (record) OSfree(record);
            record = (LoadedRecord*)OSalloc(grown, kMemFullFatal);
            capacity = grown;
        }
        record->arrival = arrival;
        record->count = count;
        record->length = (int32_t)length;
        uint8_t* row = RecordBytes(record);
        RandomAccessMechanism* storage = getChunkStorage(list);
        int got = 0;
        if (length > 0 && (!storage->SeekFromStart(start) || !storage->ReadData(row, (int)length, &got) || got != length))
            return nullptr;
        return ParseRow(row, length, count, record->values, &record->valuesEnd) ? record : nullptr;
    }
};

// What a row's place of that many bytes takes from the budget: a place of
// a few bytes (a number key, a row id) goes with the bookkeeping every row
// has beyond its values; a longer key (up to kMaxRecordKeyLength) counts.
enum : long { kUncountedPlaceBytes = 8 };
long PlaceCost(long length)
{
    return length > kUncountedPlaceBytes ? length - kUncountedPlaceBytes : 0;
}

// Frees the record, giving its bytes back to the budget.
void DisposeRecord(LoadedRecord* record, long* budget)
{
    if (!record) return;
    if (budget) {
        for (int32_t i = 0; i < record->count; ++i) *budget += record->values[i].length;
        *budget += PlaceCost(record->length - record->valuesEnd);
    }
    OSfree(record);
}

int CompareTexts(const LoadedValue& a, const LoadedValue& b)
{
    const long shorter = a.length < b.length ? a.length : b.length;
    long i = 0;
    // Equal bytes weigh the same: they are passed over four at a time, and
    // only differing ones are looked up.
    for (uint32_t x, y; i + 4 <= shorter; i += 4) {
        memcpy(&x, a.data + i, 4);
        memcpy(&y, b.data + i, 4);
        if (x != y) break;
    }
    for (; i < shorter; ++i) {
        if (a.data[i] == b.data[i]) continue;
        const uint8_t wa = macLexoMap[a.data[i]], wb = macLexoMap[b.data[i]];
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
}

// Values of a row that arrived later (`aLater`) than b's.
inline int CompareValues(const LoadedValue& a, const LoadedValue& b, bool aLater)
{
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.kind == kText) return CompareTexts(a, b);
    if (a.kind == kOther || a.kind == kNull) return aLater ? 1 : -1;
    // Numbers, and dates, times and booleans as the numbers they sort as.
    const double x = a.number, y = b.number;
    if (x < y) return -1;
    if (x > y) return 1;
    if (x == y) return 0;
    // NaN after every number, equal to itself.
    const bool nx = isnan(x), ny = isnan(y);
    return nx == ny ? 0 : nx ? 1 : -1;
}

int CompareRecords(const LoadedRecord* a, const LoadedRecord* b, bool aLater, int32_t keyCount, const sortSpec* keys)
{
    for (int32_t k = 0; k < keyCount; ++k) {
        const int32_t column = keys[k].column;
        if (column < 0 || column >= a->count || column >= b->count) continue;
        int c = CompareValues(a->values[column], b->values[column], aLater);
        if (keys[k].descending) c = -c;
        if (c != 0) return c;
    }
    const int32_t count = a->count < b->count ? a->count : b->count;
    for (int32_t i = 0; i < count; ++i) {
        const int c = CompareValues(a->values[i], b->values[i], aLater);
        if (c != 0) return c;
    }
    return aLater ? -1 : 1;
}

// Appends the record as a new chunk of the list, in one write.
bool WriteRecord(ListChunk* list, LoadedRecord* record)
{
    RandomAccessMechanism* storage = addListChunk(list);
    return storage && storage->WriteData(RecordBytes(record), (int)record->length);
}

// A sorted run of rows in a ListChunk; every row of a newer run arrived
// after every row of an older one.
struct Run {
    ListChunk* chunks;
    int32_t rows;
};

// Runs are merged this many at a time, and the last ones together with the
// final batch straight into the result: few passes over the rows, and few
// temporary files open at once.
enum : unsigned long { kMergeWidth = 4 };

// One input of a merge: a run read from its start, or the sorted batch in
// memory. Its rows arrived after those of every input before it.
struct MergeInput {
    ListChunk* chunks;            // a run, or none for the batch
    int32_t rows;
    LoadedRecord** batch;         // the batch's rows, in order
    int32_t next;                 // the next row to read
    LoadedRecord* head;           // the row read and not yet written
    RecordReader reader;          // where a run's head is read
};

// Reads the input's next row into its head (a batch row, which it then
// owns, or a run's row in its reader); false when a run's row cannot be
// read.
bool Advance(MergeInput& input, int32_t columns, uint32_t order)
{
    input.head = nullptr;
    if (input.next >= input.rows) return true;
    const int32_t index = input.next++;
    if (!input.chunks) {
        input.head = input.batch[index];
        input.batch[index] = nullptr;
        return true;
    }
    input.head = input.reader.Read(input.chunks, index, columns, order);
    return input.head != nullptr;
}

// Frees a head taken from the batch; a run's head lives in its reader.
void DropHead(MergeInput& input)
{
    if (!input.chunks) DisposeRecord(input.head, nullptr);
    input.head = nullptr;
}

// Merges the inputs, oldest first, into a new list: at each step the least
// head under the sort's order, a later input's row first among equals (rows
// of one input keep their order, so only the input a row came from decides
// between two). Rows taken from the batch are freed; nil when the files
// fail.
ListChunk* MergeInputs(MergeInput* inputs, unsigned long count, int32_t columns, int32_t keyCount,
                       const sortSpec* keys)
{
    ListChunk* out = newListChunk();
    bool ok = out != nullptr;
    for (unsigned long i = 0; ok && i < count; ++i) ok = Advance(inputs[i], columns, (uint32_t)i);
    while (ok) {
        long least = -1;
        for (unsigned long i = 0; i < count; ++i) {
            if (!inputs[i].head) continue;
            const bool later = least >= 0 && (long)i > least;
            if (least < 0 || CompareRecords(inputs[i].head, inputs[least].head, later, keyCount, keys) < 0)
                least = (long)i;
        }
        if (least < 0) break;
        MergeInput& taken = inputs[least];
        ok = WriteRecord(out, taken.head);
        DropHead(taken);
        ok = ok && Advance(taken, columns, (uint32_t)least);
    }
    for (unsigned long i = 0; i < count; ++i) DropHead(inputs[i]);
    if (!ok) {
        disposeListChunk(out);
        return nullptr;
    }
    return out;
}

// Sorting state: the batch in memory and the runs on disk, oldest first,
// each with its level (a run of level L holds about kMergeWidth^L batches).
struct Sorter {
    int32_t columns;
    int32_t keyCount;
    const sortSpec* keys;
    SimpleVector<LoadedRecord*> batch;
    SimpleVector<Run> runs;
    SimpleVector<int32_t> levels;  // one per run
    long budget;
    uint32_t arrivals;
    bool failed;

    ~Sorter()
    {
        for (unsigned long i = 0; i < batch.count; ++i) DisposeRecord(batch.items[i], nullptr);
        for (unsigned long i = 0; i < runs.count; ++i) disposeListChunk(runs.items[i].chunks);
    }

    // A merge sort: fewer comparisons than a quicksort, and the order is
    // total (arrival decides between equal rows), so the result is the same.
    void SortBatch()
    {
        const int32_t keyCount = this->keyCount;
        const sortSpec* keys = this->keys;
        std::stable_sort(batch.items, batch.items + batch.count, [keyCount, keys](LoadedRecord* a, LoadedRecord* b) {
            return CompareRecords(a, b, a->arrival > b->arrival, keyCount, keys) < 0;
        });
    }

    // Sorts the batch into a run; the last kMergeWidth runs, when of one
    // level, become one run of the next.
    void Flush()
    {
        if (batch.count == 0) return;
        SortBatch();
        Run run = {newListChunk(), (int32_t)batch.count};
        bool ok = run.chunks != nullptr;
        for (unsigned long i = 0; i < batch.count; ++i) {
            ok = ok && WriteRecord(run.chunks, batch.items[i]);
            DisposeRecord(batch.items[i], &budget);
        }
        batch.count = 0;
        if (!ok) {
            disposeListChunk(run.chunks);
            failed = true;
            return;
        }
        runs.push_back(run);
        levels.push_back(0);
        while (runs.count >= kMergeWidth) {
            const unsigned long first = runs.count - kMergeWidth;
            bool sameLevel = true;
            for (unsigned long i = first; i < runs.count; ++i) sameLevel = sameLevel && levels.items[i] == levels.items[first];
            if (!sameLevel) return;
            MergeInput inputs[kMergeWidth];
            int32_t rows = 0;
            for (unsigned long i = 0; i < kMergeWidth; ++i) {
                inputs[i].chunks = runs.items[first + i].chunks;
                inputs[i].rows = runs.items[first + i].rows;
                inputs[i].batch = nullptr;
                inputs[i].next = 0;
                inputs[i].head = nullptr;
                rows += runs.items[first + i].rows;
            }
            ListChunk* merged = MergeInputs(inputs, kMergeWidth, columns, keyCount, keys);
            if (!merged) {
                failed = true;
                return;
            }
            for (unsigned long i = first; i < runs.count; ++i) disposeListChunk(runs.items[i].chunks);
            const int32_t level = levels.items[first] + 1;
            runs.count = first;
            levels.count = first;
            runs.push_back(Run{merged, rows});
            levels.push_back(level);
        }
    }

    // Every run and the batch merged into one list; none without rows.
    ListChunk* Finish()
    {
        if (failed) return nullptr;
        SortBatch();
        const unsigned long count = runs.count + (batch.count ? 1 : 0);
        if (count == 0) return nullptr;
        MergeInput* inputs = new MergeInput[count];
        for (unsigned long i = 0; i < count; ++i) {
            const bool fromBatch = i == runs.count;
            inputs[i].chunks = fromBatch ? nullptr : runs.items[i].chunks;
            inputs[i].rows = fromBatch ? (int32_t)batch.count : runs.items[i].rows;
            inputs[i].batch = fromBatch ? batch.items : nullptr;
            inputs[i].next = 0;
            inputs[i].head = nullptr;
        }
        ListChunk* result = MergeInputs(inputs, count, columns, keyCount, keys);
        delete[] inputs;
        // The batch's rows not taken yet are freed with the sorter.
        unsigned long kept = 0;
        for (unsigned long i = 0; i < batch.count; ++i)
            if (batch.items[i]) batch.items[kept++] = batch.items[i];
        batch.count = kept;
        if (!result) failed = true;
        return result;
    }
};

// One source row, or nil when a value does not fit the budget and the load
// is not forced; a forced row keeps every column, a value too big for what
// is left of the budget arriving empty. A `placed` row ends with its place
// in its table (none where the source has none).
LoadedRecord* LoadCursorRow(DatabaseCursorObject* source, int32_t columns, long* budget, bool forced,
                            uint32_t arrival, RowScratch& scratch, bool placed = false)
{
    scratch.Clear();
    ZIRUzaCursorDefinition* table = source->cursorTable;
    long taken = 0;
    for (int32_t i = 0; i < columns; ++i) {
        if (cursorEOFGetter(source, 0) || !source->dbCursor || !table || !table->valueOp) {
            scratch.Add(0, nullptr, 0);
            continue;
        }
        const void* data = nullptr;
        uint8_t type = 0;
        int32_t length = 0;
        table->valueOp(source->dbCursor, i, &data, &type, &length);
        string held;
        StringObjectAsText(data, type, length, held);
        if (!data || length < 0) length = 0;
        const bool tooBig = length > *budget - taken;
        if (tooBig)
            scratch.Add(0, nullptr, 0);
        else
            scratch.Add(type, data, length);
        if (!tooBig) taken += length;
        if (table->releaseValueOp) table->releaseValueOp(source->dbCursor);
        if (tooBig && !forced) return nullptr;
    }
    if (placed) {
        selectRowPlace(source, scratch.place);
        scratch.AddPlace();
        taken += PlaceCost((long)scratch.place.size());
    }
    *budget -= taken;
    return scratch.Make(arrival);
}

// Grouping without the sort, for a source whose group values make it
// possible to know the sort's groups and their order without sorting: the
// values of the group column are all 32-bit integers, or all non-empty
// texts no two of which weigh the same under the collation map unless their
// bytes are the same, plus any number of rows without a value (which sort
// after both, in one group). Then each sorted group holds exactly the rows
// of one distinct value, groups come in the order of their values, and the
// first row of a group is its least row under the sort's order.
struct UnsortedGroups {
    const sortSpec* key;
    std::unordered_map<int32_t, int32_t> integers;  // value -> group
    std::unordered_map<std::string, int32_t> texts; // weights -> group
    std::vector<std::string> textBytes;             // per group, the bytes of its texts
    std::vector<LoadedRecord*> firsts;              // per group
    int32_t nothing = -1;                           // the group of rows without a value
    long held = 0;                                  // bytes kept, against the budget

    ~UnsortedGroups()
    {
        for (LoadedRecord* record : firsts) DisposeRecord(record, nullptr);
    }

    // The row's group, or -1 when the sort could group otherwise.
    int32_t GroupOf(const LoadedValue& v)
    {
        if (v.kind == kNumber && v.type == 3 && v.length == 4) {
            if (!texts.empty()) return -1;
            int32_t n;
            memcpy(&n, v.data, 4);
            auto found = integers.emplace(n, (int32_t)firsts.size());
            if (found.second) NewGroup("");
            return found.first->second;
        }
        if (v.kind == kText && v.length > 0) {
            if (!integers.empty()) return -1;
            std::string weights((size_t)v.length, '\0');
            for (int32_t i = 0; i < v.length; ++i) weights[(size_t)i] = (char)macLexoMap[v.data[i]];
            auto found = texts.emplace(weights, (int32_t)firsts.size());
            if (found.second) {
                NewGroup(std::string((const char*)v.data, (size_t)v.length));
                held += 2 * v.length;
                return found.first->second;
            }
            const std::string& bytes = textBytes[(size_t)found.first->second];
            if (bytes.size() != (size_t)v.length || memcmp(bytes.data(), v.data, (size_t)v.length) != 0) return -1;
            return found.first->second;
        }
        if (v.kind == kNull) {
            if (nothing < 0) {
                nothing = (int32_t)firsts.size();
                NewGroup("");
            }
            return nothing;
        }
        return -1;
    }

    void NewGroup(const std::string& bytes)
    {
        firsts.push_back(nullptr);
        textBytes.push_back(bytes);
        held += 64;
    }

    // Keeps the row when it is the least of its group so far; false when
    // what is kept would exceed the budget.
    bool Offer(int32_t group, LoadedRecord* row)
    {
        LoadedRecord*& first = firsts[(size_t)group];
        if (first && CompareRecords(row, first, true, 1, key) >= 0) {
            DisposeRecord(row, nullptr);
            return true;
        }
        for (int32_t i = 0; i < row->count; ++i) held += row->values[i].length;
        if (first)
            for (int32_t i = 0; i < first->count; ++i) held -= first->values[i].length;
        DisposeRecord(first, nullptr);
        first = row;
        return held <= gOrderedCursorMemoryBudget;
    }

    // The groups in the sort's order.
    std::vector<int32_t> Order() const
    {
        std::vector<int32_t> order;
        std::map<int32_t, int32_t> byNumber(integers.begin(), integers.end());
        for (const auto& g : byNumber) order.push_back(g.second);
        // The weights compare as the collation map's texts do: byte by
        // byte, a proper prefix first.
        std::map<std::string, int32_t> byWeights(texts.begin(), texts.end());
        for (const auto& g : byWeights) order.push_back(g.second);
        if (nothing >= 0) order.push_back(nothing);
        return order;
    }
};

void ToGroupedValues(const LoadedRecord* row, SimpleVector<groupedValue>& out)
{
    out.count = 0;
    for (int32_t i = 0; i < row->count; ++i) {
        const LoadedValue& v = row->values[i];
        out.push_back(groupedValue{v.data, v.type, v.length});
    }
}

struct OrderedCursorState {
    int32_t columnCount;
    string* names;  // one per source column
    ListChunk* chunks;
    int32_t currentRow;
    int32_t hiddenCount;
    // The row whose values were last asked for, read whole from its chunk
    // (a row is never larger than the sort's budget); its values stay
    // valid until another row is read.
    int32_t cachedRow;
    LoadedRecord* cached;
    RecordReader* reader;
    // The join cursor the rows came from (counted), through which an
    // Update reaches the table; and the places where this cursor's updates
    // left rows, which take over from the places sorted with them.
    DatabaseCursorObject* source;
    std::unordered_map<int32_t, std::string> written;
};

OrderedCursorState* State(void* handle)
{
    return static_cast<OrderedCursorState*>(handle);
}

int32_t Visible(OrderedCursorState* state)
{
    return state->columnCount - state->hiddenCount;
}

void ForgetRow(OrderedCursorState* state)
{
    state->cached = nullptr;
    state->cachedRow = -1;
}

void OrderedClose(void* handle)
{
    OrderedCursorState* state = State(handle);
    ForgetRow(state);
    delete state->reader;
    disposeListChunk(state->chunks);
    delete[] state->names;
    if (state->source) RuntimeUnlockObject(&state->source->header);
    delete state;
}

int32_t OrderedColumnCount(void* handle)
{
    return Visible(State(handle));
}

stringStorage* OrderedColumnName(void* handle, int32_t index)
{
    OrderedCursorState* state = State(handle);
    if (index < 0 || index >= Visible(state)) return nullptr;
    return state->names[index].ExtractStringStorage();
}

bool OnRow(OrderedCursorState* state)
{
    return state->currentRow >= 0 && state->currentRow < listChunkCount(state->chunks);
}

// The current row read whole; nil when it cannot be read.
LoadedRecord* CurrentRecord(OrderedCursorState* state)
{
    if (state->cachedRow != state->currentRow) {
        ForgetRow(state);
        state->cached = state->reader->Read(state->chunks, state->currentRow, state->columnCount, 0);
        if (!state->cached) return nullptr;
        state->cachedRow = state->currentRow;
    }
    return state->cached;
}

void OrderedValue(void* handle, int32_t index, const void** data, uint8_t* type, int32_t* length)
{
    OrderedCursorState* state = State(handle);
    if (!OnRow(state) || index < 0 || index >= Visible(state) || !CurrentRecord(state)) return;
    const LoadedValue& v = state->cached->values[index];
    *data = v.data;
    *type = (uint8_t)(v.type & 0xFF);
    *length = v.length;
}

// The row read stays for the next value: nothing to give back.
void OrderedReleaseValue(void*) {}

uint8_t OrderedNext(void* handle)
{
    OrderedCursorState* state = State(handle);
    const int32_t count = listChunkCount(state->chunks);
    if (state->currentRow < count) ++state->currentRow;
    return state->currentRow < count ? 1 : 0;
}

uint8_t OrderedPrevious(void* handle)
{
    OrderedCursorState* state = State(handle);
    if (state->currentRow > 0) --state->currentRow;
    return (uint8_t)state->currentRow;
}

uint8_t OrderedFirst(void* handle)
{
    State(handle)->currentRow = 0;
    return 0;
}

uint8_t OrderedLast(void* handle)
{
    OrderedCursorState* state = State(handle);
    const int32_t count = listChunkCount(state->chunks);
    state->currentRow = count > 0 ? count - 1 : 0;
    return (uint8_t)state->currentRow;
}

// Where the current row lies in its table: its place as sorted, or where
// this cursor's last update of it left it. Null past the last row (or
// before the first); an empty place where the rows have none (a join).
const std::string* CurrentPlace(OrderedCursorState* state, std::string& place)
{
    if (!OnRow(state)) return nullptr;
    const auto written = state->written.find(state->currentRow);
    if (written != state->written.end()) {
        place = written->second;
    } else if (LoadedRecord* record = CurrentRecord(state)) {
        const uint8_t* bytes = RecordBytes(record);
        place.assign((const char*)bytes + record->valuesEnd, (size_t)(record->length - record->valuesEnd));
    }
    return &place;
}

void OrderedUpdate(void* handle, editedField* edits)
{
    OrderedCursorState* state = State(handle);
    std::string place, now;
    if (selectUpdateAtPlace(state->source, CurrentPlace(state, place), edits, now))
        state->written[state->currentRow] = now;
}

// The row stays among the sorted ones, with the values it was sorted with;
// a further change of it finds it gone.
void OrderedDelete(void* handle)
{
    OrderedCursorState* state = State(handle);
    std::string place;
    selectDeleteAtPlace(state->source, CurrentPlace(state, place));
}

}  // namespace

ZIRUzaCursorDefinition orderedCursorDefinition = {
    4,       0,       OrderedClose, OrderedColumnCount, OrderedColumnName, nullptr, OrderedValue,
    OrderedReleaseValue, OrderedNext, OrderedDelete, nullptr, nullptr, OrderedUpdate, nullptr, OrderedPrevious,
    OrderedFirst, OrderedLast, nullptr,
};

RuntimeObject* buildOrderedCursor(RuntimeObject* sourceObject, int32_t keyCount, const sortSpec* keys,
                                  int32_t hiddenCount, bool writable)
{
    DatabaseCursorObject* source = reinterpret_cast<DatabaseCursorObject*>(sourceObject);
    if (!source) return nullptr;
    RuntimeLockObject(sourceObject);
    const int32_t columns = cursorFieldCount(source, 0);
    OrderedCursorState* state =
        new OrderedCursorState{columns, new string[columns > 0 ? columns : 1], nullptr, -1, hiddenCount, -1, nullptr,
                               new RecordReader, source, {}};
    for (int32_t i = 0; i < columns; ++i) state->names[i] = CursorColumnName(source, i);

    Sorter sorter{columns, keyCount, keys, {}, {}, {}, gOrderedCursorMemoryBudget, 0, false};
    RowScratch scratch;
    while (!cursorEOFGetter(source, 0) && !sorter.failed) {
        const bool forced = sorter.batch.count == 0;
        LoadedRecord* record =
            LoadCursorRow(source, columns, &sorter.budget, forced, sorter.arrivals, scratch, writable);
        if (record) {
            ++sorter.arrivals;
            sorter.batch.push_back(record);
            cursorMoveNext(source);
            if (sorter.batch.count >= (unsigned long)kMaxBatchRows) sorter.Flush();
        } else {
            sorter.Flush();
        }
        RuntimeBackgroundTask();
    }
    // Without the temporary files the sort needs, no rows are served.
    state->chunks = sorter.failed ? nullptr : sorter.Finish();
    RuntimeObject* result = ZIRUzaCursorFromDBCursor(state, &orderedCursorDefinition);
    if (!result) OrderedClose(state);
    return result;
}

bool groupWithoutSorting(RuntimeObject* sourceObject, const sortSpec* key, groupedRowSink& sink)
{
    DatabaseCursorObject* source = reinterpret_cast<DatabaseCursorObject*>(sourceObject);
    if (!source || !key) return false;
    const int32_t columns = cursorFieldCount(source, 0);
    if (key->column < 0 || key->column >= columns || key->descending) return false;
    UnsortedGroups groups;
    groups.key = key;
    RowScratch scratch;
    SimpleVector<groupedValue> values;
    uint32_t arrival = 0;
    while (!cursorEOFGetter(source, 0)) {
        // A row larger than the budget would not reach the sort whole.
        long budget = gOrderedCursorMemoryBudget;
        LoadedRecord* row = LoadCursorRow(source, columns, &budget, false, arrival++, scratch);
        if (!row) return false;
        const int32_t group = groups.GroupOf(row->values[key->column]);
        if (group < 0) {
            DisposeRecord(row, nullptr);
            return false;
        }
        ToGroupedValues(row, values);
        sink.Fold(group, values.items, (int32_t)values.count);
        if (!groups.Offer(group, row)) return false;
        cursorMoveNext(source);
        RuntimeBackgroundTask();
    }
    for (int32_t group : groups.Order()) {
        ToGroupedValues(groups.firsts[(size_t)group], values);
        if (!sink.Emit(group, values.items, (int32_t)values.count)) return false;
    }
    return true;
}
