// Long random runs of insertions, deletions, updates, commits, rollbacks
// and reopenings against an in-memory model. Big rows and long keys from a
// small key space split leaves and index blocks, grow roots, and put equal
// keys on both sides of leaf boundaries; every walk and every search must
// agree with the model.
//
// A stream lies in key order, and rows of equal keys newest (highest row id)
// first. In the second run scans stay open across everything the others do
// (and what they do themselves: updates that lengthen or move their row,
// deletions), across commits, rollbacks and blocks read again from the
// disk: each step of a scan must give the first live row after the last one
// it gave, in that order, as the model has it then.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "Common/database/olddb/RecordThumb.h"
#include "Universal/PurgeableObject.h"
#include "support/ProgramRun.h"
#include "tests/Common/database/olddb/OldDbTestSupport.h"

namespace {

const Bytes kKeyOnFirst = {1};

struct ModelRow {
    std::string key;
    std::string payload;
    uint32_t id;  // learnt from the stream once the row is in it
};
typedef std::map<int32_t, ModelRow> Model;  // by serial (column 2)

Bytes KeyOf(const std::string& text)
{
    TestRow row;
    row.Text(1, text);
    return row.Key(kKeyOnFirst);
}

Bytes RowOf(const std::string& key, int32_t serial, const std::string& payload)
{
    TestRow row;
    row.Text(1, key).Integer(2, serial).Text(3, payload);
    return row.Record();
}

// A row's place in its stream: its key, then the higher row id first.
bool Before(const Bytes& keyA, uint32_t idA, const Bytes& keyB, uint32_t idB)
{
    int c = CompareRecordKeys(keyA.data(), (long)keyA.size(), keyB.data(), (long)keyB.size());
    return c != 0 ? c < 0 : idA > idB;
}

// A scan kept open, and what the model knows of it.
struct Kept {
    qzdbCursor* cursor = nullptr;
    bool started = false;  // it gave a row: the last one is {key, id}
    Bytes key;
    uint32_t id = 0;
    std::set<uint32_t> placedIds;        // rows it moved and placed early: it does not meet them
    std::map<int32_t, ModelRow> pending;  // rows it moved, placed when it closes or at commit
};

class ModelRun {
public:
    ModelRun(unsigned seed, bool keepCursors)
        : mRandom(seed), mPath(mFolder / "model.db"), mKeepCursors(keepCursors)
    {
        mDatabase = createDatabase(mPath.c_str());
        mDatabase->createTable(string("t"));
        mDatabase->commitTransaction();
    }
    ~ModelRun()
    {
        for (Kept& k : mKept) delete k.cursor;
        delete mDatabase;
    }

    void Run(int steps)
    {
        for (int step = 0; step < steps && !::testing::Test::HasFatalFailure(); ++step) {
            SCOPED_TRACE(step);
            if (mKeepCursors) {
                StepWithKeptCursors();
                if (step % 16 == 0) Verify();
                continue;
            }
            int op = Pick(100);
            if (op < 35)
                Insert(false);
            else if (op < 43)
                Insert(true);
            else if (op < 58)
                Delete();
            else if (op < 68)
                Update(false);
            else if (op < 76)
                Update(true);
            else if (op < 85)
                Commit();
            else if (op < 93)
                Rollback();
            else
                Reopen();
            if (step % 8 == 0) Verify();
        }
        Verify();
    }

    int maxDepth = 0;
    long keptSteps = 0;   // rows given by kept scans
    long keptChanges = 0; // changes made through kept scans

private:
    void StepWithKeptCursors()
    {
        int op = Pick(100);
        if (op < 22)
            Insert(op < 4);
        else if (op < 29)
            Delete();
        else if (op < 36)
            Update(op < 32);
        else if (op < 64)
            StepKept();
        else if (op < 71)
            ChangeThroughKept(0);
        else if (op < 74)
            ChangeThroughKept(1);
        else if (op < 77)
            ChangeThroughKept(2);
        else if (op < 82)
            OpenOrCloseKept();
        else if (op < 89)
            Commit();
        else if (op < 95)
            Rollback();
        else if (op < 98)
            while (purgableObject::PurgeLeastRecentlyUsed()) {
            }
        else
            Reopen();
    }

