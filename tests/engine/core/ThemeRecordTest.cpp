// The THEME record: its bytes split into THEME and CONTINUEFRT records and
// joined again, the standard themes recognised by version, the 16-byte form
// of the default theme, the preserved-part slots, and the four standard theme
// parts checked by xmllint. The theme codec is a fake that notes what it is
// given.

#include <gtest/gtest.h>

#include <cctype>

#include "engine/core/DzvMessages.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/ThemeRecord.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"

using namespace dzv;
using plat::TBytes;

namespace {

// Kept XML as plain text.
class FakeKept : public IKeptData {
 public:
  // Keeps one kept XML part as plain text, so a test can read back what the codec stored in a
  // slot.
  explicit FakeKept(std::string text) : Text(std::move(text)) {}
  std::string Text;
  // Two kept parts are equal only when the other one is also a FakeKept with the same text. A kept
  // part of any other type never compares equal.
  bool KeptEquals(const IKeptData& other) const override {
    const auto* o = dynamic_cast<const FakeKept*>(&other);
    return o && o->Text == Text;
  }
  // Returns a new object with the same text. The deep-clone test needs this: the copied slots must
  // hold equal text at different addresses.
  std::unique_ptr<IKeptData> CloneKept() const override { return std::make_unique<FakeKept>(Text); }
};

// Returns the text of a slot, or "(none)" when the slot is empty or holds something other than a
// FakeKept. The fallback is a function-level static because the result is returned by reference
// and must outlive the call.
const std::string& KeptText(const TThemeRecord& record, int32_t slot) {
  static const std::string none = "(none)";
  const auto* kept = dynamic_cast<const FakeKept*>(record.GetPreservedPart(slot));
  return kept ? kept->Text : none;
}

// Reads a standard part by keeping its XML in slot 1, and a package by
// noting its size; writes "PK" and the theme version as its package.
class FakeCodec : public IThemeCodec {
 public:
  std::vector<size_t> PackagesRead;
  int PartsRead = 0;
  // Records only the size of the package bytes it is handed. That lets the tests check that only
  // the bytes after the 16-byte header reach the codec, and only when there are any.
  void ReadThemePackage(const uint8_t* /*data*/, size_t size, TThemeRecord& /*record*/) override {
    PackagesRead.push_back(size);
  }
  // Counts every standard part it reads. The test of standard themes uses this count to show they
  // are built once and then served from a cache.
  void ReadThemePart(const TBytes& xml, TThemeRecord& record) override {
    PartsRead++;
    record.PreservedPart(1) = std::make_unique<FakeKept>(std::string(xml.begin(), xml.end()));
  }
  // Puts the prefix mode and the theme version into the fake package. A test can then see that
  // PrepareForSave passes both through and really consults the theme.
  TBytes WriteThemePackage(const TThemeRecord& record, int32_t relIdPrefixMode) override {
    return {'P', 'K', static_cast<uint8_t>(relIdPrefixMode), static_cast<uint8_t>(record.GetTheme()->GetThemeVersion())};
  }
};

// A theme the user changed: no longer the default Office theme.
class ChangedTheme : public ITheme {
 public:
  // Copies the whole object, so the clone's owner keys are the addresses of its own members.
  std::shared_ptr<ITheme> Clone() const override { return std::make_shared<ChangedTheme>(*this); }
  // Owners 0 and 1 are the addresses of two private members, and every other index has no owner.
  // The record matches these pointers when it resolves PreservedPartOf.
  const void* GetPreservedPartOwner(int32_t index) const override { return index == 0 ? &a_ : index == 1 ? &b_ : nullptr; }
  int32_t GetThemeVersion() const override { return version_; }
  void SetThemeVersion(int32_t v) override { version_ = v; }
  // Reporting a non-standard theme makes PrepareForSave write a package instead of the short
  // default form.
  bool IsStandardTheme() const override { return false; }
  plat::UString GetName() const override { return u"Changed"; }
  void SetName(const plat::UString&) override {}
  std::shared_ptr<IThemeElements> GetElements() const override { return nullptr; }

