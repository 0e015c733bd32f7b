// The Spread Sheets tab over real database servers: a private MariaDB server
// and Firebird databases that tests/support/db/dbserver.sh starts and fills.
#include "app/SpreadSheetsTab.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QSqlTableModel>
#include <QTableView>
#include <QTcpServer>
#include <QTime>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "platform/ui/DvxGrid.h"
#include "support/DbServers.h"
#include "support/ScopedEnv.h"

namespace dbserverstest {

using apptest::MessageOf;

using namespace apptest;
using testsupport::DbServer;
using testsupport::TDbServer;
using testsupport::TScopedEnv;

// A cell as the database's own client prints it in batch mode: NULL, dates in
// ISO form, bytes as upper-case hex; a number as the client prints it when the
// two are equal as numbers.
std::string CellText(const QVariant& v, const std::string& printed) {
  // A null is checked before the type, so a NULL cell prints as "NULL" as the clients print it.
  if (v.isNull()) return "NULL";
  switch (v.metaType().id()) {
    // Upper-case hex matches MariaDB's HEX(): the bytes 0x00 0xFF give "00FF".
    case QMetaType::QByteArray: return v.toByteArray().toHex().toUpper().toStdString();
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate).toStdString();
    // A space, not ISO's "T", stands between date and time, as both clients print a timestamp.
    case QMetaType::QDateTime: return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
    case QMetaType::QTime: return v.toTime().toString("HH:mm:ss").toStdString();
    case QMetaType::Double:
    case QMetaType::Float: {
      char* end = nullptr;
      // strtod must consume the whole printed text (end at its terminator) and give the same
      // double; then the client's spelling is kept, e.g. "0.1" for 0.1 rather than
      // "0.10000000000000001".
      const double expected = std::strtod(printed.c_str(), &end);
      // The empty check matters: strtod of "" gives 0 with end at the terminator, so a zero would
      // otherwise print as "".
      if (!printed.empty() && *end == 0 && expected == v.toDouble()) return printed;
      // With no matching client text, as when no lines are given, 17 significant digits print the
      // double exactly.
      return QString::number(v.toDouble(), 'g', 17).toStdString();
    }
    default: return v.toString().toStdString();
  }
}

// Splits on '\n' only; a last line without a newline is kept, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Always gives at least one cell: "" gives {""}, and "a\t\tb" gives {"a", "", "b"}.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  // Each tab ends a cell; the search resumes just past it.
  for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) out.push_back(line.substr(at, tab - at));
  out.push_back(line.substr(at));
  return out;
}

// The model's rows, cells joined by tabs, beside the client's lines.
std::vector<std::string> ModelLines(QAbstractItemModel& model, const std::vector<std::string>& printed) {
  while (model.canFetchMore({})) model.fetchMore({});
  std::vector<std::string> out;
  // rowCount counts every row here because the loop above drained the model's lazy fetching first.
  for (int r = 0; r < model.rowCount(); ++r) {
    // A model row past the client's output gets no client cells, so its doubles fall back to 17
    // digits.
    const std::vector<std::string> cells =
        r < static_cast<int>(printed.size()) ? Split(printed[static_cast<size_t>(r)]) : std::vector<std::string>();
    std::string line;
    for (int c = 0; c < model.columnCount(); ++c) {
      const std::string given = c < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(c)] : std::string();
      // A tab goes before every cell but the first, as the clients separate columns.
      line += (c ? "\t" : "") + CellText(model.data(model.index(r, c)), given);
    }
    out.push_back(line);
  }
  return out;
}

// The type names of the values of the model's first row.
std::string RowTypes(QAbstractItemModel& model) {
  std::string out;
  for (int c = 0; c < model.columnCount(); ++c)
    out += std::string(c ? "," : "") + model.data(model.index(0, c)).metaType().name();
  return out;
}

}  // namespace dbserverstest

using namespace dbserverstest;

class DatabaseServers : public ::testing::Test {
 protected:
  // Dialogs are scripted before the program runs, and each test gets a fresh folder and a portable
  // home in it.
  void SetUp() override {
    ScriptDialogs();
    dir_ = FreshDir("dbservers");
    run_.emplace(Portable(dir_ / "home"));
    tab_ = run_->Main().SpreadSheets;
    // A null tab fails SetUp, so the test body does not run.
    ASSERT_NE(tab_, nullptr);
    run_->Main().TabControl1->setCurrentWidget(run_->Main().TabSprdShts);
  }
  // The program run ends here, before the next test starts its own.
  void TearDown() override { run_.reset(); }

