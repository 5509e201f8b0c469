#include "dbengine/differential/SQLWorkload.h"

namespace {

// A table of the workload: an "id" column numbered from 1 (the unique
// tie-breaker), Integer columns and text columns, named uniquely.
struct TableShape {
    std::string name;
    std::string id;
    std::vector<std::string> integers;
    std::vector<std::string> texts;
    int rows;
};

class Generator {
public:
    explicit Generator(uint32_t seed) : mState(seed * 2654435761u + 0x9E3779B9u)
    {
        if (mState == 0)
            mState = 1;
    }

    GeneratedWorkload Make(int queryCount)
    {
        GeneratedWorkload workload;
        mTables = {{"t1", "id1", {"a", "b"}, {"s"}, Pick(1, 12)},
                   {"t2", "id2", {"c"}, {"u", "w"}, Pick(1, 12)},
                   {"t3", "id3", {"d"}, {"v"}, Pick(1, 6)}};
        for (const TableShape& table : mTables) {
            std::string create = "CREATE TABLE " + table.name + " (" + table.id + " integer";
            for (const std::string& column : table.integers)
                create += ", " + column + " integer";
            for (const std::string& column : table.texts)
                create += ", " + column + " varchar";
            workload.setup.push_back(create + ")");
            // Half the tables get an index on an Integer column, made before
            // or after the rows: queries then find rows through it.
            std::string index;
            if (Chance(50)) {
                const std::string& column = Chance(25) ? table.id : table.integers[Pick(0, (int)table.integers.size() - 1)];
                index = "CREATE INDEX " + table.name + "_" + column + " ON " + table.name + " (" + column + ")";
            }
            const bool indexFirst = Chance(50);
            if (indexFirst && !index.empty())
                workload.setup.push_back(index);
            for (int row = 1; row <= table.rows; ++row)
                workload.setup.push_back(Insert(table, row));
            if (!indexFirst && !index.empty())
                workload.setup.push_back(index);
        }
        for (int i = 0; i < queryCount; ++i)
            workload.queries.push_back(Query());
        for (TableShape& table : mTables) {
            mFrom = {&table};
            if (Pick(0, 2) != 0)
                workload.changes.push_back("DELETE FROM " + table.name + " WHERE " + Condition(2));
            // Changed values, an indexed one among them at times, and new
            // rows after the last one.
            if (Chance(50)) {
                const std::string& column = table.integers[Pick(0, (int)table.integers.size() - 1)];
                workload.changes.push_back("UPDATE " + table.name + " SET " + column + " = " + column + " + " +
                                           std::to_string(Pick(-5, 5)) + " WHERE " + Condition(1));
            }
            if (Chance(30))
                workload.changes.push_back("UPDATE " + table.name + " SET " + table.texts[0] + " = '" + Word(1, 3) +
                                           "' WHERE " + Condition(1));
            for (int added = Pick(0, 2); added > 0; --added)
                workload.changes.push_back(Insert(table, ++table.rows));
        }
        for (const TableShape& table : mTables) {
            GeneratedQuery contents;
            contents.sql = "SELECT " + table.id;
            for (const std::string& column : table.integers)
                contents.sql += ", " + column;
            for (const std::string& column : table.texts)
                contents.sql += ", " + column;
            contents.sql += " FROM " + table.name;
            workload.tableContents.push_back(contents);
        }
        return workload;
    }

private:
    uint32_t Next()
    {
        // xorshift32: the same sequence on every machine.
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return mState;
    }
    int Pick(int low, int high) { return low + (int)(Next() % (uint32_t)(high - low + 1)); }
    bool Chance(int percent) { return Pick(0, 99) < percent; }

    // A row of the table, its id `row`, other values at random.
    std::string Insert(const TableShape& table, int row)
    {
        std::string insert = "INSERT INTO " + table.name + " VALUES (" + std::to_string(row);
        for (size_t i = 0; i < table.integers.size(); ++i)
            insert += ", " + std::to_string(Pick(-20, 20));
        for (size_t i = 0; i < table.texts.size(); ++i)
            insert += ", '" + Word(1, 3) + "'";
        return insert + ")";
    }