 private:
  int32_t version_ = 7;
  char a_ = 0, b_ = 0;
};

// Fills a body with varying bytes (i*13+5, cut to a byte), so that a misplaced byte in a split or
// join shows up. When the body holds at least 16 bytes, bytes 12 to 15 carry the version in
// little-endian order, which is where ThemeVersionOf reads it.
TBytes Body(size_t length, uint32_t version) {
  TBytes b(length);
  for (size_t i = 0; i < length; i++) b[i] = static_cast<uint8_t>(i * 13 + 5);
  if (length >= 16)
    for (int i = 0; i < 4; i++) b[12 + i] = static_cast<uint8_t>(version >> (8 * i));
  return b;
}

struct WrittenRecord {
  uint16_t id;
  TBytes body;
};

// Cuts a written stream into records, each a 2-byte little-endian id and a 2-byte little-endian
// size followed by the body. It stops once fewer than 4 bytes remain.
std::vector<WrittenRecord> Split(const TBytes& stream) {
  std::vector<WrittenRecord> records;
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint16_t id = static_cast<uint16_t>(stream[pos] | stream[pos + 1] << 8);
    const size_t size = static_cast<size_t>(stream[pos + 2] | stream[pos + 3] << 8);
    records.push_back({id, TBytes(stream.begin() + pos + 4, stream.begin() + pos + 4 + size)});
    pos += 4 + size;
  }
  return records;
}

// Links every record after the first into one continuation chain: the head owns the first one, and
// each later one is attached to the one before it. It returns null when there is only the first
// record.
std::unique_ptr<TContinueRecord> Chain(const std::vector<WrittenRecord>& records) {
  std::unique_ptr<TContinueRecord> head;
  TxBaseRecord* last = nullptr;
  for (size_t i = 1; i < records.size(); i++) {
    auto r = std::make_unique<TContinueRecord>(records[i].id, records[i].body);
    // The raw pointer is taken before the unique_ptr is moved away, because it is needed to attach
    // the next continuation.
    TxBaseRecord* raw = r.get();
    if (last == nullptr)
      head = std::move(r);
    else
      last->AddContinue(std::move(r));
    last = raw;
  }
  return head;
}

// Clears the standard-theme cache before and after each test. Themes built in an earlier test
// therefore cannot spoil the PartsRead count, and this test's themes do not leak into later ones.
class ThemeRecordTest : public ::testing::Test {
 protected:
  FakeCodec codec;
  void SetUp() override { ResetStandardThemes(); }
  void TearDown() override { ResetStandardThemes(); }
};

}  // namespace

