#include "dbengine/sql/TovikQuery.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbengine/storage/RowMap.h"
#include "dbengine/storage/TovikCaseFolding.h"
#include "dbengine/storage/TovikKeyLookup.h"

namespace {

// A record set of `count` entries copied from `source`, or all unbound.
TovikRecSet* NewRecSet(const TovikRecSet* source, unsigned long count)
{
    unsigned long* rowIDs = new unsigned long[count ? count : 1];
    for (unsigned long i = 0; i < count; ++i)
        rowIDs[i] = source ? source->rowIDs[i] : kInvalidRowID;
    return new TovikRecSet(rowIDs);
}

// `spare` (made a copy of `source`, of `count` entries), or a new copy when
// there is none; `spare` becomes nil.
TovikRecSet* SpareCopy(TovikRecSet*& spare, const TovikRecSet* source, unsigned long count)
{
    TovikRecSet* copy = spare;
    spare = nullptr;
    if (!copy)
        return NewRecSet(source, count);
    for (unsigned long i = 0; i < count; ++i)
        copy->rowIDs[i] = source->rowIDs[i];
    return copy;
}

// Keeps a record set no one took as the spare, or frees it.
void KeepSpare(TovikRecSet*& spare, TovikRecSet* recordSet)
{
    if (!recordSet)
        return;
    if (spare)
        delete recordSet;
    else
        spare = recordSet;
}

// The first unbound entry, or -1 when the record set is complete.
long FirstUnbound(const TovikRecSet* recordSet, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        if (recordSet->rowIDs[i] == kInvalidRowID)
            return (long)i;
    return -1;
}

unsigned long UnboundCount(const TovikRecSet* recordSet, unsigned long count)
{
    unsigned long unbound = 0;
    for (unsigned long i = 0; i < count; ++i)
        unbound += recordSet->rowIDs[i] == kInvalidRowID;
    return unbound;
}

// A group key is a text of unknown encoding; its bytes are kept as they are,
// and compared as such a text compares.

// No record: the end of a chain of records.
const unsigned long kNoRecord = ~0UL;

// One GROUP BY column's part of a group key. An Integer is its four bytes in
// host order; any other value its text, each NUL byte in it written as NUL
// 0xFF, ended by two NULs. The end mark keeps ('ab', 'c') and ('a', 'bc')
// apart and still sorts a text before every longer text it begins. Folded,
// a text is its case-folded form (TovikCaseFolding.h), so that two keys
// whose texts differ only in letter case fold alike, and an Integer's
// bytes stay as they are (65 and 97 are two groups).
void AppendKeyPart(const TovikValue& value, bool folded, std::string& key)
{
    if (value.GetType() == kTypeInteger) {
        long number = value.GetInteger();
        key.append(reinterpret_cast<const char*>(&number), sizeof number);
        return;
    }
    const string text = value.GetString();
    std::string foldedText;
    if (folded)
        AppendCaseFolded(text, foldedText);
    const char* bytes = folded ? foldedText.data() : text.CString();
    const size_t length = folded ? foldedText.size() : (size_t)text.Length();
    for (size_t i = 0; i < length; ++i) {
        key.push_back(bytes[i]);
        if (bytes[i] == 0)
            key.push_back('\xFF');
    }
    key.append(2, '\0');
}

// True for an operand that reads nothing but table `c`'s row and constants.
bool ReadsOnlyTable(const TovikExpr* operand, long c)
{
    if (dynamic_cast<const TExprConstant*>(operand))
        return true;
    const TExprField* field = dynamic_cast<const TExprField*>(operand);
    return field && field->tableIndex == c;
}

// The operands of the WHERE that must all hold: those of a top-level AND,
// else the WHERE itself.
void Conjuncts(const TovikExpr* where, SimpleVector<const TovikExpr*>& operands)
{
    const TExprAnd* conjunction = dynamic_cast<const TExprAnd*>(where);
    if (!conjunction) {
        operands.push_back(where);
        return;
    }
    for (unsigned long i = 0; i < conjunction->operands.count; ++i)
        operands.push_back(conjunction->operands.items[i]);
}

// Removes from `rowIDs` (keeping the order of the rest) the rows of table
// `c` that the WHERE rejects whatever the other tables' rows are: a
// comparison of table c's columns and constants that is the whole WHERE or
// one operand of a top-level AND, and that gives 0 for the row, makes the
// WHERE 0 for every record set holding that row. Such rows would be
// dropped by the test of each copy; leaving them out first spares making
// and testing the copies. A comparison that fails keeps the row.
void RemoveRejectedRows(const TovikExpr* where, long c, const TovikRecSet* recordSet, unsigned long count,
                        const TovikTableList& tables, TovikDatabase* database, bool* outOfRange,
                        SimpleVector<unsigned long>& rowIDs)
{
    SimpleVector<const TovikExpr*> operands;
    Conjuncts(where, operands);
    SimpleVector<const TExprCompare*> tests;
    for (unsigned long i = 0; i < operands.count; ++i) {
        const TExprCompare* test = dynamic_cast<const TExprCompare*>(operands.items[i]);
        if (test && ReadsOnlyTable(test->left, c) && ReadsOnlyTable(test->right, c) &&
            (dynamic_cast<const TExprField*>(test->left) || dynamic_cast<const TExprField*>(test->right)))
            tests.push_back(test);
    }
    if (tests.count == 0)
        return;
    TovikRecSet* probe = NewRecSet(recordSet, count);
    const TovikEvalContext context(probe, nullptr, &tables, database, outOfRange);
    unsigned long kept = 0;
    for (unsigned long i = 0; i < rowIDs.count; ++i) {
        probe->rowIDs[c] = rowIDs.items[i];
        bool rejected = false;
        for (unsigned long t = 0; t < tests.count && !rejected; ++t) {
            TovikValue value;
            rejected = tests.items[t]->Evaluate(context, value) && value.GetInteger() == 0;
        }
        if (!rejected)
            rowIDs.items[kept++] = rowIDs.items[i];
    }
    rowIDs.count = kept;
    delete probe;
}

// Narrows `range` to the values v of the column for which `v op bound`
// holds; an operator that names no range (!=) leaves it whole.
void NarrowRange(unsigned short op, long bound, TovikKeyRange& range)
{
    switch (op) {
    case kCompareEqual:
        range.EqualTo(bound);
        break;
    case kCompareLess:
        range.Below(bound);
        break;
    case kCompareLessOrEqual:
        range.AtMost(bound);
        break;
    case kCompareGreater:
        range.Above(bound);
        break;
    case kCompareGreaterOrEqual:
        range.AtLeast(bound);
        break;
    default:
        break;
    }
}

// The same comparison with its operands swapped: 5 < x is x > 5.
unsigned short Mirrored(unsigned short op)
{
    switch (op) {
    case kCompareLess:
        return kCompareGreater;
    case kCompareLessOrEqual:
        return kCompareGreaterOrEqual;
    case kCompareGreater:
        return kCompareLess;
    case kCompareGreaterOrEqual:
        return kCompareLessOrEqual;
    default:
        return op;
    }
}

// One column of the table being bound and the Integers the WHERE allows it.
struct ColumnRange {
    long columnNumber;
    TovikKeyRange range;
    bool equality;  // an = decides it: the narrowest kind
    bool joined;    // a bound is another table's column
};

// Sets `rowIDs` to the rows of table `c` that can satisfy the WHERE by a
// lookup of one column's values instead of every row, and returns true; false
// (and nothing set) when no lookup serves.
//
// A comparison of a column of table c with an Integer that the record set
// already decides (a constant, or a column of a table already bound) and
// that is the WHERE or one operand of its top-level AND bounds the rows that
// can qualify: the WHERE is 0 for every row whose Integer value lies outside
// the bounds. So the rows whose value is an Integer within them, with every
// row whose value is something else (compared by other rules), hold every
// row the WHERE can keep; and in the table's row order, as the lookup gives
// them, they are what testing all the rows would keep, in the same order.
// The tests that follow still decide each of them.
//
// The lookup is the table's own for a column an index covers. A column
// compared with another table's column (an inner table of a join, read once
// per row of the outer ones) gets one for the query, kept in `made`.
bool FindRowsByLookup(const TovikExpr* where, long c, const TovikRecSet* recordSet, const TovikTableList& tables,
                      TovikDatabase* database, std::vector<std::unique_ptr<TovikKeyLookup>>& made,
                      SimpleVector<unsigned long>& rowIDs)
{
    const TovikTable* table = tables.items[c];
    SimpleVector<const TovikExpr*> operands;
    Conjuncts(where, operands);
    std::vector<ColumnRange> ranges;
    const TovikEvalContext context(recordSet, nullptr, &tables, database);
    for (unsigned long i = 0; i < operands.count; ++i) {
        const TExprCompare* test = dynamic_cast<const TExprCompare*>(operands.items[i]);
        if (!test || test->op == kCompareNotEqual)
            continue;
        const TExprField* column = dynamic_cast<const TExprField*>(test->left);
        const TovikExpr* other = test->right;
        unsigned short op = test->op;
        if (!column || column->tableIndex != c) {
            column = dynamic_cast<const TExprField*>(test->right);
            other = test->left;
            op = Mirrored(op);
        }
        if (!column || column->tableIndex != c || !other)
            continue;
        // A column of another table evaluates only when that table is bound.
        const bool joined = dynamic_cast<const TExprField*>(other) != nullptr;
        TovikValue bound;
        if ((!joined && !dynamic_cast<const TExprConstant*>(other)) || !other->Evaluate(context, bound) ||
            bound.GetType() != kTypeInteger)
            continue;
        ColumnRange* entry = nullptr;
        for (ColumnRange& existing : ranges)
            if (existing.columnNumber == column->columnNumber)
                entry = &existing;
        if (!entry) {
            ranges.push_back(ColumnRange{column->columnNumber, TovikKeyRange(), false, false});
            entry = &ranges.back();
        }
        NarrowRange(op, bound.GetInteger(), entry->range);
        entry->equality = entry->equality || op == kCompareEqual;
        entry->joined = entry->joined || joined;
    }

    // An equality first, then any range; the table's own lookups before one
    // made for the query.
    std::stable_partition(ranges.begin(), ranges.end(), [](const ColumnRange& entry) { return entry.equality; });
    for (const ColumnRange& entry : ranges) {
        if (table->FindRowsOnce(entry.columnNumber, entry.range, rowIDs))
            return true;
        if (const TovikKeyLookup* lookup = table->KeptKeyLookup(entry.columnNumber)) {
            lookup->FindRows(entry.range, rowIDs);
            return true;
        }
    }
    for (const ColumnRange& entry : ranges) {
        if (!entry.joined)
            continue;
        const TovikKeyLookup* lookup = nullptr;
        for (const std::unique_ptr<TovikKeyLookup>& mine : made)
            if (mine->ColumnNumber() == entry.columnNumber)
                lookup = mine.get();
        if (!lookup) {
            made.emplace_back(new TovikKeyLookup(*table, entry.columnNumber));
            lookup = made.back().get();
        }
        lookup->FindRows(entry.range, rowIDs);
        return true;
    }
    return false;
}

// Chooses the table of the record set to bind next, the first unbound one
// unless the WHERE picks the one whose binding lets it decide soonest, and
// sets `rowIDs` to its rows that can qualify, in its row order; returns the
// table's number. `decisive` tells whether the WHERE can decide a record
// set once that table is bound. `lookups` holds, per table, the lookups
// made for the query. An Integer result beyond 32 bits met on the way is
// noted in `outOfRange`.
long RowsToBind(const TovikExpr* where, const TovikRecSet* recordSet, const TovikTableList& tables,
                TovikDatabase* database, std::vector<std::vector<std::unique_ptr<TovikKeyLookup>>>& lookups,
                SimpleVector<unsigned long>& rowIDs, bool* decisive, bool* outOfRange)
{
    const unsigned long count = tables.count;
    long c = FirstUnbound(recordSet, count);
    *decisive = true;
    if (where) {
        long chosen = where->ChooseWildcardTable(*recordSet, decisive);
        if (chosen < 0 || (unsigned long)chosen >= count)
            *decisive = false;
        else
            c = chosen;
    }
    rowIDs.count = 0;
    const bool lookedUp =
        where && tables.items[c] && FindRowsByLookup(where, c, recordSet, tables, database, lookups[c], rowIDs);
    if (!lookedUp && tables.items[c])
        tables.items[c]->GetRowIDs(rowIDs);
    // Rows a lookup found mostly qualify. When binding them completes the
    // record set, the final test decides each, and a first test would
    // only repeat it.
    const bool completes = *decisive && UnboundCount(recordSet, count) == 1;
    if (where && !(lookedUp && completes))
        RemoveRejectedRows(where, c, recordSet, count, tables, database, outOfRange, rowIDs);
    return c;
}

}  // namespace

