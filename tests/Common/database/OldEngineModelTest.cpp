// The older built-in database through the runtime's own SQL layer, against
// a model kept in memory: random CREATE TABLE, ALTER TABLE ADD COLUMN,
// INSERT, UPDATE, DELETE, COMMIT and ROLLBACK from a new file, with the
// file closed and opened again now and then. After every step each
// statement's error, the list of tables, their columns and every row agree
// with the model.
#include "OldEngineFixture.h"

#include <time.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

struct ModelColumn {
    std::string name;
    std::string type;  // as CREATE TABLE and ALTER TABLE write it
};

struct ModelTable {
    std::string name;
    bool keyed;  // PRIMARY KEY (id)
    std::vector<ModelColumn> columns;  // "id" first
    // Each row's values in column order, "" for NULL (as the rows read).
    std::vector<std::vector<std::string>> rows;

    long Column(const std::string& column) const
    {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == column) return (long)i;
        return -1;
    }
    long RowWithId(const std::string& id) const
    {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i][0] == id) return (long)i;
        return -1;
    }
};

using Model = std::map<std::string, ModelTable>;

double Seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + now.tv_nsec / 1e9;
}

class OldEngineModel : public OldEngine {
protected:
    std::mt19937 random{20250301};
    Model committed, current;
    std::vector<std::string> everyName;  // of tables made at some time
    std::vector<std::string> history;    // the statements run, for a failure's report

    unsigned Pick(unsigned n) { return n ? random() % n : 0; }

    std::string Statement(const std::string& sql)
    {
        history.push_back(sql);
        return Exec(sql);
    }

    ModelTable* AnyTable()
    {
        if (current.empty()) return nullptr;
        auto it = current.begin();
        std::advance(it, Pick((unsigned)current.size()));
        return &it->second;
    }

    // A value of the column's type as SQL text and as it reads back.
    void Value(const std::string& type, std::string& sql, std::string& read)
    {
        if (type == "integer") {
            read = std::to_string((int)Pick(200) - 50);
            sql = read;
            return;
        }
        static const char* const kWords[] = {"ann", "Bob", "cy", "it's", "x y", "zed"};
        read = kWords[Pick(6)];
        // Now and then long enough to split blocks, or to need BLOB chunks.
        if (Pick(6) == 0) read += std::string(type == "long varchar" ? 4500 + Pick(5000) : 600 + Pick(900), 'p');
        sql = "'";
        for (char c : read) sql += c == '\'' ? std::string("''") : std::string(1, c);
        sql += "'";
    }

    std::string CreateTable()
    {
        const std::string name = "t" + std::to_string(Pick(5));
        ModelTable table{name, Pick(2) == 0, {{"id", "integer"}}, {}};
        static const char* const kTypes[] = {"integer", "varchar", "long varchar"};
        const unsigned extra = 1 + Pick(3);
        for (unsigned i = 0; i < extra; ++i) table.columns.push_back({"c" + std::to_string(i), kTypes[Pick(3)]});
        std::string sql = "CREATE TABLE " + name + " (";
        for (size_t i = 0; i < table.columns.size(); ++i)
            sql += (i ? ", " : "") + table.columns[i].name + " " + table.columns[i].type;
        sql += table.keyed ? ", PRIMARY KEY (id))" : ")";
        const std::string result = Statement(sql);
        if (current.count(name)) return result == "2000 Unable to create " + name + " because it already exists" ? "" : result;
        current[name] = table;
        everyName.push_back(name);
        return result == "0 " ? "" : result;
    }

    // The table a statement names: one time in `oneIn` any name ever made,
    // perhaps one whose creation was rolled back; "t9" while there is none.
    // Nil when the name has no table now.
    ModelTable* Target(unsigned oneIn, std::string* name)
    {
        const bool gone = !everyName.empty() && Pick(oneIn) == 0;
        ModelTable* table = gone ? nullptr : AnyTable();
        *name = table ? table->name : gone ? everyName[Pick((unsigned)everyName.size())] : "t9";
        if (!table && current.count(*name)) table = &current[*name];
        return table;
    }

    std::string AddColumn()
    {
        std::string name;
        ModelTable* table = Target(8, &name);
        const std::string column = "c" + std::to_string(Pick(6));
        const std::string type = Pick(2) ? "integer" : "varchar";
        const std::string result = Statement("ALTER TABLE " + name + " ADD COLUMN " + column + " " + type);
        if (!table)
            return result == "2003 Unable to add column " + column + " because table '" + name + "' doesn't exist" ? ""
                                                                                                                 : result;
        if (table->Column(column) >= 0) return result == "2005 Insert failed: primary key violation" ? "" : result;
        table->columns.push_back({column, type});
        for (auto& row : table->rows) row.push_back("");
        return result == "0 " ? "" : result;
    }

    std::string Insert()
    {
        std::string name;
        ModelTable* table = Target(10, &name);
        if (!table) {
            const std::string result = Statement("INSERT INTO " + name + " (id) VALUES (1)");
            return result == "2003 Unknown table " + name ? "" : result;
        }
        std::vector<std::string> row(table->columns.size());
        std::string names = "id", values;
        std::string sql;
        row[0] = std::to_string(Pick(60));
        values = row[0];
        for (size_t i = 1; i < table->columns.size(); ++i) {
            if (Pick(4) == 0) continue;  // NULL
            Value(table->columns[i].type, sql, row[i]);
            names += ", " + table->columns[i].name;
            values += ", " + sql;
        }
        const std::string result = Statement("INSERT INTO " + name + " (" + names + ") VALUES (" + values + ")");
        if (table->keyed && table->RowWithId(row[0]) >= 0)
            return result == "2005 Insert failed: primary key violation" ? "" : result;
        table->rows.push_back(row);
        return result == "0 " ? "" : result;
    }

