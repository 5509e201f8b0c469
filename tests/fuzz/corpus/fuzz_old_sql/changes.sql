UPDATE t SET s = 'x', n = 2 WHERE id = 3 OR a IS NULL
DELETE FROM t WHERE b = 0 AND s <> 'keep'
INSERT INTO t (id, a, s, S) VALUES (9, 1, 'c', 'd')
INSERT INTO t (id, s, memo) VALUES (8, 'new', 'memo text')
ALTER TABLE u ADD k integer NOT NULL
ROLLBACK
SELECT COUNT(*) FROM t
