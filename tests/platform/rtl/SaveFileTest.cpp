#include "platform/rtl/SaveFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "support/SmallDisk.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

fs::path FreshDir(const std::string& tag) {
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("dvx-save-" + std::to_string(::getpid()) + "-" + tag + "-" + std::to_string(++counter));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Save(const fs::path& p, const std::string& text, unsigned mode = 0644) {
  WriteFileAtomically(p, text.data(), text.size(), mode);
}

unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

// The new file keeps the old one's mode; a private save makes an old file
// private; a new file gets the mode asked for, less the umask.
TEST(SaveFile, KeepsTheOldMode) {
  const fs::path dir = FreshDir("mode");
  const mode_t umask = ::umask(022);
  struct Case {
    int old;  // -1: no old file
    unsigned requested, expected;
  } cases[] = {
      {0600, 0644, 0600}, {0640, 0644, 0640}, {0755, 0644, 0755}, {0664, 0644, 0664}, {0444, 0644, 0444},
      {0644, 0600, 0600}, {0660, 0600, 0600}, {-1, 0644, 0644},   {-1, 0600, 0600},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path file = dir / ("f" + std::to_string(++n));
    if (c.old >= 0) {
      Save(file, "old");
      ::chmod(file.c_str(), static_cast<mode_t>(c.old));
    }
    Save(file, "new", c.requested);
    EXPECT_EQ(Read(file), "new");
    EXPECT_EQ(ModeOf(file), c.expected) << std::oct << c.old << " " << c.requested;
  }
  ::umask(umask);
}

// A link is followed: its target is replaced in its own folder, the links
// stay links, and no temporary is left on either side.
TEST(SaveFile, ALinkKeepsPointingAtTheUpdatedFile) {
  const fs::path real = FreshDir("real"), links = FreshDir("links");
  Save(real / "doc.txt", "old");
  ::chmod((real / "doc.txt").c_str(), 0600);
  fs::create_symlink(fs::relative(real / "doc.txt", links), links / "doc.txt");
  fs::create_symlink(links / "doc.txt", links / "chain.txt");  // absolute, to the relative link
  Save(links / "chain.txt", "new");
  EXPECT_TRUE(fs::is_symlink(links / "doc.txt"));
  EXPECT_TRUE(fs::is_symlink(links / "chain.txt"));
  EXPECT_EQ(Read(real / "doc.txt"), "new");
  EXPECT_EQ(ModeOf(real / "doc.txt"), 0600u);
  EXPECT_EQ(Names(real), std::set<std::string>{"doc.txt"});
  EXPECT_EQ(Names(links), (std::set<std::string>{"chain.txt", "doc.txt"}));

  // A dangling link gets its file made; a loop of links is refused.
  fs::create_symlink(real / "made.txt", links / "made.txt");
  Save(links / "made.txt", "made");
  EXPECT_EQ(Read(real / "made.txt"), "made");
  fs::create_symlink(links / "b", links / "a");
  fs::create_symlink(links / "a", links / "b");
  EXPECT_THROW(Save(links / "a", "x"), EFCreateError);
}

// A save that replaces links puts its file where the link was: what the link
// (or a loop of links, or a hard link) led to is left as it was, and a
// regular file at the name keeps its mode.
TEST(SaveFile, ReplacingLinksNeverWritesWhereTheyLead) {
  const fs::path outside = FreshDir("outside"), dir = FreshDir("replace");
  Save(outside / "victim.txt", "victim");
  ::chmod((outside / "victim.txt").c_str(), 0640);
  fs::create_symlink(outside / "victim.txt", dir / "abs");
  fs::create_symlink(fs::relative(outside / "victim.txt", dir), dir / "rel");
  fs::create_symlink(outside / "none.txt", dir / "dangling");
  fs::create_symlink(dir / "loop2", dir / "loop1");
  fs::create_symlink(dir / "loop1", dir / "loop2");
  fs::create_hard_link(outside / "victim.txt", dir / "hard");
  Save(dir / "kept", "old");
  ::chmod((dir / "kept").c_str(), 0604);
  const mode_t umask = ::umask(022);
  for (const char* name : {"abs", "rel", "dangling", "loop1", "hard", "kept"}) {
    const std::string text = std::string("copy ") + name;
    TSaveFile file(dir / name, 0644, TSaveLinks::Replace);
    file.Write(text.data(), text.size());
    file.Commit();
    EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
    EXPECT_EQ(Read(dir / name), text) << name;
  }
  EXPECT_EQ(Read(outside / "victim.txt"), "victim");
  EXPECT_EQ(ModeOf(outside / "victim.txt"), 0640u);
  EXPECT_FALSE(fs::exists(outside / "none.txt"));
  EXPECT_EQ(Names(outside), std::set<std::string>{"victim.txt"});
  ::umask(umask);
  EXPECT_EQ(ModeOf(dir / "abs"), 0644u);
  EXPECT_EQ(ModeOf(dir / "kept"), 0604u);
  EXPECT_TRUE(fs::is_symlink(dir / "loop2"));
}

// A save killed midway leaves its temporary; the next save removes it, but
// never one that a running save still writes.
TEST(SaveFile, StaleTemporariesGoAtTheNextSave) {
  const fs::path dir = FreshDir("stale");
  const fs::path file = dir / "book.xls";
  Save(file, "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    TSaveFile save(file);
    save.Write("partial", 7);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  // Ours by pattern; others only look alike.
  for (const char* name : {".book.xls.tmp123456", ".book.xls.tmp7", ".book.xls.tmpabcdef", ".other.xls.tmp123456",
                           "book.xls.tmp123456", ".book.xls.tmp1234567"})
    std::ofstream(dir / name) << "left";
  const std::set<std::string> lookAlikes{".book.xls.tmpabcdef", ".other.xls.tmp123456", "book.xls.tmp123456",
                                         ".book.xls.tmp1234567"};

  Save(file, "second");
  std::set<std::string> names = Names(dir);
  EXPECT_FALSE(names.count(".book.xls.tmp123456"));
  EXPECT_FALSE(names.count(".book.xls.tmp7"));
  for (const std::string& n : lookAlikes) EXPECT_TRUE(names.count(n)) << n;
  // The running save's temporary is still there (its lock is held).
  EXPECT_EQ(names.size(), lookAlikes.size() + 2) << "book.xls and the running save's temporary";

  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  Save(file, "third");
  names = Names(dir);
  std::set<std::string> expected = lookAlikes;
  expected.insert("book.xls");
  EXPECT_EQ(names, expected);
  EXPECT_EQ(Read(file), "third");
  ::close(ready[0]);
  ::close(ready[1]);
}

// A full disk: the error names the file and says the old one was kept, and
// neither the old file nor a temporary is harmed or left.
TEST(SaveFile, AFullDiskKeepsTheOldFileAndSaysSo) {
  const fs::path mount = FreshDir("disk");
  const std::optional<std::string> result = testsupport::RunOnSmallDisk(mount, 64, [](const fs::path& disk) {
    const fs::path file = disk / "report.rtf";
    Save(file, std::string(1000, 'o'));
    std::string message;
    try {
      Save(file, std::string(200000, 'n'));
      message = "saved";
    } catch (const EWriteError& e) {
      message = ToUtf8(e.Message());
    }
    const bool kept = Read(file) == std::string(1000, 'o');
    const size_t entries = Names(disk).size();
    // And a new file that does not fit says nothing was written.
    std::string fresh;
    try {
      Save(disk / "new.rtf", std::string(200000, 'n'));
    } catch (const EWriteError& e) {
      fresh = ToUtf8(e.Message());
    }
    return message + "\n" + (kept ? "kept" : "harmed") + "\n" + std::to_string(entries) + "\n" + fresh +
           "\n" + std::to_string(Names(disk).size());
  });
  if (!result) GTEST_SKIP() << "this kernel allows no user namespaces, so no small file system can be mounted";
  std::istringstream lines(*result);
  std::string message, kept, entries, fresh, after;
  std::getline(lines, message);
  std::getline(lines, kept);
  std::getline(lines, entries);
  std::getline(lines, fresh);
  std::getline(lines, after);
  EXPECT_EQ(message, "Could not save \"" + (mount / "report.rtf").string() +
                         "\": No space left on device. The old file was kept.");
  EXPECT_EQ(kept, "kept");
  EXPECT_EQ(entries, "1");
  EXPECT_EQ(fresh, "Could not save \"" + (mount / "new.rtf").string() + "\": No space left on device. No file was written.");
  EXPECT_EQ(after, "1");
}
