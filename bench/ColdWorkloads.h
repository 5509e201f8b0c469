// The table and the cold workloads that sqlengine_bench and dbshell_bench
// share: the rows, the order the fill inserts them in, and the statements
// of the first work after opening the database. The two benchmarks' cold
// figures are read side by side (docs/benchmarks.md), so both must time
// the same statements on the same table. Statements carry no terminator:
// sqlengine_bench hands each over as it is, dbshell_bench ends each with
// ";\n" for the shell.
#pragma once

#include <stdio.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

// The statement that inserts the row of `key` into the table bench (k
// integer, g integer, v integer, name varchar), indexed on k.
inline std::string InsertRow(int key)
{
    char text[128];
    snprintf(text, sizeof text, "INSERT INTO bench VALUES (%d, %d, %d, 'name-%07d')", key, key % 100, key % 1000,
             key);
    return text;
}

// The keys 0 .. rows - 1 in the order the fill inserts them, shuffled from
// a fixed seed so that every run builds the same table. `random` is left
// where the shuffle left it, for a benchmark that goes on drawing keys.
inline std::vector<int> FillOrder(int rows, std::minstd_rand& random)
{
    std::vector<int> keys(rows);
    for (int i = 0; i < rows; ++i)
        keys[i] = i;
    random.seed(20261215);
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

inline std::vector<int> FillOrder(int rows)
{
    std::minstd_rand random;
    return FillOrder(rows, random);
}

// The keys the cold workloads touch: the row a third into the fill's order
// is updated, those a quarter and three quarters into it are selected.
struct ColdKeys {
    int updated;
    int selected[2];
};

inline ColdKeys ChooseColdKeys(const std::vector<int>& fillOrder)
{
    const int rows = (int)fillOrder.size();
    return {fillOrder[rows / 3], {fillOrder[rows / 4], fillOrder[rows * 3 / 4]}};
}

struct ColdWorkload {
    std::vector<std::string> statements;
    // The statements form one transaction ended by COMMIT.
    bool transaction;
    // Statements that put back what the workload changed, then committed.
    std::vector<std::string> restore;
};

struct ColdWorkloads {
    ColdWorkload update;   // UPDATE 1 row by the key + COMMIT
    ColdWorkload insert;   // INSERT 1 row + COMMIT
    ColdWorkload selects;  // 2 SELECTs by the key
};

// The cold workloads on the table filled with `rows` rows. The row
// inserted takes a key above the table's.
inline ColdWorkloads MakeColdWorkloads(int rows, const ColdKeys& keys)
{
    const std::string updated = std::to_string(keys.updated);
    ColdWorkloads cold;
    cold.update = {{"UPDATE bench SET v = v + 1 WHERE k = " + updated},
                   true,
                   {"UPDATE bench SET v = v - 1 WHERE k = " + updated}};
    cold.insert = {{InsertRow(rows + 100)}, true, {"DELETE FROM bench WHERE k >= " + std::to_string(rows)}};
    cold.selects = {{"SELECT k, v, name FROM bench WHERE k = " + std::to_string(keys.selected[0]),
                     "SELECT k, v, name FROM bench WHERE k = " + std::to_string(keys.selected[1])},
                    false,
                    {}};
    return cold;
}