TovikQuery::~TovikQuery()
{
    DeleteExprs(outputs);
    delete where;
    delete having;
    for (unsigned long i = 0; i < groupBy.count; ++i)
        delete groupBy.items[i];
}

bool TovikQuery::Qualifies(const TovikRecSet* recordSet)
{
    if (!where)
        return true;
    TovikValue value;
    where->Evaluate(TovikEvalContext(recordSet, nullptr, &tables, database, &outOfRange), value);
    return value.GetInteger() != 0;
}

void TovikQuery::EvaluateOutputs(const TovikEvalContext& context, TovikRow& row)
{
    for (unsigned long i = 0; i < outputs.count; ++i) {
        // Each starts from a NULL of no type, as a new value does.
        TovikValue& value = *row.items[i];
        value.SetNull(kTypeNone);
        if (!outputs.items[i]->Evaluate(context, value) && uncomputedOutput < 0)
            uncomputedOutput = (long)i;
    }
}

bool TovikQuery::Evaluate(const TovikExpr* field, const TovikRecSet* recordSet, TovikValue& value)
{
    return field->Evaluate(TovikEvalContext(recordSet, nullptr, &tables, database, &outOfRange), value);
}

TovikTempTable* TovikQuery::RunQuery()
{
    TovikTempTable* result = new TovikTempTable;
    TovikRow row;
    // GROUP BY groups and HAVING filters groups whether or not an aggregate
    // is selected: SELECT k FROM t GROUP BY k gives one row per k.
    bool aggregateMode = groupBy.count > 0 || having;
    for (unsigned long i = 0; i < outputs.count; ++i) {
        const TovikExpr* output = outputs.items[i];
        result->AddColumn(output->Name().IsEmpty() ? output->Description() : output->Name(),
                          output->GetType(&tables));
        row.push_back(new TovikValueWithID(TovikValue(), i));
        aggregateMode = aggregateMode || output->HasAggregate();
    }
    // A query may run again: nothing gathered by an earlier run carries over.
    mGathered.count = 0;
    mGatheredTypes.clear();
    mKeyNumbers.clear();
    mKeys.clear();
    mFoldedKeys.clear();
    mFirstOfKey.clear();
    mLastOfKey.clear();
    mNextOfKey.clear();
    mStates.clear();
    mDistinctRows = TovikDistinctRows();
    mRowsTaken = 0;
    mKeepFirstOnly = false;
    outOfRange = false;
    uncomputedOutput = -1;
    if (aggregateMode) {
        SimpleVector<const TExprAggregate*> found;
        for (unsigned long i = 0; i < outputs.count; ++i)
            outputs.items[i]->ListAggregates(found);
        if (having)
            having->ListAggregates(found);
        for (unsigned long i = 0; i < found.count; ++i)
            if (found.items[i]->GathersByRow()) {
                mGathered.push_back(found.items[i]);
                mGatheredTypes.push_back(found.items[i]->ArgumentType(&tables));
            }
        mKeepFirstOnly = groupBy.count == 0 && mGathered.count == found.count;
    }

    const unsigned long count = tables.count;
    TovikRecSetList qualifying;
    TovikRecSetList stack;
    stack.push_back(NewRecSet(nullptr, count));
    SimpleVector<unsigned long> rowIDs;
    // Lookups made for this query, per table; the tables do not change while
    // it runs.
    std::vector<std::vector<std::unique_ptr<TovikKeyLookup>>> lookups(count);
    // A record set that was tested and not kept serves the next row: most
    // rows of a DISTINCT or a WHERE are not kept.
    TovikRecSet* spare = nullptr;
    while (stack.count > 0) {
        TovikRecSet* recordSet = stack.items[--stack.count];
        long c = FirstUnbound(recordSet, count);
        if (c < 0) {
            if (aggregateMode)
                ConsiderAggRecord(qualifying, recordSet, row);
            else
                ConsiderOutputRecord(result, recordSet, row);
            KeepSpare(spare, recordSet);
            continue;
        }
        bool decisive = true;
        c = RowsToBind(where, recordSet, tables, database, lookups, rowIDs, &decisive, &outOfRange);
        for (unsigned long i = 0; i < rowIDs.count; ++i) {
            TovikRecSet* copy = SpareCopy(spare, recordSet, count);
            copy->rowIDs[c] = rowIDs.items[i];
            if (decisive && FirstUnbound(copy, count) < 0) {
                if (aggregateMode)
                    ConsiderAggRecord(qualifying, copy, row);
                else
                    ConsiderOutputRecord(result, copy, row);
                KeepSpare(spare, copy);
                continue;
            }
            if (where && decisive) {
                // Dropped early only when the test both succeeds and gives 0,
                // so no row that the final test keeps is lost.
                TovikValue value;
                if (where->Evaluate(TovikEvalContext(copy, nullptr, &tables, database, &outOfRange), value) &&
                    value.GetInteger() == 0) {
                    KeepSpare(spare, copy);
                    continue;
                }
            }
            stack.push_back(copy);
        }
        delete recordSet;
    }
    delete spare;

    if (aggregateMode) {
        EvalAggregates(qualifying, result, row);
        for (unsigned long i = 0; i < qualifying.count; ++i)
            delete qualifying.items[i];
    }
    DeleteRowValues(row);
    if (orderByColumns.count > 0)
        result->Sort(orderByColumns, orderByDirections);
    if (hiddenOutputs > 0 && hiddenOutputs <= outputs.count)
        result->DropColumnsFrom((long)(outputs.count - hiddenOutputs));
    return result;
}

