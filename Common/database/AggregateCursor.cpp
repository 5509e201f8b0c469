// The aggregate cursor of the runtime's SQL layer (COUNT(*), MIN, MAX, SUM,
// AVG and GROUP BY): one row per group of consecutive source rows with the
// same group value, or one row over every remaining row without grouping,
// over no rows too (COUNT 0, every other aggregate and plain column NULL).
// Plain columns show the group's first row. COUNT is an Integer; SUM and
// AVG are Doubles over the numbers among the group's values, NULL skipped
// (AVG divides by how many there are); MIN and MAX of numbers are Doubles,
// of other values (texts, dates, times, booleans) the extreme value itself,
// compared as comparisons compare values of its type. Over no value at all
// SUM, AVG, MIN and MAX are NULL.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "Common/database/ConditionValues.h"
#include "Common/database/DatabaseMembers.h"
#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/EngineInterface.h"
#include "Common/database/EngineValues.h"
#include "Common/database/RecordSetMembers.h"
#include "Common/database/RuntimeSQLCursors.h"
#include "Universal/ByteStrings.h"
#include "Universal/MemoryAllocator.h"

namespace {

// The value of a column in a row as a comparison of its type orders it
// against another of the same type: numbers as numbers, dates and times
// field by field, booleans false first, texts and other bytes byte by byte.
int CompareValues(int32_t type, const void* a, int32_t lengthA, const void* b, int32_t lengthB)
{
    double x, y;
    long fieldsA[3], fieldsB[3];
    switch (type) {
    case kColumnDate:
    case kColumnTime:
        if (!StoredDateFields(a, lengthA, fieldsA) || !StoredDateFields(b, lengthB, fieldsB)) return 0;
        return CompareDateFields(fieldsA, fieldsB);
    case kColumnBoolean: {
        const int p = lengthA > 0 && *static_cast<const uint8_t*>(a) != 0;
        const int q = lengthB > 0 && *static_cast<const uint8_t*>(b) != 0;
        return p - q;
    }
    default:
        if (StoredNumber(type, a, lengthA, &x) && StoredNumber(type, b, lengthB, &y)) return x < y ? -1 : x > y;
        return ustrcmp(static_cast<const char*>(a), lengthA, static_cast<const char*>(b), lengthB);
    }
}

bool NumberOf(int32_t type, const void* data, int32_t length, double* number);

// What an aggregate has folded of one group. Numbers and other values are
// kept apart, so that the result does not depend on the order the values
// come in: MIN and MAX are those of the numbers where there is one, else
// those of the other values (of the type ranked highest, ComparisonRank);
// SUM and AVG add the numbers alone (they are refused over columns of other
// types, SumsNumbers).
struct Folded {
    int32_t kind = kAggregateNone;
    int32_t rowCount = 0;     // rows, which COUNT(*) gives
    int32_t numberCount = 0;  // numbers folded into `value`
    double value = 0;         // their sum (divided by numberCount once AVG is done), or their extreme
    uint8_t extremeType = 0;  // MIN and MAX of the values that are no numbers (NULL is none)
    std::string extreme;

    void Reset()
    {
        rowCount = numberCount = 0;
        value = 0;
        extremeType = 0;
        extreme.clear();
    }

    // One value of the aggregated column (NULL: type 0).
    void Add(int32_t type, const void* data, int32_t length)
    {
        if (type == 0 || kind == kAggregateCount) return;
        double number;
        if (NumberOf(type, data, length, &number)) {
            const bool first = numberCount++ == 0;
            if (kind == kAggregateSum || kind == kAggregateAverage)
                value += number;
            else if (first || (kind == kAggregateMinimum ? number < value : number > value))
                value = number;
            return;
        }
        if ((kind != kAggregateMinimum && kind != kAggregateMaximum) || length < 0 || (!data && length > 0)) return;
        const int rank = ComparisonRank(type), heldRank = extremeType ? ComparisonRank(extremeType) : -1;
        if (rank < heldRank) return;
        const int order =
            rank > heldRank ? 0 : CompareValues(type, data, length, extreme.data(), (int32_t)extreme.size());
        if (rank > heldRank || (kind == kAggregateMinimum ? order < 0 : order > 0)) {
            extremeType = (uint8_t)type;
            extreme.assign(static_cast<const char*>(data), (size_t)length);
        }
    }

