/*
 * Tests the database layer against the sqlite3 command-line program as an oracle. Each test builds
 * a database in its own temporary directory by piping a SQL script through the shell, connects a
 * TDbConnection through DriverID and Database parameters, and compares the listed tables or the
 * table model's rows with what sqlite3 prints. SetUp creates one shared core application before
 * any connection so the SQL driver plugins can be found. The remaining tests cover failure paths:
 * messages name the file, listing after a failed connect raises the same error, table names are
 * quoted, and .mdb connection strings refuse characters that could add keys.
 */
#include "platform/data/Database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSqlTableModel>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include "support/ScopedEnv.h"
#include "support/Shell.h"

namespace {

namespace fs = std::filesystem;
using plat::TDbConnection;
using plat::TDbFieldKind;
using plat::TDbTable;
using plat::UString;

// The SQL drivers are plugins; a core application object sets their paths up.
QCoreApplication& CoreApp() {
  // Qt requires argc and argv to stay valid for the application's whole lifetime, so they are
  // statics rather than locals.
  static int argc = 1;
  static char name[] = "test_plat_data";
  static char* argv[] = {name, nullptr};
  // The static initializer runs only once and creates an application only when none exists yet, so
  // later calls hand back the same object.
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  return app ? *app : *QCoreApplication::instance();
}

// The process id and the call counter keep each call's path distinct, e.g. the second call in
// process 4242 with tag "rows" gives dvx-db-4242-rows-2.
fs::path FreshDir(const std::string& tag) {
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("dvx-db-" + std::to_string(::getpid()) + "-" + tag + "-" + std::to_string(++counter));
  // Clears anything left behind by an earlier run that got the same process id, so each test
  // starts from an empty directory.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

using testsupport::Shell;

// Single quotes keep spaces in the path from splitting the shell command into several words.
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string U8(const UString& s) { return plat::ToUtf8(s); }

// A database made by the sqlite3 program: two tables with rows, an empty
// one, a view, and an AUTOINCREMENT table (which makes sqlite_sequence).
fs::path MakeSqlite(const fs::path& dir) {
  // Row 2 has a comma in its name and a NULL photo, and row 3 has double quotes, so both CSV
  // quoting and empty fields get exercised.
  const fs::path file = dir / "people.sdb";
  const std::string sql =
      "CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT, age INTEGER, photo BLOB);"
      "INSERT INTO people VALUES(1,'Ann',34,x'89504E47');"
      "INSERT INTO people VALUES(2,'Bob, Jr.',12,NULL);"
      "INSERT INTO people VALUES(3,'Cy \"C\"',51,x'00');"
      "CREATE TABLE empty(a TEXT, pic PICTURE);"
      "CREATE TABLE counters(n INTEGER PRIMARY KEY AUTOINCREMENT, label TEXT);"
      "INSERT INTO counters(label) VALUES('x');"
      "CREATE VIEW adults AS SELECT id, name FROM people WHERE age >= 18;";
  // The temporary stream is flushed and closed at the end of this statement, before sqlite3 reads
  // the script on the next line.
  std::ofstream(dir / "make.sql") << sql;
  // stderr is merged into the captured output; the result is not checked here, and later
  // assertions show whether the build worked.
  Shell("sqlite3 " + Quoted(file) + " < " + Quoted(dir / "make.sql") + " 2>&1");
  return file;
}

void SqliteParams(TDbConnection& c, const fs::path& file) {
  // Assigning replaces the whole parameter list, so nothing from an earlier setup carries over.
  c.Params() = {u"DriverID=SQLite", u"Database=" + plat::FromUtf8(file.string())};
}

// The rows of the table model as sqlite3 -csv prints them.
std::string ModelCsv(QSqlTableModel& model) {
  while (model.canFetchMore()) model.fetchMore();
  // Fetches every pending batch first, because rowCount only counts rows that have already been
  // fetched.
  std::string out;
  for (int r = 0; r < model.rowCount(); ++r) {
    for (int c = 0; c < model.columnCount(); ++c) {
      if (c) out += ",";
      // A NULL value turns into empty text, which matches the empty field sqlite3 -csv prints for
      // NULL.
      const QString text = model.data(model.index(r, c)).toString();
      // Only fields holding a comma, a quote or a newline are quoted, and inner quotes are
      // doubled, as sqlite3 does. For example, Cy "C" becomes "Cy ""C""" and Bob, Jr. becomes
      // "Bob, Jr.".
      if (text.contains(',') || text.contains('"') || text.contains('\n')) {
        QString q = text;
        q.replace("\"", "\"\"");
        out += "\"" + q.toStdString() + "\"";
      } else {
        out += text.toStdString();
      }
    }
    out += "\n";
  }
  return out;
}

class Database : public ::testing::Test {
 protected:
  // Makes sure the application exists before every test, so the driver plugin paths are set up
  // before the first Connect.
  void SetUp() override { CoreApp(); }
};

TEST_F(Database, SqliteListsTheUserTablesAndViewsAsSqlite3Does) {
  const fs::path file = MakeSqlite(FreshDir("list"));
  TDbConnection c;
  SqliteParams(c, file);
  c.Connect();
  ASSERT_TRUE(c.Connected());
  // .tables prints names in columns, so they are read as whitespace-separated words and sorted to
  // compare with TableNames, which is expected to come back sorted.
  std::istringstream listed(Shell("sqlite3 " + Quoted(file) + " .tables"));
  std::vector<std::string> expected;
  for (std::string n; listed >> n;) expected.push_back(n);
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> got;
  for (const UString& n : c.TableNames()) got.push_back(U8(n));
  EXPECT_EQ(got, expected);
  // The sqlite_sequence table that AUTOINCREMENT creates must not be listed. The view is listed
  // alongside the tables.
  EXPECT_EQ(got, (std::vector<std::string>{"adults", "counters", "empty", "people"}));
}

TEST_F(Database, TableRowsEqualSqlite3CsvAndBinaryColumnsAreKnown) {
  const fs::path file = MakeSqlite(FreshDir("rows"));
  TDbConnection c;
  SqliteParams(c, file);
  c.Connect();
  TDbTable t(c);
  for (const char* table : {"people", "adults"}) {
    SCOPED_TRACE(table);
    t.TableName = plat::FromUtf8(table);
    t.Open();
    ASSERT_TRUE(t.Active());
    const std::string cols = std::string(table) == "people" ? "id,name,age,quote(photo)" : "*";
    // The photo column as the model shows bytes is not text; compare the others.
    if (std::string(table) == "people") {
      EXPECT_EQ(t.FieldCount(), 4);
      // INTEGER and TEXT columns both report fkOther; only the BLOB column is told apart.
      EXPECT_EQ(t.FieldKind(0), TDbFieldKind::fkOther);
      EXPECT_EQ(t.FieldKind(1), TDbFieldKind::fkOther);
      EXPECT_EQ(t.FieldKind(3), TDbFieldKind::fkBlob);
      const std::string csv = Shell("sqlite3 -csv " + Quoted(file) + " 'SELECT id,name,age FROM people'");
      // Drops the photo column from the model so its three columns line up with the three-column
      // SELECT.
      t.Model()->removeColumn(3);
      EXPECT_EQ(ModelCsv(*t.Model()), csv);
    } else {
      const std::string csv = Shell("sqlite3 -csv " + Quoted(file) + " 'SELECT " + cols + " FROM " + table + "'");
      EXPECT_EQ(ModelCsv(*t.Model()), csv);
    }
    t.Close();
    // Closing releases the model, so Model() gives null until the next Open.
    EXPECT_EQ(t.Model(), nullptr);
  }
  t.TableName = u"empty";
  t.Open();
  EXPECT_EQ(t.Model()->rowCount(), 0);
  EXPECT_EQ(t.FieldName(1), u"pic");
  // A column declared with type PICTURE is reported as fkGraphic.
  EXPECT_EQ(t.FieldKind(1), TDbFieldKind::fkGraphic);
}

TEST_F(Database, TableNamesAreQuotedNotPastedIntoSql) {
  const fs::path file = MakeSqlite(FreshDir("quote"));
  TDbConnection c;
  SqliteParams(c, file);
  c.Connect();
  TDbTable t(c);
  // The first two names carry SQL after a separator or a closing quote. Each must fail as an
  // unknown table rather than run.
  for (const char16_t* name : {u"people; DROP TABLE people", u"people\" ; DROP TABLE people; --", u"nosuch"}) {
    t.TableName = name;
    EXPECT_THROW(t.Open(), plat::EDatabaseError);
    EXPECT_FALSE(t.Active());
  }
  // The people table still holds all three rows, so no statement inside a name was executed.
  EXPECT_EQ(Shell("sqlite3 " + Quoted(file) + " 'SELECT count(*) FROM people'"), "3\n");

  // Names that need quoting open as they are listed.
  const fs::path odd = file.parent_path() / "odd.sdb";
  // Square brackets let the table name contain quotes, spaces and a semicolon.
  std::ofstream(file.parent_path() / "odd.sql") << "CREATE TABLE [a \"q\" ; b](x);INSERT INTO [a \"q\" ; b] VALUES(7);";
  Shell("sqlite3 " + Quoted(odd) + " < " + Quoted(file.parent_path() / "odd.sql"));
  TDbConnection c2;
  SqliteParams(c2, odd);
  c2.Connect();
  // The name is listed raw, without the brackets, and opening exactly that name must work.
  ASSERT_EQ(c2.TableNames(), std::vector<UString>{u"a \"q\" ; b"});
  TDbTable t2(c2);
  t2.TableName = c2.TableNames().front();
  t2.Open();
  EXPECT_EQ(t2.Model()->data(t2.Model()->index(0, 0)).toInt(), 7);
}

// Connections that fail: the message names the file, and listing the tables
// afterwards raises the same failure.
TEST_F(Database, FailedConnectionsNameTheFileAndListingRaisesTheirError) {
  const fs::path dir = FreshDir("fail");
  const fs::path garbage = dir / "garbage.sdb";
  // 4096 bytes of 'x' do not start with a SQLite header, so opening the file fails.
  std::ofstream(garbage) << std::string(4096, 'x');
  const fs::path missing = dir / "missing.sdb";
  // Each case holds the connection parameters, the path the message must contain and a fragment of
  // the expected fault.
  struct TCase {
    std::vector<UString> params;
    std::string file, fault;
  } cases[] = {
      {{u"DriverID=SQLite", u"Database=" + plat::FromUtf8(garbage.string())}, garbage.string(), "not a database"},
      {{u"DriverID=SQLite", u"Database=" + plat::FromUtf8(missing.string())}, missing.string(), "does not exist"},
      // A local Firebird path holding ":" is still a file, not a server name.
      {{u"DriverID=FB", u"User_Name=sysdba", u"Database=" + plat::FromUtf8((dir / "a:b.fdb").string())},
       (dir / "a:b.fdb").string(), "does not exist"},
      {{u"Database=" + plat::FromUtf8((dir / "x.dbf").string())}, (dir / "x.dbf").string(),
       "No database driver for .dbf files"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.file);
    TDbConnection c;
    c.Params() = k.params;
    std::string message;
    try {
      c.Connect();
    } catch (const plat::EDatabaseError& e) {
      message = U8(e.Message());
    }
    EXPECT_FALSE(c.Connected());
    EXPECT_NE(message.find(k.file), std::string::npos) << message;
    EXPECT_NE(message.find(k.fault), std::string::npos) << message;
    // A failed connection keeps its error, and listing the tables must rethrow it word for word
    // rather than return a list.
    try {
      c.TableNames();
      ADD_FAILURE() << "listing over a failed connection returned";
    } catch (const plat::EDatabaseError& e) {
      EXPECT_EQ(U8(e.Message()), message);
    }
  }
  // SQLite creates missing files when it opens them by default, so the connection must open
  // without creating the file.
  EXPECT_FALSE(fs::exists(missing)) << "connecting must not create the file";
}

TEST_F(Database, AccessPathThatCouldAddKeysIsRefused) {
  // A space and '=' pass through unchanged inside the DBQ value.
  EXPECT_EQ(U8(TDbConnection::AccessConnectString(u"/data/a b=c.mdb")), "DRIVER={MDBTools};DBQ=/data/a b=c.mdb;");
  // A ';' would end DBQ and start a new key such as PWD. Braces and line breaks are refused as
  // well.
  for (const char16_t* path : {u"/data/a;PWD=x.mdb", u"/data/{a}.mdb", u"/data/a\nb.mdb"})
    EXPECT_THROW(TDbConnection::AccessConnectString(path), plat::EDatabaseError) << U8(path);
}

using TEnv = testsupport::TScopedEnv;

TEST_F(Database, AccessWithoutTheOdbcDriverGivesTheDriverMessage) {
  const fs::path dir = FreshDir("noodbc");
  const fs::path file = dir / "a.mdb";
  std::ofstream(file) << "not an access file";
  // HOME also points at the empty directory, so no user-level ODBC driver list can supply the
  // driver either.
  TEnv sys("ODBCSYSINI", dir.string());  // an odbcinst.ini naming no driver
  TEnv home("HOME", dir.string());
  TDbConnection c;
  c.Params() = {u"DriverID=MSAcc", u"Database=" + plat::FromUtf8(file.string())};
  try {
    c.Connect();
    FAIL() << "connected without a driver";
  } catch (const plat::EDatabaseError& e) {
    EXPECT_EQ(U8(e.Message()),
              "No database driver for .mdb files: the MDBTools ODBC driver (odbc-mdbtools) is not installed.");
  }
  // DriverMissing lets callers tell a missing driver apart from a file that failed to open.
  EXPECT_TRUE(c.DriverMissing());
}

TEST_F(Database, AccessFileThatDoesNotOpenFailsWithoutShowingThePassword) {
  // Skips rather than fails when the driver is absent, because the broken-file path needs the
  // driver to get past loading.
  if (!TDbConnection::OdbcDriverInstalled(u"MDBTools")) GTEST_SKIP() << "the MDBTools ODBC driver is not installed";
  const fs::path file = FreshDir("mdb") / "broken.mdb";
  std::ofstream(file) << std::string(2048, '\x01');
  TDbConnection c;
  c.Params() = {u"DriverID=MSAcc", u"Database=" + plat::FromUtf8(file.string()), u"Password=Zq7-secret"};
  try {
    c.Connect();
    FAIL() << "a broken file connected";
  } catch (const plat::EDatabaseError& e) {
    const std::string m = U8(e.Message());
    EXPECT_NE(m.find(file.string()), std::string::npos) << m;
    // The password given in the parameters must not appear in the message, even though the file
    // path does.
    EXPECT_EQ(m.find("Zq7-secret"), std::string::npos) << m;
  }
  // The driver was found, so this failure must not be reported as a missing driver.
  EXPECT_FALSE(c.DriverMissing());
}

}  // namespace