  app::TSpreadSheetsTab& Tab() { return *tab_; }
  // One letter per visible grid: "2" means only Grid2 shows, "" that none do.
  std::string Shown() {
    std::string s;
    if (Tab().Grid1->isVisible()) s += "1";
    if (Tab().Grid2->isVisible()) s += "2";
    if (Tab().GridExl1->isVisible()) s += "X";
    return s;
  }
  std::vector<std::string> Chooser() {
    std::vector<std::string> out;
    for (int i = 0; i < Tab().CMBDATATBL->count(); ++i) out.push_back(Tab().CMBDATATBL->itemText(i).toStdString());
    return out;
  }
  // Picks the table in the chooser as a user does.
  QAbstractItemModel& Choose(const std::string& table) {
    // findText gives -1 for an absent table; the EXPECT reports it and the test goes on.
    const int i = Tab().CMBDATATBL->findText(QString::fromStdString(table));
    EXPECT_GE(i, 0) << table;
    Tab().CMBDATATBL->setCurrentIndex(i);
    Tab().CMBDATATBLChange();
    EXPECT_EQ(Shown(), "2");
    // The grid must show the table component's model, so the model returned is the chosen table's.
    EXPECT_EQ(Tab().Grid2->model(), Tab().FDTable1.Model());
    return *Tab().Grid2->model();
  }
  static plat::UString P(const fs::path& p) { return plat::FromUtf8(p.string()); }

  fs::path dir_;
  std::optional<TProgramRun> run_;
  app::TSpreadSheetsTab* tab_ = nullptr;
};

// ---------------------------------------------------------------- MariaDB

namespace dbserverstest {

// The client library takes the socket and the password of a program that
// names none from its environment, as the mariadb client does.
const TDbServer& MariaDb() { return DbServer("mariadb"); }

// --no-defaults ignores option files; --batch with --skip-column-names prints only rows, tab
// separated; stderr is joined so a client error shows in the compared lines.
std::string MariaDbClient(const TDbServer& s, const std::string& sql) {
  return testsupport::Shell("mariadb --no-defaults --socket='" + s.Value("socket") + "' --batch --skip-column-names " +
                            s.Value("database") + " -e \"" + sql + "\" 2>&1");
}

}  // namespace dbserverstest

TEST_F(DatabaseServers, MariaDbTablesShowInTheGridWithTheValuesAndTypesTheServerHolds) {
  const TDbServer& server = MariaDb();
  if (!server.Running) GTEST_SKIP() << "the MariaDB server cannot start: " << server.Reason;
  // The variables hold only for this test's scope and are what the client library reads.
  TScopedEnv socket("MYSQL_UNIX_PORT", server.Value("socket"));
  TScopedEnv password("MYSQL_PWD", server.Password);
  // The file names the database.
  Tab().OpenGridFile(P(dir_ / (server.Value("database") + ".sql")));
  EXPECT_EQ(Tab().FDConnection1.Param(u"DriverID"), u"MySQL");
  EXPECT_EQ(Tab().FDConnection1.Param(u"Server"), u"localhost");
  EXPECT_EQ(Shown(), "2");
  const std::vector<std::string> tables = Lines(MariaDbClient(server, "SHOW TABLES"));
  EXPECT_EQ(tables, (std::vector<std::string>{"big", "blobs", "dates", "numbers", "texts"}));
  EXPECT_EQ(Chooser(), tables);

  struct TTable {
    std::string name, select, types;
  } cases[] = {
      {"numbers", "*", "int,int,qlonglong,double,double"},
      {"texts", "*", "int,QString,QString"},
      // Qt gives a TIME as text: MariaDB's run past 24 hours.
      {"dates", "*", "int,QDate,QDateTime,QString"},
      {"blobs", "id, HEX(data)", "int,QByteArray"},
      {"big", "*", "int,QString"},
  };
  for (const TTable& t : cases) {
    SCOPED_TRACE(t.name);
    QAbstractItemModel& model = Choose(t.name);
    const std::vector<std::string> printed =
        Lines(MariaDbClient(server, "SELECT " + t.select + " FROM " + t.name + " ORDER BY 1"));
    // An empty client output would make the comparison below vacuous, so it stops the case.
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(ModelLines(model, printed), printed);
    EXPECT_EQ(RowTypes(model), t.types);
  }
  // The last table chosen is "big"; ModelLines fetched all of its rows.
  EXPECT_EQ(Tab().Grid2->model()->rowCount(), 10000);
}

