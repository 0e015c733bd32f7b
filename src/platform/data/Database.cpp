/*
 * Opens databases through Qt SQL drivers chosen by the DriverID parameter and exposes their tables
 * and columns. TDbConnection reads its key=value parameters and checks that the Qt driver is
 * installed, plus the ODBC driver for "MSAcc". It then registers a QSqlDatabase under a name
 * unique to the object and opens it, keeping any failure so later calls can report it. TDbTable
 * finds that connection by name, so Connect must succeed before Open; it builds a QSqlTableModel
 * and a kind for each column. Disconnect closes and removes the named connection, and Connect
 * calls it first so the name can be reused.
 */
#include "platform/data/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

namespace plat {

namespace {

// Both conversions reinterpret UTF-16 code units between QChar and char16_t and copy them.
QString Q(UStringView s) { return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size())); }
UString U(const QString& s) { return UString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())); }

// What a DriverID needs: the Qt driver, and its name as the user installs it.
struct TDriverKind {
  // Id is matched case-insensitively against DriverID; QtLabel is the text reported when QtDriver
  // is not available.
  const char16_t* Id;
  const char* QtDriver;
  const char16_t* QtLabel;
};

// IB and FB map to the same Qt driver and so share its message.
constexpr TDriverKind kDrivers[] = {
    {u"SQLite", "QSQLITE", u"the Qt SQLite driver (libqt6sql6-sqlite)"},
    {u"MSAcc", "QODBC", u"the Qt ODBC driver (libqt6sql6-odbc)"},
    {u"IB", "QIBASE", u"the Qt InterBase/Firebird driver (libqt6sql6-ibase)"},
    {u"FB", "QIBASE", u"the Qt InterBase/Firebird driver (libqt6sql6-ibase)"},
    {u"MySQL", "QMYSQL", u"the Qt MySQL driver (libqt6sql6-mysql)"},
};

constexpr char16_t kMdbOdbcDriver[] = u"MDBTools";
constexpr char16_t kMdbOdbcLabel[] = u"the MDBTools ODBC driver (odbc-mdbtools)";

// A linear, case-insensitive match: "sqlite" finds the SQLite entry, and an unknown or empty id
// gives nullptr.
const TDriverKind* FindDriver(UStringView id) {
  for (const TDriverKind& d : kDrivers)
    if (QString::compare(Q(id), Q(d.Id), Qt::CaseInsensitive) == 0) return &d;
  return nullptr;
}

// The extension of the file, lower case, with its point; "" without one.
UString ExtensionOf(UStringView path) {
  // Only the file name part is searched, so a dot in a directory does not count:
  // "/data.d/Shop.MDB" gives ".mdb" and "/data.d/notes" gives "".
  const QString file = QFileInfo(Q(path)).fileName();
  const qsizetype dot = file.lastIndexOf(u'.');
  return dot < 0 ? UString() : U(file.mid(dot).toLower());
}

// A remote InterBase/Firebird name ("host:path" or "host/port:path"); an
// absolute path is a local file, whatever it holds.
bool IsRemoteIbName(const QString& name) { return name.indexOf(u':') > 0 && !name.startsWith(u'/'); }

// Trims the driver's fault text and puts the file first, as in "x.db: the file does not exist.".
[[noreturn]] void Fail(UStringView file, const QString& fault) {
  throw EDatabaseError(UString(file) + u": " + U(fault.trimmed()));
}

