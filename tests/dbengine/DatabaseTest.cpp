// The database object and its schema: each case works on a database,
// commits or rolls back, closes, reopens and checks, on a folder and in a
// volume file with the same expectations. Then schema export and
// replacement, and the lock that keeps a second process out.
#include "dbengine/storage/TovikDatabase.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "dbengine/DatabasePlaces.h"
#include "dbengine/RowMaking.h"
#include "dbengine/storage/TovikSchema.h"
#include "dbengine/storage/TovikStream.h"
#include "dbengine/storage/TovikTrans.h"
#include "support/ProgramRun.h"

namespace {

// Fixture run once per place, with GetParam choosing between folder and volume file. The scratch
// folder lasts for the whole test, so opening the same name again finds what the earlier database
// left there. The earlier object has to be destroyed first, because a place that is still held
// refuses a second opening.
class Database : public ::testing::TestWithParam<DatabasePlace> {
protected:
    // Opens the database as the engine's opener does: the schema, then every
    // table it describes.
    std::unique_ptr<TovikDatabase> Open(const std::string& name = "db") const
    {
        std::unique_ptr<TovikDatabase> db(new TovikDatabase(OpenDatabasePlace(GetParam(), mScratch / name).release()));
        // Schema() is null when the opening was refused. The check lets Open return such a
        // database, so that a test can look at its IsValid and OpenStatus.
        if (db->Schema())
            db->Schema()->LoadAllTables(db->tables);
        return db;
    }
    ScratchFolder mScratch;
};

// Null when no table has the name. The name matches whatever its case: the DROP then CREATE
// scenario makes "T" and reads its rows back by looking for "t".
TovikTrans* Find(TovikDatabase& db, const char* name)
{
    for (unsigned long i = 0; i < db.tables.count; ++i)
        if (db.tables.items[i]->Name().Compare(string(name)) == 0)
            return dynamic_cast<TovikTrans*>(db.tables.items[i]);
    return nullptr;
}

// Table `name` (Name String, Age Integer default 18), created as a
// statement would: its schema rows, then the table itself.
TovikTrans* Create(TovikDatabase& db, const char* name)
{
    db.Schema()->AddSchemaRow(string(name), 1, string("Name"), kTypeString, 20, false, string(""));
    db.Schema()->AddSchemaRow(string(name), 2, string("Age"), kTypeInteger, 0, true, string("18"));
    // The two schema rows have to be there first, because LoadTable builds the columns from them
    // and gives null for a name that has none. The table joins db.tables only with the push below,
    // and that list is where Find, Drop and TableNames look.
    TovikTrans* table = db.Schema()->LoadTable(string(name), true);
    EXPECT_NE(nullptr, table);
    db.tables.push_back(table);
    return table;
}

// The IDs 1 and 2 are the columns Name and Age in the order Create described them, and Rows reads
// the same two. Both values are given, so the default of 18 plays no part in the rows.
void Add(TovikTable* table, const char* name, long age)
{
    OwnedRow row{{1, Text(name)}, {2, Int(age)}};
    table->AddRow(row.values, false);
}

// What a statement does for DROP TABLE: its schema rows go, the table moves
// to the drop list.
void Drop(TovikDatabase& db, const char* name)
{
    TovikSchema* schema = db.Schema();
    // The IDs are collected before anything is deleted, so the loop walks its own list while rows
    // leave the schema.
    SimpleVector<unsigned long> ids;
    schema->GetRowIDs(ids);
    for (unsigned long i = 0; i < ids.count; ++i) {
        TovikValue value;
        schema->GetValue(ids.items[i], TovikSchema::kTableNameColumn, value);
        if (value.GetString().Compare(string(name)) == 0)
            schema->DeleteRow(ids.items[i]);
    }
    // Starts at 1 because entry 0 is the _schema table itself, which must stay in the list.
    for (unsigned long i = 1; i < db.tables.count; ++i) {
        if (db.tables.items[i]->Name().Compare(string(name)) == 0) {
            // The pointer is saved before deleteIdx takes the entry out, since items[i] would no
            // longer be this table afterwards. The object is kept alive because a rollback has to
            // bring the same table back with its rows.
            db.dropped.push_back(dynamic_cast<TovikTrans*>(db.tables.items[i]));
            db.tables.deleteIdx(i);
            return;
        }
    }
}

// "Name/Age" of every row, joined by " ".
std::string Rows(const TovikTable* table)
{
    // A missing table and an empty one read differently: "(no table)" against an empty text.
    // Scenarios rely on this to tell a dropped table from one without rows.
    if (!table)
        return "(no table)";
    SimpleVector<unsigned long> ids;
    table->GetRowIDs(ids);
    std::string text;
    for (unsigned long i = 0; i < ids.count; ++i) {
        TovikValue name, age;
        table->GetValue(ids.items[i], 1, name);
        table->GetValue(ids.items[i], 2, age);
        text += (i ? " " : "") + Str(name.GetString()) + "/" + Str(age.GetString());
    }
    return text;
}

std::string TableNames(const TovikDatabase& db)
{
    std::string text;
    for (unsigned long i = 0; i < db.tables.count; ++i) text += (i ? "," : "") + Str(db.tables.items[i]->Name());
    return text;
}

TEST_P(Database, ANewDatabaseDescribesItsSchemaAndCommitsIt)
{
    {
        std::unique_ptr<TovikDatabase> db = Open();
        ASSERT_TRUE(db->IsValid());
        TovikSchema* schema = db->Schema();
        // One more than the seven rows below: the column at index 0 has no schema row. In the same
        // way the customers table of a later test has three rows and four columns.
        EXPECT_EQ(8, schema->QtyColumns());
        SimpleVector<unsigned long> ids;
        schema->GetRowIDs(ids);
        ASSERT_EQ(7u, ids.count);
        TovikValue value;
        ASSERT_TRUE(schema->GetValue(ids.items[6], TovikSchema::kColumnNameColumn, value));
        EXPECT_EQ("DefaultValue", Str(value.GetString()));
        EXPECT_EQ("_schema", TableNames(*db));
        EXPECT_FALSE(db->TransactionInProgress()) << "making the database committed the seven rows";
        // A change not committed is what holds the schema data back.
        Create(*db, "t");
        EXPECT_TRUE(db->TransactionInProgress());
        TovikStatus status;
        // With a change pending the export gives an empty string and puts the reason in the
        // status, so a caller has to look at both.
        EXPECT_TRUE(db->GetSchemaData(&status).IsEmpty());
        EXPECT_STREQ(kTETransactionInProgress, status.State());
        EXPECT_EQ("Can't get schema data while transaction is in progress.", Str(status.Description()));
        db->Rollback();
        EXPECT_FALSE(db->TransactionInProgress());
    }
    // The block above has closed the first database by now. What is read here comes from the
    // files, and the rolled back table must not be in them.
    std::unique_ptr<TovikDatabase> db = Open();
    EXPECT_TRUE(db->IsValid());
    EXPECT_EQ("_schema", TableNames(*db));
    TovikStatus status;
    const string data = db->GetSchemaData(&status);
    EXPECT_STREQ(kTEStateSuccess, status.State());
    EXPECT_EQ("SCHEMADA", Str(left(data, 8)));
    std::unique_ptr<TovikStream> file(db->FileAccess()->OpenFile(string("_schema.dat"), false, true));
    ASSERT_NE(nullptr, file);
    // The export is the eight characters of "SCHEMADA" followed by as many bytes as _schema.dat
    // holds. The file is opened through the database's own file access, so the check works inside
    // a volume file too.
    EXPECT_EQ(file->GetLength() + 8, data.Length());
}

struct Scenario {
    const char* what;
    // Runs on a new, committed database. It may commit or roll back steps of its own; what it
    // leaves pending is settled by `commit`. Being a plain function pointer, it takes only lambdas
    // that capture nothing.
    void (*change)(TovikDatabase& db);
    // True ends the scenario with a commit, false with a rollback, in both cases before the
    // database is closed.
    bool commit;
    const char* tables;  // after reopening
    const char* rows;    // of table t, or "(no table)"
};

void CreateT(TovikDatabase& db)
{
    TovikTrans* t = Create(db, "t");
    Add(t, "Ann", 30);
}

const Scenario kScenarios[] = {
    {"a created table is kept", [](TovikDatabase& db) { CreateT(db); }, true, "_schema,t", "Ann/30"},
    {"a created table is rolled back", [](TovikDatabase& db) { CreateT(db); }, false, "_schema", "(no table)"},
    {"rows added to a committed table",
     [](TovikDatabase& db) {
         CreateT(db);
         // A failed ASSERT leaves only this lambda. The test body still commits or rolls back,
         // reopens and compares, so one cause can show as several failures.
         ASSERT_TRUE(db.Commit());
         Add(Find(db, "t"), "Bob", 40);
     },
     true, "_schema,t", "Ann/30 Bob/40"},
    {"a dropped table is back after a rollback",
     [](TovikDatabase& db) {
         CreateT(db);
         ASSERT_TRUE(db.Commit());
         Drop(db, "t");
         // The rollback comes inside the change, so that the row added next goes through the
         // restored table and the final commit has to save it.
         db.Rollback();
         EXPECT_EQ("Ann/30", Rows(Find(db, "t"))) << "usable again";
         Add(Find(db, "t"), "Bob", 40);
     },
     true, "_schema,t", "Ann/30 Bob/40"},
    {"a dropped table is gone after a commit",
     [](TovikDatabase& db) {
         CreateT(db);
         ASSERT_TRUE(db.Commit());
         Drop(db, "t");
     },
     true, "_schema", "(no table)"},
    {"DROP then CREATE of one name in one transaction keeps only the new rows",
     [](TovikDatabase& db) {
         CreateT(db);
         // Two rows, Ann/30 and Old/1, are committed under the old table. Only New/2 may be left
         // at the end, which shows that neither old row reached the table that took the name.
         Add(Find(db, "t"), "Old", 1);
         ASSERT_TRUE(db.Commit());
         Drop(db, "t");
         TovikTrans* t = Create(db, "T");
         EXPECT_EQ("", Rows(t)) << "the dropped table's rows are not the new one's";
         Add(t, "New", 2);
     },
     true, "_schema,T", "New/2"},
    {"DROP then CREATE rolled back keeps the old rows",
     [](TovikDatabase& db) {
         CreateT(db);
         ASSERT_TRUE(db.Commit());
         Drop(db, "t");
         // Both steps are pending when the rollback comes: the new table has to go along with its
         // row, and the dropped one has to return with Ann/30.
         Add(Create(db, "t"), "New", 2);
     },
     false, "_schema,t", "Ann/30"},
    {"a new table never shows the rows of files left behind",
     [](TovikDatabase& db) {
         CreateT(db);
         ASSERT_TRUE(db.Commit());
         // The schema forgets the table, its files stay.
         Drop(db, "t");
         // Taking the table off the drop list hides the drop from the commit, which would
         // otherwise remove its files. The test then owns the object and deletes it, after
         // emptying the list so that no dangling pointer is left there.
         TovikTrans* gone = db.dropped.items[0];
         db.dropped.resize(0);
         delete gone;
         ASSERT_TRUE(db.Commit());
         EXPECT_TRUE(db.FileAccess()->ContainsFile(string("t.dat")));
         Add(Create(db, "t"), "New", 2);
     },
     true, "_schema,t", "New/2"},
};

TEST_P(Database, ScenariosSurviveCloseAndReopen)
{
    int n = 0;
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.what);
        // Each scenario gets a name of its own, db1, db2 and so on, so that no files of an earlier
        // one can affect it.
        const std::string name = "db" + std::to_string(++n);
        {
            std::unique_ptr<TovikDatabase> db = Open(name);
            ASSERT_TRUE(db->Commit());
            s.change(*db);
            if (s.commit) {
                TovikStatus status;
                EXPECT_TRUE(db->Commit(&status)) << Str(status.Description());
            } else {
                db->Rollback();
            }
        }
        std::unique_ptr<TovikDatabase> db = Open(name);
        EXPECT_EQ(s.tables, TableNames(*db));
        EXPECT_EQ(s.rows, Rows(Find(*db, "t")));
        EXPECT_FALSE(db->TransactionInProgress());
    }
}

