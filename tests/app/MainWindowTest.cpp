#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include "AppTestSupport.h"
#include "PressAsUser.h"
#include "app/DataFiles.h"
#include "app/DocumentEditor.h"
#include "platform/data/DataPacket.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/RichEditorWidget.h"
#include "platform/ui/QtText.h"

using namespace apptest;
using plat::UString;

namespace {

// The field names of a data file, read by Python's XML reader.
std::string FieldNames(const fs::path& file) {
  return Shell(DVX_TEST_PYTHON " -c \"import xml.etree.ElementTree as E; r=E.parse('" + file.string() +
               "').getroot(); print(','.join(f.get('name') for f in r.find('fields')), len(r.find('rows')))\"");
}

std::string XPath(const fs::path& file, const std::string& expr) {
  std::string out = Shell("xmllint --xpath '" + expr + "' " + file.string() + " 2>&1");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

const char* kOptionsFields =
    "ID,Style,UseHGrid,UseVGrid,FromEMail,ToEMail1,ToEMail2,ToEMail3,ToEMail4,ToEMail5,ToEMail6,ToEMail7,ToEMail8,"
    "ToEMail9,ToEMail10,UseToEMail,ImageWidth,ImageHeight,RTEColor,GridFontClr,LetterColor,CloudTrnpath,"
    "LANFileDwnPath,LastPhoto,LastDocument,LastDatabase,LocalUser,Left,Top,Height,Width,LastUpdated";

}  // namespace

TEST(MainWindow, FirstStartWithAnEmptyFolder) {
  ScriptDialogs();
  fs::path home = FreshDir("first");
  std::ofstream(home / "google.ini") << "[tokens]\nAccess=old\n";
  TProgramRun run(Portable(home));
  app::TDravix1& w = run.Main();

  EXPECT_EQ(run.Caption(), "Dravix Utility for Windows - 37");
  EXPECT_TRUE(fs::is_directory(home / "DownLoads"));
  EXPECT_EQ(w.DWNLDPICTPATH, plat::FromUtf8(home.string()) + u"/DownLoads/");
  EXPECT_FALSE(fs::exists(home / "google.ini"));
  EXPECT_EQ(w.HELPPATH, plat::FromUtf8(ShareDir().string()) + u"/Help/");

  fs::path options = home / "Options.cds";
  ASSERT_TRUE(fs::exists(options));
  EXPECT_EQ(FieldNames(options), std::string(kOptionsFields) + " 0\n");
  EXPECT_EQ(XPath(options, "count(/dataset/fields/field)"), "32");
  EXPECT_EQ(XPath(options, "count(//row)"), "0");
  EXPECT_EQ(XPath(options, "string(/dataset/fields/field[32]/@name)"), "LastUpdated");

  // The four tabs, the editor on the first, which is current.
  QTabWidget* tabs = w.TabControl1;
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0), "Edit Document");
  EXPECT_EQ(tabs->tabText(1), "Drawings/Images");
  EXPECT_EQ(tabs->tabText(2), "Spread Sheets");
  EXPECT_EQ(tabs->tabText(3), "LAN / Cloud / EMail");
  EXPECT_EQ(tabs->currentWidget(), w.TabDocuments);
  EXPECT_EQ(w.RichEditor1().Widget()->objectName(), "RichEditor1");
  EXPECT_EQ(w.RichEditor1().Widget()->parentWidget(), w.TabDocuments);
  EXPECT_NE(dynamic_cast<richedit::TRichEditorWidget*>(w.RichEditor1().Widget()), nullptr);
  w.DOptionsBtn->click();
  EXPECT_TRUE(run.Options().isVisible());
  // Switching to the spreadsheets before anything is open blanks the status label.
  w.Label1->setText("x");
  tabs->setCurrentWidget(w.TabSprdShts);
  EXPECT_EQ(w.Label1->text(), "");

  run.Close();
  EXPECT_EQ(FieldNames(home / "Favorites.cds"),
            "ID,RecordType,Name,Description,Path,IconPath,Priority,Group,Type,SearchWord,Comments,LastUpdated 0\n");
  EXPECT_EQ(FieldNames(home / "EMailCfg.cds"),
            "AccountName,POPServer,POPPort,POPAccount,POPPassword,EMailAddress,SMTPServer,SMTPPort,SMTPType,"
            "SMTPAccount,SMTPPassword,LastUpdated 0\n");
  EXPECT_EQ(FieldNames(home / "EMailAddr.cds"), "ID,EMailName,EMailAddr,DateCreated,LastUpdated 0\n");
  // The groups window seeds its ten groups at the first start.
  EXPECT_EQ(FieldNames(home / "Groups.cds"), "ID,Name,Description,IconPath,DateCreated 10\n");
  // Closing without an options record leaves none.
  EXPECT_EQ(XPath(options, "count(//row)"), "0");
}

