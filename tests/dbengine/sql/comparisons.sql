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
