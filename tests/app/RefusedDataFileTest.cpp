// A data file that could not be read at start: its dataset is empty for the
// run, so neither a backup nor a restore may put that emptiness over a file
// that holds data.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <map>

#include "AppTestSupport.h"
#include "PressAsUser.h"
#include "app/MainWindow.h"
#include "app/SetOptions.h"

namespace {

using namespace apptest;
using plat::UString;

const char* const kRefusedLive[] = {"Favorites.cds", "Options.cds", "EMailCfg.cds", "EMailAddr.cds", "Groups.cds"};
const char* const kRefusedCopies[] = {"Favorites.cds", "Options.CDS", "EMailCfg.CDS", "EMailAddr.CDS", "Groups.CDS"};

// The files of dir, by name: every one, or the program's five data files.
std::map<std::string, std::string> FilesOf(const fs::path& dir, bool dataFilesOnly = false) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (!dataFilesOnly || std::find(std::begin(kRefusedLive), std::end(kRefusedLive), name) != std::end(kRefusedLive))
      files[name] = ReadAll(e.path());
  }
  return files;
}

// The options window's backup or restore into or from folder, as the user
// starts it.
void BackupOrRestoreThroughTheWindow(TProgramRun& run, plat::TScriptedDialogService& dialogs, bool backup,
                                     const fs::path& folder) {
  run.Main().DOptionsBtn->click();
  app::TSetOptions1& options = run.Options();
  ASSERT_TRUE(options.isVisible());
  options.TabControl2->setCurrentIndex(options.TabControl2->count() - 1);
  Settle();
  QRadioButton* choice = backup ? options.RDBACKUP : options.RDRESTORE;
  QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
  ASSERT_TRUE(choice->isChecked());
  dialogs.Paths.push_back(folder / (backup ? "Backup.d" : "Restore.d"));
  dialogs.Answers = {true, true, true, true, true};
  ASSERT_TRUE(PressAsUser(options.OKBtn2));
}

}  // namespace

// A program folder whose five files hold data, backed up; then one of them
// is damaged, refused at start, and the user backs up again into the same
// folder, answering Yes to every question: the backup of the refused file is
// left as it was and named in a warning, the other four are written. A
// restore from a folder whose copy of that file is damaged changes no file.
TEST(RefusedDataFile, ABackupOrRestoreAfterARefusedLoadLeavesEveryFileAsItWas) {
  for (size_t k = 0; k < std::size(kRefusedLive); ++k) {
    SCOPED_TRACE(kRefusedLive[k]);
    plat::TScriptedDialogService& dialogs = ScriptDialogs();
    const fs::path home = FreshDir("refused-home");
    const fs::path safe = FreshDir("refused-safe");
    {
      TProgramRun run(Portable(home));
      app::TDravix1& w = run.Main();
      w.ClientDataSet1.Append();
      w.ClientDataSet1.SetValue(u"Name", UString(u"Report"));
      w.ClientDataSet1.Post();
      w.ClientDataSet3.Append();
      w.ClientDataSet3.SetValue(u"Name", UString(u"Work"));
      w.ClientDataSet3.Post();
      w.ClientDataSet6.Append();
      w.ClientDataSet6.SetValue(u"AccountName", UString(u"Home"));
      w.ClientDataSet6.Post();
      w.ClientDataSet8.Append();
      w.ClientDataSet8.SetValue(u"EMailAddr", UString(u"ann@mail.example"));
      w.ClientDataSet8.Post();
      w.STYLE_NAME = u"Calm.Style";
      w.UpDateOptionsFile();
    }
    {
      TProgramRun run(Portable(home));
      run.Main().WKFOLDER = plat::FromUtf8(safe.string());
      run.Main().BackupDatabase();
    }
    const std::map<std::string, std::string> backedUp = FilesOf(safe);
    ASSERT_EQ(backedUp.size(), 5u);
    for (const auto& [name, bytes] : backedUp) EXPECT_NE(bytes.find("<row "), std::string::npos) << name;

    const std::string good = ReadAll(home / kRefusedLive[k]);
    std::ofstream(home / kRefusedLive[k], std::ios::binary | std::ios::trunc) << good.substr(0, good.size() / 2);
    const std::map<std::string, std::string> live = FilesOf(home, true);
    ASSERT_EQ(live.size(), 5u);
    {
      dialogs.Shown.clear();
      TProgramRun run(Portable(home));
      ASSERT_GE(dialogs.Shown.size(), 1u);
      EXPECT_NE(dialogs.Shown[0].text.find(u"not a Dravix data file"), UString::npos) << plat::ToUtf8(dialogs.Shown[0].text);
      dialogs.Shown.clear();
      BackupOrRestoreThroughTheWindow(run, dialogs, true, safe);
      EXPECT_EQ(FilesOf(safe), backedUp);
      std::string warning;
      for (const auto& shown : dialogs.Shown)
        if (shown.kind == plat::TScriptedDialogService::TShown::Kind::Message) warning += plat::ToUtf8(shown.text);
      EXPECT_NE(warning.find(std::string("not backed up: ") + kRefusedCopies[k]), std::string::npos) << warning;
      EXPECT_EQ(run.Options().Label7->text(), " Files Copied.");
      // The other four were asked about and written again, from the same data.
      EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Question), 4u);

      // A restore from a folder whose copy of the file is the damaged one.
      const fs::path damaged = FreshDir("refused-damaged");
      for (const auto& [name, bytes] : backedUp) std::ofstream(damaged / name, std::ios::binary) << bytes;
      std::ofstream(damaged / kRefusedCopies[k], std::ios::binary | std::ios::trunc) << good.substr(0, good.size() / 2);
      dialogs.Shown.clear();
      BackupOrRestoreThroughTheWindow(run, dialogs, false, damaged);
      EXPECT_EQ(FilesOf(home, true), live);
      std::string said;
      for (const auto& shown : dialogs.Shown) said += plat::ToUtf8(shown.text);
      EXPECT_NE(said.find("no file was changed"), std::string::npos) << said;
    }
    EXPECT_EQ(ReadAll(home / kRefusedLive[k]), good.substr(0, good.size() / 2));
    EXPECT_EQ(FilesOf(safe), backedUp);
  }
}
