// Cell format records: XF, FONT and FORMAT read as the API's formats and
// checked against xlrd's reading of real workbooks; reuse of equal records
// when formats are added; the built-in number formats; colours in use.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/DzvMessages.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsFormatRecords.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::MessageOf;

// API colour 57 is stored as 64, as the XF test below shows with a border colour of 100.
TDzvFont FontNamed(const char16_t* name, uint16_t size20 = 200) {
  TDzvFont f;
  f.Name = name;
  f.Size20 = size20;
  f.ColorIndex = 57;
  return f;
}

TEST(XlsFormatRecords, AddFontSkipsFontIndexFour) {
  TFontRecordList fonts;
  const char16_t* names[] = {u"A", u"B", u"C", u"D", u"E", u"F"};
  // Six fonts at positions 0 to 5.
  for (const char16_t* n : names) fonts.Add(TFontRecord::CreateFromDzvFont(FontNamed(n)));
  // A font's index is its position below 4 and its position plus one from 4 on: D at position 3
  // gives 3, E at position 4 gives 5.
  EXPECT_EQ(fonts.AddFont(FontNamed(u"D")), 3);
  // Finding a font adds nothing, so the count stays 6.
  EXPECT_EQ(fonts.AddFont(FontNamed(u"E")), 5);
  EXPECT_EQ(fonts.Count(), 6);
  // G goes to position 6, which gives index 7.
  EXPECT_EQ(fonts.AddFont(FontNamed(u"G")), 7);
  EXPECT_EQ(fonts.Count(), 7);
  // Matching compares the height as well as the name.
  EXPECT_EQ(fonts.AddFont(FontNamed(u"A", 220)), 8);  // same name, other height: a new font

  // An XF with font index 4 uses position 3; one beyond the list position 0.
  plat::TBytes xf(20);
  SetWord(xf, 0, 4);
  EXPECT_EQ(TXFRecord(0xE0, xf).GetActualFontIndex(fonts), 3);
  SetWord(xf, 0, 5);
  // Index 5 maps to position 4, the font E.
  EXPECT_EQ(TXFRecord(0xE0, xf).GetActualFontIndex(fonts), 4);
  SetWord(xf, 0, 99);
  // An index past the list falls back to position 0.
  EXPECT_EQ(TXFRecord(0xE0, xf).GetActualFontIndex(fonts), 0);
}

TEST(XlsFormatRecords, FontRoundTripAndWeights) {
  TDzvFont f = FontNamed(u"Ωmega Sans", 260);
  f.Style = {TDzvFontStyle::flsBold, TDzvFontStyle::flsItalic, TDzvFontStyle::flsSubscript};
  f.Underline = TDzvUnderline::fu_DoubleAccounting;
  f.ColorIndex = 3;
  f.Family = 2;
  f.CharSet = 161;
  auto r = TFontRecord::CreateFromDzvFont(f);
  // 14 fixed bytes, a length byte and an encoding byte, then the ten UTF-16 characters of the
  // name.
  EXPECT_EQ(r->DataSize(), 14 + 2 + 2 * 10);
  EXPECT_EQ(GetByte(r->Data, 15), 1);  // always 16-bit characters
  // The subscript style is stored as 2 in the word at offset 8.
  EXPECT_EQ(GetWord(r->Data, 8), 2);
  // Double accounting underline is stored as 0x22, the code the xlrd check also maps to it.
  EXPECT_EQ(GetByte(r->Data, 10), 0x22);
  const TDzvFont back = r->DzvFont();
  EXPECT_EQ(back.Name, f.Name);
  EXPECT_EQ(back.Size20, 260);
  EXPECT_EQ(back.ColorIndex, 3);
  EXPECT_EQ(back.Style, f.Style);
  EXPECT_EQ(back.Underline, f.Underline);
  EXPECT_EQ(back.Family, 2);
  EXPECT_EQ(back.CharSet, 161);
  EXPECT_EQ(r->ColorIndex(), 2);

  // Only weight 700 reads as bold: 600, 800 and 400 don't.
  for (uint16_t weight : {600, 800, 400}) {
    plat::TBytes b = r->Data;
    SetWord(b, 6, weight);
    EXPECT_FALSE(TFontRecord(0x31, b).Style().Contains(TDzvFontStyle::flsBold)) << weight;
  }
  plat::TBytes b = r->Data;
  // An underline code outside the known ones reads as none.
  SetByte(b, 10, 0x07);
  EXPECT_EQ(TFontRecord(0x31, b).Underline(), TDzvUnderline::fu_None);
  // A name counted past the body ends in the engine's message.
  SetByte(b, 14, 200);
  EXPECT_EQ(MessageOf([&] { TFontRecord(0x31, b).Name(); }), "Error reading Excel records. File invalid");
  // Ten bytes are shorter than the fixed part and give the same message.
  EXPECT_EQ(MessageOf([&] { TFontRecord(0x31, plat::TBytes(10)).DzvFont(); }),
            "Error reading Excel records. File invalid");
}

