-- A new row's ID, chosen by naming _rowid among an INSERT's columns, is an
-- Integer from 0 up, read back as given. A negative one is refused and adds
-- nothing, by VALUES and by SELECT, so the row IDs the table hands out go
-- on from the highest it holds.
CREATE TABLE t (a integer);
INSERT INTO t (_rowid, a) VALUES (-5, 1);
! 22003 Error: Numeric value out of range.
INSERT INTO t (_rowid, a) VALUES (-1, 1);
! 22003 Error: Numeric value out of range.
INSERT INTO t (_rowid, a) VALUES (-2147483648, 1);
! 22003 Error: Numeric value out of range.
INSERT INTO t (_rowid, a) VALUES ('-7', 1);
! 22003 Error: Numeric value out of range.
INSERT INTO t (_rowid, a) VALUES (1 - 2, 1);
! 22003 Error: Numeric value out of range.
INSERT INTO t (_rowid, a) VALUES (4294967291, 1);
! 22003 Error: Numeric value out of range.
SELECT _rowid, a FROM t;
INSERT INTO t (_rowid, a) VALUES (0, 1);
INSERT INTO t (a, _rowid) VALUES (2, 2147483646);
INSERT INTO t (a) VALUES (3);
SELECT _rowid, a FROM t ORDER BY a;
| 0 | 1
| 2147483646 | 2
| 2147483647 | 3
SELECT a FROM t WHERE _rowid = 2147483647;
| 3

-- The largest row ID is the largest Integer: an INSERT that would need an
-- ID past it is refused and adds none of its rows, in every form, also
-- after a reopening, where the next IDs would read as negative numbers.
-- A chosen ID below still goes in.
CREATE TABLE w (a integer);
INSERT INTO w (_rowid, a) VALUES (2147483645, 1);
INSERT INTO w (a) VALUES (2), (3), (4);
! 22003 Error: Numeric value out of range.
INSERT INTO w (a) VALUES (2), (3);
INSERT INTO w (a) VALUES (5);
! 22003 Error: Numeric value out of range.
INSERT INTO w DEFAULT VALUES;
! 22003 Error: Numeric value out of range.
INSERT INTO w (a) SELECT a FROM w WHERE a = 1;
! 22003 Error: Numeric value out of range.
INSERT INTO w (_rowid, a) VALUES (0, 6), (1, 6);
SELECT _rowid, a FROM w ORDER BY _rowid;
| 0 | 6
| 1 | 6
| 2147483645 | 1
| 2147483646 | 2
| 2147483647 | 3
COMMIT;
@reopen
INSERT INTO w (a) VALUES (7);
! 22003 Error: Numeric value out of range.
SELECT COUNT(*) FROM w;
| 5
-- Chosen IDs the table or the statement already has refuse the statement
-- whole.
INSERT INTO w (_rowid, a) VALUES (2, 8), (1, 8);
! 23000 Constraint violation.
INSERT INTO w (_rowid, a) VALUES (2, 8), (2, 9);
! 23000 Constraint violation.
INSERT INTO w (_rowid, a) SELECT a, 9 FROM w WHERE a > 2;
! 23000 Constraint violation.
SELECT COUNT(*) FROM w;
| 5

CREATE TABLE s (id integer, a integer);
INSERT INTO s (id, a) VALUES (10, 4);
INSERT INTO s (id, a) VALUES (-3, 5);
INSERT INTO t (_rowid, a) SELECT id, a FROM s;
! 22003 Error: Numeric value out of range.
SELECT _rowid, a FROM t WHERE a > 3;
INSERT INTO t (_rowid, a) SELECT id, a FROM s WHERE a = 4;
COMMIT;
@reopen
SELECT _rowid, a FROM t ORDER BY a;
| 0 | 1
| 2147483646 | 2
| 2147483647 | 3
| 10 | 4

-- The ID a table handed out last is a value like any other in VALUES: the
-- function takes the table's name, in any letter case, and a call
-- without the name is not one the grammar knows.
CREATE TABLE v (c integer);
INSERT INTO v (c) VALUES (1);
INSERT INTO v (_rowid, c) VALUES (40, 2);
CREATE TABLE u (b integer);
INSERT INTO u (b) VALUES (LAST_ROWID('v') + 2);
INSERT INTO u (b) VALUES (LAST_ROWID('V') * 10 + LAST_ROWID('u'));
INSERT INTO u (b) VALUES (LAST_ROWID());
! 07000 SQL Syntax Error
SELECT _rowid, b FROM u ORDER BY b;
| 1 | 42
| 2 | 401

-- A row keeps its ID: UPDATE refuses to set it and changes nothing.
UPDATE t SET _rowid = 5 WHERE a = 1;
! 0A000 Error: Column _rowid cannot be changed.
UPDATE t SET a = 9, _RowID = -1;
! 0A000 Error: Column _RowID cannot be changed.
SELECT _rowid, a FROM t WHERE a = 1 OR a = 9;
| 0 | 1