bool IniNamesDriver(const QString& file, const QString& name) {
  // An ini file that cannot be opened is treated as naming no drivers.
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QTextStream in(&f);
  const QString wanted = "[" + name + "]";
  while (!in.atEnd()) {
    // A driver is listed when a trimmed line equals its section header "[name]", in any case.
    if (in.readLine().trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Atomic so connections made on different threads still get distinct names; the first one is
// numbered 1.
std::atomic<int> connectionCounter{0};

}  // namespace

struct TDbConnection::TImpl {
  // The name ties this object to its entry in Qt's global connection registry, and TDbTable looks
  // the connection up by it.
  QString name = QStringLiteral("dvx-db-%1").arg(++connectionCounter);
  bool open = false;
  std::optional<UString> failure;  // why the last Connect failed
  // Set only when Connect fails because a required driver is not installed.
  bool driverMissing = false;
  // The matched kDrivers id, used by TableNames to choose which catalogue tables to hide.
  UString driverId;
};

TDbConnection::TDbConnection() : impl_(std::make_unique<TImpl>()) {}

TDbConnection::~TDbConnection() {
  // Any exception from Disconnect is swallowed so that none leaves the destructor.
  try {
    Disconnect();
  } catch (...) {
  }
}

// Entries without "=" are skipped, keys match in any case, and the last match wins: with
// "Database=a" and "database=b" the result is "b". No match gives an empty string.
UString TDbConnection::Param(UStringView name) const {
  UString value;
  for (const UString& p : params_) {
    const size_t eq = p.find(u'=');
    if (eq == UString::npos) continue;
    if (QString::compare(Q(UStringView(p).substr(0, eq)), Q(name), Qt::CaseInsensitive) == 0) value = p.substr(eq + 1);
  }
  return value;
}

const QString& TDbConnection::ConnectionName() const { return impl_->name; }

bool TDbConnection::Connected() const { return impl_->open; }

bool TDbConnection::DriverMissing() const { return impl_->driverMissing; }

bool TDbConnection::OdbcDriverInstalled(UStringView name) {
  QStringList files;
  // Searches the system file first, $ODBCSYSINI (default /etc) joined with $ODBCINSTINI (default
  // odbcinst.ini), then ~/.odbcinst.ini; the first file that lists the driver ends the search.
  const QByteArray sysIni = qgetenv("ODBCSYSINI");
  const QByteArray instIni = qgetenv("ODBCINSTINI");
  const QString instName = instIni.isEmpty() ? QStringLiteral("odbcinst.ini") : QString::fromLocal8Bit(instIni);
  files << (sysIni.isEmpty() ? QStringLiteral("/etc") : QString::fromLocal8Bit(sysIni)) + "/" + instName;
  files << QDir::homePath() + "/.odbcinst.ini";
  for (const QString& f : files)
    if (IniNamesDriver(f, Q(name))) return true;
  return false;
}

UString TDbConnection::AccessConnectString(UStringView path) {
  // The MDBTools driver reads DBQ up to the next ";" and takes braces as part
  // of the name, so a path that could end the value early or add a key is
  // refused rather than passed.
  const QString value = Q(path);
  for (QChar c : value) {
    if (c == u';' || c == u'{' || c == u'}' || c.unicode() < 0x20) {
      throw EDatabaseError(UString(path) + u": the ODBC driver cannot open a file whose path holds \";\", braces or "
                                           u"control characters.");
    }
  }
  // For /x/shop.mdb this yields DRIVER={…};DBQ=/x/shop.mdb; with the name from kMdbOdbcDriver in
  // the braces.
  return U(QStringLiteral("DRIVER={%1};DBQ=%2;").arg(Q(kMdbOdbcDriver), value));
}

void TDbConnection::Connect() {
  // Closing any earlier connection frees its name for addDatabase; the previous failure state is
  // cleared as well.
  Disconnect();
  impl_->failure.reset();
  impl_->driverMissing = false;
  const UString file = Param(u"Database");
  const UString ext = ExtensionOf(file);
  try {
    const UString driverId = Param(u"DriverID");
    const TDriverKind* kind = FindDriver(driverId);
    if (!kind) {
      // An unknown DriverID is reported by the file's extension, or as "these" files when there is
      // none.
      throw EDatabaseError(file + u": No database driver for " + (ext.empty() ? UString(u"these") : ext) +
                           u" files.");
    }
    // Marks driverMissing as it builds the error, so callers can tell a missing driver from other
    // failures.
    const auto missing = [this, &ext](UStringView driver) {
      impl_->driverMissing = true;
      return EDatabaseError(u"No database driver for " + ext + u" files: " + UString(driver) + u" is not installed.");
    };
    if (!QSqlDatabase::isDriverAvailable(QString::fromLatin1(kind->QtDriver))) throw missing(kind->QtLabel);
    const UString id = kind->Id;
    if (id == u"MSAcc" && !OdbcDriverInstalled(kMdbOdbcDriver)) throw missing(kMdbOdbcLabel);

    const QString path = Q(file);
    // MySQL names and remote IB/FB names are not local files, so only the other cases are checked
    // on disk.
    const bool localFile = !(id == u"MySQL" || ((id == u"IB" || id == u"FB") && IsRemoteIbName(path)));
    if (localFile && !QFileInfo(path).isFile()) Fail(file, QStringLiteral("the file does not exist."));

    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(kind->QtDriver), impl_->name);
    if (id == u"SQLite") {
      db.setDatabaseName(path);
    } else if (id == u"MSAcc") {
      db.setDatabaseName(Q(AccessConnectString(file)));
    } else if (id == u"MySQL") {
      // MySQL serves databases by name: the file names the database.
      db.setDatabaseName(QFileInfo(path).completeBaseName());
    } else {
      db.setDatabaseName(path);
    }
    const UString server = Param(u"Server");
    if (!server.empty()) db.setHostName(Q(server));
    const UString user = Param(u"User_Name");
    if (!user.empty()) db.setUserName(Q(user));
    const UString password = Param(u"Password");
    if (!password.empty()) db.setPassword(Q(password));
    const UString charset = Param(u"CharacterSet");
    // The character set goes only to the InterBase/Firebird driver, upper-cased: utf8 becomes
    // ISC_DPB_LC_CTYPE=UTF8.
    if (!charset.empty() && kind->QtDriver == std::string_view("QIBASE"))
      db.setConnectOptions("ISC_DPB_LC_CTYPE=" + Q(charset).toUpper());
    if (!db.open()) Fail(file, "the database cannot be opened (" + db.lastError().text().trimmed() + ").");
    if (id == u"SQLite") {
      // SQLite opens any file lazily; reading its catalogue tells a database
      // from other bytes.
      QSqlQuery probe(db);
      if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QString fault = probe.lastError().text();
        // The query and the connection are released before Fail, because the catch below removes
        // the connection and Qt warns when a connection still in use is removed.
        probe = QSqlQuery();
        db.close();
        Fail(file, fault);
      }
    }
    // Set only after every check has passed, so a failed Connect leaves the connection closed.
    impl_->driverId = id;
    impl_->open = true;
  } catch (const Exception& e) {
    // Keeps the message for TableNames and removes any half-made registration so the next Connect
    // can add the name again; the exception still reaches the caller.
    impl_->failure = e.Message();
    if (QSqlDatabase::contains(impl_->name)) QSqlDatabase::removeDatabase(impl_->name);
    throw;
  }
}

