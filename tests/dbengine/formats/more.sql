INSERT INTO people VALUES (100, 'Zed', 1.5, 'new');
COMMIT;
UPDATE people SET id = 101 WHERE id = 100;
UPDATE people SET name = 'Bo' WHERE id = 12;
DELETE FROM people WHERE id = 20;
COMMIT;
INSERT INTO empty VALUES (5);
INSERT INTO people VALUES (102, 'Yan', 2.5, 'newer');
COMMIT;
