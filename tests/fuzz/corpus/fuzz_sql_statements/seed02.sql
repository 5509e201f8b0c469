CREATE TABLE a (n integer, s text)
CREATE TABLE b (n integer, d date)
INSERT INTO a VALUES (1, 'one')
INSERT INTO b (n, d) SELECT n + 1, '2024-01-02' FROM a
INSERT INTO a SELECT n, d FROM b
SELECT a.s, b.d, COUNT(*) FROM a, b WHERE a.n <= b.n GROUP BY a.s HAVING COUNT(*) > 0
INSERT INTO a DEFAULT VALUES
COMMIT
