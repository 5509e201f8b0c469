-- A comparison gives the same answer whichever side each value stands on:
-- a number against a text reads the text's leading number, texts, dates
-- and times compare as texts.
CREATE TABLE c (n integer, d double, s varchar, day date, b boolean);
INSERT INTO c VALUES (12, 2.5, '12abc', '2020-01-02', TRUE);
INSERT INTO c VALUES (9, 10.0, '10', '2021-05-06', FALSE);
CREATE INDEX ci ON c (n);
SELECT n FROM c WHERE n = '12abc';
| 12
SELECT n FROM c WHERE '12abc' = n;
| 12
SELECT n FROM c WHERE n < s;
| 9
SELECT n FROM c WHERE s > n;
| 9
SELECT n FROM c WHERE s <= n;
| 12
SELECT n FROM c WHERE d > '2.6';
| 9
SELECT n FROM c WHERE '2.6' < d;
| 9
SELECT n FROM c WHERE day = '2020-01-02';
| 12
SELECT n FROM c WHERE '2020-01-02' = day;
| 12
SELECT n FROM c WHERE day < '2021' ORDER BY n;
| 12
SELECT n FROM c WHERE '2021' > day ORDER BY n;
| 12
SELECT n FROM c WHERE b = 'f';
| 9
SELECT n FROM c WHERE 'f' = b;
| 9
SELECT COUNT(*) FROM c WHERE 'abc' = 0;
| 2
SELECT COUNT(*) FROM c WHERE 0 = 'abc';
| 2

-- MIN and MAX of a date, time or timestamp are values of its type: they
-- compare and show as the column's values do.
CREATE TABLE w (g integer, day date, tm time, ts timestamp);
INSERT INTO w VALUES (1, '2004-01-31', '10:00:00', '2004-01-31 10:00:00'), (1, '1999-12-31', '09:00:00', '1999-12-31 23:59:59'), (2, '2010-10-10', '11:00:00', '2010-10-10 00:00:00');
SELECT MIN(day), MAX(day), MIN(tm), MAX(tm), MIN(ts), MAX(ts) FROM w;
| 1999-12-31 | 2010-10-10 | 09:00:00 | 11:00:00 | 1999-12-31 23:59:59 | 2010-10-10 00:00:00
SELECT g FROM w GROUP BY g HAVING MIN(day) = '1999-12-31';
| 1
SELECT g FROM w GROUP BY g HAVING MIN(day) = DATE '1999-12-31';
| 1
SELECT g FROM w GROUP BY g HAVING MAX(day) > '2005';
| 2
SELECT g FROM w GROUP BY g HAVING MIN(tm) < TIME '09:30:00';
| 1
SELECT g FROM w GROUP BY g HAVING MAX(ts) < '2005';
| 1
SELECT MIN(day) = MIN(day), MIN(day) < MAX(day), MAX(day) > '2010-10-09' FROM w;
| 1 | 1 | 1

-- A DATE, TIME or TIMESTAMP literal reads as its plain string would: it
-- stores and compares as the column's values do.
CREATE TABLE lit (id integer, day date, tm time);
INSERT INTO lit VALUES (1, '2004-9-30', '9:5:0'), (2, DATE '2004-9-30', TIME '9:5:0'), (3, DATE 'garbage', TIME 'noon');
SELECT id, day, tm FROM lit ORDER BY id;
| 1 | 2004-09-30 | 09:05:00
| 2 | 2004-09-30 | 09:05:00
| 3 | 0000-00-00 | 00:00:00
SELECT id FROM lit WHERE day = DATE '2004-09-30' AND tm < TIME '10:00:00' ORDER BY id;
| 1
| 2
SELECT DATE '2004-9-30' < DATE '2004-10-01';
| 1
