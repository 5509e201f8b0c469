-- A statement does what it says or is refused: it is read to its end, and a
-- word its grammar does not take, or anything after its end, is a syntax
-- error that changes nothing. Every row of a VALUES list is stored, or none.
CREATE TABLE t (a integer, b integer);
INSERT INTO t (a, b) VALUES (1, 1);
COMMIT;

-- Several rows after VALUES: each of them, in order.
INSERT INTO t (a, b) VALUES (7, 7), (8, 8);
INSERT INTO t VALUES (9, 9),(10, DEFAULT) , (11, 11 * 2);
SELECT _rowid, a, b FROM t ORDER BY _rowid;
| 1 | 1 | 1
| 2 | 7 | 7
| 3 | 8 | 8
| 4 | 9 | 9
| 5 | 10 | 0
| 6 | 11 | 22

-- A row that cannot be stored refuses the whole statement: none of its
-- rows is added, the ones before that row included.
INSERT INTO t (a, b) VALUES (12, 12), (13, 2147483648);
! 22003 Error: Numeric value out of range.
INSERT INTO t (a, b) VALUES (12, 12), (13);
! 21S01 Error: Insert value list does not match column list.
INSERT INTO t (a, b) VALUES (12, 12), (13, 1 / 0);
! 22000 Couldn't evaluate value for b
INSERT INTO t (a, b) VALUES (12, 12), (13, zz);
! 42S22 Error: Column zz not found.
INSERT INTO t (_rowid, a) VALUES (20, 12), (3, 13);
! 23000 Constraint violation.
SELECT COUNT(*) FROM t WHERE a >= 12;
| 0

-- Words after the end, or where the grammar takes none, are refused; the
-- table is as it was.
INSERT INTO t (a, b) VALUES (9, 9) WHERE 1 = 0;
! 07000 SQL Error: keyword expected
INSERT INTO t (a, b) VALUES (10, 10) extra tokens here;
! 07000 SQL Error: keyword expected
INSERT INTO t DEFAULT VALUES now;
! 07000 SQL Error: keyword expected
UPDATE t SET b = 0 WHER a = 1;
! 07000 SQL Error: keyword expected
UPDATE t SET b = 0,;
! 07000 SQL Error: column name expected
DELETE FROM t WHER a = 1;
! 07000 SQL Error: keyword expected
DELETE FROM t, WHERE a = 1;
! 07000 SQL Error: keyword expected
CREATE TABLE u (x integer) WITHOUT ROWID;
! 07000 SQL Error: keyword expected
ALTER TABLE t ADD c integer NOT NULL DEFAULT 0;
! 07000 SQL Error: keyword expected
CREATE INDEX i ON t (a) WHERE a > 1;
! 07000 SQL Error: keyword expected
DROP TABLE t please;
! 07000 SQL Error: keyword expected
SELECT COUNT(*), SUM(b) FROM t;
| 6 | 47
SELECT COUNT(*) FROM _schema WHERE TableName <> '_schema';
| 2
CREATE INDEX i ON t (a);
DROP INDEX t.i x;
! 07000 SQL Error: keyword expected
INSERT INTO t (a) VALUES (30);
SELECT a FROM t WHERE a = 30;
| 30

-- COMMIT and ROLLBACK take nothing after them: refused, they neither commit
-- nor roll back, and the transaction goes on.
COMMIT please not;
! 07000 SQL Error: keyword expected
ROLLBACK TO s;
! 07000 SQL Error: keyword expected
SELECT a FROM t WHERE a = 30;
| 30
@reopen
SELECT COUNT(*) FROM t;
| 1

-- "--" comments out the rest of its line, inside a statement too, and a
-- ";" or a quote in a comment counts for nothing.
SELECT a -- the first column; it's the only one
  FROM t; -- a note after the statement
| 1
INSERT INTO t (a, b) VALUES (2, 5 --3
  );
SELECT a, b FROM t WHERE a = 2;
| 2 | 5