TEST(XlsFormatRecords, AddFormatSearchesRecordsThenBuiltIns) {
  TFormatRecordList formats;
  // A text equal to a built-in number format returns that index and adds no record.
  EXPECT_EQ(formats.AddFormat(u"0.00"), 2);
  // Empty text maps to 0 and adds nothing.
  EXPECT_EQ(formats.AddFormat(u""), 0);
  EXPECT_EQ(formats.Count(), 0);
  // The first own format gets 164, and an equal text reuses it.
  EXPECT_EQ(formats.AddFormat(u"0.000"), 164);
  EXPECT_EQ(formats.AddFormat(u"0.000"), 164);
  EXPECT_EQ(formats.Count(), 1);

  TFormatRecordList file;
  // Records go in out of index order; Find below shows them kept in index order.
  file.Add(TFormatRecord::CreateFromData(u"0.0000", 180));
  file.Add(TFormatRecord::CreateFromData(u"0.00", 170));
  file.Add(TFormatRecord::CreateFromData(u"Ωx", 165));
  EXPECT_EQ(file.AddFormat(u"0.00"), 170);
  // A new format gets one past the highest index in the list: 180 + 1.
  EXPECT_EQ(file.AddFormat(u"0.000"), 181);
  EXPECT_EQ(file.GetFormat(181), u"0.000");
  EXPECT_EQ(file.GetFormat(165), u"Ωx");
  // Both built-in 7 and the unknown 200 give empty text.
  EXPECT_EQ(file.GetFormat(7), u"");
  EXPECT_EQ(file.GetFormat(200), u"");
  EXPECT_EQ(file.GetFormat(49), u"@");
  int32_t index = -1;
  // Find returns false and sets index to the insertion position.
  EXPECT_FALSE(file.Find(175, index));
  EXPECT_EQ(index, 2);  // after 165 and 170
  // 8-bit when every character fits, 16-bit otherwise.
  EXPECT_EQ(GetByte(TFormatRecord::CreateFromData(u"0.0", 1)->Data, 4), 0);
  EXPECT_EQ(GetByte(TFormatRecord::CreateFromData(u"Ω", 1)->Data, 4), 1);
}

