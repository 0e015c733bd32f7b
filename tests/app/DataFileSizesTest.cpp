// The data files at the sizes users reach, written through the program's own
// save path: each kind with the fewest values a row of it can have, at 10^5
// and 10^6 rows, and with every field given, at 10^5 rows. Each file is read
// at start and restored from a backup folder, each in a process of its own
// (this program started again for it alone) whose resident peak may rise by
// at most kPeakPerFileByte times the file's bytes, plus kPeakSlack for the
// window's own needs, the start's window shown and drawn.
//
// Then a copy of the groups file that a restore accepts although no user
// makes it: a genuine header and millions of rows that give the ID alone.
// The restore and every later start hold it within a bounded peak, or the
// restore refuses it and changes no file.

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTabWidget>

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <iostream>
#include <sstream>

#include "AppTestSupport.h"
#include "PressAsUser.h"
#include "app/DataFiles.h"
#include "app/MainWindow.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Tree.h"

extern char** environ;

namespace {

using namespace apptest;
using plat::UString;

constexpr int64_t kPeakPerFileByte = 8;
constexpr int64_t kPeakSlack = int64_t{48} << 20;

struct TSizedKind {
  const char* live;    // in the program folder
  const char* backup;  // in the backup folder
  const std::vector<plat::TFieldDef>& (*fields)();
  plat::TClientDataSet app::TDravix1::*dataSet;
  // The fewest values a row of the kind can have, then every field.
  std::function<void(plat::TClientDataSet&, int64_t)> fewest, full;
};

UString SizedDigits(int64_t i, int width) {
  UString n = plat::IntToStr(i % 1000000);
  return UString(static_cast<size_t>(std::max<int>(0, width - static_cast<int>(n.size()))), u'0') + n;
}

const std::vector<TSizedKind>& SizedKinds() {
  static const std::vector<TSizedKind> kinds = {
      {"Favorites.cds", "Favorites.cds", &app::FavoritesFields, &app::TDravix1::ClientDataSet1,
       [](plat::TClientDataSet& ds, int64_t i) { ds.SetValue(u"Name", u"e" + SizedDigits(i, 5)); },
       [](plat::TClientDataSet& ds, int64_t i) {
         const UString n = plat::IntToStr(i);
         const char16_t* types[] = {u"D", u"P", u"S", u"T"};
         ds.SetValue(u"RecordType", UString(types[i % 4]));
         ds.SetValue(u"Name", u"Entry " + n);
         ds.SetValue(u"Description", u"Quarterly report, number " + n);
         ds.SetValue(u"Path", u"/home/ann/Documents/report-" + n + u".rte");
         ds.SetValue(u"IconPath", u"/home/ann/icons/report-" + n + u".png");
         ds.SetValue(u"Priority", UString(u"High"));
         ds.SetValue(u"Group", UString(u"Work"));
         ds.SetValue(u"Type", UString(u"Document"));
         ds.SetValue(u"SearchWord", UString(u"report"));
         ds.SetValue(u"Comments", UString(u"Checked & filed <by Ann>\nsecond line"));
         ds.SetValue(u"LastUpdated", UString(u"2026-12-12 18:05:07"));
       }},
      {"Options.cds", "Options.CDS", &app::OptionsFields, &app::TDravix1::ClientDataSet7,
       [](plat::TClientDataSet& ds, int64_t i) { ds.SetValue(u"Style", u"s" + SizedDigits(i, 5)); },
       [](plat::TClientDataSet& ds, int64_t i) {
         ds.SetValue(u"Style", u"s" + SizedDigits(i, 5));
         ds.SetValue(u"UseHGrid", true);
         ds.SetValue(u"UseVGrid", false);
         ds.SetValue(u"FromEMail", UString(u"ann@ex.test"));
         for (int t = 1; t <= 10; ++t) ds.SetValue(u"ToEMail" + plat::IntToStr(t), u"t" + plat::IntToStr(t) + u"@x.t");
         ds.SetValue(u"UseToEMail", true);
         ds.SetValue(u"ImageWidth", int64_t{640});
         ds.SetValue(u"ImageHeight", int64_t{480});
         ds.SetValue(u"RTEColor", int64_t{4278190080});
         ds.SetValue(u"GridFontClr", int64_t{4294901760});
         ds.SetValue(u"LetterColor", int64_t{4278190335});
         ds.SetValue(u"CloudTrnpath", UString(u"/home/ann/c"));
         ds.SetValue(u"LANFileDwnPath", UString(u"/home/ann/l"));
         ds.SetValue(u"LastPhoto", UString(u"/home/ann/p.png"));
         ds.SetValue(u"LastDocument", UString(u"/home/ann/d.rte"));
         ds.SetValue(u"LastDatabase", UString(u"/home/ann/b.cds"));
         ds.SetValue(u"LocalUser", UString(u"Ann"));
         ds.SetValue(u"Left", int64_t{100});
         ds.SetValue(u"Top", int64_t{100});
         ds.SetValue(u"Height", int64_t{755});
         ds.SetValue(u"Width", int64_t{1350});
         ds.SetValue(u"LastUpdated", UString(u"2026-12-12 18:05:07"));
       }},
      {"EMailCfg.cds", "EMailCfg.CDS", &app::EMailCfgFields, &app::TDravix1::ClientDataSet6,
       [](plat::TClientDataSet& ds, int64_t i) {
         ds.SetValue(u"AccountName", u"a" + SizedDigits(i, 5));
         ds.SetValue(u"EMailAddress", u"m" + SizedDigits(i, 6) + u"@ex.tt");
       },
       [](plat::TClientDataSet& ds, int64_t i) {
         const UString n = SizedDigits(i, 6);
         ds.SetValue(u"AccountName", u"Account " + n);
         ds.SetValue(u"POPServer", UString(u"pop.mail.example"));
         ds.SetValue(u"POPPort", int64_t{995});
         ds.SetValue(u"POPAccount", u"ann" + n);
         ds.SetValue(u"POPPassword", UString(u"scrambled"));
         ds.SetValue(u"EMailAddress", u"ann" + n + u"@mail.example");
         ds.SetValue(u"SMTPServer", UString(u"smtp.mail.example"));
         ds.SetValue(u"SMTPPort", int64_t{587});
         ds.SetValue(u"SMTPType", UString(u"Simple Login"));
         ds.SetValue(u"SMTPAccount", u"ann" + n);
         ds.SetValue(u"SMTPPassword", UString(u"scrambled"));
         ds.SetValue(u"LastUpdated", UString(u"2026-12-12 18:05:07"));
       }},
      {"EMailAddr.cds", "EMailAddr.CDS", &app::EMailAddrFields, &app::TDravix1::ClientDataSet8,
       [](plat::TClientDataSet& ds, int64_t i) { ds.SetValue(u"EMailAddr", u"c" + SizedDigits(i, 6) + u"@ex.tt"); },
       [](plat::TClientDataSet& ds, int64_t i) {
         const UString n = SizedDigits(i, 6);
         ds.SetValue(u"EMailName", u"Contact " + n);
         ds.SetValue(u"EMailAddr", u"contact" + n + u"@mail.example");
         ds.SetValue(u"DateCreated", UString(u"2026-12-12"));
         ds.SetValue(u"LastUpdated", plat::EncodeDateTime(2026, 12, 12, 18, 5, 7, 250));
       }},
      {"Groups.cds", "Groups.CDS", &app::GroupsFields, &app::TDravix1::ClientDataSet3,
       [](plat::TClientDataSet& ds, int64_t i) { ds.SetValue(u"Name", u"g" + SizedDigits(i, 5)); },
       [](plat::TClientDataSet& ds, int64_t i) {
         const UString n = SizedDigits(i, 6);
         ds.SetValue(u"Name", u"Group " + n);
         ds.SetValue(u"Description", u"The group of the entries " + n);
         ds.SetValue(u"IconPath", u"/home/ann/icons/group-" + n + u".png");
         ds.SetValue(u"DateCreated", UString(u"2026-12-12"));
       }},
  };
  return kinds;
}

struct TSizedFile {
  size_t kind;
  bool full;
  int64_t rows;
  std::string What() const {
    return std::string(SizedKinds()[kind].live) + (full ? " full rows" : " fewest values") + " x " + std::to_string(rows);
  }
};

std::vector<TSizedFile> SizedFiles() {
#if defined(__SANITIZE_ADDRESS__)
  const int64_t most = 100000;  // the sanitizer's checks would take minutes over a million rows
#else
  const int64_t most = 1000000;
#endif
  std::vector<TSizedFile> files;
  for (size_t k = 0; k < SizedKinds().size(); ++k) {
    files.push_back({k, false, 100000});
    if (most > 100000) files.push_back({k, false, most});
    files.push_back({k, true, 100000});
  }
  return files;
}

int64_t SizedStatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field))) * 1024;
  return -1;
}

