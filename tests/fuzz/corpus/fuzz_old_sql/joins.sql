SELECT t.id, u.c FROM t, u WHERE u.w = t.a AND t.s <> u.w
SELECT x.id, y.tid FROM t x, u y WHERE x.id = y.tid ORDER BY 2 DESC
SELECT [id] FROM [t] WHERE [s] LIKE 'p%' OR UPPER(s) = 'ZED'
