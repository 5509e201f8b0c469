CREATE TABLE v (k integer, [order] varchar, PRIMARY KEY (k))
INSERT INTO v (k, [order]) VALUES (1, 'it''s')
UPDATE v SET [order] = 'closed WHERE k = 1
SELECT k FROM v x AND
DELETE FROM v WHERE zz.k = 1
COMMIT
SELECT * FROM v
