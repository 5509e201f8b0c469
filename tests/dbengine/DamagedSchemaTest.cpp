// A schema whose records show damage: a statement on a table the damage may
// describe wrongly reports it (72000) and changes nothing, instead of
// running under columns the schema may have lost or changed. One flipped
// bit once left `SELECT * FROM _schema` reporting the damage while `SELECT k
// FROM u` gave 42S22 and an INSERT into u committed rows without k.
//
// The files keep no checksums, so a flipped bit that leaves a schema the
// engine could have written (a table's or column's name, a length, a type
// for another type) reads as that schema. The sweep takes every bit of the
// schema's records and accepts, for each statement on a table:
// - its answer on the undamaged database (status and rows);
// - or 72000, when the schema reports damage, with nothing of the table
//   changed: after the bit is flipped back, every table holds what the
//   undamaged database holds after the writes that reported success;
// - or anything but a crash, for a table whose rows in `_schema` read
//   otherwise than they were written while the schema reports no damage
//   (what such a schema says is what the engine goes by).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dbengine/RecordFileBytes.h"
#include "dbengine/SQLTesting.h"
#include "support/TimeBudget.h"

namespace {

const char kDamaged[] = "72000";

struct Statement {
    const char* sql;
    const char* table;
    bool writes;
};

// What every copy runs, in order, before its COMMIT.
const Statement kStatements[] = {
    {"SELECT * FROM t", "t", false},
    {"SELECT * FROM u", "u", false},
    {"SELECT k FROM u", "u", false},
    {"SELECT s FROM u WHERE k = 5", "u", false},
    {"INSERT INTO u VALUES (6, 'six')", "u", true},
    {"UPDATE t SET b = 'y' WHERE a = 1", "t", true},
    {"DELETE FROM u WHERE k = 5", "u", true},
};
const size_t kStatementCount = sizeof kStatements / sizeof kStatements[0];
const char* const kTables[] = {"t", "u"};
const std::vector<std::string> kMaking = {"CREATE TABLE t (a integer, b varchar)", "INSERT INTO t VALUES (1, 'x')",
                                          "CREATE TABLE u (k integer, s varchar)", "INSERT INTO u VALUES (5, 'five')",
                                          "COMMIT"};

std::unique_ptr<TovikDatabase> Open(const DatabasePlace& place, const std::string& path)
{
    return OpenTestDatabase(OpenDatabasePlace(place, path).release());
}

// The status of a statement, a SELECT run as a query, as "STATE text".
std::string StatusOf(TovikDatabase& db, const char* sql)
{
    TovikStatus status;
    if (std::string(sql).compare(0, 6, "SELECT") == 0)
        std::unique_ptr<TovikTempTable>(TovikSQLQuery(string(sql), db, &status));
    else
        TovikSQLExecute(string(sql), db, &status);
    return StatusText(status);
}

// What a statement gives: its status, and a query's rows after it.
std::string Answer(TovikDatabase& db, const Statement& statement)
{
    if (statement.writes)
        return StatusOf(db, statement.sql);
    TovikStatus status;
    std::unique_ptr<TovikTempTable> result(TovikSQLQuery(string(statement.sql), db, &status));
    return StatusText(status) + " | " + (result ? RowsText(*result) : "none");
}

std::string Contents(TovikDatabase& db, const char* table)
{
    std::string problem;
    const std::string rows = QueryRows(db, (std::string("SELECT * FROM ") + table).c_str(), &problem);
    return problem.empty() ? rows : problem;
}

// The rows of `_schema` that describe the table, as "ColumnID,ColumnName,...".
std::string SchemaRowsOf(const std::string& schemaRows, const char* table)
{
    std::string rows;
    size_t at = 0;
    while (at <= schemaRows.size()) {
        size_t end = schemaRows.find(';', at);
        if (end == std::string::npos) end = schemaRows.size();
        const std::string row = schemaRows.substr(at, end - at);
        const size_t name = row.find(',');
        if (name != std::string::npos && row.compare(name + 1, row.find(',', name + 1) - name - 1, table) == 0)
            rows += row + ";";
        at = end + 1;
    }
    return rows;
}

// The database t (a, b) with (1, 'x') and u (k, s) with (5, 'five'), made
// at a place, and the damaged copies of it.
class DamagedSchema : public ::testing::TestWithParam<DatabasePlace> {
protected:
    void SetUp() override
    {
        base = scratch / "base";
        std::unique_ptr<TovikDatabase> db = Open(GetParam(), base);
        ASSERT_TRUE(RunAll(*db, kMaking));
        undamagedSchema = QueryRows(*db, "SELECT * FROM _schema", &problem);
        for (const Statement& statement : kStatements) undamaged.push_back(Answer(*db, statement));
        ASSERT_EQ("", problem);
    }

