// A database for statement tests in a folder of its own: opened as the
// engine's opener does (the schema, then every table it describes), closed
// and opened again on the same files, with tables declared through schema
// rows as CREATE TABLE writes them.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbengine/DatabasePlaces.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikSchema.h"
#include "dbengine/storage/TovikTrans.h"
#include "support/ProgramRun.h"

class TestDatabase {
public:
    TestDatabase() { Reopen(); }

    TovikDatabase& db() { return *mDatabase; }

    // Closes the database (nothing pending is written) and opens it again.
    void Reopen()
    {
        mDatabase.reset();
        mDatabase.reset(new TovikDatabase(
            OpenDatabasePlace(kDatabasePlaces[0], mScratch / "db").release()));
        if (mDatabase->Schema())
            mDatabase->Schema()->LoadAllTables(mDatabase->tables);
    }

    // The table of that name in the table list (ignoring case), or nil.
    TovikTrans* Find(const char* name) const
    {
        for (unsigned long i = 0; i < mDatabase->tables.count; ++i)
            if (mDatabase->tables.items[i]->Name().Compare(string(name)) == 0)
                return dynamic_cast<TovikTrans*>(mDatabase->tables.items[i]);
        return nullptr;
    }

    struct ColumnSpec {
        const char* name;
        TovikDataType type;
        const char* defaultText;
    };

    // Declares the table (column IDs from 1) and appends it to the list.
    TovikTrans* Create(const char* name, const std::vector<ColumnSpec>& columns)
    {
        for (size_t i = 0; i < columns.size(); ++i)
            mDatabase->Schema()->AddSchemaRow(string(name), (unsigned long)i + 1,
                                              string(columns[i].name), columns[i].type, 0, true,
                                              string(columns[i].defaultText));
        TovikTrans* table = mDatabase->Schema()->LoadTable(string(name), true);
        if (table)
            mDatabase->tables.push_back(table);
        return table;
    }

private:
    ScratchFolder mScratch;
    std::unique_ptr<TovikDatabase> mDatabase;
};