    int Pick(int n) { return (int)(mRandom() % (unsigned)n); }

    // Twelve keys, most of them long, so index entries are big too.
    std::string RandomKey()
    {
        int k = Pick(12);
        return std::string(1, (char)('a' + k)) + std::string((size_t)(k % 4) * 450, (char)('a' + k));
    }
    std::string RandomPayload() { return std::string((size_t)Pick(2600), (char)('0' + Pick(10))); }

    bool AddToTable(const std::string& key, int32_t serial, const std::string& payload, bool unique,
                    qzdbEngineError* error)
    {
        Bytes record = RowOf(key, serial, payload);
        return lowAddTableRecord(error, mDatabase, string("t"), record.data(), (long)record.size(), kKeyOnFirst.data(),
                                 1, unique);
    }

    void Insert(bool unique)
    {
        std::string key = RandomKey(), payload = RandomPayload();
        int32_t serial = mNextSerial++;
        bool present = false;
        for (const auto& entry : mWorking) present = present || entry.second.key == key;
        qzdbEngineError error = {0, string()};
        bool added = AddToTable(key, serial, payload, unique, &error);
        if (unique && present) {
            EXPECT_FALSE(added);
            EXPECT_EQ(2005, error.code);
            return;
        }
        EXPECT_TRUE(added);
        if (added) {
            mWorking[serial] = ModelRow{key, payload, 0};
            LearnId(serial);
        }
    }

    // The row id of the live row with this serial, read from the stream.
    void LearnId(int32_t serial)
    {
        qzdbCursor* cursor = Find(serial);
        ASSERT_NE(nullptr, cursor) << "serial " << serial;
        uint8_t* record = cursor->lockEntireRecordData();
        mWorking[serial].id = nloadlong(record + 6);
        cursor->unlockRecordData();
        delete cursor;
    }

    // A cursor on the live row with this serial, or nil.
    qzdbCursor* Find(int32_t serial)
    {
        const std::string& key = mWorking[serial].key;
        Bytes k = KeyOf(key);
        qzdbCursor* cursor = getTableCursor(mDatabase, string("t"), nullptr, kKeyOnFirst.data(), 1);
        bool found = false;
        if (!cursor->findInsertionPoint(k.data(), (long)k.size(), &found)) {
            delete cursor;
            return nullptr;
        }
        EXPECT_TRUE(found);
        while (cursor->nextRecord()) {
            uint8_t* record = cursor->lockEntireRecordData();
            Bytes row = BytesOf(record, RecordLength(record));
            cursor->unlockRecordData();
            if (ColumnText(row, 1) != key) break;
            if (RecordState(row.data()) != kRecordDeleted && ColumnInteger(row, 2) == serial) return cursor;
        }
        delete cursor;
        return nullptr;
    }

    int32_t RandomSerial()
    {
        auto it = mWorking.begin();
        std::advance(it, Pick((int)mWorking.size()));
        return it->first;
    }

    void Delete()
    {
        if (mWorking.empty()) return;
        int32_t serial = RandomSerial();
        qzdbCursor* cursor = Find(serial);
        ASSERT_NE(nullptr, cursor) << "serial " << serial;
        EXPECT_TRUE(cursor->deleteRecord());
        delete cursor;
        mWorking.erase(serial);
    }

    void Update(bool changeKey)
    {
        if (mWorking.empty()) return;
        int32_t serial = RandomSerial();
        qzdbCursor* cursor = Find(serial);
        ASSERT_NE(nullptr, cursor) << "serial " << serial;
        ModelRow row = {changeKey ? RandomKey() : mWorking[serial].key, RandomPayload(), 0};
        Bytes record = RowOf(row.key, serial, row.payload);
        Bytes key = KeyOf(row.key);
        EXPECT_TRUE(updateTableCursorRecord(cursor, record.data(), (long)record.size(), key.data(), (long)key.size()));
        delete cursor;  // places a row whose key changed
        mWorking[serial] = row;
        LearnId(serial);
    }