    // The file the schema's records lie in at the place, and where each
    // byte of the schema's record file lies in it.
    std::string SchemaFile() const { return GetParam().inVolume ? base : base + "/_schema.dat"; }
    std::vector<size_t> SchemaBytes()
    {
        const std::string file = ReadTestFile(SchemaFile());
        std::vector<size_t> bytes;
        if (!GetParam().inVolume) {
            for (size_t at = 0; at < file.size(); ++at) bytes.push_back(at);
            return bytes;
        }
        // In a volume, the data of the file whose records are those a
        // folder's schema holds (the same statements write the same
        // records), after the volume's own header of the file.
        ScratchFolder folder{MemoryBackedFolder()};
        const std::string path = folder / "db";
        std::unique_ptr<TovikDatabase> db = Open(kDatabasePlaces[0], path);
        EXPECT_TRUE(RunAll(*db, kMaking));
        db.reset();
        const std::string plain = ReadTestFile(path + "/_schema.dat");
        for (const auto& owner : VolumeFileBytes(file)) {
            std::string data;
            for (size_t at : owner.second) data += file[at];
            const size_t records = data.find(plain.substr(256));
            if (records != std::string::npos && records >= 256)
                return {owner.second.begin() + (long)(records - 256),
                        owner.second.begin() + (long)(records - 256 + plain.size())};
        }
        ADD_FAILURE() << "no file of the volume holds the schema's records";
        return bytes;
    }

    // The schema's record file, read from its places.
    std::string SchemaRecordFile(const std::vector<size_t>& places) const
    {
        const std::string file = ReadTestFile(SchemaFile());
        std::string schema;
        for (size_t at : places) schema += file[at];
        return schema;
    }

    // The tables' contents on the undamaged database after the writes the
    // mask names (bit i: kStatements[i]) and a COMMIT.
    std::string ContentsAfter(unsigned mask)
    {
        auto known = afterWrites.find(mask);
        if (known != afterWrites.end()) return known->second;
        const std::string path = scratch / ("writes" + std::to_string(mask));
        EXPECT_TRUE(CopyDatabasePlace(GetParam(), base, path));
        std::string contents;
        {
            std::unique_ptr<TovikDatabase> db = Open(GetParam(), path);
            for (size_t i = 0; i < kStatementCount; ++i)
                if (mask & (1u << i)) Answer(*db, kStatements[i]);
            EXPECT_TRUE(RunAll(*db, {"COMMIT"}));
        }
        std::unique_ptr<TovikDatabase> db = Open(GetParam(), path);
        for (const char* table : kTables) contents += std::string(table) + ": " + Contents(*db, table) + "\n";
        return afterWrites[mask] = contents;
    }

    // A fresh copy of the database, scratch/copy, with the bit flipped at
    // each of the places of the file the schema lies in (SchemaFile);
    // false when it could not be made.
    bool DamagedCopy(const std::vector<size_t>& places, int bit)
    {
        RemoveTestPath(copy);
        return CopyDatabasePlace(GetParam(), base, copy) && FlipInCopy(places, bit);
    }
    std::string CopySchemaFile() const { return GetParam().inVolume ? copy : copy + "/_schema.dat"; }
    bool FlipInCopy(const std::vector<size_t>& places, int bit)
    {
        std::string bytes = ReadTestFile(CopySchemaFile());
        for (size_t at : places) {
            if (at >= bytes.size()) return false;
            bytes[at] = (char)(bytes[at] ^ (1 << bit));
        }
        return WriteTestFile(CopySchemaFile(), bytes);
    }

