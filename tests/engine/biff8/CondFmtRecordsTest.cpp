// The BIFF8 conditional format records: a LibreOffice file read back as
// openpyxl describes its source, round trips of every rule kind through
// our bytes in the order a sheet writes them, the generated formulas as
// text, the differential format bytes, and damaged records.

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CondFmtRecords.h"
#include "engine/biff8/CondFmtWriter.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/biff8/CondFmtTestSupport.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/CellAddress.h"
#include "engine/biff8/CondFmtEvaluation.h"
#include "engine/core/ExcelGradient.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/ParsedTokenList.h"

using namespace dzv;
using namespace dzvtest;

namespace {

using dzv::biff8test::Utf8;

// The workbook side of the records, over the conditional format test book.
struct TRecordBook {
  // The test book behind every context this struct hands out. Each test reads back into a second
  // TRecordBook, so nothing from the writing side can leak into what is read.
  TCondFmtBook Book;
  // The context points into Book, so it is only usable while this TRecordBook lives. The same
  // model answers for both names and references.
  TCondFmtRecordContext Context() {
    TCondFmtRecordContext c;
    c.Names = &Book.Model;
    c.References = &Book.Model;
    c.Cache = &Book.Book.Cache;
    c.Formats = &Book.FormatList;
    return c;
  }
  // Gives a token list as formula text, worked out at cell 0,0, by handing a clone to a throwaway
  // Expression rule and asking that rule for its first formula's text. A null list gives an empty
  // string, which is why Describe prints "f2=" with nothing after it for a rule without a second
  // formula.
  std::string Text(const TParsedTokenList* tokens) {
    if (!tokens) return "";
    // A carrier only: an Expression rule with no format (-1) and priority 0, used just for its
    // Formula1Text.
    TConditionalFormatRuleDXF holder(TConditionType::Expression, false, 0, -1, u"");
    holder.Formula1 = std::shared_ptr<TParsedTokenList>(tokens->Clone(false, nullptr));
    return Utf8(holder.Formula1Text(&Book.Model, 0, 0, true));
  }
};

// One record with its four-byte header stripped off. The body size is not kept because Body.size()
// already gives it.
struct TRecord {
  uint16_t Id;
  plat::TBytes Body;
};

// The records the sheet's conditional format writer puts out, split at their
// headers; the size it returns is checked against the bytes and against the
// size it works out alone.
std::vector<TRecord> SplitRecords(const plat::TBytes& bytes) {
  // Each header is a 16-bit id and then a 16-bit body size, and the next record starts right after
  // the body. For example, a body size of 6 at position 0 takes bytes 4 to 9, and the next header
  // is read at 10.
  std::vector<TRecord> out;
  // The loop stops once fewer than four bytes remain, so a trailing fragment too short for a
  // header is dropped rather than read.
  for (size_t pos = 0; pos + 4 <= bytes.size();) {
    const uint16_t id = BytesGetUInt16(bytes, static_cast<int32_t>(pos));
    const uint16_t size = BytesGetUInt16(bytes, static_cast<int32_t>(pos + 2));
    out.push_back({id, plat::TBytes(bytes.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(pos + 4 + size))});
    pos += 4 + size;
  }
  return out;
}

// A Null range writes the whole sheet. The range-save test passes an area instead, which changes
// which blocks and records come out.
std::vector<TRecord> WriteSheet(const TConditionalFormatDXFList& list, const TDXFRecordList& dxfs,
                                const TCondFmtRecordContext& context,
                                const TXlsCellRange& range = TXlsCellRange::Null()) {
  TCollectingStream stream;
  // EXPECT rather than ASSERT, so that the records still come back and the caller's own checks run
  // even if the sizes disagree.
  const int64_t size = SaveCondFmts(list, dxfs, &stream, context, range);
  EXPECT_EQ(size, static_cast<int64_t>(stream.Bytes.size()));
  // CondFmtsSize works the size out without a stream, so a writer change that alters the bytes but
  // not this count (or the reverse) shows up here.
  EXPECT_EQ(size, CondFmtsSize(list, dxfs, context, range));
  return SplitRecords(stream.Bytes);
}

// Hands records to a loader as the sheet reader does.
void ReadSheet(const std::vector<TRecord>& records, TConditionalFormatDXFList& list, TDXFRecordList& workbookDxfs,
               const TCondFmtRecordContext& context) {
  // One loader serves the whole sheet's records and every block in them. It is created lazily on
  // the first record that may start a block, and the formats it reads reach workbookDxfs only at
  // Finish.
  std::unique_ptr<TXlsConditionalFormatLoader> loader;
  for (const TRecord& r : records) {
    switch (r.Id) {
      case TCondFmtRecord::kCondFmtId:
      case TCondFmtRecord::kCondFmt12Id:
        if (!loader) loader = std::make_unique<TXlsConditionalFormatLoader>(list, context);
        // Create takes the id, so one call parses both the CONDFMT and the CONDFMT12 body.
        loader->AddCondFmt(*TCondFmtRecord::Create(r.Id, r.Body));
        break;
      case TCFExRecord::kId:
        if (!loader) loader = std::make_unique<TXlsConditionalFormatLoader>(list, context);
        // A CFEX may also open the loader, so a CFEX met before any CONDFMT does not raise here.
        loader->AddCFEx(std::make_unique<TCFExRecord>(r.Body));
        break;
      case TCFRecord::kId:
        // A CF or CF12 with no block open raises message 33. The damaged-records test checks
        // exactly this by feeding a lone CF.
        if (!loader) DzvRaiseXlsError(33);
        loader->AddCF(TCFRecord(r.Body));
        break;
      case TCF12Record::kId:
        if (!loader) DzvRaiseXlsError(33);
        loader->AddCF12(TCF12Record(r.Body));
        break;
      // Every other id is skipped, so a worksheet's full record stream (cells, BOF, EOF and so on)
      // can be fed in unfiltered.
      default:
        break;
    }
  }
  // Finish runs only when some record opened a loader. With no conditional format records, the
  // list and the workbook formats are left untouched.
  if (loader) loader->Finish(workbookDxfs);
}

// Arguments are first row, last row, first column, last column, all zero-based: rows 0 to 9 of
// column 2, which RangeText prints as C1:C10.
const TExcelRange kC1C10 = TExcelRange::Create(0, 9, 2, 2);

// Adds a solid fill in palette index 3 and returns its index in dxfs. Each call appends another
// record, even though every one is equal.
int32_t RedFill(TDXFRecordList& dxfs) {
  auto d = std::make_unique<TDXFRecord>();
  TDzvFillPattern fill = TDzvFillPattern::Init();
  fill.Pattern = TDzvPatternStyle::Solid;
  fill.FgColor = TExcelColor::FromIndex(3);
  d->SetFill(fill, true, true, false);
  return dxfs.Add(std::move(d));
}

// Between 5 and $B$1, with formulas parsed at cell 0,0. Describe gives it as op=1 f1=5 f2=$B$1,
// since the printed text drops the leading "=".
std::unique_ptr<TConditionalFormatRuleDXF> CellIs(TRecordBook& b, int32_t priority, int32_t dxf) {
  return TConditionalFormatRuleDXF::CreateWithFormulas(TConditionType::CellIs, false, priority, dxf, u"",
                                                       &b.Book.Book, false, 0, 0, u"=5", u"=$B$1",
                                                       TCellIsOperator::Between);
}

// A one-line fingerprint of a rule. The common fields come first, then only the fields its kind
// uses, so round trips compare strings and a failure shows which field differs. Kinds without a
// case here (unique, duplicate, blanks, errors) print just the common part. Enums are printed as
// numbers: the expected strings show Expression as 0, CellIs as 1, DataBar as 3, IconSet as 4 and
// TopN as 5.
std::string Describe(TRecordBook& b, const TConditionalFormatRuleDXF& r) {
  std::ostringstream s;
  s << "kind=" << static_cast<int>(r.Kind) << " prio=" << r.Priority << " stop=" << r.StopIfTrue
    << " op=" << static_cast<int>(r.Operator);
  switch (r.Kind) {
    case TConditionType::Expression:
    case TConditionType::CellIs:
      s << " f1=" << b.Text(r.Formula1.get()) << " f2=" << b.Text(r.Formula2.get());
      break;
    case TConditionType::ContainsText:
    case TConditionType::NotContainsText:
    case TConditionType::BeginsWith:
    case TConditionType::EndsWith:
      s << " text=" << b.Text(r.Formula1.get());
      break;
    case TConditionType::TopN:
      s << " bottom=" << r.Bottom << " percent=" << r.Percent << " rank=" << r.Rank;
      break;
    case TConditionType::TimePeriod:
      s << " period=" << static_cast<int>(r.TimePeriod);
      break;
    case TConditionType::AboveAverage:
      s << " below=" << r.Below << " equal=" << r.EqualAverage << " sd=" << r.StdDev;
      break;
    case TConditionType::ColorScale: {
      // The colour scale part is dereferenced without a check, so this case needs a rule that has
      // one.
      const auto& vc = *r.ColorScale->ValuesAndColors;
      for (int32_t i = 0; i < vc.Values->Count(); ++i)
        s << " v" << static_cast<int>(vc.Values->Items(i).ValueType) << ":" << b.Text(vc.Values->Items(i).Formula.get())
          << ":" << std::hex << vc.Colors->Items(i).RGB.Argb << std::dec;
      break;
    }
    case TConditionType::DataBar: {
      const auto& bar = *r.DataBar;
      s << " len=" << bar.MinLength << "-" << bar.MaxLength << " show=" << bar.ShowValue << " color=" << std::hex
        << bar.Colors->FillColor.RGB.Argb << std::dec;
      for (int32_t i = 0; i < bar.Values->Count(); ++i)
        s << " v" << static_cast<int>(bar.Values->Items(i).ValueType) << ":" << b.Text(bar.Values->Items(i).Formula.get());
      break;
    }
    case TConditionType::IconSet: {
      const auto& icons = *r.IconSet;
      s << " set=" << icons.IconSet << " reverse=" << icons.Reverse << " show=" << icons.ShowValue;
      for (int32_t i = 0; i < icons.Values->Count(); ++i)
        s << " v" << static_cast<int>(icons.Values->Items(i).ValueType) << ":"
          << b.Text(icons.Values->Items(i).Formula.get()) << ":" << icons.Values->Items(i).GreaterOrEqual;
      break;
    }
    default:
      break;
  }
  return s.str();
}

// Reads the whole expected file from the condfmt test data. A file that cannot be opened yields an
// empty string, so the comparison fails and shows what was actually produced.
std::string Expected(const std::string& name) {
  std::ifstream in(std::string(DVX_TEST_DATA_DIR) + "/condfmt/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Ranges are joined by single spaces in A1 style. The zero-based fields get one added, so kC1C10
// (rows 0 to 9, column 2) prints as "C1:C10".
plat::UString RangeText(const TRangeValuesList& ranges) {
  plat::UString s;
  for (int32_t i = 0; i < ranges.Count(); ++i) {
    const TExcelRange& r = ranges.Items(i);
    if (i) s += u" ";
    s += ColToLetters(r.FirstCol + 1) + plat::IntToStr(r.FirstRow + 1) + u":" + ColToLetters(r.LastCol + 1) +
         plat::IntToStr(r.LastRow + 1);
  }
  return s;
}

// The records of the first worksheet of LibreOffice's cf_ranges.xls.
std::vector<TRecord> LibreOfficeSheetRecords() {
  // The file comes from the test data and is parsed from memory by the test opener.
  biff8test::TOpenedXls xls(plat::ReadFileBytes(biff8test::DataPath("condfmt", "cf_ranges.xls")));
  std::vector<TRecord> records;
  // The stream header is read once, before any raw record is pulled.
  xls.Loader->ReadHeader();
  int32_t sheet = 0;
  while (!xls.Loader->AtStreamEnd()) {
    auto r = xls.Loader->ReadRawRecord();
    // The globals BOF takes the count to 1 and the first worksheet's BOF takes it to 2. Every
    // record from that BOF up to the next one is kept, its own BOF included; the rest of the
    // stream is still read through to the end.
    if (r->Id == 0x0809) ++sheet;  // BOF
    if (sheet == 2) records.push_back({static_cast<uint16_t>(r->Id), r->Data});
  }
  return records;
}

// Its blocks, with the priorities numbered as a sheet holds them.
void ReadLibreOfficeSheet(TRecordBook& b, TConditionalFormatDXFList& list) {
  ReadSheet(LibreOfficeSheetRecords(), list, b.Book.DxfList, b.Context());
  // The round-trip test renumbers its read-back list the same way, so both sides are compared
  // after the same step.
  list.RenumberPriorities();
}

}  // namespace

// LibreOffice's .xls of an openpyxl workbook: the rules, ranges, priorities
// and format parts openpyxl reports of the source.
TEST(CondFmtRecords, LibreOfficeFileReadsAsOpenpyxlDescribesItsSource) {
  TRecordBook b;
  TConditionalFormatDXFList list;
  ReadLibreOfficeSheet(b, list);
  // The sheet must read as exactly one block; all its rules share that block's ranges.
  ASSERT_EQ(list.GetCount(), 1);
  const TConditionalFormatDXF& block = list.GetItem(0);
  std::ostringstream got;
  // One output line per rule: priority|ranges|cellIs or
  // expression|operator|formula1;formula2|format parts.
  for (const auto& rule : block.Rules) {
    // Indexed by the operator's number. Slot 0 is empty because rules with no operator
    // (Expression) read as 0, and Between is 1, matching op=1 in Describe.
    static const char* kOps[] = {"", "between", "notBetween", "equal", "notEqual", "greaterThan", "lessThan",
                                 "greaterThanOrEqual", "lessThanOrEqual"};
    got << rule->Priority << "|" << Utf8(RangeText(block.Ranges)) << "|"
        << (rule->Kind == TConditionType::CellIs ? "cellIs" : "expression") << "|"
        << kOps[static_cast<int>(rule->Operator)] << "|" << b.Text(rule->Formula1.get());
    // The second formula and its ";" appear only for rules that have one, as with between.
    if (rule->Formula2) got << ";" << b.Text(rule->Formula2.get());
    got << "|";
    // The index is looked up in the reading book's list, which ReadSheet's Finish filled.
    const TDXFRecord& d = *b.Book.DxfList.GetItem(rule->DxfIndex);
    std::vector<std::string> parts;
    // The first eight entries of the BIFF8 default palette.
    const auto argb = [](const TExcelColor& c) {
      static const uint32_t kDefault[] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00,
                                          0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};
      // Colours that are not indexed, and indices outside 1 to 8, fall through to 0 and print as
      // 00000000. An index of 3 picks the third entry of the table.
      const int32_t index = c.ColorType == TColorType::Indexed ? c.GetIndex() : 0;
      char text[16];
      std::snprintf(text, sizeof text, "%08X", index >= 1 && index <= 8 ? kDefault[index - 1] : 0u);
      return std::string(text);
    };
    // A font part is printed only when the font is set and its tracking flag says it applies, so
    // formats without a font add nothing to the line.
    if (!d.Font.IsEmpty() && d.ApplyFont.Tracking)
      parts.push_back("font:bold=" + std::to_string((d.Font.Style & FsBold) != 0) +
                      ",italic=" + std::to_string((d.Font.Style & FsItalic) != 0) + ",color=" + argb(d.Font.Color));
    // A solid fill of a differential format is drawn in its background colour.
    if (!d.ApplyFill.IsEmpty())
      parts.push_back(std::string("fill:") + (d.FillPattern.Pattern == TDzvPatternStyle::Solid ? "solid" : "?") + "," +
                      argb(d.FillPattern.BgColor));
    // Borders go in only when present and applied. Any side whose style is not thin prints "?".
    if (d.Borders.IsNotNull() && d.ApplyBorders.Tracking) {
      const auto style = [](const TDzvOneBorder& l) { return l.Style == TDzvBorderStyle::Thin ? "thin" : "?"; };
      parts.push_back(std::string("border:") + style(d.Borders.Left) + "," + style(d.Borders.Right) + "," +
                      style(d.Borders.Top) + "," + style(d.Borders.Bottom));
    }
    // Parts are separated by single spaces, with no space before the first.
    for (size_t i = 0; i < parts.size(); ++i) got << (i ? " " : "") << parts[i];
    got << "\n";
  }
  // The whole text must match the expected file, byte for byte, including the trailing newline of
  // each rule.
  EXPECT_EQ(got.str(), Expected("cf_ranges.expected.txt"));
}

// A cell-is and a top-10 rule over one range: CONDFMT, two CF, two CFEX.
TEST(CondFmtRecords, CellIsAndTop10OverOneRangeGoAsTwoCFWithTwoCFEx) {
  // Priorities are set against block order: the cell-is rule is second in the block but has
  // priority 2, and the top 10 is last but has priority 1.
  TRecordBook b;
  TConditionalFormatDXFList list;
  TCondFmtRuleArray rules;
  rules.push_back(CellIs(b, 2, RedFill(b.Book.DxfList)));
  // Arguments after the name are percent, bottom and rank, as Describe shows: percent false,
  // bottom true, rank 3.
  rules.push_back(TConditionalFormatRuleDXF::CreateTopN(false, 1, RedFill(b.Book.DxfList), u"", false, true, 3));
  list.AddBlock(false, std::move(rules), Ranges({kA1A10}));
  const auto records = WriteSheet(list, b.Book.DxfList, b.Context());
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].Id, TCondFmtRecord::kCondFmtId);
  // The count of CF records that follow this CONDFMT.
  EXPECT_EQ(BytesGetUInt16(records[0].Body, 0), 2);  // ccf
  // The identifier is kept shifted left one bit, so nID 1 reads as 2 with the low bit clear.
  EXPECT_EQ(BytesGetUInt16(records[0].Body, 2), 1 << 1);  // nID 1
  // CF in priority order: the top 10 first, as its formula.
  EXPECT_EQ(records[1].Id, TCFRecord::kId);
  // The first body byte is 2 for the top 10, written as its formula, and 1 for the cell-is
  // comparison.
  EXPECT_EQ(records[1].Body[0], 2);
  EXPECT_EQ(records[2].Body[0], 1);
  EXPECT_EQ(records[3].Id, TCFExRecord::kId);
  EXPECT_EQ(records[4].Id, TCFExRecord::kId);
  // In the block's rule order: the cell-is rule is CF 1, the top 10 CF 0.
  EXPECT_EQ(TCFExRecord(records[3].Body).GetIndex(), 1);
  EXPECT_EQ(TCFExRecord(records[4].Body).GetIndex(), 0);

  // A fresh book, so the read has no access to the writer's format list.
  TRecordBook r;
  TConditionalFormatDXFList back;
  ReadSheet(records, back, r.Book.DxfList, r.Context());
  ASSERT_EQ(back.GetCount(), 1);
  const auto& got = back.GetItem(0).Rules;
  ASSERT_EQ(got.size(), 2u);
  // Block order is the CF order.
  EXPECT_EQ(Describe(r, *got[0]), "kind=5 prio=1 stop=0 op=0 bottom=1 percent=0 rank=3");
  EXPECT_EQ(Describe(r, *got[1]), "kind=1 prio=2 stop=0 op=1 f1=5 f2=$B$1");
  // The single range comes back unchanged.
  EXPECT_EQ(back.GetItem(0).Ranges.Ranges(), std::vector<TExcelRange>{kA1A10});
}