TEST(XlsFormatRecords, DateFormatsFollowTheSettings) {
  plat::TFormatSettings s = InvariantFormatSettings();
  // Invariant settings give built-in 14 as mm/dd/YYYY.
  EXPECT_EQ(GetBuiltInFormat(14, s), u"mm/dd/YYYY");
  s.ShortDateFormat = u"dd.MM.yyyy";
  s.DateSeparator = u'.';
  s.TimeSeparator = u':';
  // Built from ShortDateFormat: month letters become lowercase, year letters uppercase, and the
  // separator is the one given, so dd.MM.yyyy becomes dd.mm.YYYY.
  EXPECT_EQ(GetBuiltInFormat(14, s), u"dd.mm.YYYY");
  // 22 is the date picture followed by " hh:mm".
  EXPECT_EQ(GetBuiltInFormat(22, s), u"dd.mm.YYYY hh:mm");
  s.ShortDateFormat = u"yyyy-MM-dd";
  s.DateSeparator = u'-';
  EXPECT_EQ(GetBuiltInFormat(14, s), u"YYYY-mm-dd");
  s.ShortDateFormat = u"#";
  // A short date format of "#" falls back to mm/dd/YYYY, in 22 as well.
  EXPECT_EQ(GetBuiltInFormat(14, s), u"mm/dd/YYYY");
  EXPECT_EQ(GetBuiltInFormat(22, s), u"mm/dd/YYYY hh:mm");
  // 5 has no built-in text; 40 has one.
  EXPECT_EQ(GetBuiltInFormat(5, s), u"");
  EXPECT_EQ(GetBuiltInFormat(40, s), u"#,##0.00 _$;[Red]-#,##0.00 _$");
}

