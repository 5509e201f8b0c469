CREATE TABLE order (a integer, date date);
CREATE TABLE date (x integer);
CREATE INDEX byx ON date (x);
INSERT INTO order VALUES (1, '2020-01-02');
INSERT INTO order VALUES (2, '2021-03-04');
INSERT INTO date VALUES (10);
INSERT INTO date VALUES (20);
COMMIT;