    void Finish()
    {
        if (kind == kAggregateAverage && numberCount > 0) value /= numberCount;
    }

    // The result as a cursor hands a value out.
    void Result(const void** data, uint8_t* type, int32_t* length) const
    {
        if (kind == kAggregateCount) {
            *type = kColumnInteger;
            *data = &rowCount;
            *length = 4;
        } else if (numberCount > 0) {
            *type = kColumnDouble;
            *data = &value;
            *length = 8;
        } else if (extremeType != 0) {
            *type = extremeType;
            *data = extreme.data();
            *length = (int32_t)extreme.size();
        } else {
            *type = 0;
        }
    }
};

struct aggregateColumn {
    aggregateColumn* next;
    int32_t column;
    string name;  // nothing fills it
    Folded folded;
};

struct dbStaticAggregate {
    dbStaticAggregate* next;
    int32_t column;
    string name;  // nothing fills it
    int32_t type;
    uint8_t* data;
    int32_t length;
};

// A copy of the source's value of the column in the current row: its type
// and bytes (a string handed over by pointer as its text).
struct HeldValue {
    int32_t type = 0;
    uint8_t* data = nullptr;
    int32_t length = 0;
    void Free()
    {
        if (data) OSfree(data);
        data = nullptr;
        length = 0;
        type = 0;
    }
};

// A group worked out before the cursor serves it: its plain values (in the
// order of `plains`) and its aggregates' results (in that of `aggregates`).
struct ReadyGroup {
    std::vector<HeldValue> plains;
    std::vector<Folded> aggregates;
};

struct AggregateCursorState {
    int32_t visibleCount;
    DatabaseCursorObject* source;  // counted; none once it has run out
    aggregateColumn* aggregates;
    dbStaticAggregate* plains;
    int32_t groupColumn;  // -1 without GROUP BY
    // What starts the result over: the statement and its Database.
    stringStorage* statement;   // counted
    DatabaseObject* database;   // counted
    int32_t groups;             // rows given so far
    // The groups when grouped without sorting, served from `nextReady`.
    std::vector<ReadyGroup>* ready;
    size_t nextReady;
};

AggregateCursorState* State(void* handle)
{
    return static_cast<AggregateCursorState*>(handle);
}

HeldValue ReadValue(DatabaseCursorObject* source, int32_t column)
{
    HeldValue held;
    ZIRUzaCursorDefinition* table = source->cursorTable;
    if (!source->dbCursor || !table || !table->valueOp) return held;
    const void* data = nullptr;
    uint8_t type = 0;
    int32_t length = 0;
    table->valueOp(source->dbCursor, column, &data, &type, &length);
    string text;
    StringObjectAsText(data, type, length, text);
    held.type = type;
    if (type != 0 && data && length >= 1) {
        held.data = (uint8_t*)OSalloc(length, kMemFullFatal);
        memcpy(held.data, data, (size_t)length);
        held.length = length;
    }
    if (table->releaseValueOp) table->releaseValueOp(source->dbCursor);
    return held;
}

bool NumberOf(int32_t type, const void* data, int32_t length, double* number)
{
    if (!data) return false;
    switch (type) {
    case 2:
        if (length < 2) return false;
        int16_t s;
        memcpy(&s, data, 2);
        *number = s;
        return true;
    case 3:
        if (length < 4) return false;
        int32_t i;
        memcpy(&i, data, 4);
        *number = i;
        return true;
    case 6:
        if (length < 4) return false;
        float f;
        memcpy(&f, data, 4);
        *number = f;
        return true;
    case 7:
        if (length < 8) return false;
        memcpy(number, data, 8);
        return true;
    default:
        return false;
    }
}

// Calls `use` with the source's value of the column in the current row, in
// place, then lets the source have it back.
template <class Use>
void WithValue(DatabaseCursorObject* source, int32_t column, Use use)
{
    ZIRUzaCursorDefinition* table = source->cursorTable;
    if (!source->dbCursor || !table || !table->valueOp) {
        use((int32_t)0, (const void*)nullptr, (int32_t)0);
        return;
    }
    const void* data = nullptr;
    uint8_t type = 0;
    int32_t length = 0;
    table->valueOp(source->dbCursor, column, &data, &type, &length);
    use((int32_t)type, data, length);
    if (table->releaseValueOp) table->releaseValueOp(source->dbCursor);
}

void ReleaseSource(AggregateCursorState* state)
{
    DatabaseCursorObject* source = state->source;
    state->source = nullptr;
    if (source) RuntimeUnlockObject(&source->header);
}

void FreeReady(AggregateCursorState* state)
{
    if (!state->ready) return;
    for (ReadyGroup& group : *state->ready)
        for (HeldValue& v : group.plains) v.Free();
    delete state->ready;
    state->ready = nullptr;
    state->nextReady = 0;
}

void FreeParts(AggregateCursorState* state)
{
    FreeReady(state);
    while (dbStaticAggregate* plain = state->plains) {
        state->plains = plain->next;
        if (plain->data) OSfree(plain->data);
        delete plain;
    }
    while (aggregateColumn* a = state->aggregates) {
        state->aggregates = a->next;
        delete a;
    }
    ReleaseSource(state);
}

uint8_t AggregateNext(void* handle)
{
    AggregateCursorState* state = State(handle);
    for (dbStaticAggregate* plain = state->plains; plain; plain = plain->next) {
        if (plain->data) OSfree(plain->data);
        plain->data = nullptr;
        plain->length = 0;
    }
    for (aggregateColumn* a = state->aggregates; a; a = a->next) a->folded.Reset();
    if (state->ready) {
        if (state->nextReady >= state->ready->size()) return 0;
        ReadyGroup& group = (*state->ready)[state->nextReady++];
        size_t i = 0;
        for (dbStaticAggregate* plain = state->plains; plain; plain = plain->next, ++i) {
            plain->type = group.plains[i].type;
            plain->data = group.plains[i].data;
            plain->length = group.plains[i].length;
            group.plains[i].data = nullptr;
        }
        i = 0;
        for (aggregateColumn* a = state->aggregates; a; a = a->next, ++i) a->folded = group.aggregates[i];
        ++state->groups;
        return 1;
    }
    DatabaseCursorObject* source = state->source;
    if (!source) return 0;
    if (cursorEOFGetter(source, 0)) {
        ReleaseSource(state);
        // Without groups the aggregates of no rows are one row all the same:
        // COUNT 0, the others NULL.
        if (state->groupColumn >= 0 || state->groups > 0) return 0;
        ++state->groups;
        return 1;
    }
    for (dbStaticAggregate* plain = state->plains; plain; plain = plain->next) {
        HeldValue v = ReadValue(source, plain->column);
        plain->type = v.type;
        plain->data = v.data;
        plain->length = v.length;
    }
    HeldValue group;
    bool firstRow = true;
    while (!cursorEOFGetter(source, 0)) {
        if (state->groupColumn >= 0) {
            if (firstRow) {
                group = ReadValue(source, state->groupColumn);
            } else {
                // A row of another group ends this one; the source stays on it.
                bool same = false;
                WithValue(source, state->groupColumn, [&](int32_t type, const void* data, int32_t length) {
                    if (type == kColumnStringObject && data && length >= 4) {
                        stringStorage* text;
                        memcpy(&text, data, sizeof text);
                        data = stringStorage::CString(text);
                        length = text ? (int32_t)text->length : 0;
                    }
                    if (type == 0 || !data || length < 1) length = 0;
                    same = length == group.length && (length == 0 || memcmp(data, group.data, length) == 0);
                });
                if (!same) break;
            }
        }
        firstRow = false;
        for (aggregateColumn* a = state->aggregates; a; a = a->next) {
            ++a->folded.rowCount;
            if (a->folded.kind == kAggregateCount) continue;
            WithValue(source, a->column, [&](int32_t type, const void* data, int32_t length) {
                uint8_t code = (uint8_t)type;
                string held;
                StringObjectAsText(data, code, length, held);
                a->folded.Add(code, data, length);
            });
        }
        cursorMoveNext(source);
    }
    for (aggregateColumn* a = state->aggregates; a; a = a->next) a->folded.Finish();
    group.Free();
    ++state->groups;
    return 1;
}

void AggregateClose(void* handle)
{
    AggregateCursorState* state = State(handle);
    FreeParts(state);
    stringStorage::RemoveReference(state->statement);
    if (state->database) RuntimeUnlockObject(&state->database->header);
    delete state;
}

int32_t AggregateColumnCount(void* handle)
{
    return State(handle)->visibleCount;
}

stringStorage* AggregateColumnName(void* handle, int32_t index)
{
    AggregateCursorState* state = State(handle);
    if (index < 0 || index >= state->visibleCount) return nullptr;
    for (aggregateColumn* a = state->aggregates; a; a = a->next)
        if (a->column == index) return a->name.ExtractStringStorage();
    for (dbStaticAggregate* plain = state->plains; plain; plain = plain->next)
        if (plain->column == index) return plain->name.ExtractStringStorage();
    return nullptr;
}

void AggregateValue(void* handle, int32_t index, const void** data, uint8_t* type, int32_t* length)
{
    AggregateCursorState* state = State(handle);
    *type = 0;
    for (dbStaticAggregate* plain = state->plains; plain; plain = plain->next) {
        if (plain->column != index) continue;
        *type = (uint8_t)plain->type;
        *data = plain->data;
        *length = plain->length;
        return;
    }
    for (aggregateColumn* a = state->aggregates; a; a = a->next) {
        if (a->column != index) continue;
        a->folded.Result(data, type, length);
        return;
    }
}

// Runs the statement again and takes over the new result's state, which
// stands on its first group.
uint8_t AggregateFirst(void* handle)
{
    AggregateCursorState* state = State(handle);
    if (!state->statement || !state->database) return 0;
    if (state->source) cursorClose(state->source);
    ReleaseSource(state);
    RuntimeObject* rerun = databaseSQLSelect(state->database, state->statement);
    DatabaseCursorObject* result = reinterpret_cast<DatabaseCursorObject*>(rerun);
    FreeParts(state);
    if (result && result->cursorTable == &aggregateCursorDefinition && result->dbCursor) {
        AggregateCursorState* fresh = State(result->dbCursor);
        removeDBShutdownContextCursor(result);
        state->visibleCount = fresh->visibleCount;
        state->source = fresh->source;
        state->aggregates = fresh->aggregates;
        state->plains = fresh->plains;
        state->groupColumn = fresh->groupColumn;
        state->groups = fresh->groups;
        state->ready = fresh->ready;
        state->nextReady = fresh->nextReady;
        fresh->ready = nullptr;
        fresh->source = nullptr;
        fresh->aggregates = nullptr;
        fresh->plains = nullptr;
    }
    if (rerun) RuntimeUnlockObject(rerun);
    return 1;
}

uint8_t AggregatePrevious(void* handle)
{
    AggregateCursorState* state = State(handle);
    const int32_t n = state->groups;
    AggregateFirst(handle);
    for (int32_t i = 0; i < n - 2; ++i) AggregateNext(handle);
    return 1;
}

uint8_t AggregateLast(void* handle)
{
    AggregateCursorState* state = State(handle);
    AggregateFirst(handle);
    int32_t groups = state->groups;
    while (AggregateNext(handle)) ++groups;
    AggregateFirst(handle);
    for (int32_t i = 1; i < groups; ++i) AggregateNext(handle);
    return 1;
}

}  // namespace

