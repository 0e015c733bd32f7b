/*
 * Checks that BIFF8 XF records read from fixture workbooks agree, field by field, with a dump made
 * by a Python script built on xlrd, and that they write back to the same bytes. This is checked
 * record by record and for a whole written section, with its placeholders, XFEXT records and
 * checksum. LoadFixture runs the script, which writes the globals stream to a temporary file and
 * prints pipe-separated "xf" and "style" lines. Records cuts that stream into records, and
 * CheckFixture feeds fonts, formats and XFs into a TFormatHolder through a TBiff8XFMap, which
 * sorts each XF into the style or cell list. Smaller tests cover gradient fallbacks, XFEXT
 * properties, the lookup cache, palette fitting, the XF limit and damaged input.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "engine/core/Biff8XFMap.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/FormatHolder.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"

namespace dzv {
namespace {
namespace xf_records_test {

// The directory that holds both the fixture workbooks and the Python scripts. The macro is a
// string literal joined to the suffix at compile time.
const std::string kData = DVX_TEST_DATA_DIR "/formats/";

// Reads pairs of hex digits. A lone last character is never read, so the trailing newline of a
// tool's output is dropped.
plat::TBytes FromHex(const std::string& hex) {
  plat::TBytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

struct RawRecord {
  uint16_t Id;
  plat::TBytes Body;
};

// Cuts a stream into records of a 2-byte id, a 2-byte size and a body.
std::vector<RawRecord> Records(const plat::TBytes& stream, bool stopAtEof) {
  std::vector<RawRecord> out;
  size_t p = 0;
  while (p + 4 <= stream.size()) {
    const uint16_t id = BytesGetUInt16(stream, static_cast<int64_t>(p));
    const uint16_t size = BytesGetUInt16(stream, static_cast<int64_t>(p + 2));
    // A record that runs past the end stops the walk rather than being cut short.
    if (p + 4 + size > stream.size()) break;
    out.push_back({id, plat::TBytes(stream.begin() + static_cast<long>(p + 4), stream.begin() + static_cast<long>(p + 4 + size))});
    p += 4 + size;
    // With stopAtEof, the walk ends after the first record with id 0x000A, so only the globals
    // part is returned.
    if (stopAtEof && id == 0x000A) break;
  }
  return out;
}

// Globals holds the raw records. Xfs and Styles hold the dump lines split on '|', with the tag in
// field 0.
struct Fixture {
  std::vector<RawRecord> Globals;
  std::vector<std::vector<std::string>> Xfs, Styles;
};

// The script fills a file whose name is made here, then the bytes are read back and the file is
// removed. Dump lines with other tags are ignored.
Fixture LoadFixture(const std::string& name) {
  Fixture f;
  // The empty write only creates a unique path, and the tag is unused.
  const std::string stream = dzvtest::WriteTempFile("", "wb");
  // RunTool throws if the script exits with an error, so a broken fixture fails the test here.
  const std::string dump = dzvtest::RunTool(DVX_TEST_PYTHON " " + kData + "xlrd_dump.py " + kData + name + " " + stream);
  std::ifstream in(stream, std::ios::binary);
  const plat::TBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(stream.c_str());
  f.Globals = Records(bytes, true);
  std::stringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> parts;
    std::stringstream l(line);
    std::string part;
    while (std::getline(l, part, '|')) parts.push_back(part);
    if (parts[0] == "xf") f.Xfs.push_back(parts);
    if (parts[0] == "style") f.Styles.push_back(parts);
  }
  return f;
}

// The palette index written for a colour when no palette or workbook is given.
int Biff8(const TExcelColor& c) { return c.GetBiff8Index(nullptr, 0); }

void CheckFixture(const std::string& name) {
  SCOPED_TRACE(name);
  const Fixture fx = LoadFixture(name);
  TFormatHolder h;
  // The map fills the style and cell lists in file order and remembers, for each file position,
  // which list and index an XF went to.
  TBiff8XFMap map(h.Styles, h.Cells);
  std::vector<plat::TBytes> bodies;
  for (const RawRecord& r : fx.Globals) {
    if (r.Id == TFontRecord::kId) h.FontList.AddRecord(TFontRecord::CreateFromBytes(r.Id, nullptr, r.Body));
    if (r.Id == TFormatRecord::kId) h.FormatList.AddRecord(TFormatRecord::CreateFromBytes(r.Body));
    if (r.Id == TXFRecord::kId) {
      bodies.push_back(r.Body);
      map.AddXF(TXFRecord::CreateFromBiff8(r.Body, h.BorderPool, h.PatternPool, &map));
    }
  }
  ASSERT_EQ(fx.Xfs.size(), bodies.size());
  // Maps a style's list index to its file index. It is built in full before any cell XF is
  // written, because writing a cell XF needs its parent's file index.
  std::vector<int32_t> styleFileIndex(static_cast<size_t>(h.Styles.Count()));
  for (int32_t i = 0; i < map.Count(); ++i) {
    int32_t index;
    bool isStyle;
    map.GetXF(i, index, isStyle);
    if (isStyle) styleFileIndex[static_cast<size_t>(index)] = i;
  }
  // Field 0 of a dump line is its tag, so our field k is compared with dump field k + 1.
  for (int32_t i = 0; i < map.Count(); ++i) {
    SCOPED_TRACE("XF " + std::to_string(i));
    int32_t index;
    bool isStyle;
    map.GetXF(i, index, isStyle);
    TXFRecord& xf = *(isStyle ? h.Styles : h.Cells).GetItem(index);
    const auto& x = fx.Xfs[static_cast<size_t>(i)];
    const auto v = [&](size_t k) { return std::stoi(x[k]); };
    const TDzvBorders b = h.BorderPool.GetItem(xf.BorderIndex);
    const TDzvFillPattern fill = h.PatternPool.GetItem(xf.PatternIndex);
    // Fills of pattern None are one pool entry whatever their colours: their
    // colour indexes are what the writer gives them.
    const plat::TBytes written = xf.WriteBiff8Body(h, &styleFileIndex, !isStyle);
    // All None fills share one pool entry whatever colours were read, so their colours are taken
    // from the written bytes. The low 7 bits of the word at offset 18 are the foreground, and the
    // next 7 bits the background.
    const bool none = fill.Pattern == TDzvPatternStyle::None;
    const int fg = none ? BytesGetUInt16(written, 18) & 0x7F : Biff8(fill.FgColor);
    const int bg = none ? (BytesGetUInt16(written, 18) >> 7) & 0x7F : Biff8(fill.BgColor);
    // A style's parent is kept as stored. A cell's parent is a style list index, so it is turned
    // back into a file index to match the dump.
    const int parent = xf.IsStyle ? xf.ParentIndex : styleFileIndex[static_cast<size_t>(xf.ParentIndex)];
    // The dump's pattern number is one less than the enum value, and the two diagonal flags are
    // bits 2 and 1 of DiagonalStyle.
    const std::vector<int> ours = {
        xf.FontIndex, xf.FormatIndex, xf.IsStyle, parent, static_cast<int>(xf.HAlignment),
        static_cast<int>(xf.VAlignment), xf.Rotation, xf.WrapText, xf.Indent, xf.ShrinkToFit, xf.Locked, xf.Hidden,
        static_cast<int>(b.Left.Style), static_cast<int>(b.Right.Style), static_cast<int>(b.Top.Style),
        static_cast<int>(b.Bottom.Style), Biff8(b.Left.Color), Biff8(b.Right.Color), Biff8(b.Top.Color),
        Biff8(b.Bottom.Color), (static_cast<int>(b.DiagonalStyle) & 2) != 0, (static_cast<int>(b.DiagonalStyle) & 1) != 0,
        static_cast<int>(b.Diagonal.Style), Biff8(b.Diagonal.Color), static_cast<int>(fill.Pattern) - 1, fg, bg};
    // Each field is compared on its own, so the failure message names the field that differs.
    for (size_t k = 0; k < ours.size(); ++k) EXPECT_EQ(v(k + 1), ours[k]) << "field " << k + 1;
    EXPECT_EQ(bodies[static_cast<size_t>(i)], written);
  }

  // The whole section written back holds every XF body at its new file
  // index; the parents of cell XFs follow the style XFs' new places.
  TCollectingStream out;
  // Writing the whole section can reorder the XFs and insert placeholders. The returned map gives
  // each XF's new file index.
  const TXFSectionMap section = TXFRecordList::SaveBiff8(out, h.Styles, h.Cells, h);
  std::vector<RawRecord> xfs;
  for (RawRecord& r : Records(out.Bytes, false))
    if (r.Id == TXFRecord::kId) xfs.push_back(std::move(r));
  // Every XF appears once, plus one default body for each placeholder.
  ASSERT_EQ(static_cast<size_t>(map.Count() + section.Placeholders), xfs.size());
  for (int32_t i = 0; i < map.Count(); ++i) {
    SCOPED_TRACE("section XF " + std::to_string(i));
    int32_t index;
    bool isStyle;
    map.GetXF(i, index, isStyle);
    // Style indexes map through StyleFileIndex and cell indexes through CellFileIndex.
    const int32_t fileIndex = isStyle ? section.StyleFileIndex[static_cast<size_t>(index)] : section.CellFileIndex(index);
    plat::TBytes expected = bodies[static_cast<size_t>(i)];
    if (!isStyle) {
      const int32_t parent = h.Cells.GetItem(index)->ParentIndex;
      const uint32_t w4 = BytesGetUInt16(expected, 4);
      // The cell's parent sits in the bits above the low 4 of the word at offset 4. It is replaced
      // with the style's new file index, and the low 4 bits are kept.
      BytesSetUInt16(expected, 4, (w4 & 0xF) | static_cast<uint32_t>(section.StyleFileIndex[static_cast<size_t>(parent)]) << 4);
    }
    EXPECT_EQ(expected, xfs[static_cast<size_t>(fileIndex)].Body);
  }
}

TEST(XFRecordFixtures, EveryXFAgreesWithXlrdAndWritesBackItsBody) {
  CheckFixture("fonts_formats.xls");
  CheckFixture("cell_formats.xls");
}

// A linear gradient cannot be stored in a BIFF8 XF, and an automatic border colour is written as
// palette index 64.
TEST(XFRecord, GradientFillsWriteSolidAndAutomaticBordersWrite64) {
  TFormatHolder h;
  TDzvFormat f = TDzvFormat::CreateStandard();
  f.Borders.Left = TDzvOneBorder::Create(TDzvBorderStyle::Thin, TExcelColor::Automatic());
  auto g = TExcelLinearGradient::CreateIntf(0);
  g->SetStops({TGradientStop::Create(0, TExcelColor::FromIndex(3)), TGradientStop::Create(1, TExcelColor::FromIndex(4))});
  f.FillPattern.SetGradient(g);
  auto xf = TXFRecord::CreateFromDzvFormat(f, false, h, false);
  const plat::TBytes body = xf->WriteBiff8Body(h, nullptr, true);
  EXPECT_EQ(64, BytesGetUInt16(body, 12) & 0x7F);
  // Without a style map, a cell XF's parent field is all ones in its 12 bits.
  EXPECT_EQ(0xFFFu, BytesGetUInt16(body, 4) >> 4u);  // a cell XF written without a map
  auto back = TXFRecord::CreateFromBiff8(body, h.BorderPool, h.PatternPool, nullptr);
  const TDzvFillPattern fill = h.PatternPool.GetItem(back->PatternIndex);
  // Read back, the gradient has become a solid fill, and the test expects foreground palette index
  // 10.
  EXPECT_EQ(TDzvPatternStyle::Solid, fill.Pattern);
  EXPECT_EQ(10, Biff8(fill.FgColor));
}

// Two default XFs with the same font index are equal and hash alike.
TEST(XFRecord, EqualityHashCloneAndFontIndex) {
  TXFRecord a, b;
  a.FontIndex = b.FontIndex = 5;
  EXPECT_TRUE(a.Equals(&b));
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  // Worked values with 6 fonts: index 5 gives 4, index 4 gives 3, and 40, past the list, gives 0.
  EXPECT_EQ(4, a.GetFontListIndex(6));
  a.FontIndex = 4;
  EXPECT_EQ(3, a.GetFontListIndex(6));
  a.FontIndex = 40;
  EXPECT_EQ(0, a.GetFontListIndex(6));
  b.LinkedStyle.LinkedFont = false;
  auto clone = CloneRecordAs(b, nullptr);
  // Cloning sets LinkedFont to true even when the source had it false.
  EXPECT_TRUE(clone->LinkedStyle.LinkedFont);
  // An XF cannot be written on its own through SaveToStream. It is written only as part of its
  // list's section.
  EXPECT_THROW(a.SaveToStream(*std::make_unique<TCollectingStream>(), nullptr, 0), EDudoZovCoreException);
}

// The two calls differ only in the boolean after the parent 7, which selects a style.
TEST(XFRecord, FromPartsAStyleHasNoParentAndNoPrefix) {
  TLinkedStyle links = TLinkedStyle::CreateAll();
  auto style = TXFRecord::CreateFromParts(1, links, false, 2, 0, 45, true, false, true, false, true,
                                          TVDzvAlignment::Center, THDzvAlignment::Left, 7, true, 0, 0, 164);
  // As a style, the parent is kStyleParent, the Lotus prefix is cleared and AutoLink is false,
  // even though every link was requested.
  EXPECT_EQ(TXFRecord::kStyleParent, style->ParentIndex);
  EXPECT_FALSE(style->Lotus123Prefix);
  EXPECT_FALSE(style->LinkedStyle.AutoLink);
  auto cell = TXFRecord::CreateFromParts(1, links, false, 2, 0, 45, true, false, true, false, true,
                                         TVDzvAlignment::Center, THDzvAlignment::Left, 7, false, 0, 0, 164);
  // As a cell, the given parent and the prefix flag are kept.
  EXPECT_EQ(7, cell->ParentIndex);
  EXPECT_TRUE(cell->Lotus123Prefix);
  EXPECT_EQ(45, cell->Rotation);
}

// A cell format that differs from Normal in number format and alignment unlinks exactly those two
// groups. Font and border stay linked.
TEST(XFRecord, FormatRoundTripAndAutoLink) {
  TFormatHolder h;
  h.AddNormalStyle();
  TDzvFormat cell = TDzvFormat::CreateStandard();
  cell.Format = u"0.000";
  cell.HAlignment = THDzvAlignment::Right;
  cell.Indent = 2;
  cell.LinkedStyle = TLinkedStyle::CreateAll();
  auto xf = TXFRecord::CreateFromDzvFormat(cell, false, h, false);
  EXPECT_FALSE(xf->LinkedStyle.LinkedNumberFormat);
  EXPECT_FALSE(xf->LinkedStyle.LinkedAlignment);
  EXPECT_TRUE(xf->LinkedStyle.LinkedFont);
  EXPECT_TRUE(xf->LinkedStyle.LinkedBorder);
  const TDzvFormat back = xf->ToDzvFormat(h);
  EXPECT_EQ(u"0.000", back.Format);
  EXPECT_EQ(THDzvAlignment::Right, back.HAlignment);
  EXPECT_EQ(2, back.Indent);
  // The parent name and the Calibri font come from the Normal style added above.
  EXPECT_EQ(u"Normal", back.Parent);
  EXPECT_EQ(u"Calibri", back.Font.Name);
}

// The cell XF body uses palette colours throughout. The XFEXT record comes from the script for
// file index 15, and its properties override those colours.
TEST(XFRecord, XFExtPropertiesApplyAndWriteBackByteForByte) {
  TFormatHolder h;
  h.FontList.AddRecord(TFontRecord::CreateFromFont(TDzvFont::Default()));
  // A cell XF with palette colours everywhere, as a file stores it under its XFEXT.
  plat::TBytes body = {0, 0, 0, 0, 0x01, 0, 0x20, 0, 0x0F, 0, 0x11, 0x11, 0x08, 0x05, 0x09, 0x05, 0x22, 0x06, 0x0A, 0x20};
  // Setting this bit makes AddExt accept the extension for this XF.
  body[17] |= 0x02;  // fHasXFExt
  TXFRecordList& cells = h.Cells;
  cells.Add(TXFRecord::CreateFromBiff8(body, h.BorderPool, h.PatternPool, nullptr));
  const plat::TBytes ext = FromHex(dzvtest::RunTool(DVX_TEST_PYTHON " " + kData + "xf_tool.py xfext 15"));
  TxBaseRecord record(TXFRecord::kXFExtId, ext);
  // Applies the extension to cell 0, which sets the indent, a gradient fill and the font scheme.
  cells.AddExt(record, 0, h);
  const TXFRecord& xf = *cells.GetItem(0);
  EXPECT_EQ(20, xf.Indent);
  EXPECT_EQ(TDzvPatternStyle::Gradient, h.PatternPool.GetItem(xf.PatternIndex).Pattern);
  EXPECT_EQ(2, h.FontList.GetFontRecord(0)->Scheme);
  // Colours read over palette indexes write those indexes again.
  TXFRecord& mutableXf = *cells.GetItem(0);
  const std::vector<int32_t> styleMap = {0};
  plat::TBytes written = mutableXf.WriteBiff8Body(h, &styleMap, true);
  // The test expects the low 4 bits of byte 8 to hold 15 after writing.
  EXPECT_EQ(15, written[8] & 15);
  EXPECT_EQ(body, written);
  // The result starts with a 4-byte record header, and the rest must equal the extension that was
  // read. Its last two bytes hold the indent 20.
  plat::TBytes extWritten = xf.WriteXFExt(h, 15);
  ASSERT_GT(extWritten.size(), 4u);
  EXPECT_EQ(ext, plat::TBytes(extWritten.begin() + 4, extWritten.end()));
  EXPECT_EQ(20, BytesGetUInt16(extWritten, static_cast<int64_t>(extWritten.size()) - 2));
  int32_t found;
  EXPECT_TRUE(cells.FindXF(xf, found));
  EXPECT_EQ(0, found);

  // With Kind set to 1, no XFEXT is written.
  h.Kind = 1;
  EXPECT_TRUE(xf.WriteXFExt(h, 15).empty());
}

// The "bad" option makes the script put one gradient stop outside 0 to 1.
TEST(XFRecord, AStopOutsideTheUnitSkipsOnlyItsProperty) {
  TFormatHolder h;
  h.FontList.AddRecord(TFontRecord::CreateFromFont(TDzvFont::Default()));
  plat::TBytes body(20);
  body[4] = 1;
  body[17] = 0x04;  // solid
  h.Cells.Add(TXFRecord::CreateFromBiff8(body, h.BorderPool, h.PatternPool, nullptr));
  // Only one invalid-format trace is expected, so the other properties must still apply.
  const plat::TBytes ext = FromHex(dzvtest::RunTool(DVX_TEST_PYTHON " " + kData + "xf_tool.py xfext 15 bad"));
  int traces = 0;
  DudoZovTrace::SetEnabled(true);
  // The handler captures a local by reference, so it is removed before the local goes out of
  // scope.
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) { traces += info.ErrorType == TRecoveryInvalidFormat::kType; });
  h.Cells.AddExt(TxBaseRecord(TXFRecord::kXFExtId, ext), 0, h);
  DudoZovTrace::SetHandler(nullptr);
  EXPECT_EQ(1, traces);
  const TXFRecord& xf = *h.Cells.GetItem(0);
  // The gradient is dropped, and the fill keeps the colour from the XFEXT as an RGB colour.
  EXPECT_EQ(20, xf.Indent);  // the properties after the gradient still apply
  const TDzvFillPattern fill = h.PatternPool.GetItem(xf.PatternIndex);
  EXPECT_NE(TDzvPatternStyle::Gradient, fill.Pattern);
  EXPECT_EQ(TColorType::RGB, fill.FgColor.ColorType);
}

// FindXF uses a hash cache that must follow every Add, Delete, Insert and ModifyXF.
TEST(XFRecordList, TheCacheFollowsEveryChange) {
  TXFRecordList list;
  auto make = [](int font) {
    auto xf = std::make_unique<TXFRecord>();
    xf->FontIndex = font;
    return xf;
  };
  list.Add(make(1));
  list.Add(make(2));
  list.Add(make(1));
  int32_t i;
  TXFRecord probe;
  probe.FontIndex = 1;
  // Font 1 is at indexes 0 and 2, and the lookup reports 2.
  EXPECT_TRUE(list.FindXF(probe, i));
  EXPECT_EQ(2, i);
  // Once index 2 is deleted, the remaining match at 0 is found.
  list.Delete(2);
  EXPECT_TRUE(list.FindXF(probe, i));
  EXPECT_EQ(0, i);
  // Inserting at the front moves that match to 1.
  list.Insert(0, make(7));
  EXPECT_TRUE(list.FindXF(probe, i));
  EXPECT_EQ(1, i);
  list.Delete(0);
  probe.FontIndex = 2;
  // The probe's cached hash is cleared after its font changes, so the lookup does not use the hash
  // of the old font.
  probe.CachedHash = 0;
  EXPECT_TRUE(list.FindXF(probe, i));
  EXPECT_EQ(1, i);
  // ModifyXF recomputes the cache entry, so the old font no longer matches and the new one does.
  list.ModifyXF(1, [](TXFRecord& x) { x.FontIndex = 9; });
  EXPECT_FALSE(list.FindXF(probe, i));
  probe.FontIndex = 9;
  probe.CachedHash = 0;
  EXPECT_TRUE(list.FindXF(probe, i));
  EXPECT_EQ(1, i);
}

// One Normal style and three cell XFs: the default, red and bold.
TEST(XFRecordList, SectionOrderPlaceholdersAndCrc) {
  TFormatHolder h;
  h.AddNormalStyle();
  h.Cells.EnsureDefaultXF(h);
  TDzvFormat red = TDzvFormat::CreateStandard();
  red.Font.Color = TExcelColor::FromArgb(0xFFC00000);
  h.Cells.Add(TXFRecord::CreateFromDzvFormat(red, false, h, false));
  TDzvFormat bold = TDzvFormat::CreateStandard();
  bold.Font.Style = FsBold;
  h.Cells.Add(TXFRecord::CreateFromDzvFormat(bold, false, h, false));

  TCollectingStream out;
  const TXFSectionMap map = TXFRecordList::SaveBiff8(out, h.Styles, h.Cells, h);
  // With 14 placeholders the file order is the style at 0, placeholders at 1 to 14, then the cells
  // at 15, 16 and 17.
  EXPECT_EQ(14, map.Placeholders);
  EXPECT_EQ(16, map.CellFileIndex(1));
  EXPECT_EQ(out.Bytes.size(), static_cast<size_t>(TXFRecordList::TotalSizeBiff8(h.Styles, h.Cells, h)));
  const std::vector<RawRecord> recs = Records(out.Bytes, false);
  ASSERT_GE(recs.size(), 19u);
  // Bit 2 of the word at offset 4 is set in the first record, which is the Normal style.
  EXPECT_TRUE(BytesGetUInt16(recs[0].Body, 4) & 4);
  for (size_t i = 1; i <= 14; ++i) EXPECT_EQ(TXFRecord::DefaultXFBody(), recs[i].Body) << i;
  EXPECT_EQ(h.Cells.GetItem(0)->WriteBiff8Body(h, &map.StyleFileIndex, true), recs[15].Body);
  EXPECT_EQ(0, BytesGetUInt16(recs[15].Body, 4) >> 4);  // parent: the Normal style at file index 0
  EXPECT_EQ(0x087C, recs[18].Id);
  // The word at offset 14 of the record after the XFs holds the count of all XFs: 1 + 3 + 14 = 18.
  EXPECT_EQ(1 + 3 + 14, BytesGetUInt16(recs[18].Body, 14));
  std::vector<int> extIndexes;
  for (size_t k = 19; k < recs.size(); ++k) {
    ASSERT_EQ(TXFRecord::kXFExtId, recs[k].Id);
    extIndexes.push_back(BytesGetUInt16(recs[k].Body, 14));
  }
  // The theme colour of the standard font needs XFEXT records too.
  EXPECT_EQ((std::vector<int>{0, 15, 16, 17}), extIndexes);

  const std::string path = dzvtest::WriteTempFile(std::string(out.Bytes.begin(), out.Bytes.end()), "xf");
  // The script computes the checksum of the written file and prints it followed by the stored
  // value. The two start values differ, so output that cannot be parsed fails the test.
  std::stringstream crc(dzvtest::RunTool(DVX_TEST_PYTHON " " + kData + "xf_tool.py crc " + path));
  std::remove(path.c_str());
  int64_t computed = -2, stored = -3;
  crc >> computed >> stored;
  EXPECT_EQ(computed, stored);
  EXPECT_EQ(static_cast<int64_t>(BytesGetUInt32(recs[18].Body, 16)), stored);
}

// 4000 XFs are accepted and 4001 are refused.
TEST(XFRecordList, TooManyXFsAndFitPalette) {
  EXPECT_EQ(4000, CheckBiff8XF(4000));
  EXPECT_THROW(CheckBiff8XF(4001), EDudoZovDirIvevideException);
  TFormatHolder h;
  h.Cells.EnsureDefaultXF(h);
  TDzvFormat f = TDzvFormat::CreateStandard();
  f.Font.Color = TExcelColor::FromArgb(0xFF123456);
  h.Cells.Add(TXFRecord::CreateFromDzvFormat(f, false, h, false));
  // A custom colour must get a palette slot at index 4 or above.
  h.Cells.FitPaletteColors(56, h);
  ASSERT_FALSE(h.PaletteSets.empty());
  for (const auto& [index, argb] : h.PaletteSets) EXPECT_GE(index, 4);
  bool placed = false;
  for (const auto& [index, argb] : h.PaletteSets) placed |= argb == 0xFF123456;
  EXPECT_TRUE(placed);
}

// Every body shorter than 20 bytes must fail with a range error, and randomly changed bodies may
// fail only with the expected exception types.
TEST(XFRecord, DamagedBodiesEndCleanly) {
  TFormatHolder h;
  h.FontList.AddRecord(TFontRecord::CreateFromFont(TDzvFont::Default()));
  const plat::TBytes xfBody = {0, 0, 0, 0, 1, 0, 0x20, 0, 0, 0, 0x11, 0x11, 8, 5, 9, 5, 0x22, 6, 0x0A, 5};
  const plat::TBytes ext = FromHex(dzvtest::RunTool(DVX_TEST_PYTHON " " + kData + "xf_tool.py xfext 0"));
  for (size_t n = 0; n < xfBody.size(); ++n)
    EXPECT_THROW(TXFRecord::CreateFromBiff8(plat::TBytes(xfBody.begin(), xfBody.begin() + static_cast<long>(n)),
                                            h.BorderPool, h.PatternPool, nullptr),
                 plat::ERangeError);
  DudoZovTrace::SetEnabled(true);
  // The empty handler keeps the traces from the damaged records quiet.
  DudoZovTrace::SetHandler([](const TDudoZovErrorInfo&) {});
  // The fixed seed makes the 300 mutations the same on every run.
  std::mt19937 rng(26);
  for (int i = 0; i < 300; ++i) {
    plat::TBytes x = xfBody, e = ext;
    for (int k = 0; k < 3; ++k) {
      x[rng() % x.size()] = static_cast<uint8_t>(rng());
      e[rng() % e.size()] = static_cast<uint8_t>(rng());
    }
    // Every third extension is also cut to a random length that is always shorter than the
    // original.
    if (i % 3 == 0) e.resize(rng() % e.size());
    // Only range errors and engine exceptions are caught. Any other exception escapes and fails
    // the test.
    try {
      h.Cells.Add(TXFRecord::CreateFromBiff8(x, h.BorderPool, h.PatternPool, nullptr));
      h.Cells.AddExt(TxBaseRecord(TXFRecord::kXFExtId, e), h.Cells.Count() - 1, h);
    } catch (const plat::ERangeError&) {
    } catch (const EDudoZovException&) {
    }
  }
  DudoZovTrace::SetHandler(nullptr);
}

}  // namespace xf_records_test
}  // namespace
}  // namespace dzv