TEST(MainWindow, FileTypeTables) {
  app::TFileTypeTables t;
  t.FillFileTypeTables();
  EXPECT_EQ(t.EXT_PICT_ARR[t.LASTPICTURE], u"ICNS");
  EXPECT_EQ(t.EXT_MULT_ARR[t.LASTMEDIA], u"MPG");
  EXPECT_EQ(t.EXT_TEXT_ARR[t.LASTTEXT], u"CSV");
  EXPECT_EQ(t.EXT_DATA_ARR[t.LASTDATA], u"XLSX");
  EXPECT_EQ(t.EXT_DATA_ARR[7], u"DBF");
  EXPECT_EQ(std::count(t.WKFILTER.begin(), t.WKFILTER.end(), u'|'), 34);
  EXPECT_EQ(t.WKFILTER.back(), u'|');
  EXPECT_EQ(t.WKFILTER.find(u"All Files"), UString::npos);
}

TEST(MainWindow, FilesLandInTheXdgFoldersWithTheirModes) {
  ScriptDialogs();
  fs::path home = FreshDir("xdg");
  auto start = [&] {
    TProgramRun run(app::TAppPaths::FromEnvironment(::getenv, ShareDir()));
    EXPECT_EQ(run.Caption(), "Dravix Utility for Windows - 37");
  };
  const fs::perms privateFile = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms privateDir = fs::perms::owner_all;
  auto check = [&](const fs::path& config, const fs::path& data) {
    EXPECT_EQ(Mode(config), privateDir);
    EXPECT_EQ(Mode(data), privateDir);
    EXPECT_EQ(Mode(data / "DownLoads"), privateDir);
    EXPECT_TRUE(fs::exists(config / "Options.cds"));
    EXPECT_EQ(Mode(config / "Settings.ini"), privateFile);
    for (const char* name : {"Favorites.cds", "Groups.cds", "EMailAddr.cds"}) {
      EXPECT_TRUE(fs::exists(data / name)) << name;
      EXPECT_FALSE(fs::exists(config / name)) << name;
    }
    EXPECT_EQ(Mode(data / "EMailCfg.cds"), privateFile);
    EXPECT_FALSE(fs::exists(data / "Options.cds"));
  };

  ::unsetenv("DRAVIX_HOME");
  ::setenv("HOME", (home / "user").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "cfg").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "dat").c_str(), 1);
  start();
  check(home / "cfg" / "dravix", home / "dat" / "dravix");
  EXPECT_FALSE(fs::exists(home / "user"));

  // Unset, empty or relative: the usual folders below HOME.
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  start();
  check(home / "user" / ".config" / "dravix", home / "user" / ".local" / "share" / "dravix");
  ::setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(app::TAppPaths::FromEnvironment(::getenv, ShareDir()).DataDir, home / "user" / ".local" / "share" / "dravix");

  // DRAVIX_HOME holds everything in one folder.
  ::setenv("DRAVIX_HOME", (home / "portable").c_str(), 1);
  app::TAppPaths portable = app::TAppPaths::FromEnvironment(::getenv, ShareDir());
  EXPECT_EQ(portable.ConfigDir, home / "portable");
  EXPECT_EQ(portable.DataDir, home / "portable");
  ::unsetenv("DRAVIX_HOME");
}

TEST(MainWindow, SavedOptionsApplyAtTheNextStart) {
  ScriptDialogs();
  fs::path home = FreshDir("options");
  {
    TProgramRun run(Portable(home));
    app::TSetOptions1& o = run.Options();
    run.Main().setGeometry(120, 130, 900, 600);
    o.Edit34->setText("Ann");
    QList<QListWidgetItem*> dark = o.ListBox1->findItems(" Dark.style", Qt::MatchExactly);
    ASSERT_EQ(dark.size(), 1);
    o.ListBox1ItemClick(dark[0]);
    EXPECT_EQ(run.Main().STYLE_NAME, u"Dark.style");
    o.ColorPanel4->SetColor(plat::TAlphaColors::Red);
    o.ColorBoxClick(o.Edit41);
    o.ColorPanel4->SetColor(plat::TAlphaColors::Navy);
    o.ColorBoxClick(o.Edit38);
    o.SpinBox1->setValue(800.4);
    o.Edit4->setText("/srv/downloads/");
    o.CHKVERTLINES->setChecked(true);
    o.ToEMail[9]->setText("ten@example.org");
    o.SaveBtnClick();
    EXPECT_EQ(run.Main().GRIDFONT_COLOR, plat::TAlphaColors::Red);
  }
  fs::path options = home / "Options.cds";
  EXPECT_EQ(XPath(options, "string(//row/@GridFontClr)"), "4294901760");
  EXPECT_EQ(XPath(options, "string(//row/@RTEColor)"), "4278190208");
  EXPECT_EQ(XPath(options, "string(//row/@LetterColor)"), "4278190080");
  EXPECT_EQ(XPath(options, "string(//row/@Style)"), "Dark.style");
  EXPECT_EQ(XPath(options, "string(//row/@ImageWidth)"), "800");
  EXPECT_EQ(XPath(options, "string(//row/@Width)"), "900");
  EXPECT_EQ(XPath(options, "string(//row/@ToEMail10)"), "ten@example.org");

  qApp->setStyleSheet(QString());
  TProgramRun run(Portable(home));
  app::TDravix1& w = run.Main();
  EXPECT_EQ(run.Caption(), "Dravix Utility for Windows - Ann 37");
  EXPECT_EQ(w.geometry(), QRect(120, 130, 900, 600));
  EXPECT_TRUE(qApp->styleSheet().contains("charcoal"));
  EXPECT_EQ(w.GRIDFONT_COLOR, plat::TAlphaColors::Red);
  EXPECT_EQ(run.Options().Edit41->FontColor(), plat::TAlphaColors::Red);
  // The editor's default font colour comes from the options.
  auto* editor = dynamic_cast<richedit::TRichEditorWidget*>(w.RichEditor1().Widget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Editor().FontColor, plat::TAlphaColors::Navy);
  EXPECT_EQ(run.Options().SpinBox1->value(), 800);
  EXPECT_TRUE(run.Options().CHKVERTLINES->isChecked());
  EXPECT_EQ(run.Options().ToEMail[9]->text(), "ten@example.org");
  EXPECT_EQ(w.DWNLDPICTPATH, u"/srv/downloads/");
  qApp->setStyleSheet(QString());
}

