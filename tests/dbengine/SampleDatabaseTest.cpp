// The sample database: a new, empty database is seeded once with Movies and
// Actors, whose rows join and survive reopening; a database that already
// describes a table gets nothing.
#include "dbengine/storage/TovikSampleDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "dbengine/SQLTesting.h"

namespace {

// Closes the database and opens it again as the data source does: the
// tables are loaded by the sample filler.
void OpenAsDataSource(SQLDatabase& sql)
{
    sql.db.reset();
    sql.db.reset(
        new TovikDatabase(OpenDatabasePlace(kDatabasePlaces[0], sql.Folder() + "/db").release()));
    ASSERT_EQ(1ul, sql.db->tables.count);
    sql.db->FillSampleDatabase();
}

std::string TableNames(const TovikDatabase& db)
{
    std::string names;
    for (unsigned long i = 0; i < db.tables.count; ++i)
        names += (i ? "," : "") + Str(db.tables.items[i]->Name());
    return names;
}

const char kSampleColumns[] =
    "SELECT TableName, ColumnID, ColumnName, TypeCode, Length, NotNull, DefaultValue "
    "FROM _schema WHERE TableName <> '_schema'";

TEST(SampleDatabase, ANewDatabaseIsSeededOnce)
{
    SQLDatabase sql;
    OpenAsDataSource(sql);
    EXPECT_FALSE(sql.db->TransactionInProgress());
    EXPECT_EQ("_schema,Movies,Actors", TableNames(*sql.db));
    // Strings are type 5, integers type 3; length 0, NOT NULL, no default.
    const std::string columns = sql.Query(kSampleColumns);
    EXPECT_EQ("Movies,1,Title,5,0,1,;Movies,2,Director,5,0,1,;Movies,3,Year,3,0,1,;"
              "Actors,1,Name,5,0,1,;Actors,2,Movie,3,0,1,",
              columns);
    EXPECT_EQ("5", sql.Query("SELECT COUNT(*) FROM Movies"));
    EXPECT_EQ("8", sql.Query("SELECT COUNT(*) FROM Actors"));
    const std::string movies = sql.Query("SELECT _rowid, Title, Director, Year FROM Movies");

    // The second time the schema describes more than itself: nothing is
    // added, and the tables are loaded all the same.
    OpenAsDataSource(sql);
    EXPECT_EQ("_schema,Movies,Actors", TableNames(*sql.db));
    EXPECT_EQ(columns, sql.Query(kSampleColumns));
    EXPECT_EQ(movies, sql.Query("SELECT _rowid, Title, Director, Year FROM Movies"));
    EXPECT_EQ("8", sql.Query("SELECT COUNT(*) FROM Actors"));
    // Filling a database whose tables are loaded loads none twice.
    sql.db->FillSampleDatabase();
    EXPECT_EQ("_schema,Movies,Actors", TableNames(*sql.db));
}

TEST(SampleDatabase, EveryActorPlaysInOneMovie)
{
    SQLDatabase sql;
    OpenAsDataSource(sql);
    // The plain opener finds the rows the filler committed.
    sql.Reopen();
    std::string status;
    const std::string pairs = sql.Query(
        "SELECT a.Name, m._rowid FROM Actors a, Movies m WHERE a.Movie = m._rowid", &status);
    EXPECT_EQ(kSuccess, status);
    std::map<std::string, int> moviesOfActor;
    std::map<long, int> actorsOfMovie;
    std::istringstream rows(pairs);
    for (std::string row; std::getline(rows, row, ';');) {
        const size_t comma = row.find(',');
        ++moviesOfActor[row.substr(0, comma)];
        ++actorsOfMovie[atol(row.c_str() + comma + 1)];
    }
    EXPECT_EQ(8u, moviesOfActor.size()) << pairs;
    for (const auto& actor : moviesOfActor)
        EXPECT_EQ(1, actor.second) << actor.first;
    const std::map<long, int> kCast = {{1, 3}, {2, 1}, {3, 2}, {4, 1}, {5, 1}};
    EXPECT_EQ(kCast, actorsOfMovie) << pairs;
    // Every text arrived whole: none is empty, none holds a quote.
    EXPECT_EQ("", sql.Query("SELECT Title FROM Movies WHERE Title = '' OR Director = '' "
                            "OR Title LIKE '%''%' OR Director LIKE '%''%'",
                            &status));
    EXPECT_EQ(kNoData, status);
}

TEST(SampleDatabase, ADatabaseWithTablesGetsNoSampleRows)
{
    SQLDatabase sql;
    ASSERT_EQ(kSuccess, sql.Exec("CREATE TABLE t (a integer)"));
    ASSERT_EQ(kSuccess, sql.Exec("COMMIT"));
    OpenAsDataSource(sql);
    EXPECT_EQ("_schema,t", TableNames(*sql.db));
    EXPECT_EQ("", sql.Query("SELECT TableName FROM _schema WHERE TableName = 'Movies'"));
}

TEST(SampleDatabase, TheStatementsAnswerTheirStatus)
{
    SQLDatabase sql;
    EXPECT_EQ("42S02 Error: Table Movies not found.",
              StatusText(AddSampleMovieRow(string("Any"), string("One"), 2000, *sql.db)));
    EXPECT_EQ(kSuccess, StatusText(ExecuteSampleSQL(
                            string("CREATE TABLE Actors (Name varchar, Movie integer)"), *sql.db)));
    EXPECT_EQ(kSuccess, StatusText(AddSampleActorRow(string("Some Body"), 4, *sql.db)));
    EXPECT_EQ("Some Body,4", sql.Query("SELECT Name, Movie FROM Actors"));
}

}  // namespace