TEST_P(Database, TablesAreBuiltFromTheSchemaRows)
{
    std::unique_ptr<TovikDatabase> db = Open();
    TovikSchema* schema = db->Schema();
    // Row order, not ID order, gives the column numbers.
    schema->AddSchemaRow(string("customers"), 3, string("C"), kTypeInteger, 0, false, string(""));
    // Three spellings of the name make one table, which keeps the spelling of its first row. The
    // positions 3, 1, 2 do not reorder the columns: C, A and B become columns 1, 2 and 3.
    schema->AddSchemaRow(string("Customers"), 1, string("A"), kTypeBoolean, 0, false, string("1"));
    schema->AddSchemaRow(string("CUSTOMERS"), 2, string("B"), kTypeBoolean, 0, false, string(""));
    schema->AddSchemaRow(string("other"), 1, string("D"), kTypeDouble, 0, false, string("2.5"));
    // Each table the rows describe has its record file, as the statements
    // that make tables see to.
    for (const char* file : {"customers.dat", "other.dat"})
        ASSERT_TRUE(db->FileAccess()->CreateFile(string(file))) << file;
    ASSERT_TRUE(db->Commit());
    // Needed before the assignment: Open() runs before the old pointer is released, so without the
    // reset the new opening would find the place held and be refused.
    db.reset();
    db = Open();
    EXPECT_EQ("_schema,customers,other", TableNames(*db));
    TovikTrans* customers = Find(*db, "customers");
    ASSERT_NE(nullptr, customers);
    ASSERT_EQ(4, customers->QtyColumns());
    EXPECT_EQ("C", Str(customers->Column(1)->name));
    EXPECT_EQ("3:0", Describe(customers->Column(1)->defaultValue)) << "an empty integer default is 0";
    EXPECT_EQ("12:TRUE", Describe(customers->Column(2)->defaultValue));
    EXPECT_EQ("12:FALSE", Describe(customers->Column(3)->defaultValue));
    // Columns 1 to 3 are taken, so the next free ID is 4.
    EXPECT_EQ(4u, customers->NextUnusedColumnID());
    EXPECT_EQ("7:2.5", Describe(Find(*db, "other")->Column(1)->defaultValue));
    EXPECT_EQ(nullptr, db->Schema()->LoadTable(string("nothing")));

    // A reload never hands out an ID given before it.
    OwnedRow row{{1, Bool(true)}};
    EXPECT_EQ(1, customers->AddRow(row.values, false));
    for (unsigned long i = 1; i < db->tables.count; ++i) {
        if (db->tables.items[i] != customers)
            continue;
        TovikTrans* place = customers;
        // ReloadTable takes the address of the pointer and may change it. The result is written
        // back to both the list and `customers`, as either could otherwise point to a table that
        // is gone.
        db->Schema()->ReloadTable(&place);
        db->tables.items[i] = place;
        customers = place;
    }
    ASSERT_NE(nullptr, customers);
    // Row 1 was added but not committed before the reload, and its ID is still not given out
    // again.
    EXPECT_EQ(2, customers->AddRow(row.values, false));
}