TEST(MainWindow, WithoutAnOptionsRecordTheDownloadFolderStays) {
  ScriptDialogs();
  fs::path home = FreshDir("downloads");
  { TProgramRun first(Portable(home)); }
  TProgramRun second(Portable(home));
  EXPECT_EQ(second.Main().DWNLDPICTPATH, plat::FromUtf8(home.string()) + u"/DownLoads/");
  EXPECT_TRUE(fs::is_directory(home / "DownLoads"));
}

TEST(MainWindow, BackupAndRestoreOfTheFiveFiles) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path home = FreshDir("backup-home");
  fs::path safe = FreshDir("backup-safe");
  { TProgramRun first(Portable(home)); }  // all five files exist now
  TProgramRun run(Portable(home));
  app::TDravix1& w = run.Main();
  w.WKFOLDER = plat::FromUtf8(safe.string());
  w.BackupDatabase();
  EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 0u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(safe)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"EMailAddr.CDS", "EMailCfg.CDS", "Favorites.cds", "Groups.CDS",
                                             "Options.CDS"}));
  EXPECT_EQ(Mode(safe / "EMailCfg.CDS"), fs::perms::owner_read | fs::perms::owner_write);

  // Again, answering No five times: the copies stay byte for byte.
  std::map<std::string, std::string> before;
  for (const auto& n : names) before[n] = ReadAll(safe / n);
  w.ClientDataSet3.Append();
  w.ClientDataSet3.SetValue(u"Name", UString(u"Work"));
  w.ClientDataSet3.Post();
  w.BackupDatabase();
  ASSERT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 5u);
  EXPECT_EQ(dialogs.Shown[0].text, u"File: " + plat::FromUtf8((safe / "Favorites.cds").string()) +
                                       u" AlreadyExists. Do you want to Replace the File ?");
  for (const auto& n : names) EXPECT_EQ(ReadAll(safe / n), before[n]) << n;

  // A restore from a folder holding only a groups copy (in other letter case) asks once.
  fs::path only = FreshDir("restore");
  fs::copy_file(safe / "Groups.CDS", only / "groups.cds");
  std::map<std::string, std::string> live;
  for (const char* n : {"Favorites.cds", "Options.cds", "EMailCfg.cds", "EMailAddr.cds"}) live[n] = ReadAll(home / n);
  dialogs.Shown.clear();
  dialogs.Answers = {true};
  w.WKFOLDER = plat::FromUtf8(only.string());
  w.RestoreDatabase();
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(dialogs.Shown[0].text, u"File: " + plat::FromUtf8((home / "Groups.cds").string()) +
                                       u" AlreadyExists. Do you want to Replace the File ?");
  EXPECT_EQ(ReadAll(home / "Groups.cds"), ReadAll(only / "groups.cds"));
  for (const auto& [n, bytes] : live) EXPECT_EQ(ReadAll(home / n), bytes) << n;
  // The live dataset reads the restored file: the ten groups of the copy,
  // the unsaved group gone.
  EXPECT_EQ(w.ClientDataSet3.RecordCount(), 10);

}

