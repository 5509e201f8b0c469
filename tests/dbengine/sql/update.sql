-- UPDATE: which rows change, what each value sees, DEFAULT, the dialect's
-- values, pending changes with COMMIT and ROLLBACK, and every refusal.
CREATE TABLE t (a integer, b varchar, c double);
INSERT INTO t VALUES (1, 'one', 1.5);
INSERT INTO t VALUES (6, 'six', 2.5);
INSERT INTO t VALUES (8, 'eight', 4);
COMMIT;

-- Only the rows the WHERE selects, each from its own old value.
UPDATE t SET a = a + 1 WHERE a > 5;
SELECT _rowid, a, b FROM t ORDER BY a;
| 1 | 1 | one
| 2 | 7 | six
| 3 | 9 | eight

-- Every value of a row sees the row as it was before the rewrite.
UPDATE t SET a = a * 10, b = b + '/' + a;
SELECT a, b FROM t ORDER BY a;
| 10 | one/1
| 70 | six/7
| 90 | eight/9

-- Not committed: a rollback brings the committed rows back.
ROLLBACK;
SELECT a, b FROM t ORDER BY a;
| 1 | one
| 6 | six
| 8 | eight

-- A WHERE that selects no row changes nothing and succeeds.
UPDATE t SET a = 0 WHERE b = 'ten';
SELECT COUNT(*) FROM t WHERE a = 0;
| 0

-- Names of tables and columns are found without regard to case; the text
-- comparison in the WHERE keeps case.
update T set B = 'SIX' where b = 'six';
update t set b = 'none' where b = 'six';
SELECT b FROM t WHERE _rowid = 2;
| SIX

-- DEFAULT is the column's default: an empty text, 0 and 0 here.
UPDATE t SET b = DEFAULT, a = DEFAULT, c = DEFAULT WHERE _rowid = 3;
SELECT a, b, c FROM t WHERE _rowid = 3;
| 0 |  | 0

-- Values take the column's type, a NULL too (every column is NOT NULL: a
-- text column stores the text NULL); an integer beyond 32 bits changes
-- nothing (a literal of ten digits would be a Double).
UPDATE t SET a = 65536 * 32768, b = 'big' WHERE _rowid = 1;
! 22003 Error: Numeric value out of range.
UPDATE t SET a = -65536 * 32768, b = NULL WHERE _rowid = 1;
SELECT a, b FROM t WHERE b = 'NULL';
| -2147483648 | NULL
UPDATE t SET a = '12abc', b = 3 + 4 WHERE _rowid = 2;
SELECT a, b, b + 1, a + 1 FROM t WHERE _rowid = 2;
| 12 | 7 | 71 | 13

-- A clock value is the same for every row.
UPDATE t SET b = CURRENT_DATE;
SELECT COUNT(*), COUNT(DISTINCT b) FROM t WHERE b = CURRENT_DATE;
| 3 | 1

-- Changes are pending until COMMIT; reopening without one loses them.
COMMIT;
UPDATE t SET b = 'lost';
@reopen
SELECT COUNT(*) FROM t WHERE b = CURRENT_DATE;
| 3
UPDATE t SET b = 'kept' WHERE _rowid = 3;
COMMIT;
@reopen
SELECT b FROM t WHERE _rowid = 3;
| kept

-- An indexed column changes in its index too.
CREATE INDEX ta ON t (a);
UPDATE t SET a = 500 WHERE _rowid = 3;
SELECT b FROM t WHERE a = 500;
| kept
SELECT COUNT(*) FROM t WHERE a = 0;
| 0

-- Refusals.
UPDATE nosuch SET a = 1;
! 42S02 Error: Table nosuch not found.
UPDATE t SET a = 1, nosuch = 2;
! 42S22 Error: Column nosuch not found.
UPDATE t SET a = nosuch;
! 22000 Error: Couldn't evaluate nosuch.
UPDATE t SET a = a + nosuch;
! 42S22 Error: Column nosuch not found.
UPDATE t SET a = 1 WHERE nosuch = 1;
! 42S22 Error: Column nosuch not found.
UPDATE t SET a = 1 WHERE x.a = 1;
! 42S02 Error: Table x not found.
UPDATE t SET a = COUNT(*);
! 22000 Couldn't evaluate value for a
UPDATE t SET a 1;
! 07000 SQL Error: equals sign expected
UPDATE t a = 1;
! 07000 SQL Error: SET expected
UPDATE t SET a = ;
! 07000 SQL Syntax Error
UPDATE t SET = 1;
! 07000 SQL Error: column name expected
UPDATE t SET WHERE a = 1;
! 07000 SQL Error: equals sign expected
UPDATE t SET WHERE = 1;
! 42S22 Error: Column WHERE not found.
UPDATE 5 SET a = 1;
! 07000 SQL Error: table name expected
UPDATE t SET a = 1 b = 2;
! 07000 SQL Error: keyword expected
-- None of them changed a row.
SELECT a FROM t ORDER BY a;
| -2147483648
| 12
| 500