void TovikQuery::ConsiderOutputRecord(TovikTempTable* result, TovikRecSet*& recordSet,
                                      TovikRow& row)
{
    if (!Qualifies(recordSet))
        return;
    EvaluateOutputs(TovikEvalContext(recordSet, nullptr, &tables, database, &outOfRange), row);
    if (distinct) {
        mDistinctRows.Add(result, row, recordSet);
    } else {
        result->AddRow(row, false, recordSet);
        recordSet = nullptr;
    }
}

void TovikQuery::ConsiderAggRecord(TovikRecSetList& list, TovikRecSet*& recordSet, TovikRow&)
{
    if (!Qualifies(recordSet))
        return;
    if (mKeepFirstOnly && list.count > 0) {
        // Gathered and not kept: the caller reuses the record set.
        GatherGroupRow(mRowsTaken++, recordSet);
        return;
    }
    list.push_back(recordSet);
    GatherGroupRow(mRowsTaken++, recordSet);
    recordSet = nullptr;
}

void TovikQuery::GatherGroupRow(unsigned long index, const TovikRecSet* recordSet)
{
    const TovikEvalContext rowContext(recordSet, nullptr, &tables, database, &outOfRange);
    if (groupBy.count == 0 && !mKeys.empty()) {
        // Without GROUP BY every record has the one empty key, and no
        // groups are sorted (SortIntoGroups): the records need no chain.
        TakeGathered(rowContext, mStates[0].get());
        return;
    }
    mKey.clear();
    mKeyParts.resize(groupBy.count);
    for (unsigned long f = 0; f < groupBy.count; ++f) {
        groupBy.items[f]->Evaluate(rowContext, mKeyParts[f]);
        AppendKeyPart(mKeyParts[f], false, mKey);
    }
    mNextOfKey.push_back(kNoRecord);
    unsigned long number;
    auto found = mKeyNumbers.find(mKey);
    if (found != mKeyNumbers.end()) {
        number = found->second;
        mNextOfKey[mLastOfKey[number]] = index;
        mLastOfKey[number] = index;
    } else {
        number = (unsigned long)mKeys.size();
        mKeys.push_back(&mKeyNumbers.emplace(mKey, number).first->first);
        mFoldedKeys.emplace_back();
        for (unsigned long f = 0; f < groupBy.count; ++f)
            AppendKeyPart(mKeyParts[f], true, mFoldedKeys.back());
        mFirstOfKey.push_back(index);
        mLastOfKey.push_back(index);
        mStates.emplace_back(mGathered.count > 0 ? new TovikAggregateState[mGathered.count] : nullptr);
    }
    TakeGathered(rowContext, mStates[number].get());
}

