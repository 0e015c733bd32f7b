#pragma once
// Database files through Qt Sql. A connection is set up from "Name=Value"
// parameters, as the Spread Sheets tab writes them:
//
//   DriverID   SQLite -> QSQLITE; MSAcc -> QODBC over the MDBTools ODBC
//              driver; IB and FB -> QIBASE; MySQL -> QMYSQL
//   Database   the file (for MySQL, the database named by the file's stem)
//   Server     host (MySQL); User_Name, Password; CharacterSet (FB)
//
// Passwords reach the driver's password and nothing else: never a connect
// string, a message or a log. The file path reaches an ODBC connect string
// only when it cannot end its value or add a key. A table is a QSqlTableModel over the connection;
// its name is quoted by the driver, never pasted into SQL.

#include <memory>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/UString.h"

class QSqlTableModel;
class QString;

namespace plat {

// The kind of a table column as the grid treats it.
enum class TDbFieldKind { fkOther, fkBlob, fkGraphic };

class TDbConnection {
 public:
  TDbConnection();
  ~TDbConnection();
  TDbConnection(const TDbConnection&) = delete;
  TDbConnection& operator=(const TDbConnection&) = delete;

  // "Name=Value" entries, in the order set; a later entry of a name wins.
  std::vector<UString>& Params() { return params_; }
  UString Param(UStringView name) const;

  // Opens the database. Throws EDatabaseError naming the file when it cannot
  // be opened, when the kind's driver is missing ("No database driver for
  // <ext> files: <driver> is not installed.") or for a kind with no driver.
  void Connect();
  void Disconnect();
  bool Connected() const;
  // The last Connect failed because the kind's driver is not installed.
  bool DriverMissing() const;

  // The user's tables and views, sorted by name; no system tables. Over a
  // connection that failed, throws that failure again (it names the file).
  std::vector<UString> TableNames() const;

  // Name of the Qt connection while connected (for the table).
  const QString& ConnectionName() const;

  // Where the ODBC driver manager looks for installed drivers
  // ($ODBCSYSINI/odbcinst.ini or /etc/odbcinst.ini, and ~/.odbcinst.ini);
  // true when one names the driver `name`.
  static bool OdbcDriverInstalled(UStringView name);
  // The ODBC connect string of an Access file. Throws EDatabaseError for a
  // path the driver could not read as one value (";", braces, controls).
  static UString AccessConnectString(UStringView path);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  std::vector<UString> params_;
};

class TDbTable {
 public:
  explicit TDbTable(TDbConnection& connection);
  ~TDbTable();
  TDbTable(const TDbTable&) = delete;
  TDbTable& operator=(const TDbTable&) = delete;

  UString TableName;

  // Opens the table over the connection; throws EDatabaseError with the
  // driver's message when the connection is down or the table cannot be read.
  void Open();
  void Close();
  bool Active() const { return active_; }

  // The open table's columns.
  int FieldCount() const;
  UString FieldName(int index) const;
  TDbFieldKind FieldKind(int index) const;

  // The rows (fetched as they are shown); empty while closed.
  QSqlTableModel* Model() const { return model_.get(); }

 private:
  TDbConnection& connection_;
  std::unique_ptr<QSqlTableModel> model_;
  std::vector<TDbFieldKind> kinds_;
  bool active_ = false;
};

}  // namespace plat