TEST_F(ThemeRecordTest, StoredBytesSplitIntoContinuationsAndJoinAgain) {
  struct Case {
    size_t length;
    int32_t continuations;
  };
  // The first record holds at most 8223 bytes, and each continuation holds at most 8211 after its
  // 12-byte header. So 16434 = 8223 + 8211 still needs one continuation and 16435 needs two. For
  // 40000, three continuations reach only 32856 bytes and four reach 41067.
  for (const Case c : {Case{16, 0}, Case{8223, 0}, Case{8224, 1}, Case{16434, 1}, Case{16435, 2}, Case{40000, 4}}) {
    SCOPED_TRACE(c.length);
    const TBytes body = Body(c.length, 0);
    std::unique_ptr<TContinueRecord> none;
    // The record is built from the whole body with no incoming chain. Any continuations come from
    // its own split of the stored bytes.
    auto record = TThemeRecord::CreateFromBiff8(body, none, codec);
    EXPECT_EQ(record->ContinuationCount(), c.continuations);
    EXPECT_EQ(record->TotalSizeNoHeaders(), static_cast<int32_t>(c.length));

    TCollectingStream out;
    record->SaveToStream(out, nullptr, 0);
    EXPECT_EQ(record->TotalSize(), static_cast<int32_t>(out.Bytes.size()));
    const std::vector<WrittenRecord> records = Split(out.Bytes);
    ASSERT_EQ(records.size(), static_cast<size_t>(c.continuations + 1));
    EXPECT_EQ(records[0].id, 0x0896);
    // For the 8224 case the first record is full at 8223 bytes.
    EXPECT_EQ(records[0].body.size(), std::min<size_t>(c.length, 8223));
    for (size_t i = 1; i < records.size(); i++) {
      EXPECT_EQ(records[i].id, 0x087F);
      // Each continuation body starts with 12 header bytes: its own id in little-endian order and
      // then zeros.
      EXPECT_EQ(TBytes(records[i].body.begin(), records[i].body.begin() + 12),
                (TBytes{0x7F, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
      EXPECT_LE(records[i].body.size(), 12u + 8211u);
    }
    // 8224 - 8223 = 1 byte, so the single continuation is the 12-byte header plus one.
    if (c.length == 8224) {
      EXPECT_EQ(records[1].body.size(), 13u);  // one byte carried on
    }

    // Read back from the written records.
    std::unique_ptr<TContinueRecord> chain = Chain(records);
    // Cleared so the check below sees only the package read during this reload.
    codec.PackagesRead.clear();
    // Loading takes ownership of the whole chain, so the caller's pointer is left null.
    auto again = TThemeRecord::LoadFromBiff8OrStandard(records[0].body, chain, codec);
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(again->StoredBytes(), body);
    // A body of just 16 bytes has no package to read, so the codec is called only for longer
    // bodies, with the length minus the header.
    if (c.length > 16) {
      EXPECT_EQ(codec.PackagesRead, (std::vector<size_t>{c.length - 16}));
    }
  }
}

TEST_F(ThemeRecordTest, AShortContinuationIsAnInvalidFile) {
  // An 11-byte continuation is shorter than the 12-byte continuation header, so the file is
  // rejected.
  std::unique_ptr<TContinueRecord> chain = std::make_unique<TContinueRecord>(0x087F, TBytes(11, 0));
  try {
    TThemeRecord::CreateFromBiff8(Body(8223, 0), chain, codec);
    FAIL() << "accepted";
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(plat::ToUtf8(e.Message()), "Error reading Excel records. File invalid");
  }
  // The failure comes before the codec is reached.
  EXPECT_TRUE(codec.PackagesRead.empty());
  // Exactly the 12-byte header carries nothing on.
  chain = std::make_unique<TContinueRecord>(0x087F, TBytes(12, 0));
  // A 12-byte continuation adds no data, so the stored size stays at the 100 bytes of the first
  // record.
  EXPECT_EQ(TThemeRecord::CreateFromBiff8(Body(100, 0), chain, codec)->StoredBytes().size(), 100u);
}

TEST_F(ThemeRecordTest, StandardVersionsGiveCopiesOfTheStandardThemes) {
  struct Case {
    int32_t version;
    const char* major;
  };
  for (const Case c : {Case{124226, "\"Cambria\""}, Case{153222, "\"Calibri Light\""}, Case{164011, "\"Calibri Light\""},
                       Case{166925, "\"Calibri Light\""}}) {
    // The trailing continuation must be consumed even when the version selects a standard theme.
    std::unique_ptr<TContinueRecord> chain = std::make_unique<TContinueRecord>(0x087F, TBytes(20, 0));
    auto record = TThemeRecord::LoadFromBiff8OrStandard(Body(16, static_cast<uint32_t>(c.version)), chain, codec);
    EXPECT_EQ(chain, nullptr);
    // A standard version keeps no stored bytes. The theme comes from the cache, and its XML is
    // kept in slot 1 by FakeCodec.ReadThemePart.
    EXPECT_TRUE(record->StoredBytes().empty());
    EXPECT_EQ(record->GetTheme()->GetThemeVersion(), c.version);
    EXPECT_NE(KeptText(*record, 1).find(c.major), std::string::npos) << c.version;
    // Each lookup hands out a copy of its own.
    std::unique_ptr<TThemeRecord> other;
    // A second lookup of the same version must give a new theme object and a new kept part, not
    // share the ones the first record got.
    ASSERT_TRUE(TThemeRecord::TryGetStandardTheme(c.version, other));
    EXPECT_NE(other->GetTheme(), record->GetTheme());
    EXPECT_NE(other->GetPreservedPart(1), record->GetPreservedPart(1));
  }
  // Four versions, each read once. The two lookups per version add no further reads.
  EXPECT_EQ(codec.PartsRead, 4);  // built once
  EXPECT_TRUE(codec.PackagesRead.empty());

  // An unknown version keeps its bytes and reads no package.
  std::unique_ptr<TContinueRecord> none;
  // One above the first standard version, so it matches no standard theme.
  const TBytes unknown = Body(16, 124227);
  auto record = TThemeRecord::LoadFromBiff8OrStandard(unknown, none, codec);
  EXPECT_EQ(record->StoredBytes(), unknown);
  EXPECT_EQ(record->GetTheme()->GetThemeVersion(), 124227);
  EXPECT_TRUE(codec.PackagesRead.empty());
  TCollectingStream out;
  record->SaveToStream(out, nullptr, 0);
  EXPECT_EQ(TBytes(out.Bytes.begin() + 4, out.Bytes.end()), unknown);
}

// A version that is not standard keeps its bytes through PrepareForSave.
TEST_F(ThemeRecordTest, PrepareForSaveBuildsTheDefaultFormOrAPackage) {
  std::unique_ptr<TContinueRecord> none;
  auto record = TThemeRecord::LoadFromBiff8OrStandard(Body(16, 999), none, codec);
  record->PrepareForSave(codec, 0);
  EXPECT_EQ(TThemeRecord::ThemeVersionOf(record->StoredBytes()), 999);  // bytes kept as read

  // After Reset the record holds no bytes and version 0, so it writes nothing at all.
  record->Reset();
  EXPECT_TRUE(record->StoredBytes().empty());
  EXPECT_EQ(record->GetTheme()->GetThemeVersion(), 0);
  EXPECT_EQ(record->TotalSize(), 0);
  TCollectingStream nothing;
  record->SaveToStream(nothing, nullptr, 0);
  EXPECT_TRUE(nothing.Bytes.empty());

  // After a reset the theme is the standard one, so PrepareForSave builds the 16-byte default
  // form. The output is a 4-byte record header of id and size 16, then that body with the version
  // at offset 12.
  record->PrepareForSave(codec, 0);
  TCollectingStream out;
  record->SaveToStream(out, nullptr, 0);
  EXPECT_EQ(out.Bytes, (TBytes{0x96, 0x08, 0x10, 0x00, 0x96, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42, 0xE5, 0x01, 0x00}));

  TThemeRecord changed;
  // ChangedTheme is not standard, so PrepareForSave asks the codec for a package and passes it
  // prefix mode 2.
  changed.SetTheme(std::make_shared<ChangedTheme>());
  changed.PrepareForSave(codec, 2);
  // The stored form is a 16-byte header with zeros where the version sits, followed by the fake
  // package: "PK", the mode 2 and the version 7.
  EXPECT_EQ(changed.StoredBytes(), (TBytes{0x96, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'P', 'K', 2, 7}));
  // The header of a package form holds zeros at offsets 12 to 15, and fewer than 16 bytes also
  // yield 0.
  EXPECT_EQ(TThemeRecord::ThemeVersionOf(changed.StoredBytes()), 0);
  EXPECT_EQ(TThemeRecord::ThemeVersionOf(TBytes(15, 0xFF)), 0);
}

TEST_F(ThemeRecordTest, PreservedPartsAndCopies) {
  TThemeRecord record;
  // Slots 1 to 4 are addressed by number.
  for (int32_t slot = 1; slot <= 4; slot++) record.PreservedPart(slot) = std::make_unique<FakeKept>("slot" + std::to_string(slot));
  const TThemeRef theme = record.GetTheme();
  // Owner keys from the theme reach slots 5 and 6.
  record.PreservedPartOf(theme->GetPreservedPartOwner(0)) = std::make_unique<FakeKept>("first owner");
  record.PreservedPartOf(theme->GetPreservedPartOwner(1)) = std::make_unique<FakeKept>("second owner");
  EXPECT_EQ(KeptText(record, 5), "first owner");
  EXPECT_EQ(KeptText(record, 6), "second owner");
  int other = 0;
  // Any pointer the theme does not hand out, null included, is an internal error.
  for (const void* owner : {static_cast<const void*>(&other), static_cast<const void*>(nullptr)}) {
    try {
      record.PreservedPartOf(owner);
      FAIL() << "unknown owner accepted";
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_EQ(plat::ToUtf8(e.Message()), "DudoZov: Internal Error");
    }
  }
  // 7 is past the six slots.
  EXPECT_THROW(record.PreservedPart(7), EDudoZovDirIvevideException);

  // A deep clone copies the theme and every kept part: the text is equal but each object is new.
  std::unique_ptr<TThemeRecord> deep = CloneRecordAs(record, nullptr);
  EXPECT_NE(deep->GetTheme(), theme);
  for (int32_t slot = 1; slot <= 6; slot++) {
    EXPECT_EQ(KeptText(*deep, slot), KeptText(record, slot));
    EXPECT_NE(deep->GetPreservedPart(slot), record.GetPreservedPart(slot));
  }
  // A shallow clone shares the theme object and keeps the record id.
  std::unique_ptr<TBaseRecord> shallow = record.ShallowClone();
  EXPECT_EQ(static_cast<TThemeRecord&>(*shallow).GetTheme(), theme);
  EXPECT_EQ(shallow->GetId(), 0x0896);
}

TEST_F(ThemeRecordTest, StandardThemePartsAreWellFormedXml) {
  // Kinds 0 and 6 lie outside the table, and both kinds 1 and 2 map to the first standard version.
  EXPECT_EQ(ThemeVersionOfKind(0), -1);
  EXPECT_EQ(ThemeVersionOfKind(1), 124226);
  EXPECT_EQ(ThemeVersionOfKind(2), 124226);
  EXPECT_EQ(ThemeVersionOfKind(3), 153222);
  EXPECT_EQ(ThemeVersionOfKind(4), 164011);
  EXPECT_EQ(ThemeVersionOfKind(5), 166925);
  EXPECT_EQ(ThemeVersionOfKind(6), -1);
  // Kind 1 has a version but no XML or file name.
  EXPECT_TRUE(StandardThemeXml(0).empty());
  EXPECT_TRUE(StandardThemeXml(1).empty());
  EXPECT_TRUE(StandardThemeFileName(1).empty());
  for (int32_t kind = 2; kind <= 5; kind++) {
    const TBytes& xml = StandardThemeXml(kind);
    // The tag argument is ignored, so the file gets only a random name.
    const std::string file = dzvtest::WriteTempFile(std::string(xml.begin(), xml.end()), "theme");
    // RunTool throws on a non-zero exit. Redirecting stderr puts xmllint's complaint into the
    // exception text.
    EXPECT_NO_THROW(dzvtest::RunTool("xmllint --noout " + file + " 2>&1")) << plat::ToUtf8(StandardThemeFileName(kind));
    // Every part has the same structure: twelve colours, two fonts of
    // thirty scripts, three styles of each kind.
    auto count = [&](const std::string& path) {
      // xmllint prints the count followed by a newline, which is trimmed before the string is
      // compared.
      std::string n = dzvtest::RunTool("xmllint --xpath 'count(" + path + ")' " + file);
      while (!n.empty() && std::isspace(static_cast<unsigned char>(n.back()))) n.pop_back();
      return n;
    };
    EXPECT_EQ(count("//*[local-name()=\"clrScheme\"]/*"), "12") << kind;
    // Sixty fonts: the major and minor fonts with thirty scripts each.
    EXPECT_EQ(count("//*[local-name()=\"font\"]"), "60");
    EXPECT_EQ(count("//*[local-name()=\"fillStyleLst\"]/*"), "3");
    EXPECT_EQ(count("//*[local-name()=\"bgFillStyleLst\"]/*"), "3");
    std::remove(file.c_str());
  }
  EXPECT_EQ(StandardThemeFileName(2), u"theme2010.xml");
  EXPECT_EQ(StandardThemeFileName(5), u"theme2019.xml");
}