TEST_P(Database, TheSchemaIsExportedAndReplaced)
{
    string exported;
    {
        std::unique_ptr<TovikDatabase> db = Open("source");
        Add(Create(*db, "t"), "Ann", 30);
        ASSERT_TRUE(db->Commit());
        TovikStatus status;
        exported = db->GetSchemaData(&status);
        ASSERT_STREQ(kTEStateSuccess, status.State());
    }
    std::unique_ptr<TovikDatabase> db = Open("target");
    EXPECT_FALSE(db->TransactionInProgress()) << "a new database is committed as it is made";
    Create(*db, "pending");
    TovikStatus status;
    db->ReplaceSchemaData(exported, &status);
    EXPECT_STREQ(kTETransactionInProgress, status.State()) << "a table made and not committed is pending";
    db->Rollback();

    // Eight characters of header and 119 of the data after it make 127. The header is right, so it
    // is the cut data that has to be refused.
    const string shortData = string("SCHEMADA") + left(mid(exported, 8), 119);
    ASSERT_EQ(127, shortData.Length());
    db->ReplaceSchemaData(shortData, &status);
    EXPECT_STREQ(kTEInvalidParameter, status.State());
    EXPECT_EQ("Invalid schema data.", Str(status.Description()));
    EXPECT_EQ("_schema", TableNames(*db)) << "nothing changed";

    // The header is accepted in lower case as well.
    db->ReplaceSchemaData(string("schemada") + mid(exported, 8), &status);
    EXPECT_STREQ(kTEStateSuccess, status.State()) << Str(status.Description());
    EXPECT_EQ("_schema,t", TableNames(*db));
    EXPECT_EQ("", Rows(Find(*db, "t"))) << "the schema, not the rows, came over";
    // The table it describes is there to take rows.
    Add(Find(*db, "t"), "Bea", 41);
    ASSERT_TRUE(db->Commit());
    // Counts the files whose names match "_schema." once the replacement is committed. A leftover
    // from swapping in the new schema would make more than two.
    SimpleVector<string> names;
    db->FileAccess()->FindFiles(string("_schema."), names);
    EXPECT_EQ(2u, names.count) << "no new file is left";
    db.reset();
    db = Open("target");
    EXPECT_EQ("_schema,t", TableNames(*db));
    EXPECT_FALSE(db->TransactionInProgress());
    EXPECT_EQ("Bea/41", Rows(Find(*db, "t")));
}