// The resident peak from here on is counted from the resident size now.
int64_t ResetSizedPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return SizedStatusBytes("VmRSS:");
}

fs::path SizedFileOf(const fs::path& dir, const TSizedFile& f) {
  return dir / (std::to_string(f.kind) + (f.full ? "-full-" : "-fewest-") + std::to_string(f.rows) + ".cds");
}

// ---- the children: one step each, named by DVX_SIZES_STEP ----

void MakeSizedFile(const fs::path& dir, const TSizedFile& f) {
  const TSizedKind& kind = SizedKinds()[f.kind];
  plat::TClientDataSet ds;
  ds.FieldDefs() = kind.fields();
  ds.CreateDataSet();
  for (int64_t i = 0; i < f.rows; ++i) {
    ds.Append();
    (f.full ? kind.full : kind.fewest)(ds, i);
    ds.Post();
  }
  ds.SaveToFile(SizedFileOf(dir, f));
}

int64_t SizedBound(int64_t bytes) {
  const int64_t bound = kPeakPerFileByte * bytes + kPeakSlack;
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer puts a header and guard bytes around each block
  // (a 16-byte block takes 48) and holds freed blocks back in its quarantine
  // (256 MiB by default).
  return 3 * bound + (int64_t{256} << 20);
#else
  return bound;
#endif
}

