/*
 * Tests the cell style layer: built-in style names and their default formats, the style name list
 * with renames and deletes, the STYLE and STYLEEXT records it writes, and XF records with their
 * border and pattern pools. Most tests share a TFormatHolder, whose style names, cell and style XF
 * lists, pools and format list hold the state. One test walks a real .xls fixture record by record
 * and checks the styles it reads against lines printed by a Python script that uses xlrd. Others
 * build record bodies by hand, and the last one feeds damaged bodies to the readers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "engine/core/Biff8XFMap.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatHolder.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/TableStyleRecords.h"
#include "engine/core/TestHelpers.h"

namespace dzv {
namespace {

using dzvtest::CoreErrorOf;

TEST(StyleNames, BuiltInNamesParseBothWays) {
  int32_t level;
  // Names are trimmed and compared without case; the overload that takes a level returns it
  // zero-based, so RowLevel_3 gives level 2 and ColLevel_7 gives 6.
  EXPECT_EQ(16, ParseBuiltInStyleName(u" heading 1 ", level));
  EXPECT_EQ(1, ParseBuiltInStyleName(u"RowLevel_3", level));
  EXPECT_EQ(2, level);
  EXPECT_EQ(2, ParseBuiltInStyleName(u"collevel_7", level));
  EXPECT_EQ(6, level);
  // Outline levels 0 and 12 are rejected with -1, as are names that are not built in.
  EXPECT_EQ(-1, ParseBuiltInStyleName(u"RowLevel_0"));
  EXPECT_EQ(-1, ParseBuiltInStyleName(u"RowLevel_12"));
  EXPECT_EQ(0, ParseBuiltInStyleName(u"NORMAL"));
  EXPECT_EQ(53, ParseBuiltInStyleName(u"Explanatory Text"));
  EXPECT_EQ(44, ParseBuiltInStyleName(u"60% - Accent4"));
  EXPECT_EQ(-1, ParseBuiltInStyleName(u"Mine"));
  EXPECT_EQ(u"ColLevel_1", BuiltInStyleName(2, 0));
  // An id that has no name is written as INTERNAL__ plus the id, while 256 is out of range and
  // throws.
  EXPECT_EQ(u"INTERNAL__60", BuiltInStyleName(60, 0));
  EXPECT_THROW(BuiltInStyleName(256, 0), plat::ERangeError);
  // Every id from 3 up to kBuiltInStyleCount must parse back to itself from its own name.
  for (int32_t id = 3; id < kBuiltInStyleCount; ++id) EXPECT_EQ(id, ParseBuiltInStyleName(BuiltInStyleName(id, 0)));
  EXPECT_EQ(3, BuiltInStyleCategory(15));
  EXPECT_EQ(4, BuiltInStyleCategory(40));
  EXPECT_EQ(0, BuiltInStyleCategory(54));
  // An empty name raises core error 155 and a 256-character one raises 156; with the flag false,
  // the long name yields an empty string instead of throwing.
  EXPECT_EQ(155, CoreErrorOf([] { ValidateStyleName(u"", true); }));
  EXPECT_EQ(156, CoreErrorOf([] { ValidateStyleName(plat::UString(256, u'a'), true); }));
  EXPECT_EQ(u"", ValidateStyleName(plat::UString(256, u'a'), false));
}

TEST(StyleNames, BuiltInFormats) {
  // Id -1 gives a null format, not a default one.
  EXPECT_TRUE(BuiltInStyleFormat(-1).IsNull());
  const TDzvFormat percent = BuiltInStyleFormat(5);
  EXPECT_TRUE(percent.IsStyle);
  EXPECT_EQ(u"0%", percent.Format);
  const TDzvFormat title = BuiltInStyleFormat(15);
  EXPECT_EQ(u"Cambria", title.Font.Name);
  EXPECT_EQ(360, title.Font.Size20);
  EXPECT_EQ(TFontScheme::Major, title.Font.Scheme);
  const TDzvFormat note = BuiltInStyleFormat(10);
  EXPECT_EQ(TDzvBorderStyle::Thin, note.Borders.Top.Style);
  EXPECT_EQ(TDzvPatternStyle::Solid, note.FillPattern.Pattern);
  // Id 39 is checked for its theme colour and tint; the tint is a double, so it is compared within
  // 1e-12.
  const TDzvFormat accent = BuiltInStyleFormat(31 + 4 * 2);
  EXPECT_EQ(6, accent.FillPattern.FgColor.Theme);
  EXPECT_NEAR(0.599993896298105, accent.FillPattern.FgColor.Tint, 1e-12);
}

TEST(StyleRecordList, RenameDeleteAndLookups) {
  TFormatHolder h;
  TStyleRecordList& styles = h.StyleNames;
  // SetStyleXF binds each name to an XF index, and GetStyleIndex returns that XF, not the style's
  // place in the list.
  styles.SetStyleXF(u"Normal", 0);
  styles.SetStyleXF(u"Mine", 1);
  styles.SetStyleXF(u"Other", 2);
  EXPECT_EQ(1, styles.GetStyleIndex(u"MINE"));
  EXPECT_EQ(-1, styles.GetStyleIndex(u""));
  EXPECT_EQ(u"Normal", styles.GetStyleNameOfXF(0));
  // Position 0 of the list is "Mine", because sorting ignores case: Mine, Normal, Other.
  EXPECT_EQ(u"Mine", styles.GetStyleName(0));  // sorted ignoring case
  // Only three styles exist, so position 3 raises 157.
  EXPECT_EQ(157, CoreErrorOf([&] { styles.GetStyleName(3); }));
  // Renaming Normal, or renaming to a built-in name, raises 159; a name held by another style in
  // different case raises 158; a missing source raises 157.
  EXPECT_EQ(159, CoreErrorOf([&] { styles.RenameStyle(u"Normal", u"Plain"); }));
  EXPECT_EQ(158, CoreErrorOf([&] { styles.RenameStyle(u"Mine", u"oTHER"); }));
  EXPECT_EQ(159, CoreErrorOf([&] { styles.RenameStyle(u"Mine", u"heading 2"); }));
  EXPECT_EQ(157, CoreErrorOf([&] { styles.RenameStyle(u"Nobody", u"Somebody"); }));
  styles.RenameStyle(u"Mine", u"Yours");
  EXPECT_EQ(1, styles.GetStyleIndex(u"yours"));
  EXPECT_FALSE(styles.HasStyle(u"Mine"));

  // Cell XFs of a deleted style fall back to Normal.
  for (int32_t parent : {0, 1, 2, 1}) {
    auto xf = std::make_unique<TXFRecord>();
    xf->ParentIndex = parent;
    xf->FontIndex = static_cast<int32_t>(h.Cells.Count());
    h.Cells.Add(std::move(xf));
  }
  // Normal cannot be deleted, which raises 160.
  EXPECT_EQ(160, CoreErrorOf([&] { styles.DeleteStyle(u"Normal", h.Cells); }));
  // Deleting the style on XF 1 moves cells 1 and 3 back to parent 0 and leaves cell 2 alone.
  styles.DeleteStyle(u"Yours", h.Cells);
  EXPECT_FALSE(styles.HasStyle(u"Yours"));
  EXPECT_EQ(0, h.Cells.GetItem(1)->ParentIndex);
  EXPECT_EQ(2, h.Cells.GetItem(2)->ParentIndex);
  EXPECT_EQ(0, h.Cells.GetItem(3)->ParentIndex);
  int32_t found;
  // After its parent has changed, cell 3 is still found at its own index, so the XF lookup follows
  // the edit.
  EXPECT_TRUE(h.Cells.FindXF(*h.Cells.GetItem(3), found));
  EXPECT_EQ(3, found);

  // The outline styles are added; RowLevel_2 ends up on XF 3, and styles like ColLevel_7 are
  // flagged NotSaved with size 0, so nothing is written for them.
  styles.EnsureOutlineStyles();
  EXPECT_EQ(3, styles.GetStyleIndex(u"RowLevel_2"));
  EXPECT_TRUE(styles.TryGetStyle(u"ColLevel_7")->NotSaved);
  EXPECT_EQ(0, styles.TryGetStyle(u"ColLevel_7")->TotalSize());
}

TEST(StyleRecord, BuiltInStylesAboveNineWriteTheirNameAndAStyleExt) {
  TStyleRecordList styles;
  styles.SetStyleXF(u"Title", 20);
  const TStyleRecord* title = styles.TryGetStyle(u"title");
  ASSERT_TRUE(title);
  // Title is built-in id 15 in category 3, which is above 9, so the record carries its name and a
  // STYLEEXT follows.
  EXPECT_EQ(15, title->BuiltInId);
  EXPECT_EQ(3, title->Category);
  const plat::TBytes r = title->WriteRecords(20);
  EXPECT_EQ(TStyleRecord::kId, BytesGetUInt16(r, 0));
  // The XF word is written without the built-in bit; Normal below has 0x80 in its high byte.
  EXPECT_EQ(20, BytesGetUInt16(r, 4));  // not flagged built-in
  EXPECT_EQ(5, BytesGetUInt16(r, 6));   // "Title"
  // The STYLEEXT starts after the 4-byte STYLE header plus the body size read from bytes 2 and 3.
  const size_t ext = 4 + BytesGetUInt16(r, 2);
  EXPECT_EQ(TStyleExRecord::kId, BytesGetUInt16(r, static_cast<int64_t>(ext)));
  EXPECT_EQ(r.size(), static_cast<size_t>(title->TotalSize()));
  // The STYLEEXT body is read from past its own 4-byte header, and it must give back the name, the
  // built-in flag and the category.
  TStyleExRecord read(TStyleExRecord::kId, plat::TBytes(r.begin() + static_cast<long>(ext + 4), r.end()));
  EXPECT_EQ(u"Title", read.Name());
  EXPECT_TRUE(read.IsBuiltIn());
  EXPECT_EQ(3, read.Category());

  TStyleRecordList normal;
  normal.SetStyleXF(u"Normal", 0);
  // Normal writes only a STYLE record: a 4-byte body with the flagged XF word, built-in id 0 and
  // 0xFF.
  EXPECT_EQ((plat::TBytes{0x93, 0x02, 4, 0, 0, 0x80, 0, 0xFF}), normal.TryGetStyle(u"Normal")->WriteRecords(0));
}

// Builds a STYLEEXT body by hand: the id at offset 0, zeros up to the flags at 12 and the category
// at 13, 0xFF at 14 and 15, the name length at 16, the name as UTF-16 low byte first, then eight
// bytes of properties.
plat::TBytes StyleExBody(const std::u16string& name, uint8_t flags, uint8_t category) {
  plat::TBytes b(18);
  BytesSetUInt16(b, 0, TStyleExRecord::kId);
  b[12] = flags;
  b[13] = category;
  b[14] = 0xFF;
  b[15] = 0xFF;
  BytesSetUInt16(b, 16, static_cast<uint32_t>(name.size()));
  for (char16_t c : name) {
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  for (uint8_t x : {0, 0, 1, 0, 5, 0, 4, 0}) b.push_back(x);
  return b;
}

TEST(StyleRecord, AStyleExtAppliesOnlyUnderTheExactName) {
  TStyleRecordList styles;
  styles.SetStyleXF(u"Mine", 1);
  // The name differs in case only, so the extension is not applied and Hidden stays false.
  styles.ApplyStyleEx(TStyleExRecord(TStyleExRecord::kId, StyleExBody(u"MINE", 2, 1)));
  EXPECT_FALSE(styles.TryGetStyle(u"Mine")->Hidden);
  // With the exact name, flags 2 and 4 set Hidden and Custom, and the eight trailing bytes are
  // kept as XFProps.
  styles.ApplyStyleEx(TStyleExRecord(TStyleExRecord::kId, StyleExBody(u"Mine", 2 | 4, 1)));
  const TStyleRecord* mine = styles.TryGetStyle(u"Mine");
  EXPECT_TRUE(mine->Hidden);
  EXPECT_TRUE(mine->Custom);
  EXPECT_EQ(1, mine->Category);
  EXPECT_EQ(8u, mine->XFProps.size());
  // Written back: the same STYLEEXT body.
  const plat::TBytes r = mine->WriteRecords(17);
  const size_t ext = 4 + BytesGetUInt16(r, 2);
  plat::TBytes expected = StyleExBody(u"Mine", 2 | 4, 1);
  EXPECT_EQ(expected, plat::TBytes(r.begin() + static_cast<long>(ext + 4), r.end()));
}

TEST(StyleRecord, TheFixtureStylesAgreeWithXlrd) {
  const std::string data = DVX_TEST_DATA_DIR "/formats/";
  // A temporary file receives the workbook stream that the script writes, while its printed lines
  // come back in dump.
  const std::string stream = dzvtest::WriteTempFile("", "wb");
  const std::string dump =
      dzvtest::RunTool(DVX_TEST_PYTHON " " + data + "xlrd_dump.py " + data + "cell_formats.xls " + stream);
  std::ifstream in(stream, std::ios::binary);
  const plat::TBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(stream.c_str());
  TFormatHolder h;
  TBiff8XFMap map(h.Styles, h.Cells);
  std::vector<int32_t> styleFileIndex;
  size_t p = 0;
  // Records are walked by their 4-byte header, the id and then the body size, both read as 16-bit
  // values.
  while (p + 4 <= bytes.size()) {
    const uint16_t id = BytesGetUInt16(bytes, static_cast<int64_t>(p));
    const uint16_t size = BytesGetUInt16(bytes, static_cast<int64_t>(p + 2));
    const plat::TBytes body(bytes.begin() + static_cast<long>(p + 4), bytes.begin() + static_cast<long>(p + 4 + size));
    p += 4u + size;
    if (id == TXFRecord::kId) {
      auto xf = TXFRecord::CreateFromBiff8(body, h.BorderPool, h.PatternPool, &map);
      // styleFileIndex[k] is the position in the file of the k-th style XF, taken before AddXF
      // adds it.
      if (xf->IsStyle) styleFileIndex.push_back(map.Count());
      map.AddXF(std::move(xf));
    } else if (id == TStyleRecord::kId) {
      h.StyleNames.AddSorted(TStyleRecord::CreateFromBytes(body, nullptr, &map));
    } else if (id == TStyleExRecord::kId) {
      h.StyleNames.ApplyStyleEx(TStyleExRecord(id, body));
    } else if (id == 0x000A) {
      break;
    }
  }
  std::stringstream lines(dump);
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    // Only lines starting with "style|" describe a style, with fields split on '|'.
    if (line.rfind("style|", 0) != 0) continue;
    std::vector<std::string> parts;
    std::stringstream l(line);
    std::string part;
    while (std::getline(l, part, '|')) parts.push_back(part);
    plat::UString name;
    // The name field holds four hex digits per character, low byte first, and is rebuilt here into
    // UTF-16.
    for (size_t i = 0; i + 3 < parts[1].size(); i += 4)
      name.push_back(static_cast<char16_t>(std::stoi(parts[1].substr(i, 2), nullptr, 16) |
                                           std::stoi(parts[1].substr(i + 2, 2), nullptr, 16) << 8));
    const TStyleRecord* s = h.StyleNames.TryGetStyle(name);
    ASSERT_TRUE(s) << parts[1];
    // The dump's built-in flag must be nonzero exactly when BuiltInId lies from 0 to 9.
    EXPECT_EQ(std::stoi(parts[2]) != 0, s->BuiltInId >= 0 && s->BuiltInId <= 9);
    // StyleXF counts style XFs only, so it is mapped back to its position in the file before being
    // compared with the dump.
    EXPECT_EQ(std::stoi(parts[3]), styleFileIndex[static_cast<size_t>(s->StyleXF)]);
    EXPECT_EQ(name, h.StyleNames.GetStyleNameOfXF(s->StyleXF));
    ++checked;
  }
  // Every style read has to be matched by a dump line, and the fixture must hold at least 8.
  EXPECT_EQ(h.StyleNames.Count(), checked);
  EXPECT_GE(checked, 8);
}

TEST(XFRecord, AMissingBuiltInParentIsCreated) {
  TFormatHolder h;
  h.AddNormalStyle();
  TDzvFormat cell = TDzvFormat::CreateStandard();
  cell.Parent = u"Heading 1";
  // The parent "Heading 1" is not present yet, so it is created on XF 1 with built-in id 16.
  auto xf = TXFRecord::CreateFromDzvFormat(cell, true, h, false);
  EXPECT_EQ(1, xf->ParentIndex);
  EXPECT_EQ(1, h.StyleNames.GetStyleIndex(u"heading 1"));
  EXPECT_EQ(16, h.StyleNames.TryGetStyle(u"Heading 1")->BuiltInId);
  cell.Parent = u"Unknown";
  // A parent name that is neither present nor built in falls back to XF 0.
  EXPECT_EQ(0, TXFRecord::CreateFromDzvFormat(cell, true, h, false)->ParentIndex);
}

TEST(XFRecord, MovingPoolsAndTheNormalStyle) {
  TFormatHolder a, b;
  TDzvFormat f = TDzvFormat::CreateStandard();
  f.Borders.Top = TDzvOneBorder::Create(TDzvBorderStyle::Dashed, TExcelColor::FromIndex(5));
  f.FillPattern.Pattern = TDzvPatternStyle::DarkGrid;
  auto xf = TXFRecord::CreateFromDzvFormat(f, false, a, false);
  // The target pool gets an entry first, so indices in a and b differ and MovePools has to remap
  // them.
  b.BorderPool.AddOrFind(TDzvBorders::Init());
  xf->MovePools(a.BorderPool, b.BorderPool, b.PatternPool, a.PatternPool);
  // After the move, the indices resolve to the same border and fill in b's pools.
  EXPECT_TRUE(b.BorderPool.GetItem(xf->BorderIndex).Equals(f.Borders));
  EXPECT_EQ(TDzvPatternStyle::DarkGrid, b.PatternPool.GetItem(xf->PatternIndex).Pattern);
  // EnsureNormalStyle puts Normal on XF 0 with built-in id 0.
  TXFRecordList::EnsureNormalStyle(b);
  EXPECT_EQ(0, b.StyleNames.GetStyleIndex(u"Normal"));
  EXPECT_EQ(0, b.StyleNames.TryGetStyle(u"Normal")->BuiltInId);
}

TEST(XFRecordList, SetStyleFormatAndMakeXFsUnique) {
  TFormatHolder h;
  h.AddNormalStyle();
  TDzvFormat mine = TDzvFormat::CreateStandard();
  mine.Format = u"0.0";
  // A new style format returns its style XF, here 1.
  EXPECT_EQ(1, TXFRecordList::SetStyleFormat(mine, u"Mine", h));
  EXPECT_TRUE(h.Styles.GetItem(1)->IsStyle);
  TDzvFormat cell = TDzvFormat::CreateStandard();
  cell.Parent = u"Mine";
  cell.LinkedStyle.AutoLink = false;  // every part follows the style
  h.Cells.Add(TXFRecord::CreateFromDzvFormat(cell, false, h, false));
  mine.Format = u"0.000";
  // Setting it again under a name in different case updates the same XF, and the linked cell picks
  // up the new number format.
  EXPECT_EQ(1, TXFRecordList::SetStyleFormat(mine, u"mine", h));
  EXPECT_EQ(u"0.000", h.FormatList.GetFormatString(h.Cells.GetItem(0)->FormatIndex));

  // Two equal fills read as separate entries come to share one.
  TDzvFillPattern red = TDzvFillPattern::Init();
  red.Pattern = TDzvPatternStyle::Solid;
  red.FgColor = TExcelColor::FromIndex(3);
  const int32_t first = h.PatternPool.AddNew(red), second = h.PatternPool.AddNew(red);
  for (int32_t fill : {first, second}) {
    auto xf = std::make_unique<TXFRecord>();
    xf->PatternIndex = fill;
    xf->FontIndex = 3;
    h.Cells.Add(std::move(xf));
  }
  h.Cells.MakeXFsUnique(h);
  EXPECT_EQ(second, h.Cells.GetItem(1)->PatternIndex);
  EXPECT_EQ(second, h.Cells.GetItem(2)->PatternIndex);
  int32_t found;
  EXPECT_TRUE(h.Cells.FindXF(*h.Cells.GetItem(1), found));

  TXFCRCRecord crc;
  // A default XFCRC record throws when asked for its size.
  EXPECT_THROW(crc.TotalSize(), EDudoZovCoreException);
}

TEST(TableStyleRecords, KeptInOrderAndByteForByte) {
  TTableStyleRecordList list;
  // Each body starts with its record's own id bytes, as the list stores them.
  const std::vector<std::pair<int32_t, plat::TBytes>> records = {
      {0x088E, {0x8E, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {0x088F, {0x8F, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 'T', 'S'}},
      {0x0890, {0x90, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0}},
      {0x088D, {0x8D, 0x08, 0, 0}}};
  plat::TBytes expected;
  for (const auto& [id, body] : records) {
    list.Add(CreateTableStyleRecord(id, body));
    // Each record is expected back as its id, a one-byte size with a zero high byte, then the
    // body; every body here is under 256 bytes.
    for (uint8_t b : {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(body.size()), uint8_t{0}})
      expected.push_back(b);
    expected.insert(expected.end(), body.begin(), body.end());
  }
  // An id outside the table style records yields no record.
  EXPECT_EQ(nullptr, CreateTableStyleRecord(0x0891, {}));
  EXPECT_NE(nullptr, dynamic_cast<TTableStyleElementRecord*>(list.GetItem(2)));
  TTableStyleRecordList copy;
  // Copying, then saving, must give all records in order and byte for byte, and TotalSize must
  // match the bytes written.
  copy.CopyFrom(&list, nullptr);
  TCollectingStream out;
  copy.SaveToStream(out, nullptr, 0);
  EXPECT_EQ(expected, out.Bytes);
  EXPECT_EQ(static_cast<int64_t>(expected.size()), copy.TotalSize());
}

// Random bytes are written into a user-defined STYLE body, a built-in one and a STYLEEXT, some of
// them are cut short, and reading may only fail with ERangeError or EDudoZovException.
TEST(StyleRecord, DamagedBodiesEndCleanly) {
  const plat::TBytes user = {0x11, 0x00, 4, 0, 1, 'M', 0, 'i', 0, 'n', 0, 'e', 0};
  const plat::TBytes builtIn = {0x00, 0x80, 3, 0xFF};
  const plat::TBytes ext = StyleExBody(u"Mine", 6, 2);
  std::mt19937 rng(129);
  for (int i = 0; i < 300; ++i) {
    plat::TBytes a = i % 2 ? user : builtIn, e = ext;
    for (int k = 0; k < 3; ++k) {
      a[rng() % a.size()] = static_cast<uint8_t>(rng());
      e[rng() % e.size()] = static_cast<uint8_t>(rng());
    }
    // Truncation can reach length 0, so the readers also see empty bodies.
    if (i % 5 == 0) a.resize(rng() % a.size());
    if (i % 7 == 0) e.resize(rng() % e.size());
    TStyleRecordList styles;
    try {
      styles.AddSorted(TStyleRecord::CreateFromBytes(a, nullptr, nullptr));
      styles.ApplyStyleEx(TStyleExRecord(TStyleExRecord::kId, e));
    } catch (const plat::ERangeError&) {
    } catch (const EDudoZovException&) {
    }
  }
}

}  // namespace
}  // namespace dzv