void TovikQuery::TakeGathered(const TovikEvalContext& rowContext, TovikAggregateState* states)
{
    for (unsigned long a = 0; a < mGathered.count; ++a)
        mGathered.items[a]->TakeRow(rowContext, states[a], mGatheredTypes[a]);
}

void TovikQuery::EvalAggregates(TovikRecSetList& list, TovikTempTable* result, TovikRow& row)
{
    // A group of one key has its gathered aggregates' states; a group of
    // several keys (equal without regard to case) goes through its rows,
    // which stand in the group in another order than they were read.
    TovikGatheredAggregates gathered = {&mGathered, nullptr};
    if (groupBy.count == 0) {
        // The whole table is one group: one row, also from no rows at all,
        // unless HAVING drops it; no DISTINCT.
        TovikEvalContext context(nullptr, &list, &tables, database, &outOfRange);
        if (list.count > 0) {
            gathered.states = mStates[0].get();
            context.gathered = &gathered;
        }
        if (!HavingHolds(context))
            return;
        EvaluateOutputs(context, row);
        result->AddRow(row, false);
        return;
    }
    SimpleVector<unsigned long> groupStarts, groupKeys;
    SortIntoGroups(list, groupStarts, groupKeys);
    TovikRecSetList group;
    for (unsigned long g = 0; g < groupStarts.count; ++g) {
        unsigned long end = g + 1 < groupStarts.count ? groupStarts.items[g + 1] : list.count;
        group.count = 0;
        for (unsigned long i = groupStarts.items[g]; i < end; ++i)
            group.push_back(list.items[i]);
        TovikEvalContext context(nullptr, &group, &tables, database, &outOfRange);
        if (groupKeys.items[g] != kNoKey) {
            gathered.states = mStates[groupKeys.items[g]].get();
            context.gathered = &gathered;
        }
        if (!HavingHolds(context))
            continue;
        EvaluateOutputs(context, row);
        if (distinct) {
            TovikRecSet* none = nullptr;
            mDistinctRows.Add(result, row, none);
        } else {
            result->AddRow(row, false);
        }
    }
}

