-- A NULL an application writes is stored as its column's type reads it
-- (every column is NOT NULL, and there is no NULL logic): 0 in a number
-- column, the text NULL in a text or binary column, TRUE in a boolean one
-- (the text NULL is no false word), the date 0000-00-00, the time
-- 00:00:00. Only the NULL of a value that cannot be computed is refused.
CREATE TABLE people (name varchar, age integer, score double, born date);
INSERT INTO people VALUES ('Ann', 31, 2.5, DATE '1970-01-01');
INSERT INTO people VALUES ('Bob', NULL, 0.25, DATE '1985-01-09');
INSERT INTO people VALUES (NULL, 7, 1.5, DATE '2010-07-04');
INSERT INTO people (name, score, born) VALUES ('Cy', NULL, NULL), ('Di', 3, DATE '1999-01-01');
SELECT * FROM people;
| 1 | Ann | 31 | 2.5 | 1970-01-01
| 2 | Bob | 0 | 0.25 | 1985-01-09
| 3 | NULL | 7 | 1.5 | 2010-07-04
| 4 | Cy | 0 | 0 | 0000-00-00
| 5 | Di | 0 | 3 | 1999-01-01
CREATE TABLE kinds (b boolean, t time, s timestamp, x binary);
INSERT INTO kinds VALUES (NULL, NULL, NULL, NULL);
SELECT * FROM kinds;
| 1 | TRUE | 00:00:00 | 0000-00-00 00:00:00 | NULL

-- = reads the NULL as the other side's kind does: 0 against a number, the
-- text NULL against a text, a date or a time (so no date is = NULL).
SELECT name FROM people WHERE age = NULL ORDER BY name;
| Bob
| Cy
| Di
SELECT age FROM people WHERE name = NULL;
| 7
SELECT name FROM people WHERE born = NULL;
SELECT COUNT(*) FROM kinds WHERE b = NULL AND x = NULL;
| 1

-- INSERT ... SELECT and UPDATE store it the same way, a value computed
-- once for every row or for each row (LAST_ROWID of a table that does not
-- exist is NULL).
INSERT INTO people (name, age) SELECT NULL, NULL FROM kinds;
UPDATE people SET score = NULL WHERE name = 'Ann';
UPDATE people SET born = LAST_ROWID(name), name = NULL WHERE name = 'Di';
SELECT _rowid, name, age, score, born FROM people WHERE _rowid = 1 OR _rowid >= 5;
| 1 | Ann | 31 | 0 | 1970-01-01
| 5 | NULL | 0 | 3 | 0000-00-00
| 6 | NULL | 0 | 0 | 

-- A division by zero gives a NULL that no statement stores: INSERT
-- (VALUES or SELECT) and UPDATE refuse it with 22000 and change nothing,
-- for one row as for all.
INSERT INTO people VALUES ('Eve', 1 / 0, 0, NULL);
! 22000 Couldn't evaluate value for age
INSERT INTO people (name, age) SELECT name, 70 / (age - 7) FROM people;
! 22000 Couldn't evaluate value for age
UPDATE people SET age = 5 / 0;
! 22000 Couldn't evaluate value for age
UPDATE people SET name = 'x', age = 70 / (age - 7);
! 22000 Couldn't evaluate value for age
UPDATE people SET age = 5 / 0 WHERE age > 100;
SELECT name, age FROM people ORDER BY _rowid;
| Ann | 31
| Bob | 0
| NULL | 7
| Cy | 0
| NULL | 0
| NULL | 0
SELECT 7 / 0, age / 0 FROM people WHERE _rowid = 1;
| NULL | NULL
