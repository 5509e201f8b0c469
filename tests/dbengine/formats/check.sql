SELECT _rowid, id, name, score, note FROM people;
SELECT id, name FROM people WHERE id = 3;
SELECT id, name FROM people WHERE id = 3;
SELECT id, note FROM people WHERE id >= 99;
SELECT id, note FROM people WHERE id >= 99;
SELECT name, id FROM people WHERE name = 'Bo';
SELECT k FROM empty;
SELECT k FROM empty WHERE k = 5;
SELECT k FROM empty WHERE k = 5;