// Links left in the backup folder by someone who can write there: the backup
// replaces each link with its copy and never writes where a link points; a
// copy that was there keeps its mode.
TEST(MainWindow, ABackupReplacesLinksAndWritesNothingWhereTheyPoint) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path home = FreshDir("backup-links-home");
  fs::path safe = FreshDir("backup-links-safe");
  fs::path outside = FreshDir("backup-links-outside");
  { TProgramRun first(Portable(home)); }
  TProgramRun run(Portable(home));
  app::TDravix1& w = run.Main();
  w.ClientDataSet6.Append();
  w.ClientDataSet6.SetValue(u"AccountName", UString(u"Private Account"));
  w.ClientDataSet6.Post();

  std::ofstream(outside / "victim.txt") << "the groups link points here";
  std::ofstream(outside / "mail.txt") << "the mail link points here";
  fs::permissions(outside / "victim.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::others_read);
  fs::create_symlink(outside / "victim.txt", safe / "Groups.CDS");                    // absolute
  fs::create_symlink(fs::path("..") / outside.filename() / "mail.txt", safe / "EMailCfg.CDS");  // relative
  fs::create_symlink(outside / "new.txt", safe / "Favorites.cds");                   // leads nowhere
  std::ofstream(safe / "Options.CDS") << "an older copy";
  fs::permissions(safe / "Options.CDS", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  dialogs.Answers = {true, true, true, true};
  w.WKFOLDER = plat::FromUtf8(safe.string());
  w.BackupDatabase();
  EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 4u);

  EXPECT_EQ(ReadAll(outside / "victim.txt"), "the groups link points here");
  EXPECT_EQ(ReadAll(outside / "mail.txt"), "the mail link points here");
  EXPECT_FALSE(fs::exists(outside / "new.txt"));
  EXPECT_EQ(Mode(outside / "victim.txt"),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  for (const char* n : {"Favorites.cds", "Options.CDS", "EMailCfg.CDS", "EMailAddr.CDS", "Groups.CDS"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(safe / n))) << n;
    EXPECT_NE(ReadAll(safe / n).find("<dataset"), std::string::npos) << n;
  }
  EXPECT_NE(ReadAll(safe / "EMailCfg.CDS").find("Private Account"), std::string::npos);
  // A copy that replaced a link is made as a new file: the mail accounts private.
  EXPECT_EQ(Mode(safe / "EMailCfg.CDS"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Mode(safe / "Options.CDS"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(safe)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), 5u);  // no temporaries left behind
}

// Backs up, into safe, the five files of another program folder whose
// catalogue holds one entry, "Report".
static void BackUpACatalogueOfOneEntry(const fs::path& safe) {
  TProgramRun donor(Portable(FreshDir("donor")));
  donor.Main().ClientDataSet1.Append();
  donor.Main().ClientDataSet1.SetValue(u"Name", UString(u"Report"));
  donor.Main().ClientDataSet1.Post();
  donor.Main().WKFOLDER = plat::FromUtf8(safe.string());
  donor.Main().BackupDatabase();
}

TEST(MainWindow, RestoreMakesAMissingCatalogueButReplacesOnlyExistingOtherFiles) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path safe = FreshDir("restore-safe");
  BackUpACatalogueOfOneEntry(safe);
  fs::path home = FreshDir("restore-home");
  TProgramRun run(Portable(home));
  fs::remove(home / "Options.cds");
  run.Main().WKFOLDER = plat::FromUtf8(safe.string());
  dialogs.Answers = {true, true};
  run.Main().RestoreDatabase();
  // The catalogue and the groups the running program made are asked about.
  EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 2u);
  EXPECT_FALSE(fs::exists(home / "Options.cds"));
  EXPECT_EQ(run.Main().ClientDataSet1.RecordCount(), 1);
  EXPECT_EQ(run.Main().ClientDataSet1.AsString(2), u"Report");
}

// Files left in the backup folder by someone who can write there, with modes
// of their choosing: each copy replacing one gets the user's own mode, never
// a set-id bit nor write access for group or others.
TEST(MainWindow, ABackupOverPlantedFilesTakesTheUsersOwnMode) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path home = FreshDir("backup-modes-home");
  fs::path safe = FreshDir("backup-modes-safe");
  { TProgramRun first(Portable(home)); }
  TProgramRun run(Portable(home));
  const struct {
    const char* name;
    mode_t planted, expected;
  } cases[] = {
      {"Groups.CDS", 06777, 0644}, {"EMailCfg.CDS", 0666, 0600}, {"Favorites.cds", 02664, 0644},
      {"EMailAddr.CDS", 0604, 0604},  // narrower than the user's own: kept
  };
  for (const auto& c : cases) {
    std::ofstream(safe / c.name) << "planted";
    ASSERT_EQ(::chmod((safe / c.name).c_str(), c.planted), 0) << c.name;
  }
  const mode_t umask = ::umask(022);
  dialogs.Answers = {true, true, true, true};
  run.Main().WKFOLDER = plat::FromUtf8(safe.string());
  run.Main().BackupDatabase();
  ::umask(umask);
  EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 4u);
  for (const auto& c : cases) {
    struct stat st {};
    ASSERT_EQ(::stat((safe / c.name).c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.expected) << c.name;
    EXPECT_EQ(st.st_uid, ::getuid()) << c.name;
    EXPECT_NE(ReadAll(safe / c.name).find("<dataset"), std::string::npos) << c.name;
  }
}

