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
-- LIKE folds letter case as GROUP BY does, character by character: 'Ѐ'
-- matches itself and not 'Њ', 'њ' matches 'Њ', 'ä' matches 'Ä'. "_" is
-- one character and "%" a run of whole ones, in any script.
SELECT a FROM g WHERE a LIKE 'Ѐ';
| Ѐ
SELECT a FROM g WHERE a LIKE 'њ';
| Њ
| њ
SELECT a FROM g WHERE a LIKE 'ä';
| Ä
| ä
SELECT a FROM g WHERE a NOT LIKE '_';
SELECT COUNT(*) FROM g WHERE a LIKE '__';
| 0
SELECT 'ЊЀx' LIKE '_Ѐ_', 'ЊЀx' LIKE '%ѐ%', 'ЊЀx' LIKE 'Њ_', 'ЊЀx' LIKE '%Њx';
| 1 | 1 | 0 | 0
SELECT 'STRASSE' LIKE 'stra%e', 'Straße' LIKE 'STRASSE', 'Straße' LIKE 'STRA_E', 'K' LIKE 'k';
| 1 | 0 | 1 | 1
SELECT 'a_é' LIKE 'A!__' ESCAPE '!', 'abé' LIKE 'A!__' ESCAPE '!';
| 1 | 0