// The file, as the copy in a backup folder, is restored whole over the
// program's empty one; then, read at start, it has every row and nothing is
// reported. The restore's window comes first, so that what any window needs
// the first time is not counted as the start's.
void ReadAndRestoreSized(const fs::path& dir, const TSizedFile& f) {
  const TSizedKind& kind = SizedKinds()[f.kind];
  const fs::path file = SizedFileOf(dir, f);
  const int64_t bytes = static_cast<int64_t>(fs::file_size(file));
  {
    const fs::path home = FreshDir("sizes-restore");
    for (const TSizedKind& other : SizedKinds()) {  // the five files, empty, as a first run leaves them
      plat::TClientDataSet empty;
      empty.FieldDefs() = other.fields();
      empty.CreateDataSet();
      empty.SaveToFile(home / other.live);
    }
    const fs::path safe = FreshDir("sizes-safe");
    fs::create_hard_link(file, safe / kind.backup);  // the program replaces, never rewrites, the file
    plat::TScriptedDialogService& dialogs = ScriptDialogs();
    TProgramRun run(Portable(home));
    dialogs.Answers = {true, true, true, true, true};
    run.Main().WKFOLDER = plat::FromUtf8(safe.string());
    ::malloc_trim(0);
    const int64_t before = ResetSizedPeak();
    run.Main().RestoreDatabase();
    const int64_t rise = SizedStatusBytes("VmHWM:") - before;
    EXPECT_EQ(dialogs.Count(plat::TScriptedDialogService::TShown::Kind::Message), 0u);
    if (kind.dataSet != &app::TDravix1::ClientDataSet7) {
      EXPECT_EQ((run.Main().*kind.dataSet).RecordCount(), f.rows);
    }
    EXPECT_LE(rise, SizedBound(bytes)) << (rise >> 20) << " MiB";
    EXPECT_TRUE(ReadAll(home / kind.live) == ReadAll(file)) << "the restored file differs from its copy";
    std::cout << "[sizes] restore " << f.What() << ": " << (bytes >> 10) << " KiB, the peak rose by " << (rise >> 10)
              << " KiB\n";
  }
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  const fs::path home = FreshDir("sizes-start");
  fs::create_hard_link(file, home / kind.live);
  ::malloc_trim(0);  // what the restore above freed is not counted as room the start takes
  const int64_t before = ResetSizedPeak();
  TProgramRun run(Portable(home));
  Settle();  // laid out and drawn
  const int64_t rise = SizedStatusBytes("VmHWM:") - before;
  for (const auto& shown : dialogs.Shown) ADD_FAILURE() << plat::ToUtf8(shown.text);
  app::TDravix1& w = run.Main();
  if (kind.dataSet == &app::TDravix1::ClientDataSet7) {
    EXPECT_EQ(plat::ToUtf8(w.STYLE_NAME), "s00000");  // the first record is the options record
  } else {
    EXPECT_EQ((w.*kind.dataSet).RecordCount(), f.rows);
  }
  EXPECT_LE(rise, SizedBound(bytes)) << (rise >> 20) << " MiB";
  std::cout << "[sizes] start " << f.What() << ": " << (bytes >> 10) << " KiB, the peak rose by " << (rise >> 10)
            << " KiB\n";
}

