CREATE TABLE t (a integer, b varchar, c double)
INSERT INTO t VALUES (1, 'x', 1.5)
INSERT INTO t (b, a) VALUES ('y', 2)
COMMIT
SELECT a, b + c FROM t WHERE a > 0 ORDER BY a DESC
DELETE FROM t WHERE a = 1
ROLLBACK
SELECT * FROM t