    // Runs the statements on a copy with the bit flipped; an empty text when
    // every answer is one the sweep accepts, else what was not.
    std::string Damaged(const std::vector<size_t>& places, int bit)
    {
        if (!DamagedCopy(places, bit)) return "the damaged copy was not made";
        const std::string flipped = ReadTestFile(CopySchemaFile());
        std::string failures;
        std::map<std::string, bool> altered;
        unsigned succeeded = 0;
        {
            std::unique_ptr<TovikDatabase> db = Open(GetParam(), copy);
            std::string schemaProblem;
            const std::string schema = QueryRows(*db, "SELECT * FROM _schema", &schemaProblem);
            const bool reported = schemaProblem.find(kDamaged) != std::string::npos;
            for (const char* table : kTables)
                altered[table] = !reported && SchemaRowsOf(schema, table) != SchemaRowsOf(undamagedSchema, table);
            for (size_t i = 0; i < kStatementCount; ++i) {
                const Statement& statement = kStatements[i];
                const std::string answer = Answer(*db, statement);
                if (answer == undamaged[i]) {
                    if (statement.writes) succeeded |= 1u << i;
                } else if (altered[statement.table]) {
                    if (statement.writes && answer.compare(0, 5, "00000") == 0) succeeded |= 1u << i;
                } else if (!reported || answer.compare(0, 5, kDamaged) != 0) {
                    failures += std::string(statement.sql) + " gave " + answer + ", not " + undamaged[i] +
                                (reported ? " or 72000" : "") + "; ";
                }
            }
            const std::string commit = StatusOf(*db, "COMMIT");
            if (commit != "00000 Success") failures += "COMMIT gave " + commit + "; ";
        }
        // With the bit flipped back, the tables hold what the writes that
        // succeeded made of the undamaged database, and nothing else.
        const std::string after = ReadTestFile(CopySchemaFile());
        for (size_t at : places)
            if (after.size() <= at || after[at] != flipped[at])
                return failures + "the damaged byte is no longer where it was";
        if (!FlipInCopy(places, bit)) return failures + "the bit was not flipped back";
        std::unique_ptr<TovikDatabase> db = Open(GetParam(), copy);
        const std::string expected = ContentsAfter(succeeded);
        for (const char* table : kTables) {
            const std::string line = std::string(table) + ": " + Contents(*db, table) + "\n";
            if (!altered[table] && expected.find(line) == std::string::npos)
                failures += "afterwards " + line + " where the writes that succeeded leave " + expected;
        }
        return failures;
    }

