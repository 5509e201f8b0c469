// The older built-in engine as the runtime reaches it: the C entry points
// that make Database objects of its files (the runtime has no header for
// them), and a Database object's last error as text.
#pragma once

#include "FakeEngine.h"

#include <string>

extern "C" {
RuntimeObject* newZEFADatabase(RuntimeObject* folderItem);
RuntimeObject* openZEFADatabase(RuntimeObject* folderItem);
RuntimeObject* FolderItemFromPath(const char* text);
}

// The error the database's last statement left: "code message", "0 " for
// none.
inline std::string DatabaseError(DatabaseObject* db)
{
    return std::to_string(databaseErrorCodeGetter(db, 0)) + " " + Take(databaseErrorStringGetter(db, 0));
}
