-- A row that omits columns reads each of them as the column's default, the
-- same before its commit as after it, and the same whether or not an index
-- covers the column: twin tables, one with an index, agree.
CREATE TABLE indexed (a integer, k integer, s varchar, d double);
CREATE TABLE plain (a integer, k integer, s varchar, d double);
CREATE INDEX byk ON indexed (k, s);

INSERT INTO indexed (a) VALUES (1);
INSERT INTO plain (a) VALUES (1);
INSERT INTO indexed (a, k) VALUES (2, 5);
INSERT INTO plain (a, k) VALUES (2, 5);

SELECT a, k, s, d FROM indexed WHERE k = 0;
| 1 | 0 |  | 0
SELECT a, k, s, d FROM plain WHERE k = 0;
| 1 | 0 |  | 0
SELECT a FROM indexed WHERE s = '' ORDER BY a;
| 1
| 2
SELECT a FROM plain WHERE s = '' ORDER BY a;
| 1
| 2

COMMIT;
SELECT a, k, s, d FROM indexed WHERE k = 0;
| 1 | 0 |  | 0
SELECT a, k, s, d FROM plain WHERE k = 0;
| 1 | 0 |  | 0

@reopen
SELECT a, k, s, d FROM indexed ORDER BY a;
| 1 | 0 |  | 0
| 2 | 5 |  | 0
SELECT a, k, s, d FROM plain ORDER BY a;
| 1 | 0 |  | 0
| 2 | 5 |  | 0