// Over two ranges the top 10 needs CF12: a CFEX announcement, then the CF12.
TEST(CondFmtRecords, Top10OverTwoRangesGoesThroughAnnouncementAndCF12) {
  TRecordBook b;
  TConditionalFormatDXFList list;
  TCondFmtRuleArray rules;
  rules.push_back(CellIs(b, 1, RedFill(b.Book.DxfList)));
  rules.push_back(TConditionalFormatRuleDXF::CreateTopN(true, 2, RedFill(b.Book.DxfList), u"", true, false, 25));
  list.AddBlock(false, std::move(rules), Ranges({kA1A10, kC1C10}));
  const auto records = WriteSheet(list, b.Book.DxfList, b.Context());
  std::vector<uint16_t> ids;
  for (const auto& r : records) ids.push_back(r.Id);
  // CONDFMT, one CF for the cell-is rule, its CFEX, a CFEX announcing the top 10, and then that
  // rule's CF12.
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x01B0, 0x01B1, 0x087B, 0x087B, 0x087A}));
  // The first CFEX extends the CF; the second stands in for a rule with no CF record.
  EXPECT_FALSE(TCFExRecord(records[2].Body).IsCF12());
  EXPECT_TRUE(TCFExRecord(records[3].Body).IsCF12());
  // An announcement has no CF to point at, so its index reads -1.
  EXPECT_EQ(TCFExRecord(records[3].Body).GetIndex(), -1);

  TRecordBook r;
  TConditionalFormatDXFList back;
  ReadSheet(records, back, r.Book.DxfList, r.Context());
  ASSERT_EQ(back.GetCount(), 1);
  const auto& got = back.GetItem(0).Rules;
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(Describe(r, *got[0]), "kind=1 prio=1 stop=0 op=1 f1=5 f2=$B$1");
  // stopIfTrue, percent and rank 25 all survive the path through the CF12.
  EXPECT_EQ(Describe(r, *got[1]), "kind=5 prio=2 stop=1 op=0 bottom=0 percent=1 rank=25");
  // Both ranges are kept for the block.
  EXPECT_EQ(back.GetItem(0).Ranges.Count(), 2);
}