    ScratchFolder scratch{MemoryBackedFolder()};
    const std::string copy = scratch / "copy";
    std::string base;
    std::string problem;
    std::string undamagedSchema;
    std::vector<std::string> undamaged;
    std::map<unsigned, std::string> afterWrites;
};

// The damage found from outside: bit 3 of the type byte of the first value
// (TableName) of u's first column's schema record, which made it unreadable.
TEST_P(DamagedSchema, ATableWhoseSchemaRecordIsDamagedTakesNoStatement)
{
    const size_t typeByte = FirstTypeByteOfRow(ReadTestFile(SchemaFile()), 10, GetParam().inVolume);
    ASSERT_NE(std::string::npos, typeByte) << "u's first column is row 10 of the schema";
    ASSERT_EQ(5, ReadTestFile(SchemaFile())[typeByte]) << "a text";
    EXPECT_EQ("", Damaged({typeByte}, 3));

    // What the statements say of it: the damage, naming the tables the
    // schema may describe wrongly (a record whose table cannot be read may
    // be any table's).
    ASSERT_TRUE(DamagedCopy({typeByte}, 3));
    std::unique_ptr<TovikDatabase> db = Open(GetParam(), copy);
    const char kListing[] = "72000 Error: Damaged files of table _schema, which describes tables t and u.";
    const char kOfU[] = "72000 Error: Damaged files of table _schema, which describes table u.";
    for (const auto& c : std::vector<std::pair<const char*, const char*>>{
             {"SELECT DISTINCT TableName FROM _schema WHERE TableName <> '_schema'", kListing},
             {"SELECT k FROM u", kOfU},
             {"SELECT nosuch FROM u", kOfU},
             {"INSERT INTO u VALUES (6, 'six')", kOfU},
             {"SELECT * FROM t", "72000 Error: Damaged files of table _schema, which describes table t."},
             {"SELECT * FROM missing", kListing},
             {"CREATE TABLE v (a integer)", kListing},
             {"DROP TABLE u", kListing},
         }) {
        EXPECT_EQ(c.second, StatusOf(*db, c.first)) << c.first;
    }
    EXPECT_EQ("00000 Success", StatusOf(*db, "COMMIT"));
    db.reset();
    // Nothing was written: not the row, nor the drop of u's files.
    ASSERT_TRUE(FlipInCopy({typeByte}, 3));
    db = Open(GetParam(), copy);
    EXPECT_EQ("1,5,five", Contents(*db, "u"));
}

// A damaged schema row that still names a table may have named another
// before: every table is stopped, not only the one it names now. (Column
// s of u read as t's gave t two columns of one ID, and u lost s.)
TEST_P(DamagedSchema, DamageInOneRowStopsEveryTable)
{
    const std::vector<size_t> places = SchemaBytes();
    const std::string schema = SchemaRecordFile(places);
    const size_t record = FindRecordOfRow(schema, 9);
    ASSERT_NE(std::string::npos, record) << "t's column b is row 9 of the schema";
    // Its TypeCode (5, a text) becomes 13, which no column has.
    const std::string typeCode("b\0\0\0\x05", 5);
    const size_t at = schema.find(typeCode, record);
    ASSERT_NE(std::string::npos, at);
    ASSERT_TRUE(DamagedCopy({places[at + 4]}, 3));
    std::unique_ptr<TovikDatabase> db = Open(GetParam(), copy);
    for (const auto& c : std::vector<std::pair<const char*, const char*>>{
             {"SELECT * FROM t", "72000 Error: Damaged files of table _schema, which describes table t."},
             {"UPDATE u SET s = 'y'", "72000 Error: Damaged files of table _schema, which describes table u."},
             {"SELECT * FROM _schema", "72000 Error: Damaged files of table _schema, which describes tables t and u."},
         }) {
        EXPECT_EQ(c.second, StatusOf(*db, c.first)) << c.first;
    }
}

// A schema whose files show damage takes no change, also where its rows
// read whole and its tables are used (a record of the schema's own columns
// with another row ID): DROP TABLE once reported the damage and then, at
// the COMMIT, deleted the files of a table the schema still described.
TEST_P(DamagedSchema, ATableIsNotDroppedFromASchemaThatTakesNoChange)
{
    const std::vector<size_t> places = SchemaBytes();
    const std::string schema = SchemaRecordFile(places);
    const size_t record = FindRecordOfRow(schema, 1);
    ASSERT_NE(std::string::npos, record);
    ASSERT_TRUE(DamagedCopy({places[record + 7]}, 4)) << "row 1 reads as row 17";
    std::unique_ptr<TovikDatabase> db = Open(GetParam(), copy);
    EXPECT_EQ("1,5,five", Contents(*db, "u")) << "u's columns are described whole";
    EXPECT_EQ("72000 Error: Damaged files of table _schema.", StatusOf(*db, "DROP TABLE u"));
    EXPECT_EQ("00000 Success", StatusOf(*db, "COMMIT"));
    db.reset();
    db = Open(GetParam(), copy);
    EXPECT_EQ("1,5,five", Contents(*db, "u"));
}

// Every bit of every record of the schema, as far as the time allows.
TEST_P(DamagedSchema, EveryFlippedBitGivesTheAnswerTheSchemaReadsAsOrTheDamage)
{
    const std::vector<size_t> bytes = SchemaBytes();
    ASSERT_GT(bytes.size(), 256u);
    CoverWithinBudget(std::string("flipped schema bits in a ") + GetParam().name,
                      EvenlySpreadOrder(256 * 8, (long)bytes.size() * 8 - 1), kSweepSeconds / 4, 64, [&](long flip) {
                          const size_t byte = bytes[(size_t)flip / 8];
                          const int bit = (int)(flip % 8);
                          const std::string failures = Damaged({byte}, bit);
                          EXPECT_EQ("", failures) << "bit " << bit << " of the schema's byte " << flip / 8
                                                  << ", at " << byte;
                          return failures.empty();
                      });
}

INSTANTIATE_TEST_SUITE_P(Places, DamagedSchema, ::testing::ValuesIn(kDatabasePlaces),
                         [](const ::testing::TestParamInfo<DatabasePlace>& info) { return std::string(info.param.name); });

}  // namespace
