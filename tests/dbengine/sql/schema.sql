-- CREATE, ALTER and DROP of tables and indexes: the schema rows they write,
-- the failures they report, and what COMMIT, ROLLBACK and a reopening make
-- of them.
CREATE TABLE t (a integer, b varchar, c blob);
SELECT TableName, ColumnID, ColumnName, TypeCode, Length, NotNull FROM _schema WHERE TableName = 't' ORDER BY ColumnID;
| t | 1 | a | 3 | 0 | 1
| t | 2 | b | 5 | 0 | 1
| t | 3 | c | 14 | 0 | 1
CREATE TABLE T (z integer);
! 42S01 Error: Table T already exists.
CREATE TABLE _SCHEMA (z integer);
! 42S01 Error: Table _SCHEMA already exists.
-- The listing of tables is the engine's too, in any letter case.
CREATE TABLE _tables (z integer);
! 22023 Error: The name _tables is kept for the engine's own table.
CREATE TABLE _TABLES (z integer);
! 22023 Error: The name _TABLES is kept for the engine's own table.
SELECT z FROM _tables;
! 42S02 Error: Table _tables not found.
CREATE TABLE m (a integer, b money);
! 22023 Error: Invalid type "money".
SELECT ColumnName FROM _schema WHERE TableName = 'm';
! 02000
-- A column's name is its own in its table, names compared as the engine
-- compares them (without regard to case), the row ID's "_rowid" included:
-- a table with two columns of one name is refused and makes nothing.
CREATE TABLE m (a integer, A varchar);
! 42S21 Error: Column A already exists.
CREATE TABLE m (x integer, y date, X integer);
! 42S21 Error: Column X already exists.
CREATE TABLE m (x integer, _ROWID integer);
! 42S21 Error: Column _ROWID already exists.
-- A table's columns can all be named again: a name with a period reads as
-- a range name and a column, so it is refused (a keyword is no name at
-- all); a function's name is a column's where no parentheses follow it.
CREATE TABLE m (a integer, b.c integer);
! 22023 Error: A column cannot be named b.c: a name with a period names a table's column.
CREATE TABLE m (date date);
! 07000 SQL Error: column name expected
SELECT ColumnName FROM _schema WHERE TableName = 'm';
! 02000
CREATE TABLE f (lower integer, count integer, upper varchar);
ALTER TABLE f ADD f.g integer;
! 22023 Error: A column cannot be named f.g: a name with a period names a table's column.
INSERT INTO f VALUES (3, 4, 'x');
SELECT lower, count, upper, UPPER(upper), COUNT(*) FROM f GROUP BY lower, count, upper;
| 3 | 4 | x | X | 1
COMMIT;
DROP TABLE f;
CREATE TABLE k (x integer, y timestamp, z boolean, w float, v text, d date, h time, s string, f double, g binary);
SELECT TypeCode FROM _schema WHERE TableName = 'k' ORDER BY ColumnID;
| 3
| 10
| 12
| 7
| 5
| 8
| 9
| 5
| 7
| 14
INSERT INTO t VALUES (1, 'one', 'bytes');
COMMIT;

-- ALTER TABLE.
ALTER TABLE nosuch ADD d date;
! 42S02 Error: Table nosuch not found.
ALTER TABLE t ADD d money;
! 22023 Error: Invalid type "money".
ALTER TABLE t ADD A integer;
! 42S21 Error: Column A already exists.
ALTER TABLE t ADD _RowID varchar;
! 42S21 Error: Column _RowID already exists.
ALTER TABLE t DROP zz RESTRICT;
! 42S22 Error: Column zz not found.
ALTER TABLE t ALTER a SET DEFAULT 1;
! 07000 SQL Error: feature not supported
ALTER TABLE t ADD d date;
SELECT ColumnID, ColumnName, TypeCode FROM _schema WHERE TableName = 't' ORDER BY ColumnID;
| 1 | a | 3
| 2 | b | 5
| 3 | c | 14
| 4 | d | 8
ALTER TABLE t DROP a CASCADE;
SELECT b, a FROM t;
! 42S22 Error: Column a not found.
-- A dropped column's ID is never handed out again.
ALTER TABLE t ADD a integer;
SELECT ColumnID, ColumnName FROM _schema WHERE TableName = 't' ORDER BY ColumnID;
| 2 | b
| 3 | c
| 4 | d
| 5 | a
CREATE TABLE one (x integer);
ALTER TABLE one DROP x RESTRICT;
! 07000 Error: Can't drop the only column in a table.
ALTER TABLE _schema ADD q integer;
! 07000 Error: Can't alter the schema table.
COMMIT;

-- Tables with pending rows cannot be altered or dropped.
INSERT INTO one VALUES (1);
ALTER TABLE one ADD y integer;
! 25000 Error: Table one has a transaction in progress.
DROP TABLE ONE;
! 25000 Error: Table ONE has a transaction in progress.
ROLLBACK;
ALTER TABLE one ADD y integer;
DROP TABLE one;
COMMIT;
SELECT x FROM one;
! 42S02 Error: Table one not found.