TEST(CondFmtRecords, DataBarGoesAsCondFmt12AndReadsBackWithGradientAndAxisPosition2) {
  TRecordBook b;
  TConditionalFormatDXFList list;
  // A bar from -10 (a number) to the maximum, with a fixed fill colour, no gradient and lengths 5
  // to 80.
  auto def = std::make_unique<TConditionalFormatDefDataBarDXF>();
  def->Values->Add(TConditionalFormatValueObjectDXF::FromText(&b.Book.Book, false, 0, 0, u"=-10", TCfvoType::Num, false));
  def->Values->Add(std::make_unique<TConditionalFormatValueObjectDXF>(false, false, nullptr, TCfvoType::Max));
  def->Colors->FillColor = TExcelColor::FromArgb(0xFF638EC6);
  def->Gradient = false;
  def->MinLength = 5;
  def->MaxLength = 80;
  TCondFmtRuleArray rules;
  rules.push_back(TConditionalFormatRuleDXF::CreateDataBar(false, 1, u"", std::move(def), &b.Book.Book, true, 0, 0, u""));
  list.AddBlock(false, std::move(rules), Ranges({kA1A10}));
  // A data bar has no CF form, so it takes a CONDFMT12 and a CF12 only, with no CFEX.
  const auto records = WriteSheet(list, b.Book.DxfList, b.Context());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Id, TCondFmtRecord::kCondFmt12Id);
  EXPECT_EQ(records[1].Id, TCF12Record::kId);

  TRecordBook r;
  TConditionalFormatDXFList back;
  ReadSheet(records, back, r.Book.DxfList, r.Context());
  ASSERT_EQ(back.GetCount(), 1);
  const auto& rule = *back.GetItem(0).Rules.at(0);
  // The value types print as Num 0 and Max 2; the maximum has no formula, so nothing follows its
  // colon.
  EXPECT_EQ(Describe(r, rule), "kind=3 prio=1 stop=0 op=0 len=5-80 show=1 color=ff638ec6 v0:-10 v2:");
  // Written with Gradient false, yet it reads back true.
  EXPECT_TRUE(rule.DataBar->Gradient);
  EXPECT_EQ(rule.DataBar->AxisPosition, TDataBarAxisPosition::None);
  // None is numbered 2; the name test and the number test together pin both the name and the
  // value.
  EXPECT_EQ(static_cast<int>(rule.DataBar->AxisPosition), 2);
}