    // What the scan must give next: the first live row after its last one
    // that it did not place itself; none gives the end.
    int32_t ExpectedNext(const Kept& k)
    {
        int32_t best = 0;
        Bytes bestKey;
        for (const auto& entry : mWorking) {
            const ModelRow& row = entry.second;
            Bytes key = KeyOf(row.key);
            if (k.started && !Before(k.key, k.id, key, row.id)) continue;
            if (k.placedIds.count(row.id)) continue;
            if (best == 0 || Before(key, row.id, bestKey, mWorking[best].id)) {
                best = entry.first;
                bestKey = key;
            }
        }
        return best;
    }

    void StepKept()
    {
        if (mKept.empty()) return OpenOrCloseKept();
        Kept& k = mKept[(size_t)Pick((int)mKept.size())];
        int32_t expected = ExpectedNext(k);
        bool moved = tableCursorNextRow(k.cursor);
        ASSERT_EQ(expected != 0, moved) << "expected serial " << expected;
        if (!moved) {
            // A scan at its end stays there: it is done with.
            delete k.cursor;
            PlacePending(k, false);
            mKept.erase(mKept.begin() + (&k - mKept.data()));
            return;
        }
        ++keptSteps;
        uint8_t* record = k.cursor->lockEntireRecordData();
        ASSERT_NE(nullptr, record);
        Bytes row = BytesOf(record, RecordLength(record));
        k.cursor->unlockRecordData();
        ASSERT_EQ(expected, ColumnInteger(row, 2));
        EXPECT_EQ(mWorking[expected].id, RowId(row));
        k.started = true;
        k.key = KeyOf(ColumnText(row, 1));
        k.id = RowId(row);
    }

    // 0: lengthens the scan's row, 1: deletes it, 2: moves it to a new key.
    void ChangeThroughKept(int what)
    {
        if (mKept.empty()) return;
        Kept& k = mKept[(size_t)Pick((int)mKept.size())];
        if (!k.started) return;
        int32_t serial = 0;
        for (const auto& entry : mWorking)
            if (k.started && entry.second.id == k.id) serial = entry.first;
        if (what == 1) {
            // A scan not on a live row has nothing to delete.
            if (serial == 0) return;
            EXPECT_TRUE(k.cursor->deleteRecord());
            mWorking.erase(serial);
            ++keptChanges;
            return;
        }
        int32_t s = serial ? serial : mNextSerial;
        ModelRow row = {what == 2 ? RandomKey() : (serial ? mWorking[serial].key : RandomKey()),
                        RandomPayload() + std::string(300, 'L'), 0};
        Bytes record = RowOf(row.key, s, row.payload);
        Bytes key = KeyOf(row.key);
        bool sameKey = serial && row.key == mWorking[serial].key;
        bool updated = updateTableCursorRecord(k.cursor, record.data(), (long)record.size(), key.data(), (long)key.size());
        ASSERT_EQ(serial != 0, updated);
        if (!updated) return;
        ++keptChanges;
        if (sameKey) {
            mWorking[serial] = row;
            LearnId(serial);
        } else {
            mWorking.erase(serial);
            k.pending[serial] = row;
        }
    }

    void PlacePending(Kept& k, bool byCommit)
    {
        for (const auto& entry : k.pending) {
            mWorking[entry.first] = entry.second;
            LearnId(entry.first);
            if (byCommit) k.placedIds.insert(mWorking[entry.first].id);
        }
        k.pending.clear();
    }

    void OpenOrCloseKept()
    {
        if (mKept.size() < 3 && (mKept.empty() || Pick(2) == 0)) {
            Kept k;
            k.cursor = getTableCursor(mDatabase, string("t"), nullptr, kKeyOnFirst.data(), 1);
            ASSERT_NE(nullptr, k.cursor);
            mKept.push_back(k);
            return;
        }
        size_t i = (size_t)Pick((int)mKept.size());
        delete mKept[i].cursor;  // places the rows it moved
        PlacePending(mKept[i], false);
        mKept.erase(mKept.begin() + (long)i);
    }

    void Commit()
    {
        EXPECT_TRUE(mDatabase->commitTransaction());
        for (Kept& k : mKept) PlacePending(k, true);
        mCommitted = mWorking;
    }

    void Rollback()
    {
        EXPECT_TRUE(mDatabase->rollbackTransaction());
        mWorking = mCommitted;
        for (Kept& k : mKept) k.pending.clear();
    }

