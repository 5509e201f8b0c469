-- SELECT over several tables: joins, WHERE, GROUP BY, HAVING, ORDER BY,
-- aggregates, DISTINCT, INSERT ... SELECT, and the dialect's own rules.
CREATE TABLE dept (name varchar, city varchar);
INSERT INTO dept VALUES ('Sales', 'Oslo');
INSERT INTO dept VALUES ('Research', 'Lima');
INSERT INTO dept VALUES ('Support', 'Oslo');
INSERT INTO dept VALUES ('Archive', 'Quito');
CREATE TABLE emp (name varchar, dept integer, salary integer);
INSERT INTO emp VALUES ('ann', 1, 300);
INSERT INTO emp VALUES ('Bob', 1, 200);
INSERT INTO emp VALUES ('cid', 2, 500);
INSERT INTO emp VALUES ('Dee', 2, 400);
INSERT INTO emp VALUES ('eve', 3, 100);
INSERT INTO emp VALUES ('Fay', 2, 400);
CREATE TABLE proj (title varchar, lead integer, budget integer);
INSERT INTO proj VALUES ('Atlas', 3, 1000);
INSERT INTO proj VALUES ('Beacon', 1, 250);
INSERT INTO proj VALUES ('Comet', 3, 750);
COMMIT;

-- One table in table order, then under a WHERE.
SELECT * FROM dept;
| 1 | Sales | Oslo
| 2 | Research | Lima
| 3 | Support | Oslo
| 4 | Archive | Quito
SELECT name FROM emp WHERE salary >= 400 AND NOT dept = 3;
| cid
| Dee
| Fay

-- Joins over two and three tables; texts sort with case (capitals first).
SELECT e.name AS who, d.name AS place FROM emp e, dept d WHERE e.dept = d._rowid ORDER BY who;
| Bob | Sales
| Dee | Research
| Fay | Research
| ann | Sales
| cid | Research
| eve | Support
SELECT p.title, e.name, d.city, p.budget - e.salary AS rest FROM proj p, emp e, dept d
  WHERE p.lead = e._rowid AND e.dept = d._rowid
  ORDER BY rest DESC;
| Atlas | cid | Lima | 500
| Comet | cid | Lima | 250
| Beacon | ann | Oslo | -50
-- A table joined with itself: 4 x 4 pairs less the 4 of a row with itself.
SELECT COUNT(*) FROM dept a, dept b WHERE a.name <> b.name;
| 12
-- A department without people joins with nothing.
SELECT e.name FROM emp e, dept d WHERE e.dept = d._rowid AND d.name = 'Archive';
! 02000 No records found.

-- Grouping with aggregates, HAVING and ORDER BY on several columns.
SELECT dept, COUNT(*), SUM(salary), MAX(salary), MIN(salary) FROM emp
  GROUP BY dept ORDER BY dept;
| 1 | 2 | 500 | 300 | 200
| 2 | 3 | 1300 | 500 | 400
| 3 | 1 | 100 | 100 | 100
SELECT d.city, COUNT(*) AS people, SUM(e.salary) AS pay FROM emp e, dept d
  WHERE e.dept = d._rowid GROUP BY d.city HAVING SUM(e.salary) > 500 ORDER BY pay DESC;