TEST(CondFmtRecords, LoneCFReadsAsExpressionWithStopIfTrueAndPriority0) {
  TRecordBook b;
  TCondFmtRuleArray rules;
  // Written with priority 7, stopIfTrue false and no format (-1).
  rules.push_back(TConditionalFormatRuleDXF::CreateWithFormulas(TConditionType::Expression, false, 7, -1, u"",
                                                                &b.Book.Book, false, 0, 0, u"=A1>B$2"));
  TConditionalFormatDXFList list;
  list.AddBlock(false, std::move(rules), Ranges({kA1A10}));
  auto records = WriteSheet(list, b.Book.DxfList, b.Context());
  // CONDFMT, CF and its CFEX.
  ASSERT_EQ(records.size(), 3u);
  // Drops the CFEX, leaving a CF with no extension.
  records.pop_back();  // no CFEX
  TRecordBook r;
  TConditionalFormatDXFList back;
  ReadSheet(records, back, r.Book.DxfList, r.Context());
  // Without its CFEX the rule keeps its formula but reads with priority 0 and stopIfTrue set,
  // whatever was written.
  EXPECT_EQ(Describe(r, *back.GetItem(0).Rules.at(0)), "kind=0 prio=0 stop=1 op=0 f1=A1>B$2 f2=");
}

// Every kind, each in a block of its own, through our bytes and back.
TEST(CondFmtRecords, EveryKindComesBackEqualOneBlockPerKind) {
  TRecordBook b;
  TConditionalFormatDXFList list;
  // Every rule below is parsed in this book, and its priority p counts up from 1 in push order.
  auto& wb = b.Book.Book;
  std::vector<std::unique_ptr<TConditionalFormatRuleDXF>> all;
  int32_t p = 1;
  // stopIfTrue is set here only, so a lost flag would show in this block alone.
  all.push_back(TConditionalFormatRuleDXF::CreateWithFormulas(TConditionType::Expression, true, p++, RedFill(b.Book.DxfList),
                                                              u"", &wb, false, 0, 0, u"=MOD(A1,2)=0"));
  all.push_back(CellIs(b, p++, RedFill(b.Book.DxfList)));
  {
    auto def = std::make_unique<TConditionalFormatDefColorScaleDXF>();
    auto& vc = *def->ValuesAndColors;
    // Three stops: the minimum with no formula, the 50th percentile, and a formula stop, each
    // paired with the colour at the same position.
    vc.Values->Add(std::make_unique<TConditionalFormatValueObjectDXF>(false, false, nullptr, TCfvoType::Min));
    vc.Values->Add(TConditionalFormatValueObjectDXF::FromText(&wb, false, 0, 0, u"=50", TCfvoType::Percentile, false));
    vc.Values->Add(TConditionalFormatValueObjectDXF::FromText(&wb, false, 0, 0, u"=$B$1*2", TCfvoType::Formula, false));
    vc.Colors->Add(TExcelColor::FromArgb(0xFFF8696B));
    vc.Colors->Add(TExcelColor::FromArgb(0xFFFFEB84));
    vc.Colors->Add(TExcelColor::FromArgb(0xFF63BE7B));
    all.push_back(TConditionalFormatRuleDXF::CreateColorScale(false, p++, u"", std::move(def), &wb, true, 0, 0, u""));
  }
  {
    auto def = std::make_unique<TConditionalFormatDefIconSetDXF>();
    def->IconSet = 5;
    def->Reverse = true;
    // The last argument is GreaterOrEqual, which Describe prints after the formula: true for 0 and
    // 33, false for 67.
    def->Values->Add(TConditionalFormatValueObjectDXF::FromText(&wb, false, 0, 0, u"=0", TCfvoType::Percent, true));
    def->Values->Add(TConditionalFormatValueObjectDXF::FromText(&wb, false, 0, 0, u"=33", TCfvoType::Percent, true));
    def->Values->Add(TConditionalFormatValueObjectDXF::FromText(&wb, false, 0, 0, u"=67", TCfvoType::Num, false));
    all.push_back(TConditionalFormatRuleDXF::CreateIconSet(false, p++, u"", std::move(def), &wb, true, 0, 0, u""));
  }
  // Top 10 percent: percent true, bottom true, rank 10.
  all.push_back(TConditionalFormatRuleDXF::CreateTopN(false, p++, RedFill(b.Book.DxfList), u"", true, true, 10));
  all.push_back(std::make_unique<TConditionalFormatRuleDXF>(TConditionType::UniqueValues, false, p++, RedFill(b.Book.DxfList), u""));
  all.push_back(std::make_unique<TConditionalFormatRuleDXF>(TConditionType::DuplicateValues, false, p++, RedFill(b.Book.DxfList), u""));
  for (auto kind : {TConditionType::ContainsText, TConditionType::NotContainsText, TConditionType::BeginsWith,
                    TConditionType::EndsWith})
    all.push_back(TConditionalFormatRuleDXF::CreateText(kind, false, p++, RedFill(b.Book.DxfList), u"", &wb, true, 0, 0,
                                                        u"ab\"c", true));
  for (auto kind : {TConditionType::ContainsBlanks, TConditionType::NotContainsBlanks, TConditionType::ContainsErrors,
                    TConditionType::NotContainsErrors})
    all.push_back(std::make_unique<TConditionalFormatRuleDXF>(kind, false, p++, RedFill(b.Book.DxfList), u""));
  // Periods 0 to 9, the ones that have a generated formula; period 10 gives none, as the next test
  // shows.
  for (int period = 0; period < 10; ++period)
    all.push_back(TConditionalFormatRuleDXF::CreateTimePeriod(false, p++, RedFill(b.Book.DxfList), u"",
                                                              static_cast<TTimePeriod>(period)));
  // The three cover the plain case, below-or-equal, and two standard deviations below.
  all.push_back(TConditionalFormatRuleDXF::CreateAboveAverage(false, p++, RedFill(b.Book.DxfList), u"", 0, false, false));
  all.push_back(TConditionalFormatRuleDXF::CreateAboveAverage(false, p++, RedFill(b.Book.DxfList), u"", 0, true, true));
  all.push_back(TConditionalFormatRuleDXF::CreateAboveAverage(false, p++, RedFill(b.Book.DxfList), u"", 2, true, false));
  std::vector<std::string> expected;
  for (auto& rule : all) {
    // Describe runs before the move, because `rule` is empty once it has been moved into the
    // block.
    expected.push_back(Describe(b, *rule));
    TCondFmtRuleArray one;
    one.push_back(std::move(rule));
    // Each rule gets a block of its own over A1:A10, so block i on reading should match
    // expected[i].
    list.AddBlock(false, std::move(one), Ranges({kA1A10}));
  }
  const auto records = WriteSheet(list, b.Book.DxfList, b.Context());
  TRecordBook r;
  TConditionalFormatDXFList back;
  ReadSheet(records, back, r.Book.DxfList, r.Context());
  ASSERT_EQ(back.GetCount(), list.GetCount());
  for (int32_t i = 0; i < back.GetCount(); ++i) {
    ASSERT_EQ(back.GetItem(i).Rules.size(), 1u);
    EXPECT_EQ(Describe(r, *back.GetItem(i).Rules[0]), expected[static_cast<size_t>(i)]) << "block " << i;
    const auto& rule = *back.GetItem(i).Rules[0];
    // Colour scales and icon sets carry no format (-1) and are skipped. Every other rule must read
    // back the red solid fill.
    if (rule.DxfIndex >= 0) {
      const TDXFRecord& d = *r.Book.DxfList.GetItem(rule.DxfIndex);
      EXPECT_EQ(d.FillPattern.Pattern, TDzvPatternStyle::Solid);
      EXPECT_EQ(d.FillPattern.FgColor.GetIndex(), 3);
    }
  }
  // Equal formats are shared in the workbook's list.
  EXPECT_EQ(r.Book.DxfList.Count(), 1);
}