// ---- a groups copy of rows that give the ID alone ----

// Its peak, at the restore and at each start after it: the bound of the
// restores of copies of empty rows (MainWindowTest), ten times the copy's
// bytes, and the window's slack.
int64_t OneFieldBound(int64_t bytes) {
  const int64_t bound = 10 * bytes + kPeakSlack;
#if defined(__SANITIZE_ADDRESS__)
  // A row of this copy is 14 bytes and takes blocks of its own: the
  // sanitizer's header and guard bytes around each weigh more than for the
  // files above, and it holds freed blocks back (256 MiB).
  return 4 * bound + (int64_t{256} << 20);
#else
  return bound;
#endif
}

// The header of a groups file as the program writes it, then
// <row ID="1"/> lines up to just under bytes, then the closing tags.
int64_t WriteOneFieldGroups(const fs::path& path, int64_t bytes) {
  plat::TClientDataSet empty;
  empty.FieldDefs() = app::GroupsFields();
  empty.CreateDataSet();
  const std::string genuine = empty.DataPacketText();
  const size_t rowsTag = genuine.find("<rows");
  const std::string head = genuine.substr(0, genuine.find('>', rowsTag) + 1) + "\n";
  const std::string tail = "</rows>\n</dataset>\n", row = "<row ID=\"1\"/>\n";
  const int64_t rows = (bytes - static_cast<int64_t>(head.size() + tail.size())) / static_cast<int64_t>(row.size());
  std::string block;
  for (int i = 0; i < 4096; ++i) block += row;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head;
  for (int64_t left = rows; left > 0; left -= 4096)
    out.write(block.data(), static_cast<std::streamsize>(row.size() * static_cast<size_t>(std::min<int64_t>(left, 4096))));
  out << tail;
  return rows;
}

std::map<std::string, std::string> LiveDataFiles(const fs::path& home) {
  std::map<std::string, std::string> files;
  for (const TSizedKind& kind : SizedKinds())
    if (fs::exists(home / kind.live)) files[kind.live] = ReadAll(home / kind.live);
  return files;
}