bool TovikQuery::HavingHolds(const TovikEvalContext& groupContext) const
{
    if (!having)
        return true;
    TovikValue kept;
    having->Evaluate(groupContext, kept);
    return kept.GetInteger() != 0;
}

void TovikQuery::SortIntoGroups(TovikRecSetList& list, SimpleVector<unsigned long>& groupStarts,
                                SimpleVector<unsigned long>& groupKeys)
{
    groupStarts.count = 0;
    groupKeys.count = 0;
    if (list.count == 0)
        return;
    // The records of each key were chained in their order as they came
    // (GatherGroupRow); only the distinct keys are sorted. The records then
    // stand in the order a stable sort of all of them by key gives.
    std::vector<unsigned long> order(mKeys.size());
    for (unsigned long k = 0; k < order.size(); ++k)
        order[k] = k;
    // The keys that fold alike stand together, each run in case-sensitive
    // order: byte by byte, unsigned, a text before every longer text it
    // begins. A group is such a run; its first key is the one it shows.
    const std::vector<const std::string*>& keys = mKeys;
    const std::vector<std::string>& folded = mFoldedKeys;
    std::sort(order.begin(), order.end(), [&keys, &folded](unsigned long a, unsigned long b) {
        const int sign = folded[a].compare(folded[b]);
        return sign != 0 ? sign < 0 : keys[a]->compare(*keys[b]) < 0;
    });
    SimpleVector<TovikRecSet*> sorted;
    unsigned long firstKey = 0;
    for (unsigned long k = 0; k < order.size(); ++k) {
        if (k == 0 || folded[order[k]] != folded[firstKey]) {
            groupStarts.push_back(sorted.count);
            groupKeys.push_back(order[k]);
            firstKey = order[k];
        } else {
            groupKeys.items[groupKeys.count - 1] = kNoKey;
        }
        for (unsigned long i = mFirstOfKey[order[k]]; i != kNoRecord; i = mNextOfKey[i])
            sorted.push_back(list.items[i]);
    }
    for (unsigned long i = 0; i < list.count; ++i)
        list.items[i] = sorted.items[i];
}