TEST(XlsFormatRecords, BuildAnXfAndReadItBack) {
  TFontRecordList fonts;
  TFormatRecordList formats;
  TDzvFormat f;
  f.Font = FontNamed(u"Arial");
  f.Format = u"0.0%";
  f.Borders.Left = {TDzvBorderStyle::fbs_Thin, 0};     // stored 8
  f.Borders.Right = {TDzvBorderStyle::fbs_Double, 100};  // stored 64
  f.Borders.Top = {TDzvBorderStyle::fbs_Hair, 12};
  f.Borders.Bottom = {TDzvBorderStyle::fbs_Slanted_dash_dot, 57};
  f.Borders.Diagonal = {TDzvBorderStyle::fbs_Dotted, 4};
  f.Borders.DiagonalStyle = TDzvDiagonalBorder::fdb_Both;
  // Pattern, foreground colour and background colour, as read back below.
  f.FillPattern = {2, 5, 9};
  f.HAlignment = THDzvAlignment::fha_center_across_selection;
  f.VAlignment = TVDzvAlignment::fva_distributed;
  f.Locked = true;
  f.Hidden = true;
  f.WrapText = true;
  f.ShrinkToFit = true;
  f.Rotation = 90;
  f.Indent = 3;
  // Adds the font and the format text to the lists as it goes, one of each.
  auto xf = TXFRecord::CreateFromFormat(f, fonts, formats);
  EXPECT_EQ(xf->DataSize(), 20);
  EXPECT_EQ(fonts.Count(), 1);
  EXPECT_EQ(formats.Count(), 1);
  // "0.0%" isn't built in, so it gets the first own index, 164.
  EXPECT_EQ(xf->FormatIndex(), 164);
  EXPECT_EQ(GetWord(xf->Data, 8), 0xFC13);
  // The low 7 bits of word 12 hold the left border's colour and the next 7 the right border's.
  EXPECT_EQ(GetWord(xf->Data, 12) & 0x7F, 8);
  EXPECT_EQ((GetWord(xf->Data, 12) >> 7) & 0x7F, 64);
  // The stored pattern is the API pattern minus one, so 2 is stored as 1.
  EXPECT_EQ(xf->CellPattern(), 1);  // solid
  const TDzvFormat back = xf->DzvFormat(fonts, formats);
  EXPECT_EQ(back.Font.Name, u"Arial");
  EXPECT_EQ(back.Format, u"0.0%");
  // Stored 8 reads back as 8 − 7 = 1.
  EXPECT_EQ(back.Borders.Left.ColorIndex, 1);
  // Stored 64 reads back as 64 − 7 = 57.
  EXPECT_EQ(back.Borders.Right.ColorIndex, 57);
  EXPECT_EQ(back.Borders.Top.ColorIndex, 12);
  EXPECT_EQ(back.Borders.Bottom.Style, TDzvBorderStyle::fbs_Slanted_dash_dot);
  EXPECT_EQ(back.Borders.Diagonal.Style, TDzvBorderStyle::fbs_Dotted);
  EXPECT_EQ(back.Borders.Diagonal.ColorIndex, 4);
  EXPECT_EQ(back.Borders.DiagonalStyle, TDzvDiagonalBorder::fdb_Both);
  EXPECT_EQ(back.FillPattern.Pattern, 2);
  EXPECT_EQ(back.FillPattern.FgColorIndex, 5);
  EXPECT_EQ(back.FillPattern.BgColorIndex, 9);
  EXPECT_EQ(back.HAlignment, f.HAlignment);
  EXPECT_EQ(back.VAlignment, f.VAlignment);
  EXPECT_TRUE(back.Locked && back.Hidden && back.WrapText && back.ShrinkToFit);
  EXPECT_EQ(back.Rotation, 90);
  EXPECT_EQ(back.Indent, 3);
  EXPECT_EQ(back.Parent, 0);

  // A code without a name (horizontal "distributed") survives the round trip.
  plat::TBytes d7 = xf->Data;
  // Keeps the word's other bits and sets its low three bits to 7.
  SetWord(d7, 6, static_cast<uint16_t>((GetWord(d7, 6) & ~7) | 7));
  const TDzvFormat seven = TXFRecord(0xE0, d7).DzvFormat(fonts, formats);
  EXPECT_EQ(static_cast<int>(seven.HAlignment), 7);
  // Rebuilding from the format read back gives the same bytes.
  EXPECT_EQ(TXFRecord::CreateFromFormat(seven, fonts, formats)->Data, d7);

  // A stored border colour 3 reads as API index 1.
  plat::TBytes b = xf->Data;
  SetWord(b, 12, 3);
  // Stored colours of 7 or less read as 1, as the xlrd check also expects.
  EXPECT_EQ(TXFRecord(0xE0, b).GetBorderColorIndex(12, 0), 1);

  TXFRecordList xfs;
  TDzvFormat plain;
  plain.Font = FontNamed(u"Arial");
  // API pattern 1 is stored as 0.
  plain.FillPattern.Pattern = 1;  // no fill
  xfs.Add(TXFRecord::CreateFromFormat(plain, fonts, formats));
  xfs.Add(TXFRecord::CreateFromFormat(f, fonts, formats));
  int32_t index = 0;
  // The equal record is at position 1.
  EXPECT_TRUE(xfs.FindFormat(*xf, index));
  EXPECT_EQ(index, 1);
  // When nothing matches, index is reset to −1.
  EXPECT_FALSE(xfs.FindFormat(TXFRecord(0xE0, b), index));
  EXPECT_EQ(index, -1);

  // Colours in use: borders with a style, the diagonal, the solid fill's
  // foreground (not its background), the font's colour.
  const BooleanArray used = xfs.GetUsedColors(64, fonts);
  std::vector<int> marked;
  for (size_t i = 0; i < used.size(); ++i)
    if (used[i]) marked.push_back(static_cast<int>(i));
  // 1 is the left border, 4 the diagonal, 5 the fill's foreground and 12 the top border; 57 comes
  // from the font and the right and bottom borders. The background 9 is absent.
  EXPECT_EQ(marked, (std::vector<int>{1, 4, 5, 12, 57}));
}

// ---- against xlrd on real workbooks ----

std::vector<std::vector<std::string>> Lines(const std::string& out, const std::string& kind) {
  // Splits each line of the dump on '|' and keeps only lines whose first field equals kind.
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ls(line);
    std::string cell;
    while (std::getline(ls, cell, '|')) f.push_back(cell);
    // getline drops an empty last field, so a line ending in '|' gets it back here.
    if (line.back() == '|') f.push_back("");
    if (!f.empty() && f[0] == kind) rows.push_back(f);
  }
  return rows;
}