TEST_P(Database, ASecondProcessIsRefused)
{
    std::unique_ptr<TovikDatabase> db = Open();
    ASSERT_TRUE(db->IsValid());
    ASSERT_TRUE(db->Commit());
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        std::unique_ptr<TovikDatabase> second = Open();
        const bool refused = !second->IsValid() && second->Schema() == nullptr &&
                             strcmp(second->OpenStatus().State(), kTEInvalidTransactionState) == 0 &&
                             second->OpenStatus().Description().Compare(
                                 string("The database is already open elsewhere.")) == 0;
        // _exit skips destructors and the test framework's own ending, so the child neither closes
        // the database it inherited nor removes the scratch folder the parent still uses. Code 0
        // means refused in every respect checked above.
        _exit(refused ? 0 : 1);
    }
    int code = -1;
    ASSERT_EQ(child, waitpid(child, &code, 0));
    // A child ended by a signal has no exit code to trust, so this comes before the code is read.
    ASSERT_TRUE(WIFEXITED(code));
    EXPECT_EQ(0, WEXITSTATUS(code));
    // A lock that only told processes apart would pass the check above and fail this one.
    EXPECT_FALSE(Open()->IsValid()) << "nor is a second opening in this process";
    db.reset();
    // Closed: the next opening gets it.
    db = Open();
    EXPECT_TRUE(db->IsValid());
}