ZIRUzaCursorDefinition aggregateCursorDefinition = {
    4,       0,       AggregateClose, AggregateColumnCount, AggregateColumnName, nullptr, AggregateValue,
    nullptr, AggregateNext, nullptr, nullptr, nullptr, nullptr, nullptr, AggregatePrevious,
    AggregateFirst, AggregateLast, nullptr,
};

namespace {

AggregateCursorState* NewState(DatabaseCursorObject* source, selectColumn* columns, int32_t grouped,
                               const sortSpec* keys, int32_t hiddenCount)
{
    int32_t count = 0;
    for (selectColumn* column = columns; column; column = column->next) ++count;
    AggregateCursorState* state = new AggregateCursorState{count - hiddenCount, source, nullptr, nullptr, -1,
                                                           nullptr, nullptr, 0, nullptr, 0};
    if (source) {
        RuntimeLockObject(&source->header);
        // The source carries the statement that made it (the ordered cursor
        // of a grouped statement, the join of one without keys).
        state->statement = source->sqlText;
        stringStorage::AddReference(state->statement);
        state->database = source->owningDatabase;
        if (state->database) RuntimeLockObject(&state->database->header);
    }
    if (grouped && keys) state->groupColumn = keys[0].column;
    aggregateColumn** aggregateTail = &state->aggregates;
    dbStaticAggregate** plainTail = &state->plains;
    int32_t index = 0;
    for (selectColumn* column = columns; column && index < state->visibleCount; column = column->next, ++index) {
        if (column->aggregate != kAggregateNone) {
            *aggregateTail = new aggregateColumn{nullptr, index, string(), Folded()};
            (*aggregateTail)->folded.kind = column->aggregate;
            aggregateTail = &(*aggregateTail)->next;
        } else {
            *plainTail = new dbStaticAggregate{nullptr, index, string(), 0, nullptr, 0};
            plainTail = &(*plainTail)->next;
        }
    }
    return state;
}

// An aggregate of one group folded in the source's order instead of the
// sort's, with what tells whether the order could change its result.
struct Accumulator {
    Folded folded;
    bool orderMatters;  // a value that is no finite number was folded
    uint8_t zeros;      // of MIN and MAX: 1 when +0 was folded, 2 when -0, 3 both
    int32_t lowestBit;  // of a SUM: every value is a multiple of 2^lowestBit
    double magnitude;   // of a SUM: the sum of the values' magnitudes