namespace {

uint64_t Mix(uint64_t hash, uint64_t word)
{
    hash ^= word + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
    return hash * 0xFF51AFD7ED558CCDULL;
}

}  // namespace

bool TovikDistinctRows::Hash(const TovikRow& row, uint64_t& hash)
{
    if (mKinds.size() < row.count)
        mKinds.resize(row.count, kKindUnset);
    hash = 0;
    for (unsigned long c = 0; c < row.count; ++c) {
        const TovikValue& value = *row.items[c];
        if (value.IsNull()) {
            // A NULL equals a NULL only, of any kind.
            hash = Mix(hash, 1);
            continue;
        }
        const TovikDataType type = value.GetType();
        // An Integer and a Boolean compare as Integers either way round.
        Kind kind = type == kTypeInteger || type == kTypeBoolean ? kKindInteger
                    : type == kTypeDouble                         ? kKindDouble
                    : IsTextLikeType(type)                        ? kKindText
                                                                  : kKindUnset;
        if (kind == kKindUnset)
            return false;
        // Values of two kinds compare by the earlier value's kind, which no
        // one hash follows: the first kind of a column is its kind.
        if (mKinds[c] == kKindUnset)
            mKinds[c] = kind;
        if (kind != mKinds[c])
            return false;
        if (kind == kKindInteger) {
            hash = Mix(hash, (uint64_t)(uint32_t)value.GetInteger());
        } else if (kind == kKindDouble) {
            double number = value.GetDouble();
            if (number == 0)
                number = 0;  // -0 equals 0
            uint64_t bits;
            memcpy(&bits, &number, sizeof bits);
            hash = Mix(hash, bits);
        } else {
            // Texts are equal when their case-folded forms are, whatever
            // their encodings (TovikValue::Equals).
            mFolded.clear();
            AppendCaseFolded(value.GetSaveString(), mFolded);
            uint64_t textHash = 14695981039346656037ULL;
            for (const char byte : mFolded)
                textHash = (textHash ^ (unsigned char)byte) * 1099511628211ULL;
            hash = Mix(hash, textHash ^ (uint64_t)mFolded.size());
        }
    }
    return true;
}