// The generated formulas, printed.
TEST(CondFmtRecords, GeneratedFormulasReadAsTheirTexts) {
  TRecordBook b;
  auto& cache = b.Book.Book.Cache;
  // Bottom 3 with no format. The formulas below are built for A1:A10 and refer to its first cell,
  // A1.
  auto bottom3 = TConditionalFormatRuleDXF::CreateTopN(false, 1, -1, u"", false, true, 3);
  EXPECT_EQ(b.Text(TCFRecord::GetFormula(*bottom3, cache, kA1A10).get()),
            "SMALL(($A$1:$A$10), MIN(3,COUNT($A$1:$A$10)))>=A1");
  // Expected text for periods 0 to 9, in the enum's order.
  const char* kPeriods[] = {
      "FLOOR(A1,1)=TODAY()",
      "FLOOR(A1,1)=TODAY()-1",
      "FLOOR(A1,1)=TODAY()+1",
      "AND(TODAY()-FLOOR(A1,1)<=6,FLOOR(A1,1)<=TODAY())",
      "AND(MONTH(A1)=MONTH(TODAY()),YEAR(A1)=YEAR(TODAY()))",
      "OR(AND(MONTH(A1)=MONTH(TODAY())-1,YEAR(A1)=YEAR(TODAY())),AND(MONTH(A1)=12,MONTH(TODAY())=1,YEAR(A1)=YEAR(TODAY())-1))",
      "OR(AND(MONTH(A1)=MONTH(TODAY())+1,YEAR(A1)=YEAR(TODAY())),AND(MONTH(A1)=1,MONTH(TODAY())=12,YEAR(A1)=YEAR(TODAY())+1))",
      "AND(TODAY()-ROUNDDOWN(A1,0)<=WEEKDAY(TODAY())-1,ROUNDDOWN(A1,0)-TODAY()<=7-WEEKDAY(TODAY()))",
      "AND(TODAY()-ROUNDDOWN(A1,0)>=(WEEKDAY(TODAY())),TODAY()-ROUNDDOWN(A1,0)<(WEEKDAY(TODAY())+7))",
      "AND(ROUNDDOWN(A1,0)-TODAY()>(7-WEEKDAY(TODAY())),ROUNDDOWN(A1,0)-TODAY()<(15-WEEKDAY(TODAY())))",
  };
  for (int period = 0; period < 10; ++period) {
    auto rule = TConditionalFormatRuleDXF::CreateTimePeriod(false, 1, -1, u"", static_cast<TTimePeriod>(period));
    EXPECT_EQ(b.Text(TCFRecord::GetFormula(*rule, cache, kA1A10).get()), kPeriods[period]) << "period " << period;
  }
  auto other = TConditionalFormatRuleDXF::CreateTimePeriod(false, 1, -1, u"", static_cast<TTimePeriod>(10));
  // Period 10 has no formula, so GetFormula gives a null list.
  EXPECT_EQ(TCFRecord::GetFormula(*other, cache, kA1A10), nullptr);
  // A text operand that is a formula is copied whole, and gets template 1.
  auto contains = TConditionalFormatRuleDXF::CreateText(TConditionType::ContainsText, false, 1, -1, u"", &b.Book.Book,
                                                        false, 0, 0, u"=B1&\"x\"", false);
  EXPECT_EQ(b.Text(TCFRecord::GetFormula(*contains, cache, kA1A10).get()), "NOT(ISERROR(SEARCH(B1&\"x\",A1)))");
  // The template goes with a text operand that is a formula, as opposed to a quoted literal.
  EXPECT_EQ(RuleTemplate(*contains), 1);
  auto top10pct = TConditionalFormatRuleDXF::CreateTopN(false, 1, -1, u"", true, false, 10);
  const auto tokens = TCFRecord::GetFormula(*top10pct, cache, kA1A10);
  // The token count pins the list's shape beyond its printed text: for instance, the parentheses
  // the text shows must stay tokens in the list.
  EXPECT_EQ(tokens->Count(), 25);
  EXPECT_EQ(b.Text(tokens.get()),
            "IF(INT(COUNT($A$1:$A$10)*10%)>0,LARGE($A$1:$A$10,INT(COUNT($A$1:$A$10)*10%)), MAX($A$1:$A$10))<=A1");
  auto above = TConditionalFormatRuleDXF::CreateAboveAverage(false, 1, -1, u"", 0, false, false);
  // Only the count is checked for above average, at 23 tokens.
  EXPECT_EQ(TCFRecord::GetFormula(*above, cache, kA1A10)->Count(), 23);
}

// Differential format bytes.
TEST(CondFmtRecords, FormatWithoutPartsWritesFlagsOnly) {
  plat::TBytes out;
  // With neither a format nor a record, only the six bytes of flags are written.
  TCFRecord::WriteDxfn(nullptr, nullptr, false, out);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(BytesGetUInt32(out, 0), 0x803f3fffu);
  TDXFRecord empty;
  out.clear();
  // An empty record with the flag set still writes six bytes, with the same flags and 0x8000 in
  // the last 16 bits.
  TCFRecord::WriteDxfn(nullptr, &empty, true, out);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(BytesGetUInt32(out, 0), 0x803f3fffu);
  EXPECT_EQ(BytesGetUInt16(out, 4), 0x8000u);
  out.clear();
  TCFRecord::WriteDxfn12(nullptr, &empty, true, out);
  // In the CF12 form, an empty record comes out as six zero bytes.
  EXPECT_EQ(out, plat::TBytes(6, 0));
}

