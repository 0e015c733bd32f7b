// Property set sections built byte by byte: typed values, the dictionary
// and its code page, the padding of string elements, dates patched in
// place, and damaged streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "ContainerTestTools.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/OleProperties.h"
#include "engine/containers/XlsxEncryption.h"
#include "engine/core/DateTimeText.h"
#include "engine/core/MicroDictionary.h"

namespace dzv {
namespace {

using plat::TBytes;
using plat::UString;
using testing::XlsMessageOf;

// Appends v in little-endian order, the byte order used by these property set streams.
void Put32(TBytes& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void Put16(TBytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put64(TBytes& b, uint64_t v) {
  Put32(b, static_cast<uint32_t>(v));
  Put32(b, static_cast<uint32_t>(v >> 32));
}
// Stores the double's bit pattern unchanged as 8 little-endian bytes.
void PutDouble(TBytes& b, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  Put64(b, v);
}
void Pad(TBytes& b) {
  while (b.size() % 4) b.push_back(0);
}
// A padded 8-bit string with its length.
void PutLpstr(TBytes& b, const std::string& s, bool pad = true) {
  // The count includes the terminating zero: "Caf\xE9" is stored as count 5 followed by five
  // bytes, 9 bytes in all, padded to 12.
  Put32(b, static_cast<uint32_t>(s.size() + 1));
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
  if (pad) Pad(b);
}
void PutLpwstr(TBytes& b, const std::u16string& s) {
  // The count is in characters with the terminator included, so u"ab" takes 4 + 6 bytes, padded to
  // 12.
  Put32(b, static_cast<uint32_t>(s.size() + 1));
  for (char16_t c : s) Put16(b, c);
  Put16(b, 0);
  Pad(b);
}

struct TProp {
  int32_t Id;
  // Value begins with the 4-byte type that Typed writes.
  TBytes Value;  // type and value
};

// One section; the pairs are listed in the order given by `listed` (indexes
// into props), the values stored in props' order.
TBytes PropertyStream(const std::vector<TProp>& props, std::vector<size_t> listed = {}, uint16_t version = 0) {
  if (listed.empty())
    for (size_t i = 0; i < props.size(); ++i) listed.push_back(i);
  // The header is a byte order mark FE FF, the version, a fixed word, zeros up to 24, a section
  // count of 1 there, 0x11 fill up to 44, and the section offset 48 at 44.
  TBytes s = {0xFE, 0xFF};
  Put16(s, version);
  Put32(s, 0x00020006);
  s.resize(24, 0);
  Put32(s, 1);
  s.resize(44, 0x11);
  Put32(s, 48);
  std::vector<uint32_t> offsets;
  // Value offsets count from the section start, past its size, its count and the 8-byte pairs.
  // Three 8-byte values sit at 32, 40 and 48, and the section size is 56.
  uint32_t at = static_cast<uint32_t>(8 + 8 * props.size());
  TBytes values;
  for (const TProp& p : props) {
    offsets.push_back(at);
    values.insert(values.end(), p.Value.begin(), p.Value.end());
    Pad(values);
    at = static_cast<uint32_t>(8 + 8 * props.size() + values.size());
  }
  // After the loop, at holds the section size, which is written before the count.
  Put32(s, at);
  Put32(s, static_cast<uint32_t>(props.size()));
  for (size_t i : listed) {
    Put32(s, static_cast<uint32_t>(props[i].Id));
    Put32(s, offsets[i]);
  }
  s.insert(s.end(), values.begin(), values.end());
  return s;
}

// Writes a 4-byte type followed by the given bytes, so Typed(3, {7, 0, 0, 0}) reads back as the
// integer 7.
TBytes Typed(uint32_t type, std::initializer_list<uint8_t> bytes = {}) {
  TBytes b;
  Put32(b, type);
  b.insert(b.end(), bytes);
  return b;
}

// The stream inside a compound file, as the workbook reader meets it.
class OleProperties : public ::testing::Test {
 protected:
  TOle2Properties Load(const TBytes& stream, bool skip = false, int32_t section = 0) {
    // The stream replaces EncryptionInfo in a generated compound file, so the reader meets it
    // inside a TOle2File, just as it would in a workbook.
    file_ = std::make_unique<plat::TMemoryStream>(RewriteOle2Stream(BuildEmptyEncryptedFile(), u"EncryptionInfo", stream));
    ole_ = std::make_unique<TOle2File>(*file_);
    ole_->OpenStreamByName(u"EncryptionInfo");
    TOle2Properties props;
    props.Load(*ole_, skip, section);
    return props;
  }
  // file_ is declared before ole_, so ole_, which reads from it, is destroyed first. Both stay
  // alive after Load for tests that use ole_ again.
  std::unique_ptr<plat::TMemoryStream> file_;
  std::unique_ptr<TOle2File> ole_;
};

TEST_F(OleProperties, HeadersThatAreNotPropertySetsRaise67) {
  // Version 1 and a section count of 0 both raise 67. Asking for section 1 of a one-section stream
  // gives no properties and no error.
  EXPECT_EQ(XlsMessageOf([&] { Load(PropertyStream({}, {}, 1)); }), 67);
  TBytes none = PropertyStream({});
  none[24] = 0;
  EXPECT_EQ(XlsMessageOf([&] { Load(none); }), 67);
  EXPECT_TRUE(Load(PropertyStream({{2, Typed(3, {1, 0, 0, 0})}}), false, 1).Properties().empty());
}

TEST_F(OleProperties, PropertiesAreReadInOffsetOrder) {
  TBytes a = Typed(3, {7, 0, 0, 0}), b = Typed(3, {8, 0, 0, 0}), c = Typed(3, {9, 0, 0, 0});
  // Stored at 16, 24, 32 (section offsets) and listed as 32, 16, 24.
  const TOle2Properties p = Load(PropertyStream({{2, a}, {3, b}, {4, c}}, {2, 0, 1}));
  EXPECT_EQ(p.GetPropertyText(2), u"7");
  EXPECT_EQ(p.GetPropertyText(3), u"8");
  EXPECT_EQ(p.GetPropertyText(4), u"9");
}

TEST_F(OleProperties, TypedValues) {
  TBytes date = Typed(7), cy = Typed(6), fileTime = Typed(64, {0, 0, 0, 0, 0, 0, 0, 0}), r8 = Typed(5);
  // The date 45000.75 comes back as 45000.0, so its time of day is dropped.
  PutDouble(date, 45000.75);
  Put64(cy, 123456);
  PutDouble(r8, 2.5);
  TBytes empty = Typed(30);
  // This string has count 1 and holds only its terminator, so its text is empty but it is still
  // one value.
  Put32(empty, 1);
  empty.push_back(0);
  TBytes title = Typed(30);
  PutLpstr(title, "Caf\xE9");
  TBytes blob = Typed(65);
  Put32(blob, 3);
  blob.insert(blob.end(), {1, 2, 3});
  // Type 11 with FF FF reads as TRUE, and type 64 with zero bytes reads at the 1601 epoch. Type 6
  // holding 123456 reads as 12.3456, scaled by 10000, and the I2 0xFFFE reads signed as -2.
  const TOle2Properties p = Load(PropertyStream({
      {1, Typed(2, {0xE9, 0xFD})},  // 65001 as VT_I2
      {2, title},
      {3, empty},
      {4, Typed(11, {0xFF, 0xFF})},
      {5, date},
      {6, fileTime},
      {7, cy},
      {8, r8},
      {9, blob},
      {10, Typed(2, {0xFE, 0xFF})},
  }));
  EXPECT_EQ(p.GetValues(1)[0].Integer, 65001);
  // The code page comes from property 1, read from bytes E9 FD as 65001.
  EXPECT_EQ(p.CodePage(), 65001);
  EXPECT_EQ(p.GetPropertyText(3), u"");
  EXPECT_EQ(p.GetValues(3).size(), 1u);
  EXPECT_EQ(p.GetPropertyText(4), u"TRUE");
  EXPECT_EQ(p.GetValues(5)[0].Number, 45000.0);
  EXPECT_EQ(p.GetPropertyText(6), u"1601-01-01T00:00:00Z");
  EXPECT_EQ(p.GetPropertyText(7), u"12.3456");
  EXPECT_EQ(p.GetPropertyText(8), u"2.5");
  EXPECT_EQ(p.GetValues(9)[0].Bytes, (TBytes{1, 2, 3}));
  EXPECT_EQ(p.GetPropertyText(10), u"-2");
  EXPECT_TRUE(p.GetValues(99).empty());

  UString text;
  // Each id is paired with the code that OleValueToText returns for its value.
  const std::pair<int32_t, int32_t> kinds[] = {{4, 3}, {5, 4}, {6, 4}, {7, 1}, {8, 1}, {9, 5}, {10, 2}};
  for (auto [id, code] : kinds) EXPECT_EQ(OleValueToText(p.Properties().at(id), text), code) << id;
  // OleValueToText writes booleans in lower case, unlike GetPropertyText's TRUE.
  OleValueToText(p.Properties().at(4), text);
  EXPECT_EQ(text, u"true");
  OleValueToText(p.Properties().at(5), text);
  EXPECT_EQ(text, DateTimeToIsoText(45000.0));
}

TEST_F(OleProperties, CodePageDecodesEightBitStrings) {
  TBytes title = Typed(30);
  PutLpstr(title, "Caf\xE9");
  // Bytes E4 04 are 1252 in little-endian, so byte 0xE9 decodes as U+00E9.
  const TOle2Properties p = Load(PropertyStream({{1, Typed(2, {0xE4, 0x04})}, {2, title}}));
  EXPECT_EQ(p.GetPropertyText(2), u"Caf\u00E9");
}

TEST_F(OleProperties, HeadingPairsAreSkippedOnRequest) {
  TBytes pairs = Typed(0x100C);  // vector of variants, 8-bit strings unpadded
  // Two variants follow: the string Worksheets, stored without padding, and the integer 1.
  Put32(pairs, 2);
  Put32(pairs, 30);
  PutLpstr(pairs, "Worksheets", false);
  Put32(pairs, 3);
  Put32(pairs, 1);
  TBytes parts = Typed(0x101E);
  Put32(parts, 2);
  PutLpstr(parts, "Sheet1", false);
  PutLpstr(parts, "S2", false);
  TBytes company = Typed(30);
  PutLpstr(company, "Dravix");
  const std::vector<TProp> props = {{12, pairs}, {13, parts}, {15, company}};
  // With skip set, ids 12 and 13 yield no values while 15 is still read.
  const TOle2Properties skipped = Load(PropertyStream(props), true);
  EXPECT_TRUE(skipped.GetValues(12).empty());
  EXPECT_TRUE(skipped.GetValues(13).empty());
  EXPECT_EQ(skipped.GetPropertyText(15), u"Dravix");
  const TOle2Properties all = Load(PropertyStream(props));
  // Vector elements are joined with ';' in the text.
  EXPECT_EQ(all.GetPropertyText(12), u"Worksheets;1");
  EXPECT_EQ(all.GetPropertyText(13), u"Sheet1;S2");
}

// Strings and variants in vectors, and UTF-16 dictionary names, are each
// padded to a multiple of 4 bytes.
TEST_F(OleProperties, StringElementsAndUnicodeNamesHonourTheirPadding) {
  TBytes words = Typed(0x101F);
  Put32(words, 3);
  PutLpwstr(words, u"ab");
  PutLpwstr(words, u"c");
  PutLpwstr(words, u"def");
  TBytes narrow = Typed(0x101E);
  Put32(narrow, 2);
  PutLpstr(narrow, "x");
  PutLpstr(narrow, "yz");
  TBytes variants = Typed(0x100C);
  // Each variant element carries its own type: a padded string, an I2 of 5 padded to 4 bytes, and
  // a boolean 1 that reads as TRUE.
  Put32(variants, 3);
  Put32(variants, 30);
  PutLpstr(variants, "v");
  Put32(variants, 2);
  Put16(variants, 5);
  Pad(variants);
  Put32(variants, 11);
  Put16(variants, 1);
  Pad(variants);
  TBytes dictionary;
  // The dictionary holds two entries, each an id and a name. The names are UTF-16 because property
  // 1 sets code page 1200.
  Put32(dictionary, 2);
  Put32(dictionary, 2);
  PutLpwstr(dictionary, u"A");
  Put32(dictionary, 3);
  PutLpwstr(dictionary, u"Bcd");
  const TOle2Properties p = Load(PropertyStream({
      {1, Typed(2, {0xB0, 0x04})},  // 1200
      {0, dictionary},
      {2, words},
      {3, narrow},
      {4, variants},
  }));
  EXPECT_EQ(p.GetPropertyText(2), u"ab;c;def");
  EXPECT_EQ(p.GetPropertyText(3), u"x;yz");
  EXPECT_EQ(p.GetPropertyText(4), u"v;5;TRUE");
  // Property 0 is the dictionary, and its values pair each id with its name.
  const std::vector<TOleProperty> names = p.GetValues(0);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].Id, 2);
  EXPECT_EQ(names[0].String, u"A");
  EXPECT_EQ(names[1].Id, 3);
  EXPECT_EQ(names[1].String, u"Bcd");
}

TEST_F(OleProperties, UpdateDatesPatchesTheFileTimes) {
  TBytes created = Typed(64), saved = Typed(64);
  Put64(created, 1);
  Put64(saved, 2);
  // Ids 13 and 12 hold the times 2 and 1 and are listed before an integer, so UpdateDates must
  // find them by id.
  const TBytes stream = PropertyStream({{13, saved}, {12, created}, {2, Typed(3, {1, 0, 0, 0})}});
  const plat::TDateTime c = 45000.5, m = 45001.25;
  // The lambda, run at once, loads the stream, which sets ole_, and rewinds it before UpdateDates
  // receives the TOle2File. The checks below show that m goes to id 13 and c to id 12.
  TOle2Properties::UpdateDates(*[&] {
    Load(stream);
    ole_->SetPosition(0);
    return ole_.get();
  }(), true, true, m, c);
  // The dates were patched into file_'s stream, so reading again from position 0 shows them.
  ole_->SetPosition(0);
  TOle2Properties p;
  p.Load(*ole_, false, 0);
  EXPECT_EQ(p.GetPropertyText(12), DateTimeToIsoText(c));
  EXPECT_EQ(p.GetPropertyText(13), DateTimeToIsoText(m));
}

// Cut at every length and mutated: a message, never a read past the data.
TEST_F(OleProperties, DamagedStreamsEndInAMessage) {
  TBytes title = Typed(30);
  PutLpstr(title, "Title");
  TBytes words = Typed(0x101F);
  Put32(words, 2);
  PutLpwstr(words, u"ab");
  PutLpwstr(words, u"c");
  TBytes dictionary;
  Put32(dictionary, 1);
  Put32(dictionary, 2);
  PutLpwstr(dictionary, u"Name");
  const TBytes stream = PropertyStream(
      {{1, Typed(2, {0xB0, 0x04})}, {0, dictionary}, {2, title}, {3, words}, {4, Typed(64, {1, 2, 3, 4, 5, 6, 7, 8})}});
  const auto check = [&](const TBytes& bytes) {
    try {
      Load(bytes);
    } catch (const EDudoZovDirIvevideException& e) {
      // Messages 4, 13 and 67 are accepted, and a load that succeeds passes too.
      EXPECT_TRUE(e.MessageId == 4 || e.MessageId == 13 || e.MessageId == 67) << e.MessageId;
    } catch (const plat::Exception& e) {
      // A mutation may also end in the duplicated-key exception.
      EXPECT_EQ(e.Message(), plat::FromUtf8(kDuplicatedKey));
    }
  };
  // Every prefix is loaded, from empty up to one byte short of the whole stream.
  for (size_t cut = 0; cut < stream.size(); ++cut) check(TBytes(stream.begin(), stream.begin() + cut));
  // The fixed seed makes the 300 rounds of four random byte changes identical in every run.
  std::mt19937 random(44);
  for (int round = 0; round < 300; ++round) {
    TBytes mutated = stream;
    for (int k = 0; k < 4; ++k) mutated[random() % mutated.size()] = static_cast<uint8_t>(random());
    check(mutated);
  }
}

}  // namespace
}  // namespace dzv