// A restore reads only regular files: a named pipe (which would stop the
// window waiting for a writer), a folder or a link in the backup folder is
// skipped, and the user is told which; the other copies are restored.
TEST(MainWindow, ARestoreSkipsWhatIsNoRegularFileAndSaysWhich) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path safe = FreshDir("restore-fifo-safe");
  BackUpACatalogueOfOneEntry(safe);
  const fs::path aside = FreshDir("restore-fifo-aside");
  fs::rename(safe / "Options.CDS", aside / "Options.CDS");
  fs::create_symlink(aside / "Options.CDS", safe / "Options.CDS");
  fs::remove(safe / "Groups.CDS");
  ASSERT_EQ(::mkfifo((safe / "Groups.CDS").c_str(), 0600), 0);
  fs::remove(safe / "EMailAddr.CDS");
  fs::create_directory(safe / "EMailAddr.CDS");

  fs::path home = FreshDir("restore-fifo-home");
  { TProgramRun first(Portable(home)); }
  TProgramRun run(Portable(home));
  std::map<std::string, std::string> kept;
  for (const char* n : {"Options.cds", "EMailAddr.cds", "Groups.cds"}) kept[n] = ReadAll(home / n);
  // Should the restore wait on the pipe, a writer comes after ten seconds
  // and goes at once: the test then fails instead of hanging.
  std::atomic<bool> done{false};
  std::thread rescue([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done) return;
    const int fd = ::open((safe / "Groups.CDS").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  dialogs.Shown.clear();
  dialogs.Answers = {true, true};
  run.Main().WKFOLDER = plat::FromUtf8(safe.string());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(run.Main().RestoreDatabase());
  done = true;
  rescue.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  ASSERT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Message), 1u);
  const std::string message = plat::ToUtf8(dialogs.Shown[0].text);
  EXPECT_EQ(dialogs.Shown[0].kind, plat::TScriptedDialogService::TShown::Kind::Message);
  EXPECT_NE(message.find("Options.CDS (a link), EMailAddr.CDS (a folder), Groups.CDS (a named pipe)"),
            std::string::npos)
      << message;
  EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 2u);  // the catalogue, the accounts
  EXPECT_EQ(run.Main().ClientDataSet1.RecordCount(), 1);
  for (const auto& [n, bytes] : kept) EXPECT_EQ(ReadAll(home / n), bytes) << n;
}

// The resident size of this process, or its peak since the last reset, in
// bytes (a field of /proc/self/status).
static int64_t StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field))) * 1024;
  return -1;
}

// Restore through the options window, from a backup folder where someone
// left a sparse copy of 1 GiB, a live Unix socket and a device node that no
// driver serves (opening either fails) at copy names: each is skipped before
// anything of it is read and named in the one message, the other copies are
// restored, and the process's resident peak stays within 64 MiB of where
// it started.
static void RestoreFromAPlantedFolder() {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  const fs::path safe = FreshDir("restore-planted-safe");
  BackUpACatalogueOfOneEntry(safe);
  int listening = -1;
  struct Planted {
    const char* name;
    std::function<bool(const fs::path&)> plant;  // false: not possible here
    const char* said;
  } planted[] = {
      {"Favorites.cds",
       [](const fs::path& at) { return ::truncate(at.c_str(), off_t{1} << 30) == 0; },
       "Favorites.cds (larger than 64 MiB)"},
      {"Groups.CDS",
       [&](const fs::path& at) {
         fs::remove(at);
         listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
         return listening >= 0 &&
                ::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listening, 1) == 0;
       },
       "Groups.CDS (a socket)"},
      {"EMailAddr.CDS",
       [](const fs::path& at) {
         // Where nodes cannot be made, the copy stays and is restored.
         const fs::path aside = at.string() + ".aside";
         fs::rename(at, aside);
         const bool made = ::mknod(at.c_str(), S_IFCHR | 0600, makedev(240, 7)) == 0;
         const int error = errno;
         if (made) fs::remove(aside);
         else fs::rename(aside, at);
         errno = error;
         return made;
       },
       "EMailAddr.CDS (a device)"},
  };
  std::vector<const Planted*> skipped;
  for (const Planted& p : planted) {
    if (p.plant(safe / p.name)) skipped.push_back(&p);
    else ASSERT_TRUE(std::string(p.name) == "EMailAddr.CDS") << p.name << ": " << std::strerror(errno);
  }
  ASSERT_GE(skipped.size(), 2u);
  const bool deviceToo = skipped.size() == 3;

  const fs::path home = FreshDir("restore-planted-home");
  { TProgramRun first(Portable(home)); }
  TProgramRun run(Portable(home));
  std::map<std::string, std::string> kept;
  for (const char* n : {"Favorites.cds", "Groups.cds", "EMailAddr.cds"}) kept[n] = ReadAll(home / n);

  app::TDravix1& w = run.Main();
  w.DOptionsBtn->click();
  app::TSetOptions1& options = run.Options();
  ASSERT_TRUE(options.isVisible());
  options.TabControl2->setCurrentIndex(options.TabControl2->count() - 1);
  ASSERT_EQ(options.TabControl2->tabText(options.TabControl2->currentIndex()), "Backup/Restore");
  apptest::Settle();
  ASSERT_TRUE(Reachable(options.RDRESTORE));
  // A radio button takes a click on its mark or its text, at its left.
  QTest::mouseClick(options.RDRESTORE, Qt::LeftButton, {}, QPoint(6, options.RDRESTORE->height() / 2));
  ASSERT_TRUE(options.RDRESTORE->isChecked());
  dialogs.Shown.clear();
  dialogs.Paths.push_back(safe / "Restore.d");
  dialogs.Answers = {true, true, true};

  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // the peak is counted from here on
  }
  const int64_t before = StatusBytes("VmRSS:");
  ASSERT_GT(before, 0);
  ASSERT_TRUE(PressAsUser(options.OKBtn2));
  const int64_t rise = StatusBytes("VmHWM:") - before;
  EXPECT_LE(rise, int64_t{64} << 20) << (rise >> 20) << " MiB";
  if (listening >= 0) ::close(listening);

  ASSERT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Message), 1u);
  std::string message;
  for (const auto& shown : dialogs.Shown)
    if (shown.kind == plat::TScriptedDialogService::TShown::Kind::Message) message = plat::ToUtf8(shown.text);
  for (const Planted* p : skipped) EXPECT_NE(message.find(p->said), std::string::npos) << message;
  EXPECT_EQ(message.find("damaged"), std::string::npos) << message;
  EXPECT_EQ(options.Label7->text(), " Files Restored.");
  // The options and the mail accounts, asked about and restored; the
  // planted names changed nothing.
  EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), deviceToo ? 2u : 3u);
  EXPECT_EQ(ReadAll(home / "Options.cds"), ReadAll(safe / "Options.CDS"));
  EXPECT_EQ(ReadAll(home / "EMailCfg.cds"), ReadAll(safe / "EMailCfg.CDS"));
  for (const auto& [n, bytes] : kept) {
    if (n != "EMailAddr.cds" || deviceToo) {
      EXPECT_EQ(ReadAll(home / n), bytes) << n;
    }
  }
  EXPECT_EQ(w.ClientDataSet1.RecordCount(), 0);  // the catalogue of the 1 GiB copy was not taken
}

