// The drawing groups of workbooks LibreOffice wrote, against the
// independent walker: the same trees, the same bytes and BIFF records when
// saved, the pictures as they went in; damaged copies end with a message.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/containers/Rc4.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/drawingrecords/EscherLoader.h"
#include "engine/drawingrecords/EscherTestSupport.h"

namespace dzv::escher_test {
namespace {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;

// Runs the Python walker script with args and expects exit code 0. DVX_TEST_PYTHON is a string
// literal joined to the rest of the command.
std::string Walker(const std::string& args) {
  std::string out;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "escher_walker.py")) + " " + args,
                          out));
  return out;
}

// The walker's listing of the drawing group.
std::string WalkerGroup(const std::filesystem::path& file) {
  // Keeps the lines after a "group" line and stops keeping them at the first line that starts with
  // "sheet".
  std::istringstream in(Walker(Quote(file)));
  std::string line, out;
  bool inGroup = false;
  while (std::getline(in, line)) {
    if (line == "group") {
      inGroup = true;
    } else if (line.rfind("sheet", 0) == 0) {
      inGroup = false;
    } else if (inGroup) {
      out += line + "\n";
    }
  }
  return out;
}

// The drawing group's BIFF records as the walker lists them: "id hex".
std::string WalkerGroupRecords(const std::filesystem::path& file) { return Walker("--group-hex " + Quote(file)); }

// Walks BIFF records (2-byte id, 2-byte size, data) and prints each one as the id in lowercase
// hex, a space, and the hex of its data. For example, bytes EB 00 03 00 01 02 03 give "eb "
// followed by the hex of 01 02 03.
std::string ListRecords(const TBytes& bytes) {
  std::string out;
  size_t pos = 0;
  char id[16];
  while (pos + 4 <= bytes.size()) {
    const size_t size = bytes[pos + 2] | bytes[pos + 3] << 8;
    std::snprintf(id, sizeof id, "%x ", bytes[pos] | bytes[pos + 1] << 8);
    // The min clamps a last record whose size runs past the end of the buffer, so the listing
    // never reads beyond it.
    out += id + Hex(bytes.data() + pos + 4, std::min(size, bytes.size() - pos - 4)) + "\n";
    pos += 4 + size;
  }
  return out;
}

// The drawing group of file, loaded through the record loader.
struct TLoadedGroup {
  // Reads records until the first drawing group record and loads the group from it. The loader is
  // passed on so the group can read the records that follow.
  explicit TLoadedGroup(const std::filesystem::path& file) : Xls(plat::ReadFileBytes(file)) {
    Xls.Loader->ReadHeader();
    while (!Xls.Loader->AtStreamEnd()) {
      std::unique_ptr<TxBaseRecord> r = Xls.Loader->ReadRawRecord();
      if (r->Id != kDrawingGroupRecordId) continue;
      First = std::move(r);
      TEscherLoadContext context;
      context.Loader = Xls.Loader.get();
      Group.Load(context, *First);
      return;
    }
    // With no drawing group in the file, the test fails here and Group stays unloaded.
    ADD_FAILURE() << "no drawing group in " << file;
  }
  biff8test::TOpenedXls Xls;
  // The first group record is kept for the whole lifetime of the object.
  std::unique_ptr<TxBaseRecord> First;
  TEscherDrawingStream Group{kDrawingGroupRecordId, true};
};

const char* const kFixtures[] = {"drawings.xls", "many_shapes.xls"};

TEST(DrawingFixtures, GroupsLoadIntoTheWalkersTreeAndSaveToTheSameRecords) {
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = DataPath("drawingrecords", name);
    TLoadedGroup loaded(file);
    ASSERT_TRUE(loaded.Group.Loaded());
    EXPECT_EQ(WalkerGroup(file), ListTree(*loaded.Group.Root()));
    ASSERT_NE(nullptr, loaded.Group.GroupCache()->Dgg);
    ASSERT_NE(nullptr, loaded.Group.GroupCache()->BStore);

    TCollectingStream out;
    const int64_t written = loaded.Group.SaveToStream(out, nullptr);
    EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), written);
    EXPECT_EQ(written, loaded.Group.RealSize());
    const std::string records = WalkerGroupRecords(file);
    EXPECT_EQ(records, ListRecords(out.Bytes));
    if (std::string(name) == "many_shapes.xls") {
      // A record id of 0x3c in this listing is a BIFF CONTINUE record. This fixture is expected to
      // have its group data spill into one.
      EXPECT_NE(std::string::npos, records.find("\n3c "));
    }
  }
}

