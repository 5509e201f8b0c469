// The statements that change the schema: CREATE, ALTER and DROP TABLE,
// CREATE and DROP INDEX. A table's structure is what its rows in "_schema"
// say, so these add or delete schema rows (pending like every change) and
// reload the table from them; indexes are kept by the table itself. Every
// check comes before the first change: a statement that fails has changed
// nothing. Success leaves the status untouched.
#pragma once

#include "Universal/QZString.h"
#include "dbengine/storage/TovikValue.h"

class SQLAlterTableNode;
class SQLCreateIndexNode;
class SQLCreateTableNode;
class SQLDropIndexNode;
class SQLDropTableNode;
class TovikDatabase;
class TovikStatus;

// Maps an SQL type name (any case) to its type; false, with the status
// set, for a name it does not know.
bool ParseTypeName(const string& name, TovikDataType* type, TovikStatus* status);

void ExecuteCreateTable(const SQLCreateTableNode& create, TovikDatabase& database,
                        TovikStatus* status);
void ExecuteAlterTable(const SQLAlterTableNode& alter, TovikDatabase& database,
                       TovikStatus* status);
void ExecuteDropTable(const SQLDropTableNode& drop, TovikDatabase& database, TovikStatus* status);
void ExecuteCreateIndex(const SQLCreateIndexNode& create, TovikDatabase& database,
                        TovikStatus* status);
void ExecuteDropIndex(const SQLDropIndexNode& drop, TovikDatabase& database, TovikStatus* status);
