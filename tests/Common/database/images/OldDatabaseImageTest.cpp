// An application run by the runtime executable that keeps its data in a
// file of the older built-in database (images/olddb_image.c): the first run
// makes and fills the file through SQL, the statements that must be refused
// refused, the second opens it again and finds the same content.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

// What a run reports of the file's content, from the line that names how it
// got the database to the end of that report.
std::string ReportAfter(const std::string& out, const std::string& label)
{
    // The newline makes the label match only where it ends a line.
    const size_t start = out.find(label + "\n");
    // The label is part of the answer, so two reports that are both missing still differ ("missing
    // made:" against "missing opened:") and the comparison fails.
    if (start == std::string::npos) return "missing " + label;
    // The search starts at the label because the second run holds two reports, each ended by this
    // query: from the beginning, the later report would get the earlier one's end.
    const size_t end = out.find("SELECT name FROM nosuch\n", start);
    // The text begins with the newline after the label and stops before the closing query: with
    // "made:" at 100 and the query at 400, it is 295 characters from 105. Without a closing query
    // it runs to the end of the output.
    return out.substr(start + label.size(), end == std::string::npos ? std::string::npos : end - start - label.size());
}

TEST(OldDatabaseImage, FillsAFileAndFindsTheSameContentWhenRunAgain)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const std::string application = folder / "app";
    ASSERT_TRUE(CopyTestFile(OLDDB_IMAGE, application, true));

    const ProgramResult first = RunProgram(application, application, {}, folder.path());
    ASSERT_TRUE(first.exited) << first.err;
    EXPECT_EQ(0, first.status) << first.err;
    // Ann and Abe are raised to 5000, Cy goes because his dept is null, and Di has no salary. So
    // dept 2 counts 2 rows but averages 3900 over Bob alone, and id > 1 averages (3900 + 5000) / 2
    // = 4450 over 3 rows. Where no row matches, the count is 0 and the sum empty. Di comes ahead
    // of Bob because a null sorts first in descending order. The space after "-> 0" belongs to the
    // line: an empty message follows it.
    const char* kFirst = R"(Connect without a file: 0 -> 1 A Database file was not specified
CreateDatabaseFile: 1
CREATE TABLE dept (id integer NOT NULL, name varchar(20), PRIMARY KEY (id)) -> 0 
CREATE TABLE staff (id integer NOT NULL, name char, dept integer, salary double, hired date, photo long varbinary, PRIMARY KEY (id)) -> 0 
ALTER TABLE staff ADD COLUMN note long varchar -> 0 
INSERT INTO dept (id, name) VALUES (1, 'Sales') -> 0 
INSERT INTO dept (id, name) VALUES (2, 'Research') -> 0 
INSERT INTO staff (id, name, dept, salary, hired, photo) VALUES (1, 'Ann', 1, 4100.5, '2001-04-02', 'PNG...') -> 0 
INSERT INTO staff (id, name, dept, salary, hired, note) VALUES (2, 'Bob', 2, 3900, '1999-12-31', 'it''s long') -> 0 
INSERT INTO staff (id, name, dept, salary) VALUES (3, 'Abe', 1, 3000) -> 0 
INSERT INTO staff (id, name, salary) VALUES (4, 'Cy', 1000) -> 0 
INSERT INTO staff (id, name, dept) VALUES (5, 'Di', 2) -> 0 
UPDATE staff SET salary = 5000, note = 'raised' WHERE name LIKE 'A%' -> 0 
DELETE FROM staff WHERE dept IS NULL -> 0 
INSERT INTO staff (id, name) VALUES (1, 'Again') -> 2005 Insert failed: primary key violation
INSERT INTO staff (name) VALUES ('Nobody') -> 2003 NotNull column violation
INSERT INTO staff (id, hired) VALUES (9, '31.12.1999') -> 2003 Invalid date format
CREATE TABLE staff (id integer) -> 2000 Unable to create staff because it already exists
DROP TABLE staff -> 2007 Dropping tables from this database is not currently supported.
ALTER TABLE staff DROP note -> 2008 Dropping columns is not supported for this database
UPDATE staff SET nosuch = 1 -> 208 The column nosuch does not exist in table staff
INSERT INTO staff (id, name, NAME) VALUES (7, 'X', 'Y') -> 208 The column NAME is named twice
UPDATE staff SET note = 'closed WHERE id = 3 -> 200 Unclosed quote or bracket
DELETE FROM staff WHERE zz.id = 3 -> 206 Unknown column: zz.id
COMMIT -> 0 
made:
tables:
 dept
 staff
SELECT s.name, d.name, s.salary FROM staff s, dept d WHERE s.dept = d.id ORDER BY 2, 3 DESC
 Di | Research | 
 Bob | Research | 3900
 Abe | Sales | 5000
 Ann | Sales | 5000
 -> 0 
SELECT dept, COUNT(*), SUM(salary), AVG(salary) FROM staff GROUP BY dept
 1 | 2 | 10000 | 5000
 2 | 2 | 3900 | 3900
 -> 0 
SELECT id, name, photo, note, hired FROM staff WHERE note IS NOT NULL OR photo IS NOT NULL
 1 | Ann | PNG... | raised | 2001-04-02
 2 | Bob |  | it's long | 1999-12-31
 3 | Abe |  | raised | 
 -> 0 
SELECT MIN(name), MAX(hired), AVG(salary), COUNT(*) FROM staff WHERE id > 1
 Abe | 1999-12-31 | 4450 | 3
 -> 0 
SELECT COUNT(*), SUM(salary) FROM staff WHERE salary > 9999
 0 | 
 -> 0 
SELECT name FROM staff WHERE salary < 'nothing' AND dept = 2
 Bob
 -> 0 
SELECT nosuch FROM staff
 -> 206 Unknown column: nosuch
SELECT name FROM nosuch
 -> 202 Invalid table nosuch
NewZEFADatabaseOldFormat: a Database
ending
)";
    EXPECT_EQ(kFirst, first.out) << first.err;

    // Runs in the same folder, since it depends on the file the first run left there.
    const ProgramResult second = RunProgram(application, application, {}, folder.path());
    ASSERT_TRUE(second.exited) << second.err;
    EXPECT_EQ(0, second.status) << second.err;
    const std::string made = ReportAfter(first.out, "made:");
    EXPECT_EQ(made, ReportAfter(second.out, "opened:")) << second.out;
    EXPECT_EQ(made, ReportAfter(second.out, "connected:")) << second.out;
    // The first run's report has no line for Connect, so equal reports say nothing of what it
    // returned; that is checked on its own.
    EXPECT_NE(std::string::npos, second.out.find("Connect: 1\n")) << second.out;
}

}  // namespace