TEST(DISABLED_MainWindowChild, RestoreFromAPlantedFolder) { RestoreFromAPlantedFolder(); }

// The case above in a process of its own (this program started again for
// it alone), whose peak is the restore's.
TEST(MainWindow, ARestoreSkipsLargeCopiesSocketsAndDevicesBeforeReadingThem) {
  const std::string out = Shell("\"" + fs::read_symlink("/proc/self/exe").string() +
                                "\" --gtest_also_run_disabled_tests "
                                "--gtest_filter=DISABLED_MainWindowChild.RestoreFromAPlantedFolder 2>&1; echo \"exit=$?\"");
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
}

// Copies of a catalogue that hold many rows and little else: an empty row
// takes a value slot for each declared field, so the copy's fields are
// checked before its rows are read, and the rows may take only a few times
// the copy's size. Each copy is restored in a process of its own, whose
// resident peak must stay far below what the rows would take.
struct TRowCopy {
  const char* what;
  int extraFields;   // after the catalogue's own, or in place of them when negative
  int64_t rowBytes;  // of "<row/>\n", whole rows of them
  int64_t maxRise;   // the peak's rise allowed
  const char* said;  // in the refusal; empty: restored
  int64_t rows;      // restored
};

static const TRowCopy kRowCopies[] = {
    {"4 MiB of empty rows under the catalogue's own fields", 0, int64_t{4} << 20, int64_t{96} << 20,
     "its rows would take more memory", 0},
    {"1 MiB of empty rows under 512 fields of its own", -512, int64_t{1} << 20, int64_t{48} << 20,
     "the field ID is missing", 0},
    {"1 MiB of empty rows under the catalogue's fields and 500 more", 500, int64_t{1} << 20, int64_t{80} << 20,
     "its rows would take more memory", 0},
    {"64 MiB less a little of empty rows under the catalogue's own fields", 0, (int64_t{64} << 20) - 4096,
     int64_t{640} << 20, "its rows would take more memory", 0},
    {"40,000 empty rows under the catalogue's own fields", 0, 40000 * 7, int64_t{96} << 20, "", 40000},
};

static std::string FieldsOfCopy(int extraFields) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dataset version=\"1\">\n<fields>\n";
  if (extraFields >= 0) {
    for (const plat::TFieldDef& f : app::FavoritesFields())
      out += "<field name=\"" + plat::ToUtf8(f.Name) + "\" type=\"" + plat::FieldTypeName(f.DataType) + "\"" +
             (f.DataType == plat::TFieldType::ftString ? " size=\"" + std::to_string(f.Size) + "\"" : "") + "/>\n";
  }
  for (int i = 0; i < std::abs(extraFields); ++i)
    out += "<field name=\"x" + std::to_string(i) + "\" type=\"string\" size=\"10\"/>\n";
  return out + "</fields>\n<rows autoinc=\"1\">\n";
}

