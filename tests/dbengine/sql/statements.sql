-- Statements run from text: INSERT in its three forms, DELETE, SELECT's
-- binding, SET ESCAPE, COMMIT and ROLLBACK, and the failures they report.
CREATE TABLE t (a integer, b varchar, c double);
CREATE TABLE e (x integer);

-- A SELECT over an empty table finds nothing, and says so.
SELECT x FROM e;
! 02000 No records found.

INSERT INTO t VALUES (1, 'x', 1.5);
INSERT INTO t (b, a) VALUES ('y', 2);
INSERT INTO t (a, b, c) VALUES (3 * 1, 'a' + 'b', 7 / 2);
SELECT _rowid, a, b, c FROM t ORDER BY a;
| 1 | 1 | x | 1.5
| 2 | 2 | y | 0
| 3 | 3 | ab | 3

-- Parse errors run nothing.
INSERT t VALUES (4);
! 07000 SQL Error: INTO expected
SELEC a FROM t;
! 07000 SQL Error: keyword expected
SELECT a FROM t WHERE;
! 07000 SQL Syntax Error

-- Unknown tables and columns.
INSERT INTO nosuch VALUES (1);
! 42S02 Error: Table nosuch not found.
DELETE FROM nosuch;
! 42S02 Error: Table nosuch not found.
SELECT a FROM t, nosuch;
! 42S02 Error: Table nosuch not found.
INSERT INTO t (a, zz) VALUES (1, 2);
! 42S22 Error: Column zz not found.
-- A value is computed on its own: no column is in scope.
INSERT INTO t (a) VALUES (b);
! 42S22 Error: Column b not found.

-- Value counts, values that cannot be computed, row IDs taken.
INSERT INTO t VALUES (1, 2);
! 21S01 Error: Insert value list does not match column list.
INSERT INTO t (a) SELECT a, b FROM t;
! 21S01 Error: Insert value list does not match column list.
INSERT INTO t (a) VALUES (7 / 0);
! 22000 Couldn't evaluate value for a
INSERT INTO t (_rowid, a) VALUES (2, 5);
! 23000 Constraint violation.
INSERT INTO t (_rowid, a) VALUES (7, 7);
INSERT INTO t (_rowid, a) VALUES (7, 8);
! 23000 Constraint violation.

-- A select item that fails refuses the whole SELECT.
SELECT a, zz FROM t ORDER BY a;
! 42S22 Error: Column zz not found.
-- A WHERE, GROUP BY or HAVING that cannot be bound gives no result.
SELECT a FROM t WHERE a = zz;
! 42S22 Error: Column zz not found.
SELECT a FROM t GROUP BY zz;
! 42S22 Error: Column zz not found.
SELECT a FROM t GROUP BY NULL;
! 07000 SQL Error: column name expected
SELECT a FROM t HAVING zz > 1;
! 42S22 Error: Column zz not found.
DELETE FROM t WHERE zz = 1;
! 42S22 Error: Column zz not found.
-- ... and a SELECT that lost an item adds no rows.
INSERT INTO e SELECT zz FROM t;
! 42S22 Error: Column zz not found.
SELECT COUNT(*) FROM e;
| 0

-- ORDER BY: a name that is neither a result column nor a column of the
-- table is refused; a column that is not selected sorts all the same.
SELECT a, b FROM t WHERE a < 7 ORDER BY nothing, b DESC;
! 42S22 Error: Column nothing not found.
SELECT b FROM t WHERE a < 7 ORDER BY a DESC;
| ab
| y
| x

-- INSERT ... SELECT, into named columns, converting.
CREATE TABLE u (n varchar, m integer);
INSERT INTO u (m, n) SELECT a * 10, c FROM t WHERE a < 7;
SELECT n, m FROM u ORDER BY m;
| 1.5 | 10
| 0 | 20
| 3 | 30
INSERT INTO u SELECT b, a FROM t WHERE a > 100;
! 02000 No records found.
INSERT INTO u DEFAULT VALUES;
SELECT COUNT(*) FROM u;
| 4

-- DELETE with a WHERE that matches nothing, with one, without one.
DELETE FROM u WHERE m > 1000;
SELECT COUNT(*) FROM u;
| 4
DELETE FROM u WHERE m = 20 OR m = 30;
SELECT m FROM u ORDER BY m;
| 0
| 10
DELETE FROM u;
SELECT m FROM u;
! 02000

-- SET ESCAPE: one byte or none.
SET ESCAPE 'ab';
! 07000 Error: ESCAPE character must be only one byte.
SET ESCAPE '';
! 07000 Error: ESCAPE character must be only one byte.
SET OPTION x;
! 07000 SQL Error: keyword expected
SET ESCAPE \;
INSERT INTO u (n) VALUES ('it\'s');
SET ESCAPE;
INSERT INTO u (n) VALUES ('a\b');
SELECT n FROM u ORDER BY n;
| a\b
| it's

-- COMMIT keeps, ROLLBACK discards, closing discards what is pending.
COMMIT;
DELETE FROM t WHERE a = 1;
INSERT INTO t (a) VALUES (4);
SELECT a FROM t ORDER BY a;
| 2
| 3
| 4
| 7
ROLLBACK;
SELECT a FROM t ORDER BY a;
| 1
| 2
| 3
| 7
DELETE FROM t WHERE a > 2;
COMMIT;
INSERT INTO t (a) VALUES (9);
@reopen
SELECT a FROM t ORDER BY a;
| 1
| 2