    std::string Update()
    {
        ModelTable* table = AnyTable();
        if (!table || table->rows.empty()) return "";
        const std::vector<std::string>& target = table->rows[Pick((unsigned)table->rows.size())];
        const std::string id = target[0];
        // A key that changes moves its row; one that is taken is refused.
        if (table->keyed && Pick(4) == 0) {
            const std::string to = std::to_string(Pick(60));
            const std::string result = Statement("UPDATE " + table->name + " SET id = " + to + " WHERE id = " + id);
            if (to != id && table->RowWithId(to) >= 0)
                return result == "2005 Update failed: primary key violation" ? "" : result;
            table->rows[table->RowWithId(id)][0] = to;
            return result == "0 " ? "" : result;
        }
        const size_t column = 1 + Pick((unsigned)table->columns.size() - 1);
        std::string sql, read;
        Value(table->columns[column].type, sql, read);
        // Every row with that id (a table without a key may hold several).
        const std::string result =
            Statement("UPDATE " + table->name + " SET " + table->columns[column].name + " = " + sql + " WHERE id = " + id);
        for (auto& row : table->rows)
            if (row[0] == id) row[column] = read;
        return result == "0 " ? "" : result;
    }

    std::string Delete()
    {
        ModelTable* table = AnyTable();
        if (!table) return "";
        // Big tables shrink by ranges, the others by single ids.
        const int below = (int)Pick(60);
        const bool range = table->rows.size() > 40 || Pick(5) == 0;
        const std::string id = std::to_string(Pick(60));
        const std::string result = Statement("DELETE FROM " + table->name + " WHERE id " +
                                             (range ? "< " + std::to_string(below) : "= " + id));
        auto& rows = table->rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const std::vector<std::string>& r) {
                                      return range ? std::stoi(r[0]) < below : r[0] == id;
                                  }),
                   rows.end());
        return result == "0 " ? "" : result;
    }

    // What differs between the file and the model, or "".
    std::string Compare()
    {
        Rows names;
        for (const auto& t : current) names.push_back(t.first);
        Rows tables = Tables();
        std::sort(tables.begin(), tables.end());
        if (tables != names) return "the tables differ";
        for (const auto& entry : current) {
            const ModelTable& table = entry.second;
            Rows columns;
            for (const std::string& c : Columns(table.name.c_str())) columns.push_back(c.substr(0, c.find('|')));
            Rows expectedColumns;
            for (const ModelColumn& c : table.columns) expectedColumns.push_back(c.name);
            std::sort(columns.begin(), columns.end());
            std::sort(expectedColumns.begin(), expectedColumns.end());
            if (columns != expectedColumns) return "the columns of " + table.name + " differ";
            std::string select = "SELECT ";
            for (size_t i = 0; i < table.columns.size(); ++i) select += (i ? ", " : "") + table.columns[i].name;
            Rows rows = Query(select + " FROM " + table.name);
            Rows expected;
            for (const auto& row : table.rows) {
                std::string text;
                for (size_t i = 0; i < row.size(); ++i) text += (i ? "|" : "") + row[i];
                expected.push_back(text);
            }
            // A keyed table reads in the order of its key; the order of the
            // others follows their row ids.
            if (table.keyed) {
                std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
                    return std::stoi(a) < std::stoi(b);
                });
            } else {
                std::sort(rows.begin(), rows.end());
                std::sort(expected.begin(), expected.end());
            }
            if (rows != expected) return "the rows of " + table.name + " differ";
        }
        return "";
    }

    std::string History() const
    {
        std::string out;
        const size_t from = history.size() > 12 ? history.size() - 12 : 0;
        for (size_t i = from; i < history.size(); ++i) out += "\n  " + history[i].substr(0, 160);
        return out;
    }
};

TEST_F(OldEngineModel, RandomStatementsRollbacksAndReopeningsAgreeWithTheModel)
{
    // A fixed number of steps, and more while time allows: bounded on a
    // slow machine, thorough on a fast one.
    const double deadline = Seconds() + 5;
    int step = 0;
    for (; step < 1500 && (step < 150 || Seconds() < deadline); ++step) {
        std::string failure;
        const unsigned what = Pick(100);
        if (what < 6) {
            failure = CreateTable();
        } else if (what < 10) {
            failure = AddColumn();
        } else if (what < 50) {
            failure = Insert();
        } else if (what < 66) {
            failure = Update();
        } else if (what < 76) {
            failure = Delete();
        } else if (what < 84) {
            failure = Statement("COMMIT");
            if (failure == "0 ") failure.clear();
            committed = current;
        } else if (what < 95) {
            failure = Statement("ROLLBACK");
            if (failure == "0 ") failure.clear();
            current = committed;
        } else {
            // Closing commits what is running.
            history.push_back("(closed and opened again)");
            if (!Reopen()) failure = "the file did not open again";
            committed = current;
        }
        ASSERT_EQ("", failure) << "step " << step << History();
        ASSERT_EQ("", Compare()) << "step " << step << History();
    }
    RecordProperty("steps", step);
}

}  // namespace
