// The sample database: a new, empty database gets two small tables, five
// movies and the actors who play in them, so that an application bound to a
// fresh data source has something to show.
#include "dbengine/storage/TovikSampleDatabase.h"

#include "Universal/ValueStrings.h"
#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikSchema.h"

namespace {

// The rows a new database's schema holds: its description of itself.
const long kSelfDescribingSchemaRows = 7;

struct SampleColumn {
    const char* table;
    unsigned long columnID;
    const char* name;
    TovikDataType type;
};

struct SampleMovie {
    const char* title;
    const char* director;
    long year;
    const char* actors[4];  // ended by nil
};

// The columns in the order of their schema rows; every column is declared
// NOT NULL, without length or default.
const SampleColumn kSampleColumns[] = {
    {"Movies", 1, "Title", kTypeString},
    {"Movies", 2, "Director", kTypeString},
    {"Movies", 3, "Year", kTypeInteger},
    {"Actors", 1, "Name", kTypeString},
    {"Actors", 2, "Movie", kTypeInteger},
};

// Five movies in row-ID order, each with its actors. No text holds a single
// quote, since each goes into a statement between quotes.
const SampleMovie kSampleMovies[] = {
    {"The Lantern Keeper", "Orla Brenwick", 1987, {"Ilse Marrow", "Beno Craith", "Juniper Hale"}},
    {"Salt and Copper", "Tamsin Vell", 1994, {"Rafe Tollan"}},
    {"Nine Bridges North", "Caspar Ulden", 2001, {"Nadia Ferrow", "Otto Pembry"}},
    {"A Quiet Orbit", "Mirela Stanko", 2009, {"Selma Quist"}},
    {"Harbor of Glass", "Desmond Arkwell", 2016, {"Tobiah Lenn"}},
};

}  // namespace

TovikStatus ExecuteSampleSQL(const string& sql, TovikDatabase& database)
{
    TovikStatus status;
    TovikSQLExecute(sql, database, &status);
    return status;
}

TovikStatus AddSampleMovieRow(const string& title, const string& director, long year,
                              TovikDatabase& database)
{
    return ExecuteSampleSQL(string("insert into Movies (Title, Director, Year) values ('") + title +
                                string("', '") + director + string("', ") + ultoa(year) +
                                string(")"),
                            database);
}

TovikStatus AddSampleActorRow(const string& name, unsigned long movieRowID, TovikDatabase& database)
{
    return ExecuteSampleSQL(string("insert into Actors (Name, Movie) values ('") + name +
                                string("', ") + ultoa((long)movieRowID) + string(")"),
                            database);
}

void TovikDatabase::FillSampleDatabase()
{
    TovikSchema* schema = Schema();
    if (!schema)
        return;
    // A new database's self-description is written first, so that only the
    // rows of real tables make the schema longer.
    schema->Commit(nullptr);
    const bool seed = schema->QtyRows() <= kSelfDescribingSchemaRows;
    // The opener's loading of the tables; a database whose tables are
    // already loaded keeps them.
    if (!seed) {
        if (tables.count == 1)
            schema->LoadAllTables(tables);
        return;
    }
    // The tables are made as CREATE TABLE makes them, their rows described
    // and their files made by the one commit that keeps their rows: a
    // table the schema describes always has its files.
    for (const SampleColumn& column : kSampleColumns)
        schema->AddSchemaRow(string(column.table), column.columnID, string(column.name), column.type, 0, true,
                             string());
    for (const char* name : {"Movies", "Actors"})
        if (TovikTrans* table = schema->LoadTable(string(name), true))
            tables.push_back(table);

    TovikTable* movies = nullptr;
    for (unsigned long i = 1; i < tables.count && !movies; ++i)
        if (tables.items[i]->Name().Compare(string("Movies")) == 0)
            movies = tables.items[i];
    for (const SampleMovie& movie : kSampleMovies) {
        AddSampleMovieRow(string(movie.title), string(movie.director), movie.year, *this);
        // The actors point at the row the movie just got.
        const unsigned long movieRowID = movies ? movies->LastRowID() : 0;
        for (const char* const* actor = movie.actors; *actor; ++actor)
            AddSampleActorRow(string(*actor), movieRowID, *this);
    }
    Commit();
}