// Each four hex digits make one UTF-16 unit, low byte first: "4100" is 'A'. A partial group at the
// end is ignored.
plat::UString FromUtf16Hex(const std::string& hex) {
  plat::UString s;
  for (size_t i = 0; i + 3 < hex.size(); i += 4)
    s.push_back(static_cast<char16_t>(std::stoi(hex.substr(i, 2), nullptr, 16) |
                                      std::stoi(hex.substr(i + 2, 2), nullptr, 16) << 8));
  return s;
}

class XfAgainstXlrd : public testing::TestWithParam<const char*> {};

TEST_P(XfAgainstXlrd, EveryXfEqualsXlrd) {
  const kit::fs::path file = kit::fs::path(DVX_TEST_DATA_DIR) / GetParam();
  const kit::fs::path stream = kit::fs::path(testing::TempDir()) / (std::string("xf_") + file.filename().string());
  std::string out;
  // Runs the xlrd dump over the same workbook; its output holds font, format and xf lines, one
  // record each.
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " '" + (kit::fs::path(DVX_TEST_DATA_DIR) / "formats/xlrd_dump.py").string() +
                                "' '" + file.string() + "' '" + stream.string() + "'",
                            out),
            0)
      << out;
  plat::TMemoryStream in(kit::ReadBytes(file));
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  kit::Records records = kit::LoadAllRecords(ole);
  TFontRecordList fonts;
  TFormatRecordList formats;
  TXFRecordList xfs;
  // Each font, format and XF record of the globals is moved out of records into its own list;
  // other records stay where they are.
  for (auto& r : records) {
    if (r->Id == 0x000A) break;  // end of the globals
    // release hands the record to the list and leaves an empty pointer in records.
    if (dynamic_cast<TFontRecord*>(r.get()))
      fonts.Add(std::unique_ptr<TFontRecord>(static_cast<TFontRecord*>(r.release())));
    else if (dynamic_cast<TFormatRecord*>(r.get()))
      formats.Add(std::unique_ptr<TFormatRecord>(static_cast<TFormatRecord*>(r.release())));
    else if (dynamic_cast<TXFRecord*>(r.get()))
      xfs.Add(std::unique_ptr<TXFRecord>(static_cast<TXFRecord*>(r.release())));
  }
  const auto xfont = Lines(out, "font");
  const auto xfmt = Lines(out, "format");
  const auto xxf = Lines(out, "xf");
  // Both readers must see the same XF records, in the same order.
  ASSERT_EQ(xfs.Count(), static_cast<int32_t>(xxf.size()));
  // Every fixture has more than 15 XF records, so a short or empty read fails here.
  ASSERT_GT(xfs.Count(), 15);
  int32_t checkedFormats = 0;
  for (int32_t i = 0; i < xfs.Count(); ++i) {
    SCOPED_TRACE("XF " + std::to_string(i));
    const auto& x = xxf[static_cast<size_t>(i)];
    // Reads column k of the XF line as an integer.
    auto n = [&](int k) { return std::stoi(x[static_cast<size_t>(k)]); };
    const TDzvFormat f = xfs.Items(i)->DzvFormat(fonts, formats);
    // xlrd's font list holds a stand-in at index 4, so its index is direct.
    const auto& xf = xfont.at(static_cast<size_t>(n(1)));
    EXPECT_EQ(f.Font.Name, FromUtf16Hex(xf.at(10)));
    EXPECT_EQ(f.Font.Size20, std::stoi(xf[1]));
    EXPECT_EQ(f.Font.Style.Contains(TDzvFontStyle::flsItalic), xf[2] == "1");
    EXPECT_EQ(f.Font.Style.Contains(TDzvFontStyle::flsStrikeOut), xf[3] == "1");
    EXPECT_EQ(f.Font.Style.Contains(TDzvFontStyle::flsBold), xf[4] == "700");
    EXPECT_EQ(f.Font.Style.Contains(TDzvFontStyle::flsSuperscript), xf[5] == "1");
    EXPECT_EQ(f.Font.Style.Contains(TDzvFontStyle::flsSubscript), xf[5] == "2");
    const int u = std::stoi(xf[6]);
    const TDzvUnderline wantU = u == 1      ? TDzvUnderline::fu_Single
                                : u == 2    ? TDzvUnderline::fu_Double
                                : u == 0x21 ? TDzvUnderline::fu_SingleAccounting
                                : u == 0x22 ? TDzvUnderline::fu_DoubleAccounting
                                            : TDzvUnderline::fu_None;
    EXPECT_EQ(f.Font.Underline, wantU);
    // xlrd gives stored colour values; ours are 7 less.
    EXPECT_EQ(f.Font.ColorIndex, std::stoi(xf[9]) - 7);
    // The number format: the file's own text wherever the file has one.
    int32_t at = 0;
    // If the index is in the file's own list, the text must equal xlrd's format line for it;
    // otherwise it must equal the built-in text.
    if (formats.Find(n(2), at)) {
      bool seen = false;
      for (const auto& m : xfmt)
        if (std::stoi(m[1]) == n(2)) {
          EXPECT_EQ(f.Format, FromUtf16Hex(m.size() > 2 ? m[2] : ""));
          seen = true;
        }
      EXPECT_TRUE(seen);
      ++checkedFormats;
    } else {
      EXPECT_EQ(f.Format, GetBuiltInFormat(n(2)));
    }
    // Our Parent equals xlrd's parent index times 16.
    EXPECT_EQ(f.Parent, n(4) * 16);
    EXPECT_EQ(static_cast<int>(f.HAlignment), n(5));
    EXPECT_EQ(static_cast<int>(f.VAlignment), n(6));
    EXPECT_EQ(f.Rotation, n(7));
    EXPECT_EQ(f.WrapText, n(8) == 1);
    EXPECT_EQ(f.Indent, n(9));
    EXPECT_EQ(f.ShrinkToFit, n(10) == 1);
    EXPECT_EQ(f.Locked, n(11) == 1);
    EXPECT_EQ(f.Hidden, n(12) == 1);
    const TDzvOneBorder* sides[] = {&f.Borders.Left, &f.Borders.Right, &f.Borders.Top, &f.Borders.Bottom};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(static_cast<int>(sides[k]->Style), n(13 + k)) << k;
      const int c = n(17 + k);
      // A stored colour above 7 reads as its value minus 7; any other reads as 1.
      EXPECT_EQ(sides[k]->ColorIndex, c > 7 ? c - 7 : 1) << k;
    }
    // The diagonal style combines two xlrd flags, n(22) counting 1 and n(21) counting 2.
    EXPECT_EQ(static_cast<int>(f.Borders.DiagonalStyle), n(22) + 2 * n(21));
    EXPECT_EQ(static_cast<int>(f.Borders.Diagonal.Style), n(23));
    EXPECT_EQ(f.Borders.Diagonal.ColorIndex, n(24) > 7 ? n(24) - 7 : 1);
    // Our pattern is xlrd's plus one; the fill colours again read 7 less.
    EXPECT_EQ(f.FillPattern.Pattern, n(25) + 1);
    EXPECT_EQ(f.FillPattern.FgColorIndex, n(26) - 7);
    EXPECT_EQ(f.FillPattern.BgColorIndex, n(27) - 7);
  }
  // At least one XF used a format from the file, so that branch ran.
  EXPECT_GT(checkedFormats, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XfAgainstXlrd,
                         testing::Values("formats/cell_formats.xls", "formats/fonts_formats.xls", "biff8/gnumeric.xls"));

}  // namespace
}  // namespace legacyxls
