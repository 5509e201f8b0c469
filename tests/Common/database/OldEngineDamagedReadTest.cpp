// Files of the older built-in database damaged on purpose, read through
// SQLExecute and SQLSelect as an application runs its statements: damage
// the engine finds is an error of the statement (2009, "The database file
// is damaged"), never the failed-assertion alert, and never a success with
// fewer rows or values. Once a damaged row put up the alert and waited for
// a click, and then the statement reported success.
#include "OldEngineFixture.h"

#include "Common/database/olddb/BlobStore.h"
#include "support/AlertRecorder.h"
#include "tests/Common/database/olddb/OldDbTestSupport.h"

#include <algorithm>
#include <map>
#include <random>

namespace {

const char kDamaged[] = "2009 The database file is damaged";

class OldEngineDamagedRead : public OldEngine {
protected:
    // A file with a table over several blocks (an index above its leaves),
    // texts, dates and long values (BLOBs, one over several chunks), and a
    // small table to join it with; closed, its bytes kept.
    void SetUp() override
    {
        OldEngine::SetUp();
        ASSERT_EQ("0 ", Exec("CREATE TABLE t (id integer, name varchar, day date, memo long varchar, "
                             "PRIMARY KEY (id))"));
        ASSERT_EQ("0 ", Exec("CREATE TABLE u (tid integer, v varchar)"));
        for (int id = 1; id <= kRows; ++id) {
            const std::string n = std::to_string(id);
            const std::string memo = id % 50 == 0 ? std::string(id == 300 ? 9000 : 300, 'm') : "memo" + n;
            ASSERT_EQ("0 ", Exec("INSERT INTO t (id, name, day, memo) VALUES (" + n + ", 'name" + n +
                                 std::string(40, 'n') + "', '2004-03-" + std::to_string(id % 28 + 1) + "', '" +
                                 memo + "')"));
        }
        for (int tid : {3, 150, 300})
            ASSERT_EQ("0 ", Exec("INSERT INTO u (tid, v) VALUES (" + std::to_string(tid) + ", 'v" +
                                 std::to_string(tid) + "')"));
        ASSERT_EQ("0 ", Exec("COMMIT"));
        databaseClose(db());
        soundBytes = ReadWholeFile(path);
        ASSERT_GT(soundBytes.size(), 64u + 8 * 8192u);
        // What each statement gives on the sound file, in the order they run.
        ASSERT_TRUE(OpenDamaged(soundBytes));
        soundCatalogue = Catalogue();
        for (const Statement& s : Statements()) sound.push_back(Run(s));
    }

    struct Statement {
        bool select;
        std::string sql;
    };
    static std::vector<Statement> Statements()
    {
        return {
            {true, "SELECT id, name, day FROM t WHERE id = 300"},
            {true, "SELECT COUNT(*), MAX(id) FROM t"},
            {true, "SELECT id, memo FROM t WHERE id >= 290 ORDER BY id DESC"},
            {true, "SELECT u.v, t.name FROM u, t WHERE t.id = u.tid"},
            {true, "SELECT id FROM t WHERE memo LIKE 'mmm%'"},
            {false, "UPDATE t SET name = 'changed' WHERE id = 150"},
            {false, "DELETE FROM t WHERE id = 151"},
        };
    }
    // The rows a statement gives (none for UPDATE and DELETE) after its
    // error; a SELECT's rows are read to the end, and the error taken then.
    Rows Run(const Statement& s)
    {
        if (!s.select) return {Exec(s.sql)};
        Held rs(databaseSQLSelect(db(), S(s.sql.c_str())));
        Rows rows = rs.object ? Read(rs.rs()) : Rows{};
        rows.insert(rows.begin(), Error());
        if (!rs.object) rows.push_back("(none)");
        return rows;
    }

    // The damaged bytes written over the file, opened as an application
    // opens it; false when the engine refuses the file.
    bool OpenDamaged(const Bytes& bytes)
    {
        if (database.object) {
            databaseClose(db());
            RuntimeUnlockObject(database.object);
            database.object = nullptr;
        }
        WriteWholeFile(path, bytes);
        RemoveTestPath(path + "-journal");
        return Reopen();
    }