TEST(CondFmtRecords, GradientFillWrittenInCFReadsBackSolidInFirstStopColour) {
  TDXFRecord d;
  TDzvFillPattern fill = TDzvFillPattern::Init();
  fill.Pattern = TDzvPatternStyle::Gradient;
  auto gradient = TExcelLinearGradient::CreateIntf(90);
  // Stops go from palette index 5 at position 0 to index 3 at position 1, at 90 degrees.
  gradient->SetStops({TGradientStop::Create(0, TExcelColor::FromIndex(5)), TGradientStop::Create(1, TExcelColor::FromIndex(3))});
  fill.SetGradient(gradient);
  d.SetFill(fill, true, false, false);
  plat::TBytes out;
  TCFRecord::WriteDxfn(nullptr, &d, false, out);
  TDXFRecord back;
  // ReadDxfn returns the bytes it consumed, which must equal what was written so that a field
  // following it starts in the right place.
  EXPECT_EQ(TCFRecord::ReadDxfn(nullptr, out, 0, back), static_cast<int32_t>(out.size()));
  EXPECT_EQ(back.FillPattern.Pattern, TDzvPatternStyle::Solid);
  // The CF form has no gradient, so the read fill is solid in the first stop's colour.
  EXPECT_EQ(back.FillPattern.FgColor.GetIndex(), 5);
  // The colour a solid differential fill is drawn in.
  EXPECT_EQ(back.FillPattern.BgColor.GetIndex(), 5);
  TDzvFillPattern shown = TDzvFillPattern::Init();
  // Applying the read format to a blank fill shows what a cell drawn with it would get.
  back.ApplyFillTo(shown);
  EXPECT_EQ(shown.Pattern, TDzvPatternStyle::Solid);
  EXPECT_EQ(shown.FgColor.GetIndex(), 5);
  // CF12 and CFEX carry the gradient itself in the extension block.
  plat::TBytes ext;
  TCFRecord::WriteDxfn12(nullptr, &d, true, ext);
  TDXFRecord withGradient;
  // ReadDxfn12 also reports every written byte as consumed.
  EXPECT_EQ(TCFRecord::ReadDxfn12(nullptr, ext, 0, &withGradient), static_cast<int32_t>(ext.size()));
  ASSERT_EQ(withGradient.FillPattern.Pattern, TDzvPatternStyle::Gradient);
  const auto read = withGradient.FillPattern.GetGradient();
  ASSERT_NE(read, nullptr);
  const auto stops = read->GetStops();
  ASSERT_EQ(stops.size(), 2u);
  // The second stop keeps both its position and its colour, and the linear kind and angle come
  // back.
  EXPECT_EQ(stops[1].Position, 1);
  EXPECT_EQ(stops[1].Color.GetIndex(), 3);
  ASSERT_NE(dynamic_cast<const TExcelLinearGradient*>(read.get()), nullptr);
  EXPECT_EQ(dynamic_cast<const TExcelLinearGradient*>(read.get())->RotationAngle, 90);
  // The CF read marks pattern, foreground and background all as applied.
  EXPECT_TRUE(back.ApplyFill.Pattern && back.ApplyFill.FgColor && back.ApplyFill.BgColor);
}

TEST(CondFmtRecords, FontBorderAndNumberFormatComeBack) {
  TCondFmtBook book;
  TDXFRecord d;
  d.EnsureFont();
  // Bold and superscript, with both mask groups, 0x03 and 0x18, marked as applied.
  d.Font.Style = FsBold | FsSuperscript;
  d.ApplyFont.StyleMask = 0x03 | 0x18;
  // 280 twentieths of a point, i.e. 14 points.
  d.Font.Size20 = 280;
  d.ApplyFont.Size = true;
  d.Font.Underline = TDzvUnderline::DoubleAccounting;
  d.ApplyFont.Underline = true;
  d.Font.Color = TExcelColor::FromArgb(0xFF123456);
  d.ApplyFont.Color = true;
  d.EnsureBorders();
  d.Borders.Left = TDzvOneBorder::Create(TDzvBorderStyle::Thick, TExcelColor::FromIndex(4));
  d.ApplyBorders.Left = true;
  // A theme colour with a tint, to check that the bottom border keeps its colour kind.
  d.Borders.Bottom = TDzvOneBorder::Create(TDzvBorderStyle::Dashed, TExcelColor::FromTheme(4, 0.5));
  d.ApplyBorders.Bottom = true;
  // A custom format text under id 170.
  d.SetNumberFormat(std::make_unique<TFormatRecord>(u"0.000\" kg\"", plat::UStringView(), false, 170));
  plat::TBytes out;
  TCFRecord::WriteDxfn12(nullptr, &d, true, out);
  TDXFRecord back;
  // The format list is passed so that the custom number format can be rebuilt from its text.
  EXPECT_EQ(TCFRecord::ReadDxfn12(&book.FormatList, out, 0, &back), static_cast<int32_t>(out.size()));
  // 0x1B is the union of the two mask groups set above, so only the style bits the write covered
  // are compared.
  EXPECT_EQ(back.Font.Style & 0x1B, FsBold | FsSuperscript);
  EXPECT_EQ(back.Font.Size20, 280);
  EXPECT_EQ(back.Font.Underline, TDzvUnderline::DoubleAccounting);
  // Full colours travel in the extension block.
  EXPECT_EQ(back.Font.Color.ColorType, TColorType::RGB);
  EXPECT_EQ(back.Font.Color.RGB.Argb, 0xFF123456u);
  EXPECT_TRUE(back.ApplyBorders.Left && back.ApplyBorders.Bottom && !back.ApplyBorders.Top);
  EXPECT_EQ(back.Borders.Left.Style, TDzvBorderStyle::Thick);
  EXPECT_EQ(back.Borders.Left.Color.GetIndex(), 4);
  EXPECT_EQ(back.Borders.Bottom.Color.ColorType, TColorType::Theme);
  // The custom format comes back by its text.
  ASSERT_NE(back.NumberFormat, nullptr);
  EXPECT_EQ(Utf8(back.NumberFormat->Text()), "0.000\" kg\"");
  // A built-in format goes as its id.
  TDXFRecord builtIn;
  builtIn.SetNumberFormat(std::make_unique<TFormatRecord>(TFormatRecordList::GetBuiltInFormat(10), plat::UStringView(), false, 10));
  out.clear();
  TCFRecord::WriteDxfn(nullptr, &builtIn, true, out);
  // Two more bytes than the flags-only case, with the format id in the last byte.
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[7], 10);
  TDXFRecord builtInBack;
  // No format list is given; a built-in id is enough to rebuild the format.
  TCFRecord::ReadDxfn(nullptr, out, 0, builtInBack);
  ASSERT_NE(builtInBack.NumberFormat, nullptr);
  EXPECT_EQ(builtInBack.NumberFormat->FormatId(), 10);
}

TEST(CondFmtRecords, ItalicNotSetReadsNeitherItalicNorBold) {
  TDXFRecord d;
  d.EnsureFont();
  d.Font.Style = FsBold | FsItalic;
  // Only the bold and italic group is marked as applied.
  d.ApplyFont.StyleMask = 0x03;
  plat::TBytes out;
  TCFRecord::WriteDxfn(nullptr, &d, false, out);
  // Six bytes of flags, then 88 bytes into the font block; this is overwritten after writing, so
  // the read sees the style marked as not set.
  BytesSetUInt32(out, 6 + 88, 0x18 | 2);  // tsNinch: style not set
  TDXFRecord back;
  TCFRecord::ReadDxfn(nullptr, out, 0, back);
  // Neither bold nor italic comes back set, and neither is marked as applied.
  EXPECT_EQ(back.Font.Style & 0x03, 0);
  EXPECT_EQ(back.ApplyFont.StyleMask & 0x03, 0);
}