// "restore": a first run's folder, then the copy restored through the main
// window. Either the copy is the live groups file after it, every row read,
// or the restore says why not and no file changed.
// "start": a start on that folder, drawn, its groups shown in the trees and
// the chooser; the files stay as they are.
void OneFieldGroupsStep(const std::string& what, int64_t bytes, const fs::path& dir) {
  const fs::path home = dir / "home", safe = dir / "safe", copy = safe / "Groups.CDS";
  plat::TScriptedDialogService& dialogs = ScriptDialogs();
  if (what == "onefield-restore") {
    fs::create_directories(home);
    fs::create_directories(safe);
    { TProgramRun first(Portable(home)); }
    const int64_t rows = WriteOneFieldGroups(copy, bytes);
    const auto before = LiveDataFiles(home);
    TProgramRun run(Portable(home));
    dialogs.Answers = {true, true, true, true, true};
    run.Main().WKFOLDER = plat::FromUtf8(safe.string());
    ::malloc_trim(0);
    const int64_t base = ResetSizedPeak();
    const std::string refusal = MessageOf([&] { run.Main().RestoreDatabase(); });
    const int64_t rise = SizedStatusBytes("VmHWM:") - base;
    EXPECT_LE(rise, OneFieldBound(bytes)) << (rise >> 20) << " MiB";
    if (refusal.empty()) {
      EXPECT_EQ(run.Main().ClientDataSet3.RecordCount(), rows);
      EXPECT_NE(ReadAll(home / "Groups.cds"), before.at("Groups.cds"));  // the copy, as the program writes it
    } else {
      EXPECT_NE(refusal.find("Groups"), std::string::npos) << refusal;
      EXPECT_TRUE(LiveDataFiles(home) == before) << "a refused restore changed a file";
    }
    std::ofstream(dir / "rows") << (refusal.empty() ? rows : 0);
    std::cout << "[sizes] restore of one-field groups, " << rows << " rows, " << (bytes >> 10) << " KiB: "
              << (refusal.empty() ? "restored" : "refused: " + refusal) << ", the peak rose by " << (rise >> 10)
              << " KiB\n";
    return;
  }
  int64_t rows = 0;  // 0 when the restore refused the copy
  std::ifstream(dir / "rows") >> rows;
  const bool restored = rows > 0;
  const auto before = LiveDataFiles(home);
  ::malloc_trim(0);
  const int64_t base = ResetSizedPeak();
  {
    TProgramRun run(Portable(home));
    Settle();  // laid out and drawn
    app::TDravix1& w = run.Main();
    w.TabControl1->setCurrentWidget(w.TabSprdShts);  // the chooser and the third tree
    Settle();
    const int64_t rise = SizedStatusBytes("VmHWM:") - base;
    EXPECT_LE(rise, OneFieldBound(bytes)) << (rise >> 20) << " MiB";
    for (const auto& shown : dialogs.Shown) ADD_FAILURE() << plat::ToUtf8(shown.text);
    if (restored) {
      EXPECT_EQ(w.ClientDataSet3.RecordCount(), rows);
      EXPECT_EQ(w.CMBGROUP->count(), rows);
      for (plat::TTree* tree : {w.TreeView1, w.TreeView2, w.TreeView4}) EXPECT_EQ(tree->RootCount(), rows);
    }
    std::cout << "[sizes] start after the restore of one-field groups, " << rows << " rows: the peak rose by "
              << (rise >> 10) << " KiB\n";
  }
  EXPECT_TRUE(LiveDataFiles(home) == before) << "the start changed a file";
}

TEST(DISABLED_DataFileSizesChild, Step) {
  const char* step = std::getenv("DVX_SIZES_STEP");
  ASSERT_NE(step, nullptr);
  std::istringstream in(step);
  std::string what, dir;
  size_t index = 0;
  in >> what >> index >> dir;
  if (what.rfind("onefield-", 0) == 0) {
    OneFieldGroupsStep(what, static_cast<int64_t>(index), dir);
    return;
  }
  const TSizedFile f = SizedFiles().at(index);
  SCOPED_TRACE(what + " " + f.What());
  if (what == "make") MakeSizedFile(dir, f);
  else if (what == "use") ReadAndRestoreSized(dir, f);
  else FAIL() << what;
}

