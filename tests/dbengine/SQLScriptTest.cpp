// Runs every SQL script of tests/dbengine/sql, each on a new database of its
// own: statements with the state, text and rows each should give (the
// format is described in tests/dbengine/sql/README).
#include <ctype.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dbengine/SQLTesting.h"
#include "dbengine/tools/EngineShell.h"
#include "dbengine/tools/SQLStatementSplitter.h"

namespace {

std::string TrimRight(const std::string& text)
{
    size_t end = text.find_last_not_of(" \t\r");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The script's names, sorted.
std::vector<std::string> ScriptNames()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(QZ_SQL_SCRIPT_DIR)) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".sql") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The scripts as the binary found them when it started: the tests and their
// names are made from this one list.
const std::vector<std::string>& Scripts()
{
    static const std::vector<std::string> scripts = ScriptNames();
    return scripts;
}

// One statement of a script and what it should give.
struct Step {
    int line = 0;  // where the statement starts, from 1
    std::string statement;
    bool reopen = false;  // the @reopen directive instead of a statement
    bool stateGiven = false;
    std::string state;
    bool textGiven = false;
    std::string text;
    std::vector<std::string> rows;  // "| v | v" as written, trimmed
};

// The steps of a script, or false with `error` saying what is malformed.
// Statements are cut as the engine shell cuts them; the lines between
// statements carry the expectations and directives.
bool ParseScript(const std::string& source, std::vector<Step>& steps, std::string& error)
{
    std::vector<std::string> lines = SplitLines(source);
    SQLStatementSplitter splitter;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int number = (int)i + 1;
        const std::string line = TrimRight(lines[i]);
        if (!splitter.HasPartialStatement() && !SQLStatementSplitter::IsSkippedLine(line)) {
            if (line == "@reopen") {
                steps.emplace_back();
                steps.back().line = number;
                steps.back().reopen = true;
                continue;
            }
            if (line[0] == '@') {
                error = "line " + std::to_string(number) + ": unknown directive " + line;
                return false;
            }
            if (line[0] == '!' || line[0] == '|') {
                Step* last = steps.empty() || steps.back().reopen ? nullptr : &steps.back();
                if (!last) {
                    error = "line " + std::to_string(number) + ": no statement before " + line;
                    return false;
                }
                if (line[0] == '|') {
                    last->rows.push_back(line);
                    continue;
                }
                if (last->stateGiven || !last->rows.empty() || line.size() < 7 ||
                    line[1] != ' ' || (line.size() > 7 && line[7] != ' ')) {
                    error = "line " + std::to_string(number) + ": misplaced or malformed " + line;
                    return false;
                }
                last->stateGiven = true;
                last->state = line.substr(2, 5);
                last->textGiven = line.size() > 8;
                if (last->textGiven)
                    last->text = line.substr(8);
                continue;
            }
        }
        splitter.AddLine(line, number);
        while (splitter.NextStatement()) {
            steps.emplace_back();
            steps.back().line = (int)splitter.StatementLine();
            steps.back().statement = splitter.Statement();
        }
    }
    if (splitter.HasPartialStatement()) {
        error = "line " + std::to_string(splitter.PartialStatementLine()) +
                ": statement without a closing ;";
        return false;
    }
    return true;
}

// A result row as a script writes it.
std::string RowText(const TovikTempTable& result, unsigned long rowID)
{
    return TrimRight("| " + ShellRowText(result, rowID));
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n    " + line;
    return lines.empty() ? "\n    (no rows)" : text;
}

class SQLScript : public ::testing::TestWithParam<std::string> {};

