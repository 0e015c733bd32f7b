// Pocket Excel workbooks made by hand in versions 1 (8-bit text) and 2
// (UTF-16 text): cells, formulas, rows, columns, fonts, formats, XFs, names,
// windows and the refusals; and the writer: what it saves loads back into
// the same model, and the bytes it writes for the cases the form cannot
// hold. No independent reader of the form exists.

#include <gtest/gtest.h>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/LegacyTestSupport.h"
#include "engine/biff8/PxlRecordLoader.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/CellValue.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/XFRecord.h"
#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/BoundSheets.h"
#include "engine/biff8/Sections.h"
#include <algorithm>
#include <sstream>
#include "platform/rtl/Math.h"
#include <cstring>

namespace dzv::biff8test {
namespace {

// Builds a pxl stream of one version.
class TPxlBuilder {
 public:
  explicit TPxlBuilder(int version) : version_(version) {}
  // Writes the low byte of v, so callers pass values 0..255; larger ones are silently cut by the
  // cast.
  TPxlBuilder& B(int v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Little-endian: W(0x010F) appends 0x0F then 0x01.
  TPxlBuilder& W(int v) { return B(v & 0xFF).B((v >> 8) & 0xFF); }
  // Appends the eight bytes of the double in host memory order, as the loader reads them back.
  TPxlBuilder& D(double v) {
    uint8_t raw[8];
    std::memcpy(raw, &v, 8);
    for (uint8_t x : raw) B(x);
    return *this;
  }
  TPxlBuilder& Chars(const std::u16string& text) {
    for (char16_t c : text) {
      if (version_ == 1)
        B(c);
      else
        W(c);
    }
    return *this;
  }
  // Record byte 0x09, then the version word and the sheet type; for version 2 and type 5 this
  // gives the bytes 09 0F 01 05 00 that the writer test expects at the start of a saved file.
  TPxlBuilder& Bof(int type) { return B(0x09).W(version_ == 1 ? 0x0009 : 0x010F).W(type); }
  TPxlBuilder& Eof() { return B(0x0A); }
  TPxlBuilder& Font(int height, int colour, const std::u16string& name) {
    B(0x31).W(height).W(0).B(colour).B(0).W(400).W(0).B(0).B(0).B(0).B(0);
    // The name's length byte counts characters, so in version 2 the name takes twice that many
    // bytes.
    return B(static_cast<int>(name.size())).Chars(name);
  }
  // A pxl XF (version 2 offsets; version 1 has two more bytes before the
  // format index).
  TPxlBuilder& XF(int font, int format, int align, int borders, int fill) {
    B(0xE0).W(font);
    // The extra version 1 word before the format index.
    if (version_ == 1) W(0);
    W(format).W(0xFFFF).W(0xFFFF).W(0).B(align).B(borders);
    // Only version 2 has this word between the border byte and the fill byte.
    if (version_ == 2) W(255);
    B(fill).B(0).B(1).B(2).B(3).B(4);
    return W(0);
  }
  TPxlBuilder& Format(const std::u16string& text) { return B(0x1E).B(static_cast<int>(text.size())).Chars(text); }
  TPxlBuilder& Sheet(const std::u16string& name) { return B(0x85).B(0).B(static_cast<int>(name.size())).Chars(name); }
  TPxlBuilder& Label(int row, int col, int xf, const std::u16string& text) {
    return B(0x04).W(row).B(col).W(xf).W(static_cast<int>(text.size())).Chars(text);
  }
  TPxlBuilder& Number(int row, int col, int xf, double v) { return B(0x03).W(row).B(col).W(xf).D(v); }
  plat::TBytes Bytes() const { return bytes_; }
  int Version() const { return version_; }

 private:
  int version_;
  plat::TBytes bytes_;
};

// Globals with two fonts, one custom format, two XFs (a third with
// thirdFormat when given) and a sheet "Data".
TPxlBuilder Standard(int version, int thirdFormat = -1) {
  // The globals section: BOF of type 5, the two fonts, the format, the XFs, the name and the sheet
  // entry, closed by EOF. Then the sheet's BOF of type 16 with its first record. The sheet section
  // is left open, so callers append cells and must end it with Eof().
  TPxlBuilder p(version);
  p.Bof(5).B(0x3D).W(0).W(0).Font(200, 0x80, u"Tahoma").Font(240, 2, u"Courier");
  p.Format(u"0.000");
  // The second XF names format 233, the index the loader gives the first custom format (here
  // "0.000").
  p.XF(0, 0, 0x10, 0, 255).XF(1, 233, 0x23, 0x0F, 0);
  // Becomes pxl XF 2, which BuiltInFormatsAreTakenByTheirText looks up through XFMap->CellXF(2).
  if (thirdFormat >= 0) p.XF(0, thirdFormat, 0x10, 0, 255);
  // Total = $B$2 (a global name).
  p.B(0x18);
  // Version 2 name records carry one more word before the name's length.
  if (version == 2) p.W(0);
  p.B(5).W(4).W(0xFFFF).Chars(u"Total").B(0x24).W(1).B(1);
  p.Sheet(u"Data").Eof();
  p.Bof(16).B(0x25).W(0).W(255);
  return p;
}

struct TPxlBook {
  // Declared before Book because Book is built with &Api, and members are built in declaration
  // order.
  TFontWorkbook Api;
  TWorkbook Book{&Api};
  void Load(const plat::TBytes& bytes, const plat::UString& name = u"book.pxl") {
    plat::TMemoryStream stream(bytes);
    // ASSERT_TRUE is usable here because the function returns void; it fails the test when the
    // loader does not take the stream.
    ASSERT_TRUE(TPxlRecordLoader::LoadWorkbook(Book, stream, name));
  }
  TCellValue Value(int32_t row, int32_t col) { return FirstSheetValue(Book, row, col); }
  int32_t XF(int32_t row, int32_t col) { return FirstSheetXF(Book, row, col); }
  plat::TBytes SavePxl() {
    plat::TMemoryStream out;
    Book.SaveToPxl(out);
    return out.Bytes();
  }
};

// A version 1 or 2 workbook with one cell of each kind, a hidden row and a
// hidden column, and a window.
plat::TBytes Sample(int version) {
  TPxlBuilder p = Standard(version);
  // The same row height in each version's unit: 20 in version 1 and 300 in version 2, which the
  // test expects to load as the same 300.
  p.B(0x08).W(3).W(version == 1 ? 20 : 300).B(1).B(0).W(1);
  if (version == 1)
    p.B(0x7D).W(2).W(0x4040).W(0);
  else
    p.B(0x7D).W(2).W(2).W(2341).W(0).B(1);
  // A1 is a label with XF 0, A2 the number 2.5 with XF 1 and A3 a record the test reads as TRUE.
  p.Label(0, 0, 0, u"Caf\u00e9").Number(1, 0, 1, 2.5).B(0x05).W(2).B(0).W(0).B(1).B(0);
  // =A2*2: a reference and a number, then the product.
  p.B(0x06).W(2).B(1).W(0).D(5.0).B(0).W(8).B(0x44).W(0xC001).B(0).B(0x1E).W(2).B(0x05);
  // Loads as Window2 with top row 1 and left column 2.
  p.B(0x3E).W(1).B(2);
  if (version == 2) p.B(0x08).B(0x01);
  return p.Eof().Bytes();
}

TEST(PxlLoader, Version1And2LoadTheSameModel) {
  for (int version : {1, 2}) {
    // Tags any failure with the version being checked.
    SCOPED_TRACE(version);
    TPxlBook book;
    book.Load(Sample(version));
    TWorkbookGlobals& g = *book.Book.Globals;
    ASSERT_EQ(1, book.Book.SheetCount());
    EXPECT_EQ(u"Data", g.GetSheetName(0));
    // Version 1 text is 7-bit ASCII.
    EXPECT_EQ(version == 1 ? u"Caf?" : u"Caf\u00e9", book.Value(0, 0).GetAsString());
    EXPECT_EQ(2.5, book.Value(1, 0).GetAsNumber());
    EXPECT_TRUE(book.Value(2, 0).GetAsBoolean());
    const TFormula formula = book.Value(2, 1).GetAsFormula();
    EXPECT_EQ(u"=A2*2", formula.Text);
    EXPECT_EQ(5.0, formula.Result.Number);
    // Fonts: colour 0x80 is automatic, 2 is palette entry 10.
    EXPECT_EQ(TExcelColor::FromBiff8Index(64), g.Fonts[0]->Color);
    EXPECT_EQ(TExcelColor::FromBiff8Index(10), g.Fonts[1]->Color);
    EXPECT_EQ(u"Courier", g.Fonts[1]->Name);
    // The first custom format is 233, and the XF that names it finds it.
    EXPECT_EQ(u"0.000", g.Formats.GetFormatString(233));
    // A2 was written with XF 1, the XF that names format 233.
    const TXFRecord& second = *g.CellXFs[book.XF(1, 0)];
    EXPECT_EQ(233, second.FormatIndex);
    EXPECT_TRUE(second.Locked);
    EXPECT_EQ(THDzvAlignment::Right, second.HAlignment);
    // Rows: 20 pixels of version 1 are 300 twips; hidden.
    const TSheet& sheet = book.Book.Sheet(0);
    EXPECT_EQ(300, SheetSizes::RowHeight(sheet, 3, false));
    EXPECT_TRUE(SheetSizes::RowHidden(sheet, 3));
    // Columns: 0x4040 is a hidden column of 64 pixels.
    EXPECT_TRUE(SheetSizes::ColHidden(sheet, 2));
    const int32_t width = SheetSizes::ColWidth(sheet, 2, false);
    if (version == 1) {
      // In version 1 the hidden column's width is in pixels, so the expected twips come from 64
      // times the display multiplier of a size context on this sheet. The small addend makes a
      // product that lands just under .5 through rounding error round up.
      TSheet& s = book.Book.Sheet(0);
      const std::shared_ptr<RowColSize> size = RowColSize::Create(100, s, 1, 1);
      EXPECT_EQ(plat::Round(64 * ExcelMetrics::ColMultDisplay(*size) + 0.00001), width);
    } else {
      EXPECT_EQ(2341, width);
    }
    EXPECT_EQ(1, sheet.Window.Window2->TopRow);
    EXPECT_EQ(2, sheet.Window.Window2->LeftCol);
    ASSERT_EQ(1, g.Names.Count());
    EXPECT_EQ(u"Total", g.Names[0]->GetName());
    // -1 marks the name as global, matching the 0xFFFF written in the name record.
    EXPECT_EQ(-1, g.Names[0]->SheetIndex);
  }
}

// What the model holds, one fact a line.
std::string Describe(TPxlBook& book) {
  // Puts the model into text so that two books compare with one EXPECT_EQ, and a mismatch shows
  // which fact differs.
  std::ostringstream out;
  TWorkbookGlobals& g = *book.Book.Globals;
  out << "sheets " << book.Book.SheetCount() << " " << plat::ToUtf8(g.GetSheetName(0)) << "\n";
  for (int i = 0; i < g.Fonts.Count(); ++i)
    out << "font " << plat::ToUtf8(g.Fonts[i]->Name) << " " << g.Fonts[i]->Size20 << " "
        << g.Fonts[i]->Color.GetPaletteIndex(nullptr) << "\n";
  for (int i = 0; i < g.CellXFs.Count(); ++i) {
    const TXFRecord& x = *g.CellXFs[i];
    out << "xf " << x.FontIndex << " " << plat::ToUtf8(g.Formats.GetFormatString(x.FormatIndex)) << " "
        << static_cast<int>(x.HAlignment) << " " << x.Locked << "\n";
  }
  for (int i = 0; i < g.Names.Count(); ++i)
    out << "name " << plat::ToUtf8(g.Names[i]->GetName()) << " " << g.Names[i]->SheetIndex << "\n";
  const TSheet& sheet = book.Book.Sheet(0);
  // Only the first four rows and three columns, the area Sample fills.
  for (int r = 0; r < 4; ++r) {
    out << "row " << r << " " << SheetSizes::RowHeight(sheet, r, false) << " " << SheetSizes::RowHidden(sheet, r)
        << "\n";
    for (int c = 0; c < 3; ++c) {
      const TCellValue v = book.Value(r, c);
      out << "cell " << r << " " << c << " " << static_cast<int>(v.Kind) << " ";
      if (v.Kind == TCellValueKind::StringValue) out << plat::ToUtf8(v.GetAsString());
      else if (v.Kind == TCellValueKind::Formula) out << plat::ToUtf8(v.GetAsFormula().Text) << " "
                                                      << v.GetAsFormula().Result.Number;
      else if (v.Kind == TCellValueKind::Boolean) out << v.GetAsBoolean();
      else if (v.Kind != TCellValueKind::Empty) out << v.GetAsNumber();
      out << " xf " << book.XF(r, c) << "\n";
    }
  }
  // Columns without information are written with the gap width.
  for (int c : {2})
    out << "col " << c << " " << SheetSizes::ColWidth(sheet, c, false) << " " << SheetSizes::ColHidden(sheet, c)
        << "\n";
  out << "window " << sheet.Window.Window2->TopRow << " " << sheet.Window.Window2->LeftCol << "\n";
  return out.str();
}

// Version 1 input is saved too, so the test also shows that the writer turns version 1 into
// version 2.
TEST(PxlWriter, SavedWorkbooksLoadBackAsVersion2WithTheSameModel) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    TPxlBook source;
    source.Load(Sample(version));
    const plat::TBytes saved = source.SavePxl();
    ASSERT_GE(saved.size(), 5u);
    // Whatever the source version, the file starts with the version 2 globals BOF that Bof(5)
    // writes for version 2.
    EXPECT_EQ(plat::TBytes({0x09, 0x0F, 0x01, 0x05, 0x00}), plat::TBytes(saved.begin(), saved.begin() + 5));
    // Texts as UTF-16: the sheet name.
    const plat::TBytes data16 = {0x85, 0x00, 0x04, 'D', 0, 'a', 0, 't', 0, 'a', 0};
    EXPECT_NE(saved.end(), std::search(saved.begin(), saved.end(), data16.begin(), data16.end()));
    TPxlBook again;
    again.Load(saved);
    EXPECT_EQ(Describe(source), Describe(again));
    // A second round gives the same bytes.
    EXPECT_EQ(saved, again.SavePxl());
  }
}

TEST(PxlWriter, WhatTheFormCannotHoldIsCutOrLeftOut) {
  TPxlBook book;
  TPxlBuilder p = Standard(2);
  // Column information for columns 3-4 only.
  p.B(0x7D).W(3).W(4).W(3000).W(0).B(0);
  // A label longer than the form allows; after saving it comes back as its first 255 characters.
  p.Label(0, 0, 0, std::u16string(300, u'x'));
  // =SUM(A1:A16384) reads as =SUM(A1:A65536), which the form cannot hold.
  p.B(0x06).W(1).B(0).W(0).D(7.0).B(0).W(11).B(0x25).W(0xC000).W(0xFFFF).B(0).B(0).B(0x22).B(1).W(4);
  // A plain reference to A1, which the form can hold, so it comes back as the formula "=A1".
  p.B(0x06).W(2).B(0).W(0).D(3.0).B(0).W(4).B(0x44).W(0xC000).B(0);
  book.Load(p.Eof().Bytes());
  EXPECT_EQ(u"=SUM(A:A)", book.Value(1, 0).GetAsFormula().Text);
  // A chart sheet: no section and no BOUNDSHEET of its own.
  TWorkbookGlobals& g = *book.Book.Globals;
  // The chart gets a BOUNDSHEET entry in the model and a sheet object with only BOF and EOF. The
  // writer saves neither, so the loaded copy has one sheet.
  g.AddBoundSheet(TBoundSheetRecord::Create(0x0200, u"Chart", 0), 0);
  auto chart = std::make_unique<TDzvChart>(&g, false);
  chart->Bof = TBOFRecord::CreateBOFForSheetKind(skChart);
  chart->Eof = std::make_unique<TEOFRecord>();
  book.Book.Sheets.Add(std::move(chart));

  TPxlBook again;
  again.Load(book.SavePxl());
  EXPECT_EQ(1, again.Book.SheetCount());
  EXPECT_EQ(plat::UString(255, u'x'), again.Value(0, 0).GetAsString());
  EXPECT_EQ(TCellValueKind::Number, again.Value(1, 0).Kind);
  EXPECT_EQ(7, again.Value(1, 0).GetAsNumber());
  EXPECT_EQ(u"=A1", again.Value(2, 0).GetAsFormula().Text);
  const TSheet& sheet = again.Book.Sheet(0);
  // Columns on both sides of the stored pair, including the last column 255, load with the gap
  // width 2304.
  for (int c : {0, 2, 5, 255}) EXPECT_EQ(2304, SheetSizes::ColWidth(sheet, c, false)) << c;
  for (int c : {3, 4}) EXPECT_EQ(3000, SheetSizes::ColWidth(sheet, c, false)) << c;
  // Three column entries: the stored pair and the gaps written before and after it.
  EXPECT_EQ(3, sheet.ColInfo.Count());
}

TEST(PxlWriter, TheFirstCustomFormatIs233) {
  TFormatRecordList formats;
  // The first custom format added gets 233, and a text that is a built-in format gets that
  // format's index (2 here).
  formats.AddFormat(u"0.000");
  EXPECT_EQ(233, formats.GetPxlFormatIndex(u"0.000"));
  EXPECT_EQ(2, formats.GetPxlFormatIndex(u"0.00_);(0.00)"));
}

TEST(PxlLoader, BuiltInFormatsAreTakenByTheirText) {
  // Handheld format 1 is "0.00" (BIFF8 2), 8 is "0);(0)" (no BIFF8 built-in).
  for (const auto& [pxlIndex, text] : {std::pair{1, u"0.00"}, std::pair{7, u"0"}, std::pair{8, u"0);(0)"}}) {
    SCOPED_TRACE(pxlIndex);
    // The third XF names the handheld built-in index under test, so the format the loader takes is
    // checked by its text.
    TPxlBuilder p = Standard(2, pxlIndex);
    p.Eof();
    TPxlBook book;
    book.Load(p.Bytes());
    TWorkbookGlobals& g = *book.Book.Globals;
    // XFMap turns the pxl XF number 2 into the model's cell XF index.
    const TXFRecord& xf = *g.CellXFs[g.XFMap->CellXF(2)];
    EXPECT_EQ(plat::UString(text), g.Formats.GetFormatString(xf.FormatIndex));
    // Saved and loaded again, the XF keeps its format.
    TPxlBook again;
    again.Load(book.SavePxl());
    TWorkbookGlobals& g2 = *again.Book.Globals;
    EXPECT_EQ(plat::UString(text), g2.Formats.GetFormatString(g2.CellXFs[g2.XFMap->CellXF(2)]->FormatIndex));
  }
}

TEST(PxlLoader, XFFillAndBorders) {
  // XF 0 has fill byte 255 and border byte 0, while XF 1 has fill byte 0 and border byte 0x0F;
  // they should load as no pattern and as a solid fill with thin borders.
  TPxlBuilder p = Standard(2);
  p.Eof();
  TPxlBook book;
  book.Load(p.Bytes());
  TWorkbookGlobals& g = *book.Book.Globals;
  ASSERT_GE(g.CellXFs.Count(), 2);
  const TDzvFormat noFill = g.GetCellFormat(0);
  EXPECT_EQ(TDzvPatternStyle::None, noFill.FillPattern.Pattern);
  const TDzvFormat solid = g.GetCellFormat(g.XFMap->CellXF(1));
  EXPECT_EQ(TDzvPatternStyle::Solid, solid.FillPattern.Pattern);
  EXPECT_EQ(TExcelColor::FromBiff8Index(8), solid.FillPattern.FgColor);
  EXPECT_EQ(TDzvBorderStyle::Thin, solid.Borders.Top.Style);
  EXPECT_EQ(TDzvBorderStyle::Thin, solid.Borders.Right.Style);
}

TEST(PxlLoader, RefusalsNameWhatStoppedThem) {
  struct TCase {
    plat::TBytes Bytes;
    int32_t Message;
    std::string Part;
  };
  // Three broken streams: an unknown record byte after valid globals, a record 0x2F right after
  // the BOF, and a label whose length word claims 500 characters when only one follows.
  TPxlBuilder unknown = Standard(2);
  unknown.B(0x02);
  TPxlBuilder password(2);
  password.Bof(5).B(0x2F);
  for (int i = 0; i < 14; ++i) password.B(0);
  TPxlBuilder truncated = Standard(2);
  truncated.B(0x04).W(0).B(0).W(0).W(500).W('a');
  for (const TCase& c : {TCase{unknown.Bytes(), 61, "\"0x2\""}, TCase{password.Bytes(), 5, "\"secret.pxl\""},
                         TCase{truncated.Bytes(), 4, ""}}) {
    TFontWorkbook api;
    TWorkbook book(&api);
    plat::TMemoryStream stream(c.Bytes);
    try {
      TPxlRecordLoader::LoadWorkbook(book, stream, u"secret.pxl");
      // Reached only when loading did not throw; a stream the loader turns down by returning false
      // also lands here.
      ADD_FAILURE() << c.Message;
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_EQ(c.Message, e.MessageId);
      EXPECT_NE(std::string::npos, plat::ToUtf8(e.Message()).find(c.Part)) << plat::ToUtf8(e.Message());
    }
  }
}

TEST(PxlLoader, DetectionWantsAGlobalsBofOfAKnownVersion) {
  // A BOF of version 0x0009 with sheet type 0x10, a BOF of version 0x0007, and a version 2 BOF cut
  // off before its type word.
  for (const plat::TBytes& bytes : {plat::TBytes{0x09, 0x09, 0x00, 0x10, 0x00}, plat::TBytes{0x09, 0x07, 0x00, 0x05, 0x00},
                                    plat::TBytes{0x09, 0x0F, 0x01}}) {
    TFontWorkbook api;
    TWorkbook book(&api);
    plat::TMemoryStream stream(bytes);
    EXPECT_FALSE(TPxlRecordLoader::LoadWorkbook(book, stream));
    // After turning a stream down, the loader has left it at position 0.
    EXPECT_EQ(0, stream.Position());
  }
}

}  // namespace
}  // namespace dzv::biff8test