// Runs the steps in children of this program, at most `parallel` at once;
// the output of each, with its exit status.
std::vector<std::string> RunSizedChildren(const std::vector<std::string>& steps, const fs::path& dir, size_t parallel) {
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> outputs(steps.size());
  std::vector<std::pair<pid_t, size_t>> running;
  size_t next = 0;
  auto reap = [&] {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    for (auto it = running.begin(); it != running.end(); ++it) {
      if (it->first != pid) continue;
      const fs::path out = dir / ("out-" + std::to_string(it->second));
      outputs[it->second] = ReadAll(out) + "\nexit=" +
                            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      running.erase(it);
      return;
    }
  };
  while (next < steps.size() || !running.empty()) {
    if (next < steps.size() && running.size() < parallel) {
      const std::string env = "DVX_SIZES_STEP=" + steps[next];
      std::vector<char*> envp;
      for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DVX_SIZES_STEP=", 15) != 0) envp.push_back(*e);
      envp.push_back(const_cast<char*>(env.c_str()));
      envp.push_back(nullptr);
      const std::string out = (dir / ("out-" + std::to_string(next))).string();
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
      std::string filter = "--gtest_filter=DISABLED_DataFileSizesChild.Step";
      std::string also = "--gtest_also_run_disabled_tests";
      char* argv[] = {const_cast<char*>(exe.c_str()), also.data(), filter.data(), nullptr};
      pid_t pid = 0;
      const int error = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
      posix_spawn_file_actions_destroy(&actions);
      if (error != 0) {
        outputs[next] = "posix_spawn failed: " + std::string(std::strerror(error));
        ++next;
        continue;
      }
      running.push_back({pid, next++});
    } else {
      reap();
    }
  }
  return outputs;
}

void ExpectSizedPassed(const std::vector<std::string>& steps, const std::vector<std::string>& outputs) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const std::string& out = outputs[i];
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << steps[i] << "\n" << out;
    EXPECT_NE(out.find("\nexit=0"), std::string::npos) << steps[i] << "\n" << out;
    for (size_t at = out.find("[sizes] "); at != std::string::npos; at = out.find("[sizes] ", at + 1))
      std::cout << out.substr(at, out.find('\n', at) - at + 1);
  }
}

}  // namespace

// One case per file (kind, values per row, rows), so that the files are
// written and read side by side: each is written in a child, then read at
// start and restored in another.
class DataFileSizes : public ::testing::TestWithParam<size_t> {};

TEST_P(DataFileSizes, AFileTheProgramWroteIsReadAtStartAndRestoredWithinABoundedPeak) {
  const size_t i = GetParam();
  const TSizedFile f = SizedFiles().at(i);
  SCOPED_TRACE(f.What());
  const fs::path dir = FreshDir("sizes");
  const std::vector<std::string> make = {"make " + std::to_string(i) + " " + dir.string()};
  const std::vector<std::string> use = {"use " + std::to_string(i) + " " + dir.string()};
  ExpectSizedPassed(make, RunSizedChildren(make, dir, 1));
  // A copy larger than 64 MiB is not restored: every file here is below.
  EXPECT_LT(fs::file_size(SizedFileOf(dir, f)), size_t{64} << 20);
  ExpectSizedPassed(use, RunSizedChildren(use, dir, 1));
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DataFileSizes, ::testing::Range(size_t{0}, SizedFiles().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           const TSizedFile f = SizedFiles()[info.param];
                           std::string kind = SizedKinds()[f.kind].live;
                           kind = kind.substr(0, kind.find('.'));
                           return kind + (f.full ? "FullRows" : "FewestValues") + std::to_string(f.rows);
                         });

// A groups copy of one-field rows, restored, then the program started on it
// twice, each step in a child of its own.
class OneFieldGroupsCopy : public ::testing::TestWithParam<int64_t> {};

TEST_P(OneFieldGroupsCopy, IsRestoredAndStartedWithinABoundedPeakOrRefusedWithNoFileChanged) {
  const int64_t bytes = GetParam();
  const fs::path dir = FreshDir("sizes-onefield");
  const std::string at = " " + std::to_string(bytes) + " " + dir.string();
  for (const char* step : {"onefield-restore", "onefield-start", "onefield-start"}) {
    const std::vector<std::string> steps = {step + at};
    ExpectSizedPassed(steps, RunSizedChildren(steps, dir, 1));
    if (HasFailure()) break;
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OneFieldGroupsCopy,
#if defined(__SANITIZE_ADDRESS__)
                         ::testing::Values(int64_t{4} << 20),
#else
                         ::testing::Values(int64_t{4} << 20, (int64_t{64} << 20) - 4096),
#endif
                         [](const ::testing::TestParamInfo<int64_t>& info) {
                           return std::to_string(info.param >> 20) + "MiB";
                         });
