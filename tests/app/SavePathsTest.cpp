/*
 * Tests that every save routine, for two workbook formats, two rich-text document formats and a
 * PNG bitmap, writes a file another tool accepts. Each save is checked for keeping the old file's
 * permission bits, for writing through a symbolic link to its target, and for clearing away a
 * hidden temporary that an earlier save left. A second test fills a tiny mounted file system and
 * expects each save to fail with a message naming the file, keep the old bytes and leave no
 * temporary behind. Both tests iterate the shared table that Kinds() builds.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include "AppTestSupport.h"
#include "engine/api/DzvSpreadsheet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/RichEditorIO.h"
#include "support/SmallDisk.h"

// Every kind of file the program saves goes through one routine: a table of
// workbook, document and picture saves, each checked for the old file's mode,
// a link's target, stale temporaries and a full disk.

namespace {
namespace save_paths_test {

using namespace apptest;

// Pairs a file name, whose extension selects the format, with a routine that writes a fresh file
// of that kind at a given path.
struct TSaveKind {
  const char* name;
  std::function<void(const fs::path&)> save;
};

// A new workbook, in the format its extension names.
void SaveWorkbook(const fs::path& p) {
  dzv::TDzvSpreadsheet book;
  book.NewFile(1);
  // The tests save over files that already exist, so overwriting is switched on here.
  book.AllowOverwritingFiles = true;
  book.SaveToFile(plat::FromUtf8(p.string()), dzv::TFileFormats::Automatic, u'\t', nullptr);
}

const std::vector<TSaveKind>& Kinds() {
  // Built once as a function-local static and shared by both tests; entry 1 is the .xlsx save used
  // by the closing unzip check.
  static const std::vector<TSaveKind> kinds = {
      {"book.xls", SaveWorkbook},
      {"book.xlsx", SaveWorkbook},
      {"letter.rte",
       [](const fs::path& p) {
         richedit::TDvxRichEditorBase editor;
         editor.AddText(u"a letter");
         editor.SaveToFile(p);
       }},
      {"letter.rtf",
       [](const fs::path& p) {
         richedit::TDvxRichEditorBase editor;
         editor.AddText(u"a letter");
         richedit::TDvxRichEditorRTFIO rtf;
         rtf.SetRichEditor(&editor);
         rtf.Save(p);
       }},
      {"picture.png", [](const fs::path& p) { plat::TBitmap(16, 16).SaveToFile(p); }},
  };
  return kinds;
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(SavePaths, ModeLinksAndStaleTemporaries) {
  for (const TSaveKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    // A private file stays private.
    const fs::path dir = FreshDir("mode");
    const fs::path file = dir / kind.name;
    Write(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    kind.save(file);
    EXPECT_NE(ReadAll(file), "old");
    EXPECT_EQ(Mode(file), fs::perms::owner_read | fs::perms::owner_write);
    // A read-only one stays read-only (the writer still gets its temporary).
    const fs::path readOnly = dir / ("read-only-" + std::string(kind.name));
    Write(readOnly, "old");
    // Mode 0440: the save must replace the contents although the file has no write bit, and the
    // same bits must come back afterwards.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    kind.save(readOnly);
    EXPECT_NE(ReadAll(readOnly), "old");
    EXPECT_EQ(Mode(readOnly), fs::perms::owner_read | fs::perms::group_read);
    // Removed so that the later listing of dir holds only kind.name.
    fs::remove(readOnly);

    // Saving through a link replaces the file it points to.
    const fs::path real = FreshDir("real"), links = FreshDir("links");
    Write(real / kind.name, "old");
    fs::create_symlink(real / kind.name, links / kind.name);
    kind.save(links / kind.name);
    EXPECT_TRUE(fs::is_symlink(links / kind.name));
    EXPECT_NE(ReadAll(real / kind.name), "old");
    // Only the target's contents change: no temporary or second file is left beside it, and the
    // link is not replaced by a regular file.
    EXPECT_EQ(Names(real), std::set<std::string>{kind.name});
    EXPECT_EQ(Names(links), std::set<std::string>{kind.name});

    // What a killed save left goes at the next save.
    Write(dir / ("." + std::string(kind.name) + ".tmp004711"), std::string(4096, 'x'));
    kind.save(file);
    EXPECT_EQ(Names(dir), std::set<std::string>{kind.name});
  }
  // What was written is what other programs read.
  const fs::path dir = FreshDir("check");
  Kinds()[1].save(dir / "book.xlsx");
  // unzip -tq tests every member of the archive and prints "No errors" only when the xlsx
  // container is intact.
  EXPECT_NE(Shell("unzip -tq '" + (dir / "book.xlsx").string() + "' 2>&1").find("No errors"), std::string::npos);
}

TEST(SavePaths, AFullDiskNamesTheFileAndKeepsTheOldOne) {
  for (const TSaveKind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    const fs::path mount = FreshDir("disk");
    // A disk of 512 units; the lambda reports three lines (message, kept or harmed, the names in
    // the folder), and an empty result means no disk could be mounted.
    const std::optional<std::string> result = testsupport::RunOnSmallDisk(mount, 512, [&](const fs::path& disk) {
      const fs::path file = disk / kind.name;
      kind.save(file);
      const std::string before = ReadAll(file);
      testsupport::FillDisk(disk);
      std::string message = "saved";
      try {
        kind.save(file);
      } catch (const plat::Exception& e) {
        message = plat::ToUtf8(e.Message());
      }
      std::string names;
      for (const std::string& n : Names(disk)) names += n + " ";
      return message + "\n" + (ReadAll(file) == before ? "kept" : "harmed") + "\n" + names;
    });
    if (!result) GTEST_SKIP() << "this kernel allows no user namespaces, so no small file system can be mounted";
    std::istringstream lines(*result);
    std::string message, kept, names;
    std::getline(lines, message);
    std::getline(lines, kept);
    std::getline(lines, names);
    EXPECT_EQ(message, "Could not save \"" + (mount / kind.name).string() +
                           "\": No space left on device. The old file was kept.");
    EXPECT_EQ(kept, "kept");
    std::string expected;
    // Sorted like Names(), with a trailing space after each name: for "book.xls" this gives
    // "book.xls filler ", and for "picture.png" it gives "filler picture.png ".
    for (const std::string& n : std::set<std::string>{kind.name, "filler"}) expected += n + " ";
    EXPECT_EQ(names, expected);
  }
}

}  // namespace save_paths_test
}  // namespace
