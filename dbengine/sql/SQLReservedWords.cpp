/*
 * Checks a word against a fixed table of keywords, one entry after another until the first match.
 */
#include "dbengine/sql/SQLReservedWords.h"

namespace {

const char* const kReservedWords[] = {
    "ALL",       "ALTER",        "AND",          "AS",
    "ASC",       "BETWEEN",      "BY",           "CASE",
    "CAST",      "COMMIT",       "CREATE",       "CURRENT_DATE",
    "CURRENT_TIME", "CURRENT_TIMESTAMP", "DATE", "DEFAULT",
    "DELETE",    "DESC",         "DISTINCT",     "DROP",
    "ESCAPE",    "FALSE",        "FROM",         "GROUP",
    "HAVING",    "IN",           "INSERT",       "INTO",
    "IS",        "JOIN",         "LIKE",         "LIMIT",
    "NOT",       "NULL",         "ON",           "OR",
    "ORDER",     "ROLLBACK",     "SELECT",       "SET",
    "TIME",      "TIMESTAMP",    "TRUE",         "UNION",
    "UNIQUE",    "UPDATE",       "VALUES",       "WHERE",
};

}  // namespace

bool IsSQLReservedWord(const string& word)
{
    // The search is linear, so the table's order doesn't affect the answer and a new keyword may
    // go anywhere. Whole words are compared: ORDER is reserved, ORDERS is not.
    for (const char* reserved : kReservedWords)
        if (word.Compare(string(reserved)) == 0)
            return true;
    return false;
}