    // The exponent of the lowest bit set in a finite number other than 0.
    static int32_t LowestBit(double v)
    {
        uint64_t bits;
        memcpy(&bits, &v, 8);
        int32_t exponent = (int32_t)((bits >> 52) & 0x7FF);
        uint64_t mantissa = bits & ((1ULL << 52) - 1);
        if (exponent)
            mantissa |= 1ULL << 52;
        else
            exponent = 1;
        return exponent - 1075 + __builtin_ctzll(mantissa);
    }

    void Note(double v)
    {
        if (!isfinite(v)) {
            orderMatters = true;
            return;
        }
        if (folded.kind == kAggregateSum) {
            if (v == 0) return;
            const int32_t lowest = LowestBit(v);
            if (magnitude == 0 || lowest < lowestBit) lowestBit = lowest;
            magnitude += fabs(v);
        } else if (v == 0) {
            zeros |= signbit(v) ? 2 : 1;
        }
    }

    // Whether folding in any order gives the same result. A sum of
    // multiples of 2^L whose magnitudes add up to less than 2^(53+L) is
    // exact at every step in any order (the bound allows for the rounding
    // of `magnitude` itself); MIN and MAX keep the first of equal values,
    // which differ only as +0 and -0 (equal values of other types are the
    // same bytes).
    bool OrderFree() const
    {
        const int32_t kind = folded.kind;
        if (orderMatters) return false;
        if (kind == kAggregateSum) return magnitude == 0 || magnitude <= ldexp(1.0, 52 + lowestBit);
        if (kind == kAggregateMinimum || kind == kAggregateMaximum) return zeros != 3;
        return kind == kAggregateCount;
    }
};

class GroupFolder : public groupedRowSink {
public:
    explicit GroupFolder(AggregateCursorState* state)
    {
        for (aggregateColumn* a = state->aggregates; a; a = a->next) {
            aggregateColumns.push_back(a->column);
            fresh.push_back(Accumulator{a->folded, false, 0, 0, 0.0});
        }
        for (dbStaticAggregate* plain = state->plains; plain; plain = plain->next) plainColumns.push_back(plain->column);
    }
    ~GroupFolder() override
    {
        for (ReadyGroup& group : ready)
            for (HeldValue& v : group.plains) v.Free();
    }