void TDbConnection::Disconnect() {
  // Marked closed first, so Connected reports false even while the cleanup runs.
  impl_->open = false;
  if (QSqlDatabase::contains(impl_->name)) {
    {
      // The handle is scoped so it is destroyed before removeDatabase, which expects no copies of
      // the connection to remain.
      QSqlDatabase db = QSqlDatabase::database(impl_->name, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(impl_->name);
  }
}

std::vector<UString> TDbConnection::TableNames() const {
  if (!impl_->open) {
    // After a failed Connect, its own message is rethrown so the caller sees the cause rather than
    // a bare "not connected".
    if (impl_->failure) throw EDatabaseError(*impl_->failure);
    throw EDatabaseError(Param(u"Database") + u": not connected.");
  }
  QSqlDatabase db = QSqlDatabase::database(impl_->name, false);
  // Views are listed together with tables.
  QStringList names = db.tables(QSql::Tables) + db.tables(QSql::Views);
  if (db.lastError().isValid()) Fail(Param(u"Database"), db.lastError().text());
  std::vector<UString> out;
  for (const QString& n : names) {
    // Catalogue tables some drivers list among the user's.
    if (impl_->driverId == u"SQLite" && n.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive)) continue;
    if (impl_->driverId == u"MSAcc" && n.startsWith(QStringLiteral("MSys"), Qt::CaseInsensitive)) continue;
    out.push_back(U(n));
  }
  // Sorted by code unit, so case affects the order, and a name that appears in both lists
  // collapses to one.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---------------------------------------------------------------- table

TDbTable::TDbTable(TDbConnection& connection) : connection_(connection) {}

// Releases the model and the column kinds.
TDbTable::~TDbTable() { Close(); }

void TDbTable::Close() {
  // Leaves the object reusable: FieldCount drops to zero and FieldName returns empty strings.
  active_ = false;
  kinds_.clear();
  model_.reset();
}

void TDbTable::Open() {
  // Reopening starts from a closed state, so a failed Open leaves nothing active.
  Close();
  const UString file = connection_.Param(u"Database");
  if (!connection_.Connected()) throw EDatabaseError(file + u": not connected.");
  QSqlDatabase db = QSqlDatabase::database(connection_.ConnectionName(), false);
  auto model = std::make_unique<QSqlTableModel>(nullptr, db);
  // With OnFieldChange, the model writes each edited field to the database at once.
  model->setEditStrategy(QSqlTableModel::OnFieldChange);
  model->setTable(Q(TableName));
  // setTable leaves the table name or the record empty when no table is found; the driver's error
  // text is shown when it has one.
  if (model->tableName().isEmpty() || model->record().isEmpty()) {
    Fail(file, model->lastError().isValid() ? model->lastError().text()
                                            : QStringLiteral("no table named \"%1\".").arg(Q(TableName)));
  }
  if (!model->select()) Fail(file, model->lastError().text());

  // Declared column types tell pictures from other binary columns where the
  // driver keeps them.
  std::vector<QString> declared;
  if (db.driverName() == QStringLiteral("QSQLITE")) {
    QSqlQuery info(db);
    const QString quoted = db.driver()->escapeIdentifier(Q(TableName), QSqlDriver::TableName);
    // Column 2 of SQLite's table_info result is the declared type, upper-cased here for the tests
    // below; with other drivers, declared stays empty.
    if (info.exec("PRAGMA table_info(" + quoted + ")")) {
      while (info.next()) declared.push_back(info.value(2).toString().toUpper());
    }
  }
  const QSqlRecord record = model->record();
  for (int i = 0; i < record.count(); ++i) {
    // Declared types and record fields are paired by position, and a column with no declared type
    // gets an empty string.
    const QString type = i < static_cast<int>(declared.size()) ? declared[static_cast<size_t>(i)] : QString();
    TDbFieldKind kind = TDbFieldKind::fkOther;
    // Picture words win over BLOB, so a column declared "IMAGE BLOB" is fkGraphic. Outside SQLite,
    // only the QByteArray metatype gives fkBlob, and nothing gives fkGraphic.
    if (type.contains(QStringLiteral("IMAGE")) || type.contains(QStringLiteral("PICTURE")) || type.contains(QStringLiteral("GRAPHIC")))
      kind = TDbFieldKind::fkGraphic;
    else if (type.contains(QStringLiteral("BLOB")) || record.field(i).metaType().id() == QMetaType::QByteArray)
      kind = TDbFieldKind::fkBlob;
    kinds_.push_back(kind);
  }
  // The model is kept only after every check has passed, so an exception above leaves the table
  // closed.
  model_ = std::move(model);
  active_ = true;
}

// Counts the classified columns, so it is zero while the table is closed.
int TDbTable::FieldCount() const { return static_cast<int>(kinds_.size()); }

UString TDbTable::FieldName(int index) const {
  return model_ ? U(model_->record().fieldName(index)) : UString();
}

TDbFieldKind TDbTable::FieldKind(int index) const {
  // An out-of-range index gives fkOther rather than failing.
  return index >= 0 && index < FieldCount() ? kinds_[static_cast<size_t>(index)] : TDbFieldKind::fkOther;
}

}  // namespace plat