// The client library reads the socket's name once per process, so the case of
// a server that is not running opens the file in a test program of its own.
TEST_F(DatabaseServers, MariaDbServerThatIsNotRunningGivesTheErrorWithoutThePassword) {
  // Set only in the child run below: that run opens the file and prints the message for the parent
  // to read.
  if (const char* file = std::getenv("DVX_DBSERVERS_OPEN")) {
    std::printf("message: %s\n", MessageOf([&] { Tab().OpenGridFile(plat::FromUtf8(file)); }).c_str());
    EXPECT_EQ(Shown(), "");
    return;
  }
  const fs::path file = dir_ / "dvx_shop.sql";
  // The process id makes the password text unique, so finding it in the message can only come from
  // the environment.
  const std::string wrong = "Wrong-Kq4-" + std::to_string(::getpid());
  // No server listens on this socket path.
  const fs::path absent = dir_ / "absent.sock";
  // The test's own executable is run again, filtered to this one test, with the variables set on
  // its command line.
  const std::string out = testsupport::Shell(
      "DVX_DBSERVERS_OPEN='" + file.string() + "' MYSQL_UNIX_PORT='" + absent.string() + "' MYSQL_PWD='" + wrong + "' '" +
      fs::read_symlink("/proc/self/exe").string() +
      "' --gtest_filter=DatabaseServers.MariaDbServerThatIsNotRunningGivesTheErrorWithoutThePassword 2>&1");
  const size_t at = out.find("message: ");
  ASSERT_NE(at, std::string::npos) << out;
  // 9 is the length of "message: "; with no newline after it, find gives npos and substr takes the
  // rest.
  const std::string m = out.substr(at + 9, out.find('\n', at) - at - 9);
  EXPECT_NE(m.find(file.string() + ": the database cannot be opened (Can't connect to local server through socket '" +
                   absent.string() + "'"),
            std::string::npos)
      << m;
  EXPECT_EQ(m.find(wrong), std::string::npos) << m;
  // The child's own checks must pass too.
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST_F(DatabaseServers, MariaDbWrongPasswordGivesTheErrorWithoutThePassword) {
  const fs::path file = dir_ / "dvx_shop.sql";
  const std::string wrong = "Wrong-Kq4-" + std::to_string(::getpid());
  const TDbServer& server = MariaDb();
  if (!server.Running) GTEST_SKIP() << "the MariaDB server cannot start: " << server.Reason;
  TScopedEnv socket("MYSQL_UNIX_PORT", server.Value("socket"));
  TScopedEnv password("MYSQL_PWD", wrong);
  // MessageOf captures the message the open reports.
  const std::string m = MessageOf([&] { Tab().OpenGridFile(P(file)); });
  EXPECT_NE(m.find(file.string() + ": the database cannot be opened (Access denied for user '" + server.Value("user") +
                   "'@'localhost' (using password: YES)"),
            std::string::npos)
      << m;
  EXPECT_EQ(m.find(wrong), std::string::npos) << m;
  // The server's real password must not leak either.
  EXPECT_EQ(m.find(server.Password), std::string::npos) << m;
  EXPECT_EQ(Shown(), "");
}

// ---------------------------------------------------------------- Firebird

namespace dbserverstest {

// The rows isql-fb prints in list mode, cells joined by tabs as the MariaDB
// client prints them: NULL for <null>, times without their fraction of zeros.
std::vector<std::string> IsqlRows(const fs::path& file, std::string sql) {
  // Each '$' gets a backslash so the shell's double quotes keep it: "RDB$RELATIONS" becomes
  // "RDB\$RELATIONS"; adding 2 skips the inserted backslash and the '$'.
  for (size_t at = 0; (at = sql.find('$', at)) != std::string::npos; at += 2) sql.insert(at, "\\");
  // SET LIST ON prints one "NAME value" line per column, with a blank line between records.
  const std::string out = testsupport::Shell("printf '%s' \"SET LIST ON; " + sql + ";\" | isql-fb -q -ch utf8 -u SYSDBA '" +
                                             file.string() + "' 2>&1");
  std::vector<std::string> rows;
  std::string row;
  bool open = false;
  for (const std::string& line : Lines(out)) {
    // A blank line ends a record; open tells whether the record holds a cell yet.
    if (line.empty()) {
      if (open) rows.push_back(row);
      row.clear();
      open = false;
      continue;
    }
    const size_t gap = line.find(' ');
    // The value starts after the first space and the run of spaces that follows it: "PRICE
    // 12.5" gives "12.5"; a line with no space, or only spaces after the name, gives "".
    std::string value = gap == std::string::npos ? std::string() : line.substr(line.find_first_not_of(' ', gap) == std::string::npos ? line.size() : line.find_first_not_of(' ', gap));
    if (value == "<null>") value = "NULL";
    // The ':' restricts this to times: "10:20:30.0000" gives "10:20:30", while "1.0000" stays.
    if (value.size() > 5 && value.ends_with(".0000") && value.find(':') != std::string::npos) value.resize(value.size() - 5);
    row += (open ? "\t" : "") + value;
    open = true;
  }
  // A last record with no blank line after it is still kept.
  if (open) rows.push_back(row);
  return rows;
}

}  // namespace dbserverstest

TEST_F(DatabaseServers, FirebirdTablesShowInTheGridWithTheValuesAndTypesTheDatabaseHolds) {
  const TDbServer& server = DbServer("firebird");
  if (!server.Running) GTEST_SKIP() << "the Firebird database cannot be made: " << server.Reason;
  // The grid opens a copy: the embedded engine keeps the file it opened to itself.
  const fs::path made = server.Value("database");
  const fs::path file = dir_ / "shop.fdb";
  // copy_file fails if the target exists; the fixture's folder is fresh.
  fs::copy_file(made, file);
  // The grid opens the copy, while IsqlRows reads the original database.
  Tab().OpenGridFile(P(file));
  EXPECT_EQ(Tab().FDConnection1.Param(u"DriverID"), u"FB");
  EXPECT_EQ(Shown(), "2");
  const std::vector<std::string> tables = {"BIG", "BLOBS", "DATES", "NUMBERS", "TEXTS"};
  EXPECT_EQ(Chooser(), tables);
  // Counting the user relations shows the chooser lists every table the database holds.
  EXPECT_EQ(IsqlRows(made, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"),
            std::vector<std::string>{std::to_string(tables.size())});
  struct TTable {
    std::string name, types;
  } cases[] = {
      {"NUMBERS", "int,int,qlonglong,double,double"},
      {"TEXTS", "int,QString,QString"},
      {"DATES", "int,QDate,QDateTime,QTime"},
      {"BIG", "int,QString"},
  };
  for (const TTable& t : cases) {
    SCOPED_TRACE(t.name);
    QAbstractItemModel& model = Choose(t.name);
    const std::vector<std::string> printed = IsqlRows(made, "SELECT * FROM " + t.name + " ORDER BY 1");
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(ModelLines(model, printed), printed);
    EXPECT_EQ(RowTypes(model), t.types);
  }
  // isql-fb shows no bytes of a binary BLOB: they are the ones the database was made with.
  QAbstractItemModel& blobs = Choose("BLOBS");
  // With no client lines, doubles would print with 17 digits; only the int and hex bytes columns
  // show here.
  EXPECT_EQ(ModelLines(blobs, {}), (std::vector<std::string>{"1\t89504E470D0A1A0A", "2\t00FF00FF", "3\tNULL"}));
  EXPECT_EQ(RowTypes(blobs), "int,QByteArray");
  EXPECT_EQ(Tab().Grid2->columnWidth(1), 0);
}

TEST_F(DatabaseServers, FirebirdServerThatIsNotRunningGivesTheErrorWithoutThePassword) {
  // A loopback port that was free when asked for: no server listens there.
  QTcpServer probe;
  // Port 0 lets the system pick a free loopback port, which is closed again at once.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const int port = probe.serverPort();
  probe.close();
  // Firebird's host/port:path form names a database on a server at that port.
  const std::string name = "127.0.0.1/" + std::to_string(port) + ":" + (dir_ / "shop.fdb").string();
  const std::string m = MessageOf([&] { Tab().OpenGridFile(plat::FromUtf8(name)); });
  EXPECT_NE(m.find(name + ": the database cannot be opened ("), std::string::npos) << m;
  EXPECT_NE(m.find("127.0.0.1"), std::string::npos) << m;
  EXPECT_EQ(m.find("plumbtide"), std::string::npos) << m;
  // The connection does hold this password, so its absence from the message above is meaningful.
  EXPECT_EQ(Tab().FDConnection1.Param(u"Password"), u"plumbtide");
  EXPECT_EQ(Shown(), "");
}