namespace dzv {
namespace {

std::filesystem::path PropertiesFixture(const std::string& name) {
  return std::filesystem::path(DVX_TEST_DATA_DIR) / "properties" / name;
}

// The script prints the title, author and keywords decoded as cp1252, then the creation and
// last-saved times, one per line. This matches ids 2, 4, 5, 12 and 13 as read below.
constexpr char kMetadata[] = R"PY(
import sys, olefile
m = olefile.OleFileIO(sys.argv[1]).get_metadata()
for v in (m.title, m.author, m.keywords):
    print(v.decode('cp1252'))
for t in (m.create_time, m.last_saved_time):
    print(t.strftime('%Y-%m-%dT%H:%M:%SZ'))
)PY";

// LibreOffice saved the file (lo_properties.py); olefile reads the summary.
TEST(OlePropertiesFixture, LibreOfficePropertySetsEqualOlefileAndTheScript) {
  const plat::TBytes bytes = [] {
    std::ifstream f(PropertiesFixture("lo_properties.xls"), std::ios::binary);
    // Reads the whole fixture in binary mode.
    return plat::TBytes(std::istreambuf_iterator<char>(f), {});
  }();
  plat::TMemoryStream stream(bytes);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"\x05SummaryInformation");
  TOle2Properties summary;
  summary.Load(ole, false, 0);
  std::string ours;
  // Each text gets its own line, so the result compares with the script's output as one string.
  for (int32_t id : {2, 4, 5, 12, 13}) ours += plat::ToUtf8(summary.GetPropertyText(id)) + "\n";
  testing::TempDir dir;
  const testing::CommandResult r =
      testing::RunPython(dir, kMetadata, testing::Quote(PropertiesFixture("lo_properties.xls")));
  EXPECT_EQ(ours, r.Output);