// Bodies cut at every length and mutated raise message 4 or 33, never more.
TEST(CondFmtRecords, DamagedRecordsRaiseMessage4Or33) {
  TRecordBook b;
  TConditionalFormatDXFList list;
  TCondFmtRuleArray rules;
  rules.push_back(CellIs(b, 1, RedFill(b.Book.DxfList)));
  rules.push_back(TConditionalFormatRuleDXF::CreateTopN(true, 2, RedFill(b.Book.DxfList), u"", true, false, 25));
  // The first block needs a CFEX announcement and a CF12; the second adds a CONDFMT12 with a
  // formula threshold. Between them, every record kind the loader handles is damaged.
  list.AddBlock(false, std::move(rules), Ranges({kA1A10, kC1C10}));
  auto def = std::make_unique<TConditionalFormatDefIconSetDXF>();
  def->IconSet = 2;
  def->Values->Add(TConditionalFormatValueObjectDXF::FromText(&b.Book.Book, false, 0, 0, u"=$B$2", TCfvoType::Formula, true));
  def->Values->Add(TConditionalFormatValueObjectDXF::FromText(&b.Book.Book, false, 0, 0, u"=20", TCfvoType::Num, true));
  TCondFmtRuleArray icons;
  icons.push_back(TConditionalFormatRuleDXF::CreateIconSet(false, 3, u"", std::move(def), &b.Book.Book, true, 0, 0, u""));
  list.AddBlock(false, std::move(icons), Ranges({kC1C10}));
  const auto records = WriteSheet(list, b.Book.DxfList, b.Context());
  // A fixed seed, so the same mutations run every time and a failure can be reproduced.
  std::mt19937 random(51);
  int failures = 0;
  // The damaged copy is taken by value and read into a fresh book. An exception of any other type
  // escapes and fails the test.
  const auto attempt = [&](std::vector<TRecord> damaged) {
    TRecordBook r;
    TConditionalFormatDXFList back;
    try {
      ReadSheet(damaged, back, r.Book.DxfList, r.Context());
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_TRUE(e.MessageId == 4 || e.MessageId == 33) << "message " << e.MessageId;
      ++failures;
    }
  };
  // Every record is cut to every length shorter than its own body, starting from empty.
  for (size_t k = 0; k < records.size(); ++k)
    for (size_t cut = 0; cut < records[k].Body.size(); ++cut) {
      auto damaged = records;
      damaged[k].Body.resize(cut);
      attempt(damaged);
    }
  // 300 rounds, each overwriting four random bytes of one random record.
  for (int i = 0; i < 300; ++i) {
    auto damaged = records;
    auto& body = damaged[random() % damaged.size()].Body;
    for (int j = 0; j < 4; ++j) body[random() % body.size()] = static_cast<uint8_t>(random());
    attempt(damaged);
  }
  // At least one kind of damage must be noticed, so a reader that accepted everything would fail
  // here.
  EXPECT_GT(failures, 0);
  // A CF before any CONDFMT.
  try {
    // records[1] is the first block's CF, handed over with no CONDFMT before it.
    ReadSheet({records[1]}, list, b.Book.DxfList, b.Context());
    ADD_FAILURE();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(e.MessageId, 33);
  }
}

// Records laid out by hand after the file format (fuzz/seeds/make_seeds.py).
TEST(CondFmtRecords, HandMadeRecordsRead) {
  // Splits a file into records the same way as SplitRecords.
  const auto records = [](const std::string& name) {
    const plat::TBytes bytes =
        plat::ReadFileBytes(std::string(DVX_TEST_DATA_DIR) + "/../../fuzz/seeds/condfmt_records/" + name);
    std::vector<TRecord> out;
    for (size_t p = 0; p + 4 <= bytes.size();) {
      const uint16_t id = BytesGetUInt16(bytes, static_cast<int64_t>(p));
      const uint16_t n = BytesGetUInt16(bytes, static_cast<int64_t>(p + 2));
      out.push_back({id, plat::TBytes(bytes.begin() + static_cast<std::ptrdiff_t>(p + 4),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(p + 4 + n))});
      p += 4 + n;
    }
    return out;
  };
  {
    TRecordBook r;
    TConditionalFormatDXFList back;
    ReadSheet(records("cfex.bin"), back, r.Book.DxfList, r.Context());
    ASSERT_EQ(back.GetCount(), 1);
    const auto& rules = back.GetItem(0).Rules;
    ASSERT_EQ(rules.size(), 2u);
    // Cell-is greater-than 50 (op 5) at priority 3, then a top 10 with stopIfTrue at priority 2,
    // over two ranges.
    EXPECT_EQ(Describe(r, *rules[0]), "kind=1 prio=3 stop=0 op=5 f1=50 f2=");
    EXPECT_EQ(Describe(r, *rules[1]), "kind=5 prio=2 stop=1 op=0 bottom=0 percent=0 rank=10");
    EXPECT_EQ(back.GetItem(0).Ranges.Count(), 2);
  }
  {
    TRecordBook r;
    TConditionalFormatDXFList back;
    ReadSheet(records("databar.bin"), back, r.Book.DxfList, r.Context());
    ASSERT_EQ(back.GetCount(), 1);
    // Lengths 10 to 90; the values have types 3 and 2 and no formulas.
    EXPECT_EQ(Describe(r, *back.GetItem(0).Rules.at(0)), "kind=3 prio=1 stop=0 op=0 len=10-90 show=1 color=ff638ec6 v3: v2:");
  }
}

// A fourth rule a CF could hold goes through an announcement and a CF12;
// a text rule over a reference reads back as the expression it was written as.
TEST(CondFmtRecords, FourthCFRuleAndReferenceTextRule) {
  TRecordBook b;
  TConditionalFormatDXFList list;
  TCondFmtRuleArray rules;
  // Rule 4 gets a different formula so it can be picked out after reading.
  for (int32_t i = 1; i <= 4; ++i)
    rules.push_back(TConditionalFormatRuleDXF::CreateWithFormulas(TConditionType::Expression, false, i, RedFill(b.Book.DxfList),
                                                                  u"", &b.Book.Book, false, 0, 0,
                                                                  i == 4 ? u"=A1=4" : u"=A1<>4"));
  // The text operand is a reference, not a literal.
  rules.push_back(TConditionalFormatRuleDXF::CreateText(TConditionType::ContainsText, false, 5, RedFill(b.Book.DxfList),
                                                        u"", &b.Book.Book, false, 0, 0, u"=$B$1", false));
  list.AddBlock(false, std::move(rules), Ranges({kA1A10}));
  const auto records = WriteSheet(list, b.Book.DxfList, b.Context());
  std::vector<uint16_t> ids;
  for (const auto& r : records) ids.push_back(r.Id);
  // CONDFMT, three CF records and their CFEX, then an announcing CFEX with a CF12 for rule 4, then
  // the same pair for the text rule.
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x01B0, 0x01B1, 0x01B1, 0x01B1, 0x087B, 0x087B, 0x087B, 0x087B, 0x087A,
                                        0x087B, 0x087A}));
  TRecordBook r;
  TConditionalFormatDXFList back;
  ReadSheet(records, back, r.Book.DxfList, r.Context());
  const auto& got = back.GetItem(0).Rules;
  ASSERT_EQ(got.size(), 5u);
  // The fourth rule keeps its formula and priority through the CF12.
  EXPECT_EQ(Describe(r, *got[3]), "kind=0 prio=4 stop=0 op=0 f1=A1=4 f2=");
  // The text rule reads back as an Expression holding the SEARCH formula it was written as, at
  // priority 5.
  EXPECT_EQ(Describe(r, *got[4]), "kind=0 prio=5 stop=0 op=0 f1=NOT(ISERROR(SEARCH($B$1,A1))) f2=");
}

// A threshold number without a formula still has its value written, so the
// reader stays in step with the bytes that follow.
TEST(CondFmtRecords, ThresholdWithoutFormulaKeepsTheRecordInStep) {
  TRecordBook b;
  auto def = std::make_unique<TConditionalFormatDefIconSetDXF>();
  def->IconSet = 1;
  // A percent threshold with no formula at all.
  def->Values->Add(std::make_unique<TConditionalFormatValueObjectDXF>(true, false, nullptr, TCfvoType::Percent));
  def->Values->Add(TConditionalFormatValueObjectDXF::FromText(&b.Book.Book, false, 0, 0, u"=33", TCfvoType::Percent, true));
  def->Values->Add(TConditionalFormatValueObjectDXF::FromText(&b.Book.Book, false, 0, 0, u"=67", TCfvoType::Percent, false));
  TConditionalFormatDXFList list;
  list.AddBlock(false, One(TConditionalFormatRuleDXF::CreateIconSet(false, 1, u"", std::move(def), &b.Book.Book, false, 0,
                                                                    0, u"")),
                Ranges({kA1A10}));
  const auto records = WriteSheet(list, b.Book.DxfList, b.Context());
  TRecordBook r;
  TConditionalFormatDXFList back;
  ReadSheet(records, back, r.Book.DxfList, r.Context());
  // The formula-less threshold reads as 0, and the two after it still read as 33 and 67 with their
  // own flags.
  EXPECT_EQ(Describe(r, *back.GetItem(0).Rules.at(0)), "kind=4 prio=1 stop=0 op=0 set=1 reverse=0 show=1 v1:0:1 v1:33:1 v1:67:0");
}

