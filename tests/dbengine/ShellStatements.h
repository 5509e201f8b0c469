// A database opened as the engine shell opens it and driven statement by
// statement as the shell runs them, with what the shell prints.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/tools/EngineShell.h"

// What the shell prints for the statement (its rows, then its status).
inline std::string ShellPrinted(TovikDatabase& database, const std::string& sql)
{
    std::ostringstream out;
    RunShellStatement(database, sql, out);
    return out.str();
}

// The database at `path`, made (as a folder with `folder`, else a volume
// file) and given the statements, each of which must succeed; null, the
// test failed, when one does not.
inline std::unique_ptr<TovikDatabase> MakeShellDatabase(const std::string& path, bool folder,
                                                        const std::vector<std::string>& statements)
{
    std::string error;
    std::unique_ptr<TovikDatabase> database = OpenShellDatabase(path, folder, &error);
    EXPECT_TRUE(database) << error;
    for (size_t i = 0; database && i < statements.size(); ++i) {
        const std::string printed = ShellPrinted(*database, statements[i]);
        EXPECT_EQ("! 00000 Success\n", printed) << statements[i];
        if (printed != "! 00000 Success\n")
            database.reset();
    }
    return database;
}