    void Fold(int32_t group, const groupedValue* values, int32_t count) override
    {
        if ((size_t)group >= groups.size()) groups.resize((size_t)group + 1, fresh);
        std::vector<Accumulator>& folded = groups[(size_t)group];
        for (size_t i = 0; i < folded.size(); ++i) {
            Accumulator& a = folded[i];
            ++a.folded.rowCount;
            if (a.folded.kind == kAggregateCount) continue;
            const int32_t column = aggregateColumns[i];
            if (column >= count) continue;
            const groupedValue& v = values[column];
            double number;
            if (NumberOf(v.type, v.data, v.length, &number)) a.Note(number);
            a.folded.Add(v.type, v.data, v.length);
        }
    }

    bool Emit(int32_t group, const groupedValue* values, int32_t count) override
    {
        const std::vector<Accumulator>& folded = groups[(size_t)group];
        for (const Accumulator& a : folded)
            if (!a.OrderFree()) return false;
        ready.emplace_back();
        ReadyGroup& out = ready.back();
        for (int32_t column : plainColumns) {
            // As the value is copied from the source's row.
            HeldValue held;
            if (column < count) {
                const groupedValue& v = values[column];
                held.type = v.type;
                if (v.type != 0 && v.data && v.length >= 1) {
                    held.data = (uint8_t*)OSalloc(v.length, kMemFullFatal);
                    memcpy(held.data, v.data, (size_t)v.length);
                    held.length = v.length;
                }
            }
            out.plains.push_back(held);
        }
        for (const Accumulator& a : folded) {
            out.aggregates.push_back(a.folded);
            out.aggregates.back().Finish();
        }
        return true;
    }