TEST_P(SQLScript, GivesWhatItExpects)
{
    const std::string name = GetParam();
    std::vector<Step> steps;
    std::string error;
    ASSERT_TRUE(ParseScript(ReadTestFile(std::string(QZ_SQL_SCRIPT_DIR "/") + name), steps, error))
        << name << " " << error;

    SQLDatabase database;
    for (const Step& step : steps) {
        if (step.reopen) {
            database.Reopen();
            continue;
        }
        TovikDatabase& db = *database.db;
        db.UpdateClock();
        TovikStatus status;
        std::vector<std::string> rows;
        bool select = IsSelectStatement(step.statement);
        if (select) {
            TovikTempTable* result = TovikSQLQuery(string(step.statement.c_str()), db, &status);
            if (result) {
                SimpleVector<unsigned long> rowIDs;
                result->GetRowIDs(rowIDs);
                for (unsigned long r = 0; r < rowIDs.count; ++r)
                    rows.push_back(RowText(*result, rowIDs.items[r]));
                delete result;
            }
        } else {
            TovikSQLExecute(string(step.statement.c_str()), db, &status);
        }

        const std::string state = status.State();
        const std::string text = Str(status.Description());
        bool stateMatches = step.stateGiven
                                ? state == step.state && (!step.textGiven || text == step.text)
                                : state == kTEStateSuccess || (select && state == kTEStateNoData &&
                                                               rows.empty());
        std::string expectedState =
            step.stateGiven ? step.state + (step.textGiven ? " " + step.text : "")
                            : std::string("success");
        EXPECT_TRUE(stateMatches && rows == step.rows)
            << name << ":" << step.line << ": " << step.statement << "\n  expected " << expectedState
            << Lines(step.rows) << "\n  actual " << state << " " << text << Lines(rows);
    }
}

// The test names of scripts, in the order of their files: letters and
// digits are kept and every other character becomes '_' (whole-statements.sql
// is whole_statements). Where that would give two scripts one name
// (zz-dup.sql and zz_dup.sql), each of them writes every character but a
// letter or a digit as '_' and its two hex digits (zz_2Ddup, zz_5Fdup)
// instead: googletest stops the whole binary on a name given twice, and every
// script's test would drop out of the run with it.
std::vector<std::string> ScriptTestNames(const std::vector<std::string>& files)
{
    auto plain = [](std::string name) {
        for (char& c : name)
            if (!isalnum((unsigned char)c))
                c = '_';
        return name;
    };
    auto escaped = [](const std::string& name) {
        std::string text;
        for (char c : name) {
            if (isalnum((unsigned char)c)) {
                text += c;
            } else {
                char hex[4];
                snprintf(hex, sizeof hex, "_%02X", (unsigned char)c);
                text += hex;
            }
        }
        return text;
    };
    std::vector<std::string> names;
    for (const std::string& file : files)
        names.push_back(plain(file.substr(0, file.size() - 4)));
    // Escaped names differ from one another; a plain name that meets one is
    // escaped in turn, so this ends once no two names are the same.
    std::vector<bool> isEscaped(files.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        std::map<std::string, int> uses;
        for (const std::string& name : names)
            ++uses[name];
        for (size_t i = 0; i < names.size(); ++i) {
            if (uses[names[i]] > 1 && !isEscaped[i]) {
                names[i] = escaped(files[i].substr(0, files[i].size() - 4));
                isEscaped[i] = true;
                changed = true;
            }
        }
    }
    return names;
}

std::string ScriptTestName(const ::testing::TestParamInfo<std::string>& info)
{
    static const std::vector<std::string> names = ScriptTestNames(Scripts());
    return names[info.index];
}

TEST(SQLScriptNames, DistinctFilesGiveDistinctTests)
{
    const std::vector<std::string> files = {"comparisons.sql", "whole-statements.sql",
                                            "zz-dup.sql",      "zz_2Ddup.sql",
                                            "zz_dup.sql",      "zz.dup.sql"};
    const std::vector<std::string> names = ScriptTestNames(files);
    const std::vector<std::string> expected = {"comparisons", "whole_statements", "zz_2Ddup",
                                               "zz_5F2Ddup",  "zz_5Fdup",         "zz_2Edup"};
    EXPECT_EQ(expected, names);
}

INSTANTIATE_TEST_SUITE_P(Scripts, SQLScript, ::testing::ValuesIn(Scripts()), ScriptTestName);

}  // namespace