    std::string Word(int shortest, int longest)
    {
        std::string word;
        for (int i = Pick(shortest, longest); i > 0; --i)
            word += (char)('a' + Pick(0, 3));
        return word;
    }

    // A column of the FROM tables, qualified now and then.
    std::string Column(bool integer)
    {
        std::vector<std::string> names;
        for (const TableShape* table : mFrom) {
            const std::vector<std::string>& columns = integer ? table->integers : table->texts;
            for (const std::string& column : columns)
                names.push_back(Chance(50) ? table->name + "." + column : column);
            if (integer && Chance(30))
                names.push_back(table->id);
        }
        return names[Pick(0, (int)names.size() - 1)];
    }

    // An Integer expression; values stay below 20 * 20 * 20 * 20 in size.
    std::string IntegerExpression(int depth)
    {
        if (depth == 0 || Chance(40))
            return Chance(75) ? Column(true) : std::to_string(Pick(0, 9));
        switch (Pick(0, 3)) {
        case 0:
            return "(" + IntegerExpression(depth - 1) + " + " + IntegerExpression(depth - 1) + ")";
        case 1:
            return "(" + IntegerExpression(depth - 1) + " - " + IntegerExpression(depth - 1) + ")";
        case 2:
            return "(" + IntegerExpression(depth - 1) + " * " + IntegerExpression(depth - 1) + ")";
        default:
            return "(" + IntegerExpression(depth - 1) + " / " + std::to_string(Pick(1, 5)) + ")";
        }
    }

    std::string Comparison()
    {
        static const char* const kOperators[] = {"=", "<>", "<", ">", "<=", ">="};
        const std::string op = kOperators[Pick(0, 5)];
        switch (Pick(0, 3)) {
        case 0:
        case 1:
            return IntegerExpression(2) + " " + op + " " + IntegerExpression(1);
        case 2:
            return Column(false) + " " + op + " " + (Chance(50) ? Column(false) : "'" + Word(1, 3) + "'");
        default: {
            std::string pattern;
            for (int i = Pick(1, 4); i > 0; --i) {
                const int kind = Pick(0, 5);
                pattern += kind == 0 ? '%' : kind == 1 ? '_' : (char)('a' + Pick(0, 3));
            }
            return Column(false) + (Chance(25) ? " NOT LIKE '" : " LIKE '") + pattern + "'";
        }
        }
    }

    std::string Condition(int depth)
    {
        if (depth == 0 || Chance(40))
            return Comparison();
        switch (Pick(0, 2)) {
        case 0:
            return "(" + Condition(depth - 1) + " AND " + Condition(depth - 1) + ")";
        case 1:
            return "(" + Condition(depth - 1) + " OR " + Condition(depth - 1) + ")";
        default:
            return "NOT (" + Condition(depth - 1) + ")";
        }
    }

    // The FROM list: one to three distinct tables; with more than one, an
    // equality between them now and then keeps joins from being only
    // cross products.
    std::string From(std::string* joinCondition)
    {
        std::vector<const TableShape*> all = {&mTables[0], &mTables[1], &mTables[2]};
        mFrom.clear();
        const int count = Pick(1, 10) <= 5 ? 1 : Pick(1, 10) <= 7 ? 2 : 3;
        for (int i = 0; i < count; ++i) {
            const int index = Pick(0, (int)all.size() - 1);
            mFrom.push_back(all[index]);
            all.erase(all.begin() + index);
        }
        std::string from;
        for (const TableShape* table : mFrom)
            from += (from.empty() ? "" : ", ") + table->name;
        joinCondition->clear();
        if (mFrom.size() > 1 && Chance(60)) {
            const TableShape* left = mFrom[0];
            const TableShape* right = mFrom[1];
            *joinCondition = left->name + "." + left->integers[0] + " " + (Chance(70) ? "=" : "<") + " " +
                             right->name + "." + right->integers[0];
        }
        return from;
    }

    std::string Where(const std::string& joinCondition)
    {
        const bool generated = Chance(75);
        if (joinCondition.empty())
            return generated ? " WHERE " + Condition(2) : "";
        return " WHERE " + joinCondition + (generated ? " AND " + Condition(2) : "");
    }

