SELECT id, a, s FROM t WHERE a < s OR s > a
SELECT AVG(a), SUM(a), MIN(s), MAX(d), MIN(b), COUNT(*) FROM t
SELECT s, COUNT(*), MAX(f) FROM t GROUP BY s
SELECT id FROM t WHERE a = 'nothing' OR d = 'abc' OR b = true
