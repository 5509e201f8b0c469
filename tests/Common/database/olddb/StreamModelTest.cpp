// Long random runs of insertions, deletions, updates, commits, rollbacks
// and reopenings against an in-memory model. Big rows and long keys from a
// small key space split leaves and index blocks, grow roots, and put equal
// keys on both sides of leaf boundaries; every walk and every search must
// agree with the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "Common/database/olddb/RecordThumb.h"
#include "support/ProgramRun.h"
#include "tests/Common/database/olddb/OldDbTestSupport.h"

namespace {

const Bytes kKeyOnFirst = {1};

struct ModelRow {
    std::string key;
    std::string payload;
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

class ModelRun {
public:
    explicit ModelRun(unsigned seed) : mRandom(seed), mPath(mFolder / "model.db")
    {
        mDatabase = createDatabase(mPath.c_str());
        mDatabase->createTable(string("t"));
        mDatabase->commitTransaction();
    }
    ~ModelRun() { delete mDatabase; }

    void Run(int steps)
    {
        for (int step = 0; step < steps && !::testing::Test::HasFatalFailure(); ++step) {
            SCOPED_TRACE(step);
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

private:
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
        if (added) mWorking[serial] = ModelRow{key, payload};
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
        ModelRow row = {changeKey ? RandomKey() : mWorking[serial].key, RandomPayload()};
        Bytes record = RowOf(row.key, serial, row.payload);
        Bytes key = KeyOf(row.key);
        EXPECT_TRUE(updateTableCursorRecord(cursor, record.data(), (long)record.size(), key.data(), (long)key.size()));
        delete cursor;  // places a row whose key changed
        mWorking[serial] = row;
    }

    void Commit()
    {
        EXPECT_TRUE(mDatabase->commitTransaction());
        mCommitted = mWorking;
    }

    void Rollback()
    {
        EXPECT_TRUE(mDatabase->rollbackTransaction());
        mWorking = mCommitted;
    }

    void Reopen()
    {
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
        for (const Bytes& row : rows) {
            Bytes key = KeyOf(ColumnText(row, 1));
            EXPECT_LE(CompareRecordKeys(previous.data(), (long)previous.size(), key.data(), (long)key.size()), 0);
            previous = key;
            walked.emplace_back(ColumnText(row, 1), ColumnInteger(row, 2), ColumnText(row, 3));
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
    ScratchFolder mFolder;
    std::string mPath;
    qzdbDatabase* mDatabase;
    Model mWorking, mCommitted;
    int32_t mNextSerial = 1;
};

}  // namespace

TEST(OldDbStreamModel, RandomChangesAgreeWithTheModel)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        ModelRun run(seed);
        run.Run(500);
        if (HasFatalFailure()) return;
        // Leaves split, index blocks split, and roots grew twice.
        EXPECT_GE(run.maxDepth, 3);
    }
}