    // An aggregate; with `integersOnly` one whose value is an Integer.
    std::string Aggregate(bool integersOnly = false)
    {
        switch (Pick(0, 4)) {
        case 0:
            return "COUNT(*)";
        case 1:
            return "SUM(" + IntegerExpression(1) + ")";
        case 2:
            return "MIN(" + (integersOnly || Chance(50) ? IntegerExpression(1) : Column(false)) + ")";
        case 3:
            return "MAX(" + (integersOnly || Chance(50) ? IntegerExpression(1) : Column(false)) + ")";
        default:
            return "COUNT(" + Column(true) + ")";
        }
    }

    // A HAVING clause: an Integer aggregate compared with a number, or,
    // given a group column, that column compared with a value of its kind.
    std::string Having(const std::string& key, bool integerKey)
    {
        static const char* const kOperators[] = {"=", "<>", "<", "<=", ">", ">="};
        const std::string op = kOperators[Pick(0, 5)];
        if (!key.empty() && Chance(40))
            return " HAVING " + key + " " + op + " " +
                   (integerKey ? std::to_string(Pick(-3, 6)) : "'" + Word(1, 3) + "'");
        return " HAVING " + Aggregate(true) + " " + op + " " + std::to_string(Pick(0, 4));
    }

    GeneratedQuery Query()
    {
        GeneratedQuery query;
        std::string join;
        const std::string from = From(&join);
        const std::string where = Where(join);
        std::vector<std::string> items;
        const int kind = Pick(0, 9);
        if (kind < 5) {
            // Rows: expressions and text columns; sorted with every table's
            // id as tie-breaker now and then.
            for (int i = Pick(1, 3); i > 0; --i)
                items.push_back(Chance(65) ? IntegerExpression(2) : Column(false));
            std::string order;
            if (Chance(50)) {
                query.ordered = true;
                // Now and then first by a column, whether selected or not.
                order = " ORDER BY ";
                if (Chance(40))
                    order += Column(true) + (Chance(50) ? " DESC, " : ", ");
                order += "r0" + std::string(Chance(50) ? " DESC" : "");
                for (const TableShape* table : mFrom) {
                    order += ", k" + table->id;
                    items.push_back(table->name + "." + table->id + " AS k" + table->id);
                }
            }
            query.sql = "SELECT " + Items(items) + " FROM " + from + where + order;
        } else if (kind < 7) {
            for (int i = Pick(1, 3); i > 0; --i)
                items.push_back(Aggregate());
            // The rows are one group, which a HAVING may drop.
            const std::string having = Chance(30) ? Having(std::string(), false) : std::string();
            query.sql = "SELECT " + Items(items) + " FROM " + from + where + having;
            query.nonEmptyCheck = "SELECT COUNT(*) FROM " + from + where;
        } else {
            // One group column first; the groups' keys are unique, so
            // ordering by it defines the order. HAVING filters the groups.
            const bool integerKey = Chance(50);
            std::string key = Column(integerKey);
            const size_t dot = key.find('.');
            if (dot != std::string::npos)
                key = key.substr(dot + 1);
            items.push_back(key);
            // Now and then no aggregate: each group once all the same.
            for (int i = Chance(30) ? 0 : Pick(1, 3); i > 0; --i)
                items.push_back(Aggregate());
            const std::string having = Chance(40) ? Having(key, integerKey) : std::string();
            query.ordered = Chance(50);
            query.sql = "SELECT " + Items(items) + " FROM " + from + where + " GROUP BY " + key + having +
                        (query.ordered ? std::string(" ORDER BY r0") + (Chance(50) ? " DESC" : "") : "");
        }
        return query;
    }

    // Select items with the aliases r0, r1, ... (items that carry their own
    // alias keep it).
    static std::string Items(const std::vector<std::string>& items)
    {
        std::string text;
        for (size_t i = 0; i < items.size(); ++i) {
            text += i ? ", " : "";
            text += items[i];
            if (items[i].find(" AS ") == std::string::npos)
                text += " AS r" + std::to_string(i);
        }
        return text;
    }

    uint32_t mState;
    std::vector<TableShape> mTables;
    std::vector<const TableShape*> mFrom;
};

}  // namespace

GeneratedWorkload GenerateWorkload(uint32_t seed, int queryCount)
{
    return Generator(seed).Make(queryCount);
}