-- DROP TABLE, undone by ROLLBACK, kept by COMMIT.
DROP TABLE nosuch;
! 42S02 Error: Table nosuch not found.
DROP TABLE _Schema;
! 07000 Error: Can't drop the schema table (nice try!).
DROP TABLE T;
SELECT b FROM t;
! 42S02 Error: Table t not found.
ROLLBACK;
SELECT b FROM t;
| one
DROP TABLE t;
COMMIT;
@reopen
SELECT b FROM t;
! 42S02 Error: Table t not found.
SELECT ColumnName FROM _schema WHERE TableName = 't';
! 02000

-- Schema rows written under other letter cases all go with the table.
CREATE TABLE Mixed (a integer);
ALTER TABLE MIXED ADD b varchar;
ALTER TABLE mixed ADD c double;
COMMIT;
SELECT TableName, ColumnName FROM _schema WHERE TableName <> '_schema' AND TableName <> 'k' ORDER BY ColumnID;
| Mixed | a
| MIXED | b
| mixed | c
DROP TABLE mIxEd;
COMMIT;
@reopen
SELECT a FROM mixed;
! 42S02 Error: Table mixed not found.
SELECT COUNT(*) FROM _schema WHERE TableName <> '_schema' AND TableName <> 'k';
| 0

-- A table made where one of its name was dropped starts empty.
CREATE TABLE r (a integer);
INSERT INTO r VALUES (1);
COMMIT;
DROP TABLE r;
CREATE TABLE r (a integer);
SELECT a FROM r;
! 02000
INSERT INTO r VALUES (2);
COMMIT;
@reopen
SELECT a FROM r;
| 2

-- Indexes.
CREATE INDEX i ON nosuch (a);
! 42S02 Error: Table nosuch not found.
CREATE INDEX i ON r (zz);
! 42S22 Error: Column zz not found.
CREATE INDEX i ON r (a);
CREATE INDEX I ON r (a);
! 42S11 Error: Index 'I already exists.
INSERT INTO r VALUES (3);
-- Indexes do not wait for pending rows.
CREATE INDEX j ON R (_rowid, a);
SELECT a FROM r WHERE a = 3;
| 3
DROP INDEX r;
! 07000 Error: Invalid index specifier (should be TABLE.INDEX).
DROP INDEX r.;
! 07000 Error: Invalid index specifier (should be TABLE.INDEX).
DROP INDEX _SCHEMA.x;
! 07000 Error: Can't drop schema indexes.
DROP INDEX nosuch.i;
! 42S02 Error: Table nosuch not found.
DROP INDEX r.zz;
! 42S12 Error: Index zz not found.
DROP INDEX R.J;
DROP INDEX r.j;
! 42S12 Error: Index j not found.
COMMIT;
@reopen
CREATE INDEX i ON r (a);
! 42S11 Error: Index 'i already exists.
SELECT a FROM r ORDER BY a;
| 2
| 3

-- The schema's rows change only through the statements above: INSERT,
-- UPDATE and DELETE on it are refused and leave nothing pending, and every
-- table keeps its columns and their types across a reopening.
CREATE TABLE sv (a integer, b varchar);
COMMIT;
UPDATE _schema SET TypeCode = 99;
! 07000 Error: Can't update the schema table.
UPDATE _SCHEMA SET TypeCode = 5 WHERE TableName = 'sv' AND ColumnName = 'a';
! 07000 Error: Can't update the schema table.
INSERT INTO _schema VALUES (1, 2, 3, 4, 5, 6, 7);
! 07000 Error: Can't insert into the schema table.
INSERT INTO _schema (TableName, ColumnID, ColumnName, TypeCode) VALUES ('sv', 3, 'c', 3);
! 07000 Error: Can't insert into the schema table.
INSERT INTO _Schema SELECT * FROM _schema;
! 07000 Error: Can't insert into the schema table.
INSERT INTO _schema DEFAULT VALUES;
! 07000 Error: Can't insert into the schema table.
DELETE FROM _schema WHERE TableName = 'sv';
! 07000 Error: Can't delete from the schema table.
DELETE FROM _schema;
! 07000 Error: Can't delete from the schema table.
COMMIT;
@reopen
SELECT ColumnName, TypeCode FROM _schema WHERE TableName = 'sv' ORDER BY ColumnID;
| a | 3
| b | 5
SELECT COUNT(*) FROM _schema WHERE TableName = '_schema';
| 7
INSERT INTO sv VALUES (1, 'x');
SELECT a + 1, b FROM sv;
| 2 | x
COMMIT;
-- The engine's own statements still change it.
ALTER TABLE sv ADD c double;
DROP TABLE r;
COMMIT;
@reopen
SELECT TableName, ColumnName, TypeCode FROM _schema WHERE TableName = 'sv' OR TableName = 'r' ORDER BY ColumnID;
| sv | a | 3
| sv | b | 5
| sv | c | 7