    std::vector<ReadyGroup> ready;

private:
    std::vector<int32_t> aggregateColumns, plainColumns;
    std::vector<Accumulator> fresh;
    std::vector<std::vector<Accumulator>> groups;
};

}  // namespace

RuntimeObject* buildAggregateCursor(RuntimeObject* sourceObject, selectColumn* columns, int32_t grouped,
                                    const sortSpec* keys, int32_t hiddenCount)
{
    AggregateCursorState* state =
        NewState(reinterpret_cast<DatabaseCursorObject*>(sourceObject), columns, grouped, keys, hiddenCount);
    RuntimeObject* result = ZIRUzaCursorFromDBCursor(state, &aggregateCursorDefinition);
    if (!result) AggregateClose(state);
    return result;
}

bool gGroupWithoutSorting = true;
long gGroupedWithoutSorting = 0;

RuntimeObject* buildUnsortedAggregateCursor(RuntimeObject* sourceObject, selectColumn* columns, int32_t keyCount,
                                            const sortSpec* keys, int32_t hiddenCount)
{
    // A running average depends on the order of its values.
    if (keyCount != 1 || !keys || !sourceObject) return nullptr;
    for (selectColumn* column = columns; column; column = column->next)
        if (column->aggregate == kAggregateAverage) return nullptr;
    AggregateCursorState* state =
        NewState(reinterpret_cast<DatabaseCursorObject*>(sourceObject), columns, keyCount, keys, hiddenCount);
    GroupFolder folder(state);
    if (!groupWithoutSorting(sourceObject, &keys[0], folder)) {
        AggregateClose(state);
        return nullptr;
    }
    ReleaseSource(state);
    state->ready = new std::vector<ReadyGroup>();
    state->ready->swap(folder.ready);
    ++gGroupedWithoutSorting;
    RuntimeObject* result = ZIRUzaCursorFromDBCursor(state, &aggregateCursorDefinition);
    if (!result) AggregateClose(state);
    return result;
}