TEST(DrawingFixtures, EachPictureIsWrittenBackAsItWentIn) {
  std::set<std::string> sources;
  // Pictures are compared by the hex of their MD5 digest, so a written picture matches a source
  // only if every byte is the same.
  auto add = [&](const TBytes& b) { sources.insert(Hex(TMd5Stream::Digest(b).data(), 16)); };
  add(plat::ReadFileBytes(DataPath("drawingrecords", "picture.png")));
  add(plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg")));
  const TBytes packed = plat::ReadFileBytes(DataPath("drawingrecords", "pictures_40.bin"));
  for (size_t pos = 0; pos + 4 <= packed.size();) {
    // Each entry of the packed file is a 3-byte little-endian length, one unused byte, and then
    // that many bytes of picture.
    const size_t n = packed[pos] | packed[pos + 1] << 8 | packed[pos + 2] << 16;
    add(TBytes(packed.begin() + static_cast<long>(pos + 4), packed.begin() + static_cast<long>(pos + 4 + n)));
    pos += 4 + n;
  }
  // 2 loose files plus 40 packed ones. A duplicate picture would shrink the set below 42.
  ASSERT_EQ(42u, sources.size());
  size_t pictures = 0;
  for (const char* name : kFixtures) {
    TLoadedGroup loaded(DataPath("drawingrecords", name));
    const TEscherBStoreRecord* store = loaded.Group.GroupCache()->BStore;
    ASSERT_NE(nullptr, store);
    for (int32_t i = 0; i < store->GetBlipCount(); ++i) {
      const auto* bse = dynamic_cast<const TEscherBSERecord*>(store->ContainedRecords[i]);
      ASSERT_NE(nullptr, bse);
      plat::TMemoryStream file;
      // The picture is written back as a file; only PNG and JPEG are expected in these fixtures.
      const TXlsImgType type = bse->SaveGraphicToStream(file);
      EXPECT_TRUE(type == TXlsImgType::Png || type == TXlsImgType::Jpeg);
      EXPECT_EQ(1u, sources.count(Hex(TMd5Stream::Digest(file.Bytes()).data(), 16))) << name << " " << i;
      ++pictures;
    }
  }
  // Every BSE of both fixtures was checked: 2 from one file and 40 from the other.
  EXPECT_EQ(2u + 40, pictures);
}

TEST(DrawingFixtures, DamagedCopiesEndWithAMessage) {
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    TLoadedGroup loaded(DataPath("drawingrecords", name));
    TCollectingStream out;
    loaded.Group.SaveToStream(out, nullptr);
    // The Escher bytes of the group, without their BIFF headers.
    TBytes stream;
    // Strips each 4-byte BIFF header from the saved records, leaving the Escher stream as one
    // block of bytes.
    for (size_t pos = 0; pos + 4 <= out.Bytes.size();) {
      const size_t size = out.Bytes[pos + 2] | out.Bytes[pos + 3] << 8;
      stream.insert(stream.end(), out.Bytes.begin() + static_cast<long>(pos + 4),
                    out.Bytes.begin() + static_cast<long>(pos + 4 + size));
      pos += 4 + size;
    }
    // About 300 sample points per stream, and never a step of 0. For example, a 6000-byte stream
    // gives a step of 20.
    const size_t step = std::max<size_t>(1, stream.size() / 300);
    int failures = 0;
    int loads = 0;
    // A load that throws a plat::Exception counts as a failure. A load that finishes counts as a
    // load, and if it loaded, it is saved once more. Any other exception escapes and fails the
    // test.
    auto attempt = [&](const TBytes& damaged) {
      auto record = SplitIntoRecords(kDrawingGroupRecordId, damaged, 8224);
      TEscherDrawingStream group(kDrawingGroupRecordId, true);
      try {
        group.Load({}, *record);
        if (group.Loaded()) {
          TCollectingStream again;
          group.SaveToStream(again, nullptr);
        }
        ++loads;
      } catch (const plat::Exception&) {
        ++failures;
      }
    };
    // Truncates the stream at every step, starting with the empty stream.
    for (size_t cut = 0; cut < stream.size(); cut += step)
      attempt(TBytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
    for (size_t at = 0; at < stream.size(); at += step) {
      // Overwrites one sampled byte with each of three values in turn, leaving the rest of the
      // stream unchanged.
      for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x0F}}) {
        TBytes damaged = stream;
        damaged[at] = value;
        attempt(damaged);
      }
    }
    // Damage must sometimes be caught and sometimes tolerated; either count at 0 would mean the
    // sampling proved nothing.
    EXPECT_GT(failures, 0);
    EXPECT_GT(loads, 0);
  }
}

}  // namespace
}  // namespace dzv::escher_test
