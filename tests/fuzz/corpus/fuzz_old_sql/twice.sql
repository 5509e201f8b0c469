INSERT INTO t (id, s, S) VALUES (7, 'c', 'd')
UPDATE t SET a = 1, A = 2 WHERE id = 1
SELECT COUNT(*), MIN(s) FROM t