// Four rules a CF can say: three CF records, then a CFEX per rule in rule
// order (CF 0, 1 and 2, and an announcement for the fourth) and its CF12.
// The CONDFMT's count is the number of CF records that follow.
TEST(CondFmtWriter, FourCFRulesGoAsThreeCFAndFourCFEx) {
  TRecordBook b;
  TConditionalFormatDXFList list;
  TCondFmtRuleArray rules;
  // Four identical cell-is rules at priorities 1 to 4.
  for (int32_t i = 1; i <= 4; ++i) rules.push_back(CellIs(b, i, RedFill(b.Book.DxfList)));
  list.AddBlock(false, std::move(rules), Ranges({kA1A10}));
  const auto records = WriteSheet(list, b.Book.DxfList, b.Context());
  std::vector<uint16_t> ids;
  for (const auto& r : records) ids.push_back(r.Id);
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x01B0, 0x01B1, 0x01B1, 0x01B1, 0x087B, 0x087B, 0x087B, 0x087B, 0x087A}));
  // The count is 3, the CF records only; the fourth rule is not counted.
  EXPECT_EQ(BytesGetUInt16(records[0].Body, 0), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(TCFExRecord(records[4 + i].Body).IsCF12());
    EXPECT_EQ(TCFExRecord(records[4 + i].Body).GetIndex(), i);
    // Every CFEX names the block's identifier, 1.
    EXPECT_EQ(TCFExRecord(records[4 + i].Body).GetCondFmtId(), 1);
  }
  // The fourth CFEX is the announcement that goes before the CF12.
  EXPECT_TRUE(TCFExRecord(records[7].Body).IsCF12());

  TRecordBook r;
  TConditionalFormatDXFList back;
  ReadSheet(records, back, r.Book.DxfList, r.Context());
  ASSERT_EQ(back.GetCount(), 1);
  ASSERT_EQ(back.GetItem(0).Rules.size(), 4u);
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(Describe(r, *back.GetItem(0).Rules[static_cast<size_t>(i)]),
              "kind=1 prio=" + std::to_string(i + 1) + " stop=0 op=1 f1=5 f2=$B$1");
}

// 514 ranges take two records, each with its own identifier; a second
// definition goes on from there.
TEST(CondFmtWriter, RangesOverTheRecordLimitSplitWithTwoIdentifiers) {
  TRecordBook b;
  TConditionalFormatDXFList list;
  TRangeValuesList many;
  // Single cells in column A on every second row (rows 0, 2, ... 1026), so no two of them touch.
  for (int32_t i = 0; i < 514; ++i) many.Add(TExcelRange::Create(2 * i, 2 * i, 0, 0));
  list.AddBlock(false, One(CellIs(b, 1, RedFill(b.Book.DxfList))), std::move(many));
  list.AddBlock(false, One(CellIs(b, 2, RedFill(b.Book.DxfList))), Ranges({kC1C10}));
  const auto records = WriteSheet(list, b.Book.DxfList, b.Context());
  std::vector<std::pair<int32_t, int32_t>> condFmts;  // identifier, ranges
  for (const auto& r : records)
    if (r.Id == TCondFmtRecord::kCondFmtId) {
      auto rec = TCondFmtRecord::Create(r.Id, r.Body);
      // Only CONDFMT records are counted, each by its identifier and range count.
      condFmts.emplace_back(rec->GetCondFmtId(), rec->GetRanges().Count());
    }
  // The first 513 ranges go under identifier 1, the last under 2, and the next block goes on with
  // 3.
  EXPECT_EQ(condFmts, (std::vector<std::pair<int32_t, int32_t>>{{1, 513}, {2, 1}, {3, 1}}));
}

// A range save keeps the definitions with a range in the saved area, and
// of those only the ranges inside it.
TEST(CondFmtWriter, RangeSaveKeepsOnlyIntersectingDefinitionsAndRanges) {
  TRecordBook b;
  TConditionalFormatDXFList list;
  // The first block covers A1:A10 and A21:A30; the second covers C1:C10 only.
  list.AddBlock(false, One(CellIs(b, 1, RedFill(b.Book.DxfList))), Ranges({kA1A10, TExcelRange::Create(20, 29, 0, 0)}));
  list.AddBlock(false, One(CellIs(b, 2, RedFill(b.Book.DxfList))), Ranges({kC1C10}));
  const auto records = WriteSheet(list, b.Book.DxfList, b.Context(), TXlsCellRange::Create(5, 0, 25, 1));
  std::vector<uint16_t> ids;
  for (const auto& r : records) ids.push_back(r.Id);
  // Only the first block is written, as CONDFMT, CF and CFEX.
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x01B0, 0x01B1, 0x087B}));
  // Both ranges are written at full size, not cut down to the saved area.
  EXPECT_EQ(TCondFmtRecord::Create(records[0].Id, records[0].Body)->GetRanges().Ranges(),
            (std::vector<TExcelRange>{kA1A10, TExcelRange::Create(20, 29, 0, 0)}));
  // An area that touches neither block writes nothing at all, not even an empty CONDFMT.
  EXPECT_TRUE(WriteSheet(list, b.Book.DxfList, b.Context(), TXlsCellRange::Create(40, 0, 50, 5)).empty());
}

TEST(CondFmtWriter, PendingSlots) {
  TRecordBook b;
  auto first = CellIs(b, 1, 0);
  auto second = CellIs(b, 2, 0);
  TPendingCFEx pending;
  // Slot 2 holds the first rule; a rule in no slot gives -1.
  pending.SetSlot(2, first.get());
  EXPECT_EQ(pending.IndexOf(first.get()), 2);
  EXPECT_EQ(pending.IndexOf(second.get()), -1);
  // The clone keeps the slot.
  EXPECT_EQ(pending.Clone()->IndexOf(first.get()), 2);
  for (int32_t bad : {-1, 3})
    EXPECT_EQ(dzv::testing::CoreErrorOf([&] { pending.SetSlot(bad, second.get()); }), 0) << bad;
}

// The rules and ranges LibreOffice wrote come back equal after our writer.
TEST(CondFmtWriter, LibreOfficeRulesRoundTrip) {
  TRecordBook b;
  TConditionalFormatDXFList list;
  ReadLibreOfficeSheet(b, list);
  // The sample must yield at least one block, so the loop below actually compares something.
  ASSERT_GT(list.GetCount(), 0);

  TRecordBook r;
  TConditionalFormatDXFList back;
  ReadSheet(WriteSheet(list, b.Book.DxfList, b.Context()), back, r.Book.DxfList, r.Context());
  // Renumbered the same way as the source list, so priorities compare on equal terms.
  back.RenumberPriorities();
  ASSERT_EQ(back.GetCount(), list.GetCount());
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const auto& want = list.GetItem(i);
    const auto& got = back.GetItem(i);
    // Ranges must match in order as well as in content.
    EXPECT_EQ(got.Ranges.Ranges(), want.Ranges.Ranges()) << i;
    ASSERT_EQ(got.Rules.size(), want.Rules.size()) << i;
    for (size_t k = 0; k < want.Rules.size(); ++k)
      EXPECT_EQ(Describe(r, *got.Rules[k]), Describe(b, *want.Rules[k])) << i << " " << k;
  }
}