bool TovikDistinctRows::Equal(const TovikTempTable* result, unsigned long r, const TovikRow& row)
{
    for (unsigned long c = 0; c < row.count; ++c) {
        const TovikValue* existing = result->ValueAt(r, (long)c);
        if (!existing || !existing->Equals(*row.items[c]))
            return false;
    }
    return true;
}

void TovikDistinctRows::Add(TovikTempTable* result, TovikRow& row, TovikRecSet*& recordSet)
{
    uint64_t hash = 0;
    const bool placed = Hash(row, hash);
    const unsigned long kNone = (unsigned long)-1;
    unsigned long same = kNone;
    if (placed) {
        auto hashed = mRowsByHash.equal_range(hash);
        for (auto at = hashed.first; at != hashed.second && same == kNone; ++at)
            if (Equal(result, at->second, row))
                same = at->second;
        for (size_t i = 0; i < mLooseRows.size() && same == kNone; ++i)
            if (Equal(result, mLooseRows[i], row))
                same = mLooseRows[i];
    } else {
        for (unsigned long r = (unsigned long)result->QtyRows(); r-- > 0 && same == kNone;)
            if (Equal(result, r, row))
                same = r;
    }
    if (same != kNone) {
        // The row now stands for several of the tables' rows: no one of
        // them is its own, for a RecordSet to change.
        result->DropSourceRecSet(same);
        return;
    }
    const unsigned long added = (unsigned long)result->AddRow(row, false, recordSet);
    recordSet = nullptr;
    if (placed)
        mRowsByHash.emplace(hash, added);
    else
        mLooseRows.push_back(added);
}

void FindRowIDsWhere(TovikDatabase* database, TovikTable* table, TovikExpr* where,
                     SimpleVector<unsigned long>& rowIDs, bool* outOfRange)
{
    // The rows a query of the table alone would yield (RunQuery with the
    // one table), without making its result: the rows to bind, each kept
    // when the WHERE holds for it. A WHERE that cannot decide a row at
    // once has its rows put on RunQuery's stack and taken off in turn, so
    // in reverse order; here too.
    TovikTableList tables;
    tables.push_back(table);
    std::vector<std::vector<std::unique_ptr<TovikKeyLookup>>> lookups(1);
    std::unique_ptr<TovikRecSet> recordSet(NewRecSet(nullptr, 1));
    SimpleVector<unsigned long> candidates;
    bool decisive = true;
    RowsToBind(where, recordSet.get(), tables, database, lookups, candidates, &decisive, outOfRange);
    const TovikEvalContext context(recordSet.get(), nullptr, &tables, database, outOfRange);
    for (unsigned long i = 0; i < candidates.count; ++i) {
        recordSet->rowIDs[0] = candidates.items[i];
        TovikValue value;
        if (where)
            where->Evaluate(context, value);
        if (!where || value.GetInteger() != 0)
            rowIDs.push_back(candidates.items[i]);
    }
    if (!decisive)
        std::reverse(rowIDs.items, rowIDs.items + rowIDs.count);
}