    void Reopen()
    {
        while (!mKept.empty()) {
            delete mKept.back().cursor;
            PlacePending(mKept.back(), false);
            mKept.pop_back();
        }
        delete mDatabase;  // closing commits
        mCommitted = mWorking;
        mDatabase = openDatabase(mPath.c_str());
        ASSERT_NE(nullptr, mDatabase);
    }

    // Levels from the root down to the first leaf.
    int Depth()
    {
        qzdbCursor* cursor = getTableCursor(mDatabase, string("t"), nullptr, kKeyOnFirst.data(), 1);
        int depth = 0;
        if (cursor->nextRecord())
            for (qzdbRecordThumb* t = cursor->head(); t; t = t->mParent) ++depth;
        delete cursor;
        return depth;
    }

    void Verify()
    {
        maxDepth = std::max(maxDepth, Depth());
        // The walk gives every live row once, keys in order.
        std::vector<Bytes> rows = LiveRows(mDatabase, "t", kKeyOnFirst);
        std::vector<std::tuple<std::string, int32_t, std::string>> walked, expected;
        Bytes previous;
        uint32_t previousId = 0;
        for (const Bytes& row : rows) {
            Bytes key = KeyOf(ColumnText(row, 1));
            EXPECT_TRUE(previous.empty() || Before(previous, previousId, key, RowId(row)));
            previous = key;
            previousId = RowId(row);
            walked.emplace_back(ColumnText(row, 1), ColumnInteger(row, 2), ColumnText(row, 3));
            auto it = mWorking.find(ColumnInteger(row, 2));
            if (it != mWorking.end()) {
                EXPECT_EQ(it->second.id, RowId(row));
            }
        }
        for (const auto& entry : mWorking) expected.emplace_back(entry.second.key, entry.first, entry.second.payload);
        std::sort(walked.begin(), walked.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(expected.size(), walked.size());
        EXPECT_TRUE(expected == walked);

        // A search by key gives exactly the rows with that key.
        std::string key = RandomKey();
        Bytes k = KeyOf(key);
        struct Found {
            string name;
            int32_t serial;
            std::vector<int32_t>* serials;
        } area = {string(), 0, nullptr};
        std::vector<int32_t> serials, wanted;
        area.serials = &serials;
        const tuple tuples[] = {{1, kColumnText, (uint16_t)offsetof(Found, name)},
                                {2, kColumnInteger, (uint16_t)offsetof(Found, serial)}};
        EXPECT_TRUE(iterateTableRecordsByKey(
            mDatabase, string("t"), k.data(), (long)k.size(), &area, tuples, 2,
            [](void* valueArea, const tuple*, long) {
                Found* f = (Found*)valueArea;
                f->serials->push_back(f->serial);
            },
            kKeyOnFirst.data(), 1));
        for (const auto& entry : mWorking)
            if (entry.second.key == key) wanted.push_back(entry.first);
        std::sort(serials.begin(), serials.end());
        EXPECT_EQ(wanted, serials);
    }

    std::mt19937 mRandom;
    // In memory: the engine syncs at every commit.
    ScratchFolder mFolder{MemoryBackedFolder()};
    std::string mPath;
    qzdbDatabase* mDatabase;
    Model mWorking, mCommitted;
    int32_t mNextSerial = 1;
    bool mKeepCursors;
    std::vector<Kept> mKept;
};

}  // namespace

TEST(OldDbStreamModel, RandomChangesAgreeWithTheModel)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        ModelRun run(seed, false);
        run.Run(500);
        if (HasFatalFailure()) return;
        // Leaves split, index blocks split, and roots grew twice.
        EXPECT_GE(run.maxDepth, 3);
    }
}

TEST(OldDbStreamModel, ScansKeptOpenAcrossEveryChangeGiveEachRowInOrderOnce)
{
    for (unsigned seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        ModelRun run(seed, true);
        run.Run(800);
        if (HasFatalFailure()) return;
        EXPECT_GE(run.maxDepth, 3);
        EXPECT_GT(run.keptSteps, 150);
        EXPECT_GT(run.keptChanges, 40);
    }
}
