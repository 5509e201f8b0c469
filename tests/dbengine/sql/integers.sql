-- Integers are 32-bit. A number an Integer column cannot hold, and an
-- Integer +, -, *, /, unary minus or SUM whose result does not fit 32 bits,
-- fail the statement with 22003 and change nothing; what fits is as it was.
-- A literal of ten digits or more is a Double, so 2147483647 + 1 is the
-- Double 2147483648, which an Integer column refuses.
CREATE TABLE t (a integer, d double, s varchar);
INSERT INTO t (a) VALUES (2147483647);
INSERT INTO t (a) VALUES (-2147483648);
INSERT INTO t (a, d) VALUES (-1, 3000000000);
INSERT INTO t (a, d) VALUES (2147483647.9, -2147483648.9);
COMMIT;

-- Values an Integer column (the row ID's too) cannot hold.
INSERT INTO t (a) VALUES (3000000000);
! 22003 Error: Numeric value out of range.
INSERT INTO t (a) VALUES (-2147483649);
! 22003 Error: Numeric value out of range.
INSERT INTO t (a) VALUES (9223372036854775808);
! 22003 Error: Numeric value out of range.
INSERT INTO t (a) VALUES ('3000000000');
! 22003 Error: Numeric value out of range.
INSERT INTO t (a) VALUES ('-99999999999999999999');
! 22003 Error: Numeric value out of range.
INSERT INTO t (a) VALUES (2147483647 + 1);
! 22003 Error: Numeric value out of range.
INSERT INTO t (_rowid, a) VALUES (5000000000, 1);
! 22003 Error: Numeric value out of range.
INSERT INTO t (a) SELECT d FROM t WHERE d > 0;
! 22003 Error: Numeric value out of range.
UPDATE t SET a = 3000000000;
! 22003 Error: Numeric value out of range.
UPDATE t SET a = d * 2;
! 22003 Error: Numeric value out of range.

-- Integer results beyond 32 bits.
SELECT 2147483647 + 1 AS n, 999999999 + 999999999 AS m, -999999999 * 2 AS k;
| 2.147483648e+9 | 1999999998 | -1999999998
SELECT 999999999 * 3 AS n;
! 22003 Error: Numeric value out of range.
INSERT INTO t (a) VALUES (999999999 * 3);
! 22003 Error: Numeric value out of range.
INSERT INTO t (a) VALUES ((999999999 * 3 > 0) AND 0);
! 22003 Error: Numeric value out of range.
UPDATE t SET a = (a * 2 > 0) AND 1;
! 22003 Error: Numeric value out of range.
SELECT a + 1 AS n FROM t WHERE a > 0;
! 22003 Error: Numeric value out of range.
SELECT a - 1 AS n FROM t WHERE a < -1;
! 22003 Error: Numeric value out of range.
SELECT a * 2 AS n FROM t WHERE a = -1 OR a > 0;
! 22003 Error: Numeric value out of range.
SELECT -a AS n FROM t WHERE a < -1;
! 22003 Error: Numeric value out of range.
SELECT a / -1 AS n FROM t WHERE a < -1;
! 22003 Error: Numeric value out of range.
SELECT a FROM t WHERE a + 1 > 0;
! 22003 Error: Numeric value out of range.
SELECT SUM(a) AS n FROM t WHERE a > 0;
! 22003 Error: Numeric value out of range.
SELECT a, COUNT(*) AS n FROM t GROUP BY a HAVING SUM(a) * 2 > 0;
! 22003 Error: Numeric value out of range.
SELECT SUM(a + 1) AS n FROM t WHERE a > 0;
! 22003 Error: Numeric value out of range.
UPDATE t SET a = a + 1;
! 22003 Error: Numeric value out of range.
UPDATE t SET a = -a WHERE a < 0;
! 22003 Error: Numeric value out of range.
DELETE FROM t WHERE a * 2 = 0;
! 22003 Error: Numeric value out of range.

-- What fits is unchanged: sums that come back within range, -a of what
-- has one, and Doubles whose whole part fits.
SELECT SUM(a) AS n, SUM(DISTINCT a) AS m FROM t;
| 2147483645 | -2
SELECT -a AS n, a * 1 AS m, a / -1 AS k FROM t WHERE a > -2 ORDER BY n;
| -2147483647 | 2147483647 | -2147483647
| -2147483647 | 2147483647 | -2147483647
| 1 | -1 | 1
UPDATE t SET a = a - 1 WHERE a = -1;
UPDATE t SET a = d WHERE d < 0;
SELECT a, d FROM t ORDER BY a;
| -2147483648 | 0
| -2147483648 | -2.1474836489e+9
| -2 | 3.000000e+9
| 2147483647 | 0
ROLLBACK;

-- A number beyond 32 bits compares as itself, not as another number.
SELECT a FROM t WHERE a = 3000000000;
! 02000
SELECT a FROM t WHERE a = '4294967295';
! 02000
SELECT a FROM t WHERE a > '3000000000' OR a < '-3000000000';
! 02000
SELECT a FROM t WHERE a < 3000000000 AND a > -3000000000 AND a < '3000000000' ORDER BY a;
| -2147483648
| -1
| 2147483647
| 2147483647
CREATE INDEX ia ON t (a);
SELECT a FROM t WHERE a = '4294967295';
! 02000
SELECT a FROM t WHERE a <= 3000000000 AND a >= -2147483648 ORDER BY a;
| -2147483648
| -1
| 2147483647
| 2147483647

-- Nothing refused reached the files.
COMMIT;
@reopen
SELECT a, d FROM t ORDER BY a;
| -2147483648 | 0
| -1 | 3.000000e+9
| 2147483647 | 0
| 2147483647 | -2.1474836489e+9