// A path that a second program found missing just before the first program
// made its volume file there: the item says it does not exist the first
// time it is asked.
class SeenMissingOnce : public TovikPlainFolderItem {
public:
    explicit SeenMissingOnce(const string& path) : TovikPlainFolderItem(path) {}
    bool Exists() override
    {
        // Only the first question gets the false answer; later ones get the real state of the
        // path. That is the order of events when another program makes the file between the check
        // and the creation.
        if (mAsked)
            return TovikPlainFolderItem::Exists();
        mAsked = true;
        return false;
    }

private:
    bool mAsked = false;
};

// Two programs creating the same new volume file: the one that comes second
// is refused before it changes a byte of the other's file.
TEST(DatabaseCreation, ASecondCreatorOfANewVolumeFileChangesNothing)
{
    ScratchFolder scratch;
    const std::string path = scratch / "db";
    TovikPlainFolderItem item{string(path.c_str())};
    std::unique_ptr<TovikDatabase> first(new TovikDatabase(new TovikFileAccess(&item, true)));
    ASSERT_TRUE(first->IsValid());
    Add(Create(*first, "t"), "Ann", 30);
    ASSERT_TRUE(first->Commit());
    const std::string before = ReadTestFile(path);

    SeenMissingOnce late{string(path.c_str())};
    std::unique_ptr<TovikDatabase> second(new TovikDatabase(new TovikFileAccess(&late, true)));
    EXPECT_FALSE(second->IsValid());
    EXPECT_STREQ(kTEInvalidTransactionState, second->OpenStatus().State());
    // Closed before the comparison, so that anything the refused database wrote while closing
    // would show as well.
    second.reset();
    EXPECT_EQ(before, ReadTestFile(path)) << "the first program's file is untouched";
    TovikPlainFolderItem folder{string(scratch.path().c_str())};
    // The single child is the volume file itself; a renamed or extra file would raise the count.
    EXPECT_EQ(1, folder.GetChildCount()) << "nothing was moved aside";

    Add(Find(*first, "t"), "Bob", 40);
    ASSERT_TRUE(first->Commit());
    // The first opening has to let go of the file before the next line, because reset(new ...)
    // builds the new database before it destroys the old one.
    first.reset();
    first.reset(new TovikDatabase(new TovikFileAccess(&item, false)));
    // This test does not use the fixture's Open, so it loads the tables itself; without this Find
    // would not see t.
    first->Schema()->LoadAllTables(first->tables);
    EXPECT_EQ("Ann/30 Bob/40", Rows(Find(*first, "t")));
}

// Runs each case of the fixture once for each entry of kDatabasePlaces and ends its name with the
// place, as in Places/Database.ASecondProcessIsRefused/VolumeFile.
INSTANTIATE_TEST_SUITE_P(Places, Database, ::testing::ValuesIn(kDatabasePlaces),
                         [](const ::testing::TestParamInfo<DatabasePlace>& info) { return info.param.name; });

}  // namespace
