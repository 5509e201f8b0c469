// Random SQL workloads on the part of the language where this engine and
// SQLite agree, so both can run them and their results be compared:
// Integer and ASCII text columns without NULLs, comparisons, AND/OR/NOT,
// + - * and / by non-zero constants, comma joins with WHERE, COUNT, SUM,
// MIN and MAX over non-empty sets, GROUP BY one column, ORDER BY with a
// unique tie-breaker, and LIKE.
//
// Where the two dialects differ on purpose the generator stays out:
// - Integers are 32-bit here and 64-bit in SQLite: values and expression
//   depth are small enough that no sum or product comes near 2^31.
// - Texts compare and group without regard to case here and by bytes in
//   SQLite, and LIKE ignores case in both only for ASCII letters: every
//   text and pattern is lower-case letters.
// - A WHERE that refers to no column returns rows in another order here;
//   results without ORDER BY are compared as multisets anyway.
// - An aggregate over an empty set (SUM, MIN, MAX give NULL in SQLite) and
//   GROUP BY without an aggregate (every row here) are not generated; an
//   aggregate query without GROUP BY is marked so that the runner keeps it
//   only when SQLite finds rows for its WHERE.
// - ORDER BY and GROUP BY name result columns and bare column names here,
//   so every select item has an alias and column names are unique across
//   the tables. ORDER BY also takes a column of the FROM tables, selected
//   or not, as SQLite does.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct GeneratedQuery {
    std::string sql;
    // The rows' order is defined (ORDER BY over a unique key): compare as
    // sequences, else as multisets.
    bool ordered = false;
    // Aggregates without GROUP BY: compare only when this count query finds
    // at least one row in SQLite.
    std::string nonEmptyCheck;
};

struct GeneratedWorkload {
    // CREATE TABLE and INSERT statements, then further changes (DELETE,
    // UPDATE, INSERT) interleaved with the queries: each step is a
    // statement to run on both or a query to compare.
    std::vector<std::string> setup;
    std::vector<GeneratedQuery> queries;
    // DELETE, UPDATE and INSERT statements run after the queries; then
    // every table is read whole and the queries run again.
    std::vector<std::string> changes;
    // Every column of each table, named: "*" also yields the row ID column
    // "_rowid" here.
    std::vector<GeneratedQuery> tableContents;
};

GeneratedWorkload GenerateWorkload(uint32_t seed, int queryCount);
