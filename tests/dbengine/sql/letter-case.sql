-- GROUP BY, SELECT DISTINCT and COUNT(DISTINCT) take texts that differ in
-- letter case only for one, character by character and in any script
-- ('a' and 'A', 'ä' and 'Ä'); texts that differ in more never share a
-- group or a row: 'Њ' (U+040A) and 'Ѐ' (U+0400), 'Ў' and 'Ѓ', whose UTF-8
-- forms differ in one byte, stay apart. = and < count letter case.
CREATE TABLE g (a varchar, n integer);
INSERT INTO g VALUES ('Њ', 1), ('Ѐ', 2), ('Ў', 4), ('Ѓ', 8), ('Ä', 16), ('ä', 32), ('a', 64), ('A', 128), ('њ', 256);
SELECT a, COUNT(*), SUM(n) FROM g GROUP BY a;
| A | 2 | 192
| Ä | 2 | 48
| Ѐ | 1 | 2
| Ѓ | 1 | 8
| Њ | 2 | 257
| Ў | 1 | 4
-- DISTINCT keeps the first row of each, in the order the rows come.
SELECT DISTINCT a FROM g;
| Њ
| Ѐ
| Ў
| Ѓ
| Ä
| a
SELECT COUNT(DISTINCT a) FROM g;
| 6
SELECT COUNT(DISTINCT a) FROM g WHERE n < 16;
| 4
SELECT COUNT(*) FROM g WHERE a = 'Њ';
| 1
SELECT COUNT(*) FROM g WHERE a = 'Ѐ';
| 1
SELECT COUNT(*) FROM g WHERE a = 'ä';
| 1