    static bool NamesItLacks(const std::string& error)
    {
        for (const char* code : {"202 ", "206 ", "208 "})
            if (error.compare(0, 4, code) == 0) return true;
        return false;
    }
    // The tables and their columns as the open file lists them.
    Rows Catalogue()
    {
        Rows all = Tables();
        for (const char* table : {"t", "u"})
            for (const std::string& column : Columns(table)) all.push_back(std::string(table) + ": " + column);
        return all;
    }

    enum : int { kRows = 320 };
    std::vector<Rows> sound;
    Rows soundCatalogue;
    Bytes soundBytes;
};

// Damage a row's own bytes show (the alert's case among them): each
// statement that meets the row fails with the damage error.
TEST_F(OldEngineDamagedRead, DamageTheFileShowsFailsTheStatement)
{
    ASSERT_TRUE(OpenDamaged(soundBytes));
    // Where row 300's record lies, and the entries in it.
    qzdbDatabase* file = handle()->database;
    const int32_t table = FindTableId(handle(), string("t"));
    qzdbCursor* rows = getTableCursor(file, TableStreamName(table), nullptr, Bytes{0}.data(), 1);
    ASSERT_NE(nullptr, rows);
    long at = -1;
    uint32_t memo = 0;  // the BLOB of row 300's long value
    while (tableCursorNextRow(rows)) {
        uint8_t* record = rows->lockEntireRecordData();
        int type;
        const void* value;
        long valueLength;
        FindRecordColumn(record, 0, &type, &value, &valueLength);
        int32_t id = 0;
        if (type == kColumnInteger) memcpy(&id, value, 4);
        if (id == 300) {
            FindRecordColumn(record, 3, &type, &value, &valueLength);
            if (type == kColumnLongText) memcpy(&memo, value, 4);
            const uint8_t* found = std::search(soundBytes.data(), soundBytes.data() + soundBytes.size(), record,
                                               record + RecordLength(record));
            at = found - soundBytes.data();
        }
        rows->unlockRecordData();
    }
    delete rows;
    ASSERT_GT(at, 0);
    // Row 300: {header 10} {0 integer 300} {1 text ...} {2 date} {3 long text id}.
    const size_t entries = (size_t)at + 10;
    const size_t nameEntry = entries + 6;
    struct Damage {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    const Damage damages[] = {
        {"an entry type the engine does not store", entries + 1, kColumnTimestamp},
        {"an entry type no column has", nameEntry + 1, 0x4A},
        {"a text longer than its row", nameEntry + 2, 0x7F},
        {"a row shorter than its entries", (size_t)at + 1, (uint8_t)(soundBytes[(size_t)at + 1] - 3)},
        {"a column twice in a row, the second not of its type", nameEntry, 0},
        // Both four bytes: the row's layout holds, only its type tells.
        {"an integer entry typed as a float", entries + 1, kColumnFloat},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        AlertRecorder alerts;
        Bytes damaged = soundBytes;
        damaged[d.offset] = d.value;
        ASSERT_TRUE(OpenDamaged(damaged));
        EXPECT_EQ((Rows{kDamaged, "(none)"}), Run(Statements()[0]));
        EXPECT_EQ((Rows{kDamaged, "(none)"}), Run(Statements()[1]));
        EXPECT_EQ((Rows{kDamaged, "(none)"}), Run(Statements()[2]));
        // A join gives the rows it reached before the damaged one, and then
        // ends with the error.
        EXPECT_EQ(kDamaged, Run(Statements()[3])[0]);
        EXPECT_EQ(kDamaged, Exec("UPDATE t SET name = 'changed' WHERE id > 250"));
        EXPECT_EQ(kDamaged, Exec("DELETE FROM t WHERE id = 300"));
        EXPECT_EQ(0u, alerts.count()) << (alerts.count() ? alerts.alerts()[0].file : "");
    }

    // A long value whose records are gone from the BLOB store: the
    // statements that read it fail, never read it as the empty text.
    ASSERT_NE(0u, memo);
    ASSERT_TRUE(OpenDamaged(soundBytes));
    ASSERT_TRUE(deleteBLOB(handle()->database, memo));
    EXPECT_EQ((Rows{kDamaged, "(none)"}), Run(Statements()[2]));
    // The rows before it, then the error.
    EXPECT_EQ(kDamaged, Run(Statements()[4])[0]);
    EXPECT_EQ(sound[0], Run(Statements()[0])) << "a statement that does not read the value";
}

// Whether the byte at `offset` of a sound file lies in what a row stores
// rather than in the structure around it: a value's bytes, the row's id (a
// long value's id in the BLOB store), or the column id of an entry (which,
// changed, makes a value another column's, one the row did not have). No
// structure can tell such a change: the file format has no checksums. Read
// here apart from the engine, from the file format.
bool InStoredData(const Bytes& file, size_t offset)
{
    if (offset < (size_t)kFileHeaderSize) return false;
    const size_t block = (offset - kFileHeaderSize) / kRecordBlockSize;
    const uint8_t* bytes = file.data() + kFileHeaderSize + block * kRecordBlockSize;
    const long at = (long)((offset - kFileHeaderSize) % kRecordBlockSize);
    const uint32_t type = Big32(Bytes(bytes, bytes + 4), 0);
    const long used = (bytes[16] << 8) | bytes[17];
    if (type != kTableLeafBlock || at < kBlockHeaderSize || at >= kBlockHeaderSize + used) return false;
    for (long record = kBlockHeaderSize; record < kBlockHeaderSize + used;) {
        const long length = (bytes[record] << 8) | bytes[record + 1];
        if (length <= 0) return false;
        if (at < record + length) {
            if (at >= record + 6 && at < record + 10) return true;
            for (long entry = record + 10; entry < record + length;) {
                const int entryType = bytes[entry + 1];
                long valueBytes = 0, lengthBytes = 0;
                switch (entryType) {
                case kColumnSmallInt: valueBytes = 2; break;
                case kColumnInteger: case kColumnFloat: case kColumnLongText: case kColumnLongBinary: valueBytes = 4; break;
                case kColumnDouble: valueBytes = 8; break;
                case kColumnDate: case kColumnTime: valueBytes = 6; break;
                case kColumnBoolean: valueBytes = 1; break;
                default:
                    lengthBytes = 4;
                    valueBytes = (long)Big32(Bytes(bytes + entry + 2, bytes + entry + 6), 0);
                }
                if (at == entry) return true;
                if (at >= entry + 2 + lengthBytes && at < entry + 2 + lengthBytes + valueBytes) return true;
                entry += 2 + lengthBytes + valueBytes;
            }
            return false;
        }
        record += length;
    }
    return false;
}

// A seeded sweep of one flipped bit anywhere in the file: never an alert,
// and every statement either gives what the sound file gives or fails with
// the damage error, unless the bit changed stored data (then it gives what
// the file holds) or a name in the catalogue (then its table or column is
// not found).
TEST_F(OldEngineDamagedRead, AFlippedBitIsNeverAnAlertNorASuccessWithDamageFound)
{
    AlertRecorder alerts;
    std::mt19937 random(7901);
    const std::vector<Statement> statements = Statements();
    std::map<std::string, int> outcomes;
    for (int i = 0; i < 400; ++i) {
        const size_t offset = kFileHeaderSize + random() % (soundBytes.size() - kFileHeaderSize);
        const uint8_t bit = (uint8_t)(1u << (random() % 8));
        SCOPED_TRACE("byte " + std::to_string(offset) + " bit " + std::to_string(bit));
        Bytes damaged = soundBytes;
        damaged[offset] ^= bit;
        if (!OpenDamaged(damaged)) {
            ++outcomes["file refused"];
            continue;
        }
        for (size_t k = 0; k < statements.size(); ++k) {
            const Rows got = Run(statements[k]);
            const std::string& error = got[0];
            if (got == sound[k]) {
                ++outcomes["as the sound file"];
            } else if (error == kDamaged) {
                ++outcomes["damage reported"];
            } else if (NamesItLacks(error)) {
                ++outcomes["a name of the catalogue changed"];
                EXPECT_NE(soundCatalogue, Catalogue()) << statements[k].sql << ": " << error;
            } else {
                ++outcomes["a stored value changed"];
                EXPECT_EQ("0 ", error) << statements[k].sql;
                EXPECT_TRUE(InStoredData(soundBytes, offset)) << statements[k].sql << " gave other rows";
            }
        }
    }
    EXPECT_EQ(0u, alerts.count()) << (alerts.count() ? std::string(alerts.alerts()[0].file) + ":" +
                                                           std::to_string(alerts.alerts()[0].line)
                                                     : "");
    EXPECT_GT(outcomes["damage reported"], 0);
    for (const auto& o : outcomes) RecordProperty(o.first, o.second);
}

}  // namespace
