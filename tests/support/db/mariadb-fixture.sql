-- The test database of the MariaDB server (tests/support/db/dbserver.sh): one
-- table per kind of value, NULLs among them, and a table of 10,000 rows.
CREATE DATABASE dvx_shop CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
USE dvx_shop;
CREATE TABLE numbers (id INT PRIMARY KEY, qty INT, big BIGINT, price DECIMAL(10,2), ratio DOUBLE);
INSERT INTO numbers VALUES (1, 42, 9007199254740993, 12.50, 0.125), (2, -7, -5, 0.01, -1.5e300),
  (3, NULL, NULL, NULL, NULL), (4, 0, 0, 99999999.99, 3.141592653589793);
CREATE TABLE texts (id INT PRIMARY KEY, name VARCHAR(40), note TEXT);
INSERT INTO texts VALUES (1, 'Zoë Ångström', 'Łódź, Kraków'), (2, 'Привет', '日本語のテキスト'),
  (3, '', NULL), (4, 'O''Brien "quoted"', 'ß∑€');
CREATE TABLE dates (id INT PRIMARY KEY, day DATE, moment DATETIME, clock TIME);
INSERT INTO dates VALUES (1, '2024-02-29', '2024-02-29 23:59:58', '08:30:00'),
  (2, '1970-01-01', '1999-12-31 00:00:01', '00:00:00'), (3, NULL, NULL, NULL);
CREATE TABLE blobs (id INT PRIMARY KEY, data BLOB);
INSERT INTO blobs VALUES (1, X'89504E470D0A1A0A'), (2, X'00FF00FF'), (3, NULL), (4, X'');
CREATE TABLE big (n INT PRIMARY KEY, label VARCHAR(20));
SET SESSION max_recursive_iterations = 20000;
INSERT INTO big WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 10000)
  SELECT n, CONCAT('row ', n) FROM s;
-- The user the client library signs on as, with the generated password.
CREATE USER IF NOT EXISTS '@USER@'@'localhost';
GRANT ALL ON dvx_shop.* TO '@USER@'@'localhost';
ALTER USER '@USER@'@'localhost' IDENTIFIED BY '@PASSWORD@';