static void RestoreACopyOfEmptyRows() {
  const char* which = std::getenv("DVX_ROW_COPY");
  ASSERT_NE(which, nullptr);
  const TRowCopy& c = kRowCopies[std::atoi(which)];
  SCOPED_TRACE(c.what);
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  const fs::path safe = FreshDir("restore-rows-safe");
  BackUpACatalogueOfOneEntry(safe);
  {
    std::ofstream copy(safe / "Favorites.cds", std::ios::binary | std::ios::trunc);
    copy << FieldsOfCopy(c.extraFields);
    const std::string rows = [] {
      std::string r;
      for (int i = 0; i < 4096; ++i) r += "<row/>\n";
      return r;
    }();
    for (int64_t left = c.rowBytes / 7 * 7; left > 0; left -= static_cast<int64_t>(rows.size()))
      copy.write(rows.data(), std::min<int64_t>(left, static_cast<int64_t>(rows.size())));
    copy << "</rows>\n</dataset>\n";
  }
  ASSERT_LE(fs::file_size(safe / "Favorites.cds"), size_t{64} << 20);
  const fs::path home = FreshDir("restore-rows-home");
  { TProgramRun first(Portable(home)); }
  TProgramRun run(Portable(home));
  const std::string live = ReadAll(home / "Favorites.cds");
  dialogs.Answers = {true, true, true, true, true};
  run.Main().WKFOLDER = plat::FromUtf8(safe.string());
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // the peak is counted from here on
  }
  const int64_t before = StatusBytes("VmRSS:");
  ASSERT_GT(before, 0);
  std::string refusal;
  try {
    run.Main().RestoreDatabase();
  } catch (const plat::EDataFileError& e) {
    refusal = plat::ToUtf8(e.Message());
  }
  const int64_t rise = StatusBytes("VmHWM:") - before;
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer puts guard bytes around each row's block and holds
  // freed blocks back in its quarantine (256 MiB by default).
  const int64_t allowed = 2 * c.maxRise + (int64_t{256} << 20);
#else
  const int64_t allowed = c.maxRise;
#endif
  EXPECT_LE(rise, allowed) << (rise >> 20) << " MiB";
  std::cout << c.what << ": the peak rose by " << (rise >> 20) << " MiB\n";
  if (*c.said) {
    EXPECT_NE(refusal.find(c.said), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("no file was changed"), std::string::npos) << refusal;
    EXPECT_EQ(ReadAll(home / "Favorites.cds"), live);
  } else {
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(run.Main().ClientDataSet1.RecordCount(), c.rows);
  }
}

TEST(DISABLED_MainWindowChild, RestoreACopyOfEmptyRows) { RestoreACopyOfEmptyRows(); }

TEST(MainWindow, ARestoreOfACopyOfEmptyRowsTakesMemoryByTheCopysSize) {
  for (size_t i = 0; i < std::size(kRowCopies); ++i) {
    const std::string out = Shell("DVX_ROW_COPY=" + std::to_string(i) + " \"" +
                                  fs::read_symlink("/proc/self/exe").string() +
                                  "\" --gtest_also_run_disabled_tests "
                                  "--gtest_filter=DISABLED_MainWindowChild.RestoreACopyOfEmptyRows 2>&1; "
                                  "echo \"exit=$?\"");
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << kRowCopies[i].what << "\n" << out;
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    const size_t peak = out.find(": the peak rose by");
    if (peak != std::string::npos) std::cout << out.substr(out.rfind('\n', peak) + 1, out.find('\n', peak) - out.rfind('\n', peak));
  }
}

TEST(MainWindow, AFaultyDataFileIsReportedAndLeftUnchanged) {
  const std::string fields = "<?xml version=\"1.0\"?><dataset version=\"1\"><fields>"
                             "<field name=\"ID\" type=\"autoinc\"/><field name=\"EMailName\" type=\"string\" size=\"150\"/>"
                             "<field name=\"EMailAddr\" type=\"string\" size=\"150\"/>"
                             "<field name=\"DateCreated\" type=\"string\" size=\"25\"/>"
                             "<field name=\"LastUpdated\" type=\"datetime\"/></fields>";
  struct Case {
    const char* file;
    std::string bytes;
    const char16_t* fault;
  } cases[] = {
      {"Favorites.cds", std::string("\x96\x19\xE0\xBD\x01\x00\x00\x00\x02\x00\x00\x00", 12), u"not a Dravix data file"},
      {"Options.cds", "<?xml version=\"1.0\"?><dataset version=\"1\"><fields><field name=\"ID\"", u"not a Dravix data file"},
      {"Groups.cds", "<?xml version=\"1.0\"?><!DOCTYPE dataset SYSTEM \"http://127.0.0.1/x.dtd\"><dataset version=\"1\"/>",
       u"document type declaration"},
      {"EMailAddr.cds", fields + "<rows><row ID=\"one\"/></rows></dataset>", u"not a valid autoinc"},
      {"EMailCfg.cds", fields + "<rows/></dataset>", u"the field AccountName is missing"},
  };
  for (const Case& c : cases) {
    plat::TScriptedDialogService& dialogs = ScriptDialogs();
    fs::path home = FreshDir("faulty");
    std::ofstream(home / c.file, std::ios::binary) << c.bytes;
    {
      TProgramRun run(Portable(home));
      EXPECT_EQ(run.Caption(), "Dravix Utility for Windows - 37") << c.file;
      if (std::string(c.file) == "Options.cds") App().Guarded([&] { run.Options().SaveBtnClick(); });  // reported again, nothing written
    }
    EXPECT_EQ(ReadAll(home / c.file), c.bytes) << c.file;
    ASSERT_GE(dialogs.Shown.size(), 1u) << c.file;
    const UString& message = dialogs.Shown[0].text;
    EXPECT_NE(message.find(plat::FromUtf8((home / c.file).string())), UString::npos) << c.file;
    EXPECT_NE(message.find(c.fault), UString::npos) << c.file << ": " << plat::ToUtf8(message);
  }
}