| Lima | 3 | 1300
| Oslo | 3 | 600
SELECT salary, name FROM emp ORDER BY salary DESC, name;
| 500 | cid
| 400 | Dee
| 400 | Fay
| 300 | ann
| 200 | Bob
| 100 | eve
-- ORDER BY a column of the FROM tables that is not selected (or selected
-- under another name) sorts by it all the same; a name that is neither a
-- result column nor a column is refused, and no rows come.
SELECT name FROM emp ORDER BY salary;
| eve
| Bob
| ann
| Dee
| Fay
| cid
SELECT name AS who FROM emp ORDER BY salary DESC, name;
| cid
| Dee
| Fay
| ann
| Bob
| eve
SELECT e.name FROM emp e, dept d WHERE e.dept = d._rowid ORDER BY d.city, e.salary DESC, e.name;
| cid
| Dee
| Fay
| ann
| Bob
| eve
SELECT title FROM proj ORDER BY _rowid DESC;
| Comet
| Beacon
| Atlas
SELECT name FROM dept ORDER BY nosuch;
! 42S22 Error: Column nosuch not found.
SELECT name FROM dept ORDER BY d.city;
! 42S02 Error: Table d not found.
SELECT name FROM dept ORDER BY NULL;
! 07000 SQL Error: column name expected
-- Grouped, the column reads as a selected one would (a GROUP BY column, its
-- group's value); a SELECT DISTINCT sorts only by what it selects, since
-- another column would tell its rows apart.
SELECT COUNT(*) FROM emp GROUP BY dept ORDER BY dept DESC;
| 1
| 3
| 2
SELECT DISTINCT city FROM dept ORDER BY name;
! 07000 Error: Can't order a SELECT DISTINCT by name, which is not selected.
INSERT INTO proj (title) SELECT name FROM dept ORDER BY nosuch;
! 42S22 Error: Column nosuch not found.
INSERT INTO proj (title) SELECT name FROM dept WHERE city = 'Oslo' ORDER BY city, name DESC;
SELECT title FROM proj WHERE budget = 0 ORDER BY _rowid;
| Support
| Sales
DELETE FROM proj WHERE budget = 0;
SELECT COUNT(DISTINCT salary), COUNT(salary), AVG(salary) FROM emp WHERE dept = 1;
| 2 | 2 | 250
-- Over no rows: one row of zeros (MIN and MAX of a column that holds no
-- numbers give the empty text, AVG NaN); with GROUP BY no row at all.
SELECT COUNT(*), SUM(salary), MAX(salary) FROM emp WHERE salary > 1000;
| 0 | 0 | 0
SELECT MIN(name), MAX(name), MIN(salary), AVG(salary) FROM emp WHERE salary > 1000;
|  |  | 0 | nan
-- Without GROUP BY the rows are one group, whether every aggregate is
-- gathered as the rows are read or one goes through the rows again
-- (DISTINCT), over one table and over a join; a column outside the
-- aggregates would be one row's value picked from the group, and is refused.
SELECT COUNT(*), SUM(salary) FROM emp WHERE salary >= 400;
| 3 | 1300
SELECT COUNT(DISTINCT salary), SUM(salary) FROM emp WHERE salary >= 400;
| 2 | 1300
SELECT COUNT(*), MAX(e.salary) FROM emp e, dept d WHERE e.dept = d._rowid AND e.salary < 400;
| 3 | 300
SELECT COUNT(DISTINCT e.salary), MAX(e.salary) FROM emp e, dept d WHERE e.dept = d._rowid AND e.salary < 400;
| 3 | 300
SELECT name, COUNT(*), SUM(salary) FROM emp WHERE salary >= 400;
! 07000 Error: Column name is neither grouped by nor inside an aggregate.
SELECT e.name, COUNT(DISTINCT e.salary) FROM emp e, dept d WHERE e.dept = d._rowid;
! 07000 Error: Column name is neither grouped by nor inside an aggregate.
SELECT dept, COUNT(*) FROM emp WHERE salary > 1000 GROUP BY dept;
! 02000
-- GROUP BY groups without an aggregate too, one row per group, and HAVING
-- filters the groups (also the one group of a query without GROUP BY).
SELECT dept FROM emp GROUP BY dept;
| 1
| 2
| 3
SELECT d.city FROM emp e, dept d WHERE e.dept = d._rowid GROUP BY d.city;
| Lima
| Oslo
SELECT dept FROM emp GROUP BY dept HAVING COUNT(*) > 1;
| 1
| 2
SELECT dept FROM emp GROUP BY dept HAVING dept > 2;
| 3
SELECT COUNT(*) FROM emp HAVING COUNT(*) > 100;
! 02000
SELECT COUNT(*) FROM emp HAVING MIN(salary) = 100;
| 6
-- A column neither grouped by nor inside an aggregate is refused, in the
-- select list, HAVING or ORDER BY.
SELECT dept, name FROM emp GROUP BY dept;
! 07000 Error: Column name is neither grouped by nor inside an aggregate.
SELECT dept FROM emp GROUP BY dept HAVING salary > 100;
! 07000 Error: Column salary is neither grouped by nor inside an aggregate.
SELECT dept FROM emp GROUP BY dept ORDER BY name;
! 07000 Error: Column name is neither grouped by nor inside an aggregate.
SELECT name FROM emp HAVING COUNT(*) > 1;
! 07000 Error: Column name is neither grouped by nor inside an aggregate.

-- DISTINCT, also over a join.
SELECT DISTINCT city FROM dept ORDER BY city;
| Lima
| Oslo
| Quito
SELECT DISTINCT d.city FROM emp e, dept d WHERE e.dept = d._rowid ORDER BY city;
| Lima
| Oslo

-- INSERT ... SELECT, with and without a column list.
CREATE TABLE rich (who varchar, pay integer);
INSERT INTO rich SELECT name, salary FROM emp WHERE salary >= 400;
INSERT INTO rich (pay, who) SELECT MAX(salary), 'top' FROM emp;
INSERT INTO rich SELECT name FROM emp;
! 21S01
INSERT INTO rich SELECT name, salary FROM emp WHERE salary > 1000;
! 02000 No records found.
SELECT who, pay FROM rich ORDER BY who;
| Dee | 400
| Fay | 400
| cid | 500
| top | 500

-- Texts: = and < keep case, and so do MIN and MAX; LIKE ignores it, and
-- so do DISTINCT and the grouping.
SELECT name FROM emp WHERE name = 'bob';
! 02000
SELECT name FROM emp WHERE name LIKE 'b%' OR name LIKE '%E';
| Bob
| Dee
| eve
SELECT MIN(name), MAX(name) FROM emp;
| Bob | eve
CREATE TABLE g (k varchar, n integer);
INSERT INTO g VALUES ('a', 1);
INSERT INTO g VALUES ('A', 256);
INSERT INTO g VALUES ('b', 1);
INSERT INTO g VALUES ('B', 97);
INSERT INTO g VALUES ('c', 65);
SELECT DISTINCT k FROM g;
| a
| b
| c
SELECT COUNT(DISTINCT k) FROM g;
| 3
-- Case-sensitively 'a' sorts between 'B' and 'b': the groups still gather
-- every key that differs only in case.
SELECT k, COUNT(*) FROM g GROUP BY k;
| A | 2
| B | 2
| c | 1
SELECT k, SUM(n) FROM g GROUP BY k HAVING SUM(n) > 97;
| A | 257
| B | 98
-- Their rows come in the order of their keys ('A' before 'a'), not in the
-- order they were read; MIN and MAX of texts order them as < does.
SELECT k, SUM(n), MIN(n), MAX(n), AVG(n), MIN(k), MAX(k), COUNT(DISTINCT n) FROM g GROUP BY k;
| A | 257 | 1 | 256 | 128.5 | A | a | 2
| B | 98 | 1 | 97 | 49 | B | b | 2
| c | 65 | 65 | 65 | 65 | c | c | 1
SELECT MIN(k), MAX(k) FROM g;
| A | c
-- Integer group keys go by their bytes in memory: 256 before 1, and 65 and
-- 97 (the codes of 'A' and 'a') are two groups.
SELECT n, COUNT(*) FROM g GROUP BY n;
| 256 | 1
| 1 | 2
| 65 | 1
| 97 | 1

-- NULL is an ordinary value, in an expression and stored (every column is
-- NOT NULL): 0 as a number, the text NULL as a text (null.sql has more).
INSERT INTO g VALUES (NULL, NULL);
INSERT INTO g VALUES ('c', NULL);
SELECT k, n FROM g WHERE k = 'NULL' OR n = 0 ORDER BY k;
| NULL | 0
| c | 0
SELECT COUNT(*) FROM g WHERE k = NULL AND n = NULL;
| 1
SELECT NULL = 0, 'a' + NULL, NULL + 1, 'a' + 1, 1 + 'a', 'NULL' = NULL;
| 1 | aNULL | 1 | a1 | 1 | 1

-- 32-bit integers: a result beyond them fails the statement (integers.sql
-- has more); integer division truncates; a division by zero gives an
-- Integer NULL and never stops the statement.
SELECT 65536 * 32767 + 65535, -65536 * 32768, 7 / 2, -7 / 2, 7.0 / 2;
| 2147483647 | -2147483648 | 3 | -3 | 3.5
SELECT 65536 * 32768;
! 22003 Error: Numeric value out of range.
SELECT 7 / 0, (-65536 * 32768) / 1, 1 + 7 / 0;
| NULL | -2147483648 | 1
SELECT (-65536 * 32768) / -1;
! 22003 Error: Numeric value out of range.
-- A literal of ten digits is a Double.
SELECT 2147483647 + 1, 999999999 + 1;
| 2.147483648e+9 | 1000000000
-- Comparisons: texts with case, numbers as numbers, TRUE against a number.
SELECT 'abc' = 'ABC', 'abc' LIKE 'ABC', '2' < '10', 2 < 10, 5 = TRUE;
| 0 | 1 | 0 | 1 | 1

-- A select item that cannot be bound refuses the whole SELECT, as a WHERE
-- that cannot be bound does.
SELECT name, nosuch FROM dept WHERE city = 'Lima';
! 42S22 Error: Column nosuch not found.
SELECT name FROM dept WHERE nosuch = 1;
! 42S22 Error: Column nosuch not found.
SELECT name FROM nosuch;
! 42S02 Error: Table nosuch not found.
-- A qualifier that names no FROM table is no table's.
SELECT x.name FROM dept d;
! 42S02 Error: Table x not found.
SELECT d.name, x.city FROM dept d;
! 42S02 Error: Table x not found.