  // The literal is split because D is a hex digit that would otherwise join the \x05 escape.
  ole.OpenStreamByName(u"\x05" u"DocumentSummaryInformation");
  TOle2Properties document;
  // Section 0 of the document summary is read with heading pairs skipped, and its code page must
  // be 65001.
  document.Load(ole, true, 0);
  EXPECT_EQ(document.CodePage(), 65001);
  // The stream is opened again so that the second Load starts at its beginning.
  ole.OpenStreamByName(u"\x05" u"DocumentSummaryInformation");
  TOle2Properties custom;
  custom.Load(ole, true, 1);
  std::vector<std::string> lines;
  // Section 1 holds the custom properties, and its dictionary, the values of id 0, names each id.
  for (const TOleProperty& name : custom.GetValues(0)) {
    UString text;
    const int32_t code = OleValueToText(custom.Properties().at(static_cast<int32_t>(name.Id)), text);
    lines.push_back(plat::ToUtf8(name.String) + "\t" + std::to_string(code) + "\t" + plat::ToUtf8(text) + "\n");
  }
  // Each line holds a name, the code from OleValueToText and the text. The lines are sorted so
  // that the dictionary's order does not matter.
  std::sort(lines.begin(), lines.end());
  std::string got;
  for (const std::string& line : lines) got += line;
  std::ifstream expected(PropertiesFixture("custom.txt"));
  EXPECT_EQ(got, std::string(std::istreambuf_iterator<char>(expected), {}));
}

}  // namespace
}  // namespace dzv