TEST(MainWindow, ARestoreFromABrokenCopyChangesNothing) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path home = FreshDir("restore-broken");
  { TProgramRun first(Portable(home)); }
  TProgramRun run(Portable(home));
  const std::string live = ReadAll(home / "Groups.cds");
  fs::path safe = FreshDir("restore-broken-safe");
  std::ofstream(safe / "Groups.CDS") << "PK\x03\x04 not a data file";
  dialogs.Answers = {true};
  run.Main().WKFOLDER = plat::FromUtf8(safe.string());
  EXPECT_THROW(run.Main().RestoreDatabase(), plat::EDataFileError);
  EXPECT_EQ(ReadAll(home / "Groups.cds"), live);
  EXPECT_TRUE(run.Main().ClientDataSet3.Active());
}

// A backup whose third file was cut short: every copy is checked before any
// file is replaced, so none is, and the message names the damaged copy.
TEST(MainWindow, ARestoreWithADamagedThirdFileChangesNoFile) {
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  fs::path home = FreshDir("restore-all");
  fs::path safe = FreshDir("restore-all-safe");
  BackUpACatalogueOfOneEntry(safe);
  const std::string third = ReadAll(safe / "EMailCfg.CDS");
  std::ofstream(safe / "EMailCfg.CDS", std::ios::binary | std::ios::trunc) << third.substr(0, third.size() / 2);
  { TProgramRun first(Portable(home)); }
  TProgramRun run(Portable(home));
  std::map<std::string, std::string> live;
  for (const char* n : {"Favorites.cds", "Options.cds", "EMailCfg.cds", "EMailAddr.cds", "Groups.cds"})
    live[n] = ReadAll(home / n);
  dialogs.Answers = {true, true, true, true, true};
  run.Main().WKFOLDER = plat::FromUtf8(safe.string());
  try {
    run.Main().RestoreDatabase();
    FAIL() << "restored from a damaged backup";
  } catch (const plat::EDataFileError& e) {
    EXPECT_NE(e.Message().find(plat::FromUtf8((safe / "EMailCfg.CDS").string())), UString::npos)
        << plat::ToUtf8(e.Message());
    EXPECT_NE(e.Message().find(u"no file was changed"), UString::npos) << plat::ToUtf8(e.Message());
  }
  EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 0u);
  for (const auto& [n, bytes] : live) EXPECT_EQ(ReadAll(home / n), bytes) << n;
  EXPECT_EQ(run.Main().ClientDataSet1.RecordCount(), 0);

  // With the copy whole again, all five are restored.
  std::ofstream(safe / "EMailCfg.CDS", std::ios::binary | std::ios::trunc) << third;
  run.Main().RestoreDatabase();
  EXPECT_EQ(run.Main().ClientDataSet1.RecordCount(), 1);
}

TEST(MainWindow, TheFirstMailAccountInNameOrderIsLoadedAtStart) {
  ScriptDialogs();
  fs::path home = FreshDir("accounts");
  {
    TProgramRun run(Portable(home));
    plat::TClientDataSet& accounts = run.Main().ClientDataSet6;
    for (const char16_t* name : {u"Work", u"Home"}) {
      accounts.Append();
      accounts.SetValue(u"AccountName", UString(name));
      accounts.SetValue(u"POPPassword", run.Main().Passwords.ConvertPassword(u"pa ss é€"));
      accounts.Post();
    }
  }
  std::vector<UString> seen;
  app::TShellHooks hooks;
  hooks.LoadFirstMailAccount = [&] {
    app::TDravix1& w = *app::Dravix1;
    seen.push_back(w.ClientDataSet6.AsString(0));
    seen.push_back(w.Passwords.UnConvertPassword(w.ClientDataSet6.AsString(4)));
  };
  TProgramRun run(Portable(home), 37, hooks);
  EXPECT_EQ(seen, (std::vector<UString>{u"Home", u"pa ss é€"}));
}
