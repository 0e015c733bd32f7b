/*
 * Reads and writes the conditional formats of an .xlsx sheet in two forms: the main
 * conditionalFormatting elements and the x14 ones of the extension list. On reading, each cfRule
 * is turned into a rule object, with its formulas, thresholds, colours, icons and format index,
 * and the block's rules go to the list with their ranges. x14 blocks are merged into rules the
 * list already holds. On writing, each block is written once per form, only with the rules that
 * belong in that form. Data bars carry a shared id so that the main bar and its x14 twin name each
 * other. Inline x14 formats and the dxf element itself are written here too.
 */
#include "engine/xlsx/XlsxConditionalFormat.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/Sheet.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/CellRange.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/Identifiers.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokensToText.h"
#include "engine/xlsx/XlsxBorderReaderWriter.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxColor.h"
#include "engine/xlsx/XlsxFillReaderWriter.h"
#include "engine/xlsx/XlsxFontReaderWriter.h"
#include "engine/xlsx/XlsxShared.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

// Texts by model code.
constexpr const char16_t* kRuleTypes[] = {
    u"expression",        u"cellIs",         u"colorScale",     u"dataBar",        u"iconSet",
    u"top10",             u"uniqueValues",   u"duplicateValues", u"containsText",  u"notContainsText",
    u"beginsWith",        u"endsWith",       u"containsBlanks", u"notContainsBlanks", u"containsErrors",
    u"notContainsErrors", u"timePeriod",     u"aboveAverage"};
// Index 0 is a placeholder for no operator. IndexOf is called from 1 for this table, so a missing
// or unknown operator reads as 0, and the writer emits only indexes 1 to 8.
constexpr const char16_t* kConditionOperators[] = {u"",         u"between",     u"notBetween",         u"equal",
                                          u"notEqual", u"greaterThan", u"lessThan",           u"greaterThanOrEqual",
                                          u"lessThanOrEqual"};
// The position of each name is the period code used by ReadRule's cast and by the case numbers of
// TimePeriodFormula. For example, "last7Days" is 3.
constexpr const char16_t* kTimePeriods[] = {u"today",     u"yesterday", u"tomorrow",  u"last7Days", u"thisMonth",
                                            u"lastMonth", u"nextMonth", u"thisWeek",  u"lastWeek",  u"nextWeek"};

// Linear search from first to the end of the table, so entries before first can never match. It
// returns the index of the first exact match, or none when nothing matches (for example, an absent
// attribute that is not in the table).
template <size_t N>
int32_t IndexOf(const char16_t* const (&names)[N], plat::UStringView text, int32_t first, int32_t none) {
  for (size_t i = static_cast<size_t>(first); i < N; ++i)
    if (text == names[i]) return static_cast<int32_t>(i);
  return none;
}

// A space-separated range list such as "A1:B2 D4", 0-based; ranges outside
// the sheet are left out.
std::vector<TXlsCellRange> ParseRangeList(plat::UStringView text) {
  std::vector<TXlsCellRange> ranges;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t' || text[pos] == u'\r' || text[pos] == u'\n'))
      ++pos;
    size_t end = pos;
    while (end < text.size() && text[end] != u' ' && text[end] != u'\t' && text[end] != u'\r' && text[end] != u'\n')
      ++end;
    if (end > pos) {
      // ParseText gives 1-based numbers, so each side is lowered by one. For example, "A1:B2"
      // becomes rows 0..1 and columns 0..1 before ValidRange decides whether it is kept.
      TXlsCellRange r = TXlsCellRange::ParseText(text.substr(pos, end - pos));
      if (!r.IsNull()) {
        r.Top -= 1;
        r.Left -= 1;
        r.Bottom -= 1;
        r.Right -= 1;
        if (ValidRange(r)) ranges.push_back(r);
      }
    }
    pos = end;
  }
  return ranges;
}

// Positions match TCfvoType codes: reading casts the index to TCfvoType, and writing indexes the
// table by the code, so the order must not change.
constexpr const char16_t* kCfvoTypes[] = {u"num",     u"percent",    u"max",     u"min",
                                          u"formula", u"percentile", u"autoMin", u"autoMax"};
// Index 0 stands for no named set. Lookups start at 1, so an unknown name gives 0. A missing
// iconSet attribute on an iconSet element is read as 4 ("3TrafficLights1" here), and the writer
// leaves the attribute out for 4.
constexpr const char16_t* kIconSets[] = {
    u"",             u"3Arrows",      u"3ArrowsGray",  u"3Flags",       u"3TrafficLights1", u"3TrafficLights2",
    u"3Signs",       u"3Symbols",     u"3Symbols2",    u"4Arrows",      u"4ArrowsGray",     u"4RedToBlack",
    u"4Rating",      u"4TrafficLights", u"5Arrows",    u"5ArrowsGray",  u"5Rating",         u"5Quarters",
    u"3Triangles",   u"3Stars",       u"5Boxes"};
// Index 0 ("context") is the read default, and it is never written as an attribute.
constexpr const char16_t* kDirections[] = {u"context", u"leftToRight", u"rightToLeft"};
// Index 0 ("automatic") is the read default, and it is never written as an attribute.
constexpr const char16_t* kAxisPositions[] = {u"automatic", u"middle", u"none"};
// The uri of the ext element of a main dataBar that holds the id of its x14 twin. It is compared
// case-insensitively on reading.
constexpr char16_t kDataBarExtUri[] = u"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}";
// The automatic colours of bar fills and of lines.
constexpr TAutomaticColor kAutomaticFill = 2;
constexpr TAutomaticColor kAutomaticLine = 1;

// Only these threshold types have a number or formula. For min, max, autoMin and autoMax, the text
// is dropped on reading and no value is written.
bool CarriesValue(TCfvoType type) {
  return type == TCfvoType::Num || type == TCfvoType::Percent || type == TCfvoType::Formula ||
         type == TCfvoType::Percentile;
}

// The children of colorScale, dataBar or iconSet: thresholds, and the
// colours or custom icons of the definition that has them.
void ReadCfValues(TOpenXmlReader& reader, const TXlsxCondFmtReadContext& context, bool x14, int32_t baseRow,
                  int32_t baseCol, TConditionalFormatValueListDXF& values, TConditionalFormatColorList* colors,
                  TDataBarColors* barColors, std::vector<TConditionalFormatCustomIconDef>* icons) {
  // Each child is handled and consumed in document order: thresholds are appended in the order
  // met, and a colour either goes to the colour list or overwrites a bar colour. Children that the
  // caller gave no target for are skipped.
  ReadChildren(reader, [&] {
    const plat::UStringView name = reader.GetLocalName();
    if (name == u"cfvo") {
      // An unknown cfvo type raises an error instead of being skipped, because the threshold list
      // would otherwise lose a position.
      const int32_t type = IndexOf(kCfvoTypes, reader.GetAttribute(u"type"), 0, -1);
      if (type < 0) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      const bool gte = reader.GetAttributeAsBool(u"gte", true);
      // The main form carries the value in the val attribute. The x14 form puts it in an f child,
      // read below, and its last f child wins.
      plat::UString text = x14 ? plat::UString() : reader.GetAttribute(u"val");
      if (x14) {
        ReadChildren(reader, [&] {
          if (reader.GetLocalName() == u"f")
            text = reader.ReadElementText();
          else
            reader.SkipTag();
        });
      } else {
        reader.SkipTag();
      }
      const auto valueType = static_cast<TCfvoType>(type);
      if (!CarriesValue(valueType)) text.clear();
      values.Add(TConditionalFormatValueObjectDXF::FromText(context.Workbook, true, baseRow, baseCol, text, valueType,
                                                            gte));
    } else if (name == u"color" && colors != nullptr) {
      colors->Add(ReadXlsxColor(reader, kAutomaticFill));
      reader.SkipTag();
    } else if ((name == u"color" || name == u"fillColor") && barColors != nullptr) {
      barColors->FillColor = ReadXlsxColor(reader, kAutomaticFill);
      reader.SkipTag();
    } else if (name == u"negativeFillColor" && barColors != nullptr) {
      barColors->NegativeFillColor = ReadXlsxColor(reader, kAutomaticFill);
      reader.SkipTag();
    } else if (name == u"borderColor" && barColors != nullptr) {
      barColors->BorderColor = ReadXlsxColor(reader, kAutomaticLine);
      reader.SkipTag();
    } else if (name == u"negativeBorderColor" && barColors != nullptr) {
      barColors->NegativeBorderColor = ReadXlsxColor(reader, kAutomaticLine);
      reader.SkipTag();
    } else if (name == u"axisColor" && barColors != nullptr) {
      barColors->AxisColor = ReadXlsxColor(reader, kAutomaticLine);
      reader.SkipTag();
    } else if (name == u"cfIcon" && icons != nullptr) {
      // An unknown icon-set name gives 0, and a missing iconId gives 0.
      icons->push_back({IndexOf(kIconSets, reader.GetAttribute(u"iconSet"), 1, 0),
                        reader.GetAttributeAsInt(u"iconId", 0)});
      reader.SkipTag();
    } else {
      reader.SkipTag();
    }
  });
}

// The x14 id a main data bar names in its extension list.
plat::UString ReadDataBarExtId(TOpenXmlReader& reader) {
  // Stays empty when no ext with the data-bar uri or no id child is found. The last id found wins.
  plat::UString id;
  ReadChildren(reader, [&] {
    if (reader.GetLocalName() != u"ext" || !plat::SameText(reader.GetAttribute(u"uri"), kDataBarExtUri))
      return reader.SkipTag();
    ReadChildren(reader, [&] {
      if (reader.GetLocalName() == u"id")
        id = reader.ReadElementText();
      else
        reader.SkipTag();
    });
  });
  return id;
}

// What the drawing rules (colour scales, data bars, icon sets) define.
struct TValuesRead {
  // Only the member that matches the rule kind is set. The others stay null and are moved into the
  // rule as null.
  std::unique_ptr<TConditionalFormatDefColorScaleDXF> Scale;
  std::unique_ptr<TConditionalFormatDefDataBarDXF> Bar;
  std::unique_ptr<TConditionalFormatDefIconSetDXF> Icons;
  // The x14 id named by a main data bar's extension list. It is empty for other rules and in the
  // x14 form.
  plat::UString BarExtId;
};

// Reads one child of a values rule whose element name matches its kind (2 colour scale, 3 data
// bar, 4 icon set). A second element of the same kind replaces the first, and anything else is
// skipped.
void ReadValuesChild(TOpenXmlReader& reader, const TXlsxCondFmtReadContext& context, bool x14, int32_t baseRow,
                     int32_t baseCol, int32_t kind, TValuesRead& read) {
  const plat::UStringView name = reader.GetLocalName();
  if (kind == 2 && name == u"colorScale") {
    read.Scale = std::make_unique<TConditionalFormatDefColorScaleDXF>();
    ReadCfValues(reader, context, x14, baseRow, baseCol, *read.Scale->ValuesAndColors->Values,
                 read.Scale->ValuesAndColors->Colors.get(), nullptr, nullptr);
  } else if (kind == 3 && name == u"dataBar") {
    auto bar = std::make_unique<TConditionalFormatDefDataBarDXF>();
    // The defaults 10 and 90 are the ones the writer leaves out, so an absent attribute survives a
    // round trip.
    bar->MinLength = reader.GetAttributeAsInt(u"minLength", 10);
    bar->MaxLength = reader.GetAttributeAsInt(u"maxLength", 90);
    bar->ShowValue = reader.GetAttributeAsBool(u"showValue", true);
    bar->Border = reader.GetAttributeAsBool(u"border", false);
    bar->Gradient = reader.GetAttributeAsBool(u"gradient", true);
    bar->Direction = static_cast<TDataBarDirection>(IndexOf(kDirections, reader.GetAttribute(u"direction"), 0, 0));
    bar->NegativeBarColorSameAsPositive = reader.GetAttributeAsBool(u"negativeBarColorSameAsPositive", false);
    bar->NegativeBarBorderColorSameAsPositive =
        reader.GetAttributeAsBool(u"negativeBarBorderColorSameAsPositive", true);
    // Only the x14 form has an axis position. Main-form bars are set to None, so the writer writes
    // no axisColor for them.
    bar->AxisPosition = x14 ? static_cast<TDataBarAxisPosition>(
                                  IndexOf(kAxisPositions, reader.GetAttribute(u"axisPosition"), 0, 0))
                            : TDataBarAxisPosition::None;
    ReadCfValues(reader, context, x14, baseRow, baseCol, *bar->Values, nullptr, bar->Colors.get(), nullptr);
    read.Bar = std::move(bar);
  } else if (kind == 4 && name == u"iconSet") {
    auto icons = std::make_unique<TConditionalFormatDefIconSetDXF>();
    // An absent attribute gives 4, while a present but unknown name gives 0.
    icons->IconSet = reader.HasAttribute(u"iconSet") ? IndexOf(kIconSets, reader.GetAttribute(u"iconSet"), 1, 0) : 4;
    icons->ShowValue = reader.GetAttributeAsBool(u"showValue", true);
    icons->Reverse = reader.GetAttributeAsBool(u"reverse", false);
    std::vector<TConditionalFormatCustomIconDef> custom;
    ReadCfValues(reader, context, x14, baseRow, baseCol, *icons->Values, nullptr, nullptr, &custom);
    // CustomIcons is left as it was when no cfIcon elements were read.
    if (!custom.empty()) icons->CustomIcons = std::move(custom);
    read.Icons = std::move(icons);
  } else if (kind == 3 && !x14 && name == u"extLst") {
    read.BarExtId = ReadDataBarExtId(reader);
  } else {
    reader.SkipTag();
  }
}

// What one cfRule element holds before it becomes a rule.
struct TRuleRead {
  // -1 means the type attribute named no known rule type, and ReadRule then returns null.
  int32_t Kind = -1;
  // -1 means no format. Out-of-range values are brought back to -1 after reading.
  int32_t DxfIndex = -1;
  int32_t Priority = 0;
  bool StopIfTrue = false;
  plat::UString Id;
  // The formula or f children, in document order. The first is the condition, and the second is
  // the upper bound of between operators or the operand of x14 text rules.
  std::vector<plat::UString> Formulas;
};

// Reads every attribute a rule type might use before its children. After the children have been
// consumed, it builds the rule through the factory for its kind. Relative references in formulas
// count from baseRow and baseCol. It returns null for an unknown type, after the element has still
// been read to its end.
std::unique_ptr<TConditionalFormatRuleDXF> ReadRule(TOpenXmlReader& reader, const TXlsxCondFmtReadContext& context,
                                                    bool x14, int32_t baseRow, int32_t baseCol) {
  TRuleRead read;
  read.Kind = IndexOf(kRuleTypes, reader.GetAttribute(u"type"), 0, -1);
  read.DxfIndex = reader.GetAttributeAsInt(u"dxfId", -1);
  read.Priority = reader.GetAttributeAsInt(u"priority", 0);
  read.StopIfTrue = reader.GetAttributeAsBool(u"stopIfTrue", false);
  read.Id = reader.GetAttribute(u"id");
  // The search starts at 1, so a missing operator stays 0. CellIs casts this straight to
  // TCellIsOperator.
  const int32_t op = IndexOf(kConditionOperators, reader.GetAttribute(u"operator"), 1, 0);
  const plat::UString text = reader.GetAttribute(u"text");
  const bool percent = reader.GetAttributeAsBool(u"percent", false);
  const bool bottom = reader.GetAttributeAsBool(u"bottom", false);
  const int32_t rank = reader.GetAttributeAsInt(u"rank", 0);
  const int32_t period = IndexOf(kTimePeriods, reader.GetAttribute(u"timePeriod"), 0, -1);
  const bool aboveAverage = reader.GetAttributeAsBool(u"aboveAverage", true);
  const bool equalAverage = reader.GetAttributeAsBool(u"equalAverage", false);
  const int32_t stdDev = reader.GetAttributeAsInt(u"stdDev", 0);
  const int32_t kind = read.Kind;
  // Kinds 8 to 11 are the four text rules. Only their x14 form keeps the operand as a formula, so
  // in the main form their children are skipped and the text attribute is used.
  const bool formulaRule = kind == 0 || kind == 1 || (x14 && kind >= 8 && kind <= 11);
  const bool valuesRule = kind == 2 || kind == 3 || kind == 4;
  TValuesRead values;
  // Values rules pass non-formula children to ReadValuesChild. Rule types that take neither
  // formulas nor values skip every child, including any inline dxf.
  ReadChildren(reader, [&] {
    const plat::UStringView name = reader.GetLocalName();
    if (valuesRule && name != u"formula" && name != u"f") {
      ReadValuesChild(reader, context, x14, baseRow, baseCol, kind, values);
    } else if (!formulaRule && !valuesRule) {
      reader.SkipTag();
    } else if (name == u"formula" || name == u"f") {
      read.Formulas.push_back(reader.ReadElementText());
    } else if (name == u"dxf" && context.ReadDxf && context.Dxfs) {
      // An inline format of the x14 form: an equal listed one is reused.
      bool existed = false;
      // The reader's format is added to the shared list unless an equal one is there, and its
      // index replaces any dxfId attribute.
      read.DxfIndex = context.Dxfs->FindOrAdd(context.ReadDxf(reader), existed);
    } else {
      reader.SkipTag();
    }
  });
  // The children were still consumed above, so the reader stands after this cfRule even when the
  // type is unknown.
  if (kind < 0) return nullptr;
  // An index below -1, or at or past the list's count, becomes -1. With a list of 3 formats, dxfId
  // 3 becomes -1 while dxfId 2 is kept. Without a list, only negative values are checked.
  if (read.DxfIndex < -1 || (context.Dxfs && read.DxfIndex >= context.Dxfs->Count())) read.DxfIndex = -1;
  const auto type = static_cast<TConditionType>(kind);
  // Missing formulas become empty text. For example, a cellIs rule with one formula gets an empty
  // second formula.
  const auto formula = [&](size_t i) { return i < read.Formulas.size() ? read.Formulas[i] : plat::UString(); };
  switch (type) {
    case TConditionType::Expression:
    case TConditionType::CellIs:
      return TConditionalFormatRuleDXF::CreateWithFormulas(
          type, read.StopIfTrue, read.Priority, read.DxfIndex, read.Id, context.Workbook, true, baseRow, baseCol,
          formula(0), kind == 1 ? formula(1) : plat::UString(),
          kind == 1 ? static_cast<TCellIsOperator>(op) : TCellIsOperator::None);
    case TConditionType::ColorScale:
      return TConditionalFormatRuleDXF::CreateColorScale(read.StopIfTrue, read.Priority, read.Id,
                                                         std::move(values.Scale), context.Workbook, true, baseRow,
                                                         baseCol, formula(0));
    case TConditionType::DataBar:
      // A main data bar is known by the x14 id of its extension list.
      return TConditionalFormatRuleDXF::CreateDataBar(read.StopIfTrue, read.Priority,
                                                      !x14 && !values.BarExtId.empty() ? values.BarExtId : read.Id,
                                                      std::move(values.Bar), context.Workbook, true, baseRow,
                                                      baseCol, formula(0));
    case TConditionType::IconSet:
      return TConditionalFormatRuleDXF::CreateIconSet(read.StopIfTrue, read.Priority, read.Id,
                                                      std::move(values.Icons), context.Workbook, true, baseRow,
                                                      baseCol, formula(0));
    case TConditionType::TopN:
      return TConditionalFormatRuleDXF::CreateTopN(read.StopIfTrue, read.Priority, read.DxfIndex, read.Id, percent,
                                                   bottom, rank);
    case TConditionType::ContainsText:
    case TConditionType::NotContainsText:
    case TConditionType::BeginsWith:
    case TConditionType::EndsWith:
      // The main form keeps the operand as text; the x14 form writes it as
      // its second formula, after the generated condition.
      if (!x14)
        return TConditionalFormatRuleDXF::CreateText(type, read.StopIfTrue, read.Priority, read.DxfIndex, read.Id,
                                                     context.Workbook, true, baseRow, baseCol, text, true);
      return TConditionalFormatRuleDXF::CreateText(type, read.StopIfTrue, read.Priority, read.DxfIndex, read.Id,
                                                   context.Workbook, true, baseRow, baseCol, formula(1), false);
    case TConditionType::TimePeriod:
      return TConditionalFormatRuleDXF::CreateTimePeriod(read.StopIfTrue, read.Priority, read.DxfIndex, read.Id,
                                                         static_cast<TTimePeriod>(period));
    case TConditionType::AboveAverage:
      return TConditionalFormatRuleDXF::CreateAboveAverage(read.StopIfTrue, read.Priority, read.DxfIndex, read.Id,
                                                           stdDev, equalAverage, !aboveAverage);
    // These kinds keep only the common settings: their conditions are generated from the first
    // cell when they are written.
    default:  // unique and duplicate values, blanks and errors
      return std::make_unique<TConditionalFormatRuleDXF>(type, read.StopIfTrue, read.Priority, read.DxfIndex,
                                                         read.Id);
  }
}

// ---------------------------------------------------------------- writing

plat::UString FormulaText(const TParsedTokenList* tokens, const TXlsxCondFmtWriteContext& context, int32_t baseRow,
                          int32_t baseCol) {
  // A missing or empty token list gives empty text, which WriteFormula then leaves out.
  if (!tokens || tokens->IsEmpty()) return {};
  return ConvertTokensToText(*tokens, baseRow, baseCol, 0, true, false, false, true, 0, context.Globals, nullptr);
}

// Replaces each three-character "{c}" with t when c is '0' and with a for any other character. A
// brace that is not followed two places later by '}' is copied as is. For example,
// "LEFT({1},LEN({0}))={0}" with t "\"x\"" and a "B2" gives LEFT(B2,LEN("x"))="x".
plat::UString Pattern(plat::UStringView pattern, const plat::UString& t, const plat::UString& a) {
  plat::UString out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'{' && i + 2 < pattern.size() && pattern[i + 2] == u'}') {
      out += pattern[i + 1] == u'0' ? t : a;
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

plat::UString TimePeriodFormula(int32_t period, const plat::UString& a) {
  switch (period) {
    case 0: return u"FLOOR(" + a + u",1)=TODAY()";
    case 1: return u"FLOOR(" + a + u",1)=TODAY()-1";
    case 2: return u"FLOOR(" + a + u",1)=TODAY()+1";
    case 3: return u"AND(TODAY()-FLOOR(" + a + u",1)<=6,FLOOR(" + a + u",1)<=TODAY())";
    case 4: return u"AND(MONTH(" + a + u")=MONTH(TODAY()),YEAR(" + a + u")=YEAR(TODAY()))";
    case 5:
      return u"AND(MONTH(" + a + u")=MONTH(EDATE(TODAY(),0-1)),YEAR(" + a + u")=YEAR(EDATE(TODAY(),0-1)))";
    case 6:
      return u"AND(MONTH(" + a + u")=MONTH(EDATE(TODAY(),0+1)),YEAR(" + a + u")=YEAR(EDATE(TODAY(),0+1)))";
    case 7:
      return u"AND(TODAY()-ROUNDDOWN(" + a + u",0)<=WEEKDAY(TODAY())-1,ROUNDDOWN(" + a +
             u",0)-TODAY()<=7-WEEKDAY(TODAY()))";
    case 8:
      return u"AND(TODAY()-ROUNDDOWN(" + a + u",0)>=(WEEKDAY(TODAY())),TODAY()-ROUNDDOWN(" + a +
             u",0)<(WEEKDAY(TODAY())+7))";
    case 9:
      return u"AND(ROUNDDOWN(" + a + u",0)-TODAY()>(7-WEEKDAY(TODAY())),ROUNDDOWN(" + a +
             u",0)-TODAY()<(15-WEEKDAY(TODAY())))";
    default: DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  }
}

// A fresh braced GUID whose hex letters a to f are raised to capitals. The digits and braces are
// left as they are.
plat::UString NewRuleId() {
  plat::UString text = GuidToBracedString(NewSheetGuid());
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

// An empty text writes no element at all. The x14 form writes xm:f, while the main form writes
// formula.
void WriteFormula(TOpenXmlWriter& w, bool x14, const plat::UString& text) {
  if (text.empty()) return;
  if (x14)
    w.WriteElementStringNS(u"xm", u"f", u"", text, false);
  else
    w.WriteElementString(u"formula", text);
}

// The x14 form writes the name with the x14 prefix, and the main form writes it without a prefix.
void StartElement(TOpenXmlWriter& w, plat::UStringView name, bool x14) {
  if (x14)
    w.WriteStartElementNS(name, u"x14", false);
  else
    w.WriteStartElement2(name, false);
}

void WriteColor(TOpenXmlWriter& w, const TXlsxCondFmtWriteContext& context, plat::UStringView name,
                const TExcelColor& color, bool x14) {
  StartElement(w, name, x14);
  WriteXlsxColor(context.Colors, w, color, false);
  w.WriteEndElement();
}

// gte is written for the thresholds of icon sets, the only ones it
// changes.
void WriteCfValues(TOpenXmlWriter& w, const TConditionalFormatValueListDXF& values,
                   const TXlsxCondFmtWriteContext& context, bool x14, int32_t baseRow, int32_t baseCol,
                   bool writeGte) {
  // Each threshold is written in list order as one cfvo element.
  for (int32_t i = 0; i < values.Count(); ++i) {
    const TConditionalFormatValueObjectDXF& value = values.Items(i);
    int32_t type = static_cast<int32_t>(value.ValueType);
    // Codes outside the eight names of kCfvoTypes raise an error before indexing the table.
    if (type < 0 || type > 7) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    // The main form knows no automatic minimum and maximum.
    if (!x14 && value.ValueType == TCfvoType::AutoMin) type = static_cast<int32_t>(TCfvoType::Min);
    if (!x14 && value.ValueType == TCfvoType::AutoMax) type = static_cast<int32_t>(TCfvoType::Max);
    StartElement(w, u"cfvo", x14);
    w.WriteAttribute(u"type", kCfvoTypes[type]);
    if (writeGte) w.WriteAttributeBoolDef(u"gte", value.GreaterOrEqual, true);
    // The formula text is taken relative to the block's first cell. In the x14 form it is written
    // as an xm:f child of cfvo, and in the main form as the val attribute, even when empty.
    if (CarriesValue(value.ValueType)) {
      const plat::UString text = FormulaText(value.Formula.get(), context, baseRow, baseCol);
      if (x14)
        w.WriteElementStringNS(u"xm", u"f", u"", text, false);
      else
        w.WriteAttribute(u"val", text);
    }
    w.WriteEndElement();
  }
}

// Writes the children of a colour-scale, data-bar or icon-set rule, whose cfRule element the
// caller has already started. A rule whose definition is null writes only its formula.
void WriteValuesRule(TOpenXmlWriter& w, const TConditionalFormatRuleDXF& rule, const TXlsxCondFmtWriteContext& context,
                     bool x14, int32_t baseRow, int32_t baseCol) {
  const plat::UString formula = FormulaText(rule.Formula1.get(), context, baseRow, baseCol);
  // activePresent is set on the open cfRule before any child is written, because attributes must
  // precede content.
  if (x14 && !formula.empty() && rule.Kind != TConditionType::ColorScale) w.WriteAttribute(u"activePresent", u"1");
  WriteFormula(w, x14, formula);
  if (rule.Kind == TConditionType::ColorScale && rule.ColorScale) {
    const TConditionalFormatValueAndColorListDXF& list = *rule.ColorScale->ValuesAndColors;
    StartElement(w, u"colorScale", x14);
    WriteCfValues(w, *list.Values, context, x14, baseRow, baseCol, false);
    for (int32_t i = 0; i < list.Colors->Count(); ++i) WriteColor(w, context, u"color", list.Colors->Items(i), x14);
    w.WriteEndElement();
  } else if (rule.Kind == TConditionType::DataBar && rule.DataBar) {
    const TConditionalFormatDefDataBarDXF& bar = *rule.DataBar;
    StartElement(w, u"dataBar", x14);
    if (!x14) {
      // Both lengths are written only unless they are exactly 0 and 100, and each is still left
      // out at its default 10 or 90. For example, 0 and 90 writes minLength="0" only.
      if (bar.MinLength != 0 || bar.MaxLength != 100) {
        w.WriteAttributeIntDef(u"minLength", bar.MinLength, 10);
        w.WriteAttributeIntDef(u"maxLength", bar.MaxLength, 90);
      }
      w.WriteAttributeBoolDef(u"showValue", bar.ShowValue, true);
      WriteCfValues(w, *bar.Values, context, false, baseRow, baseCol, false);
      WriteColor(w, context, u"color", bar.Colors->FillColor, false);
      w.WriteEndElement();
      // The x14 twin of the bar is known by its id.
      w.WriteStartElement2(u"extLst", false);
      w.WriteStartElement2(u"ext", false);
      // The x14 namespace is declared on the ext element, so the x14:id below resolves inside this
      // otherwise main-form element.
      w.WriteAttributePrefixed(u"xmlns", u"x14", kX14Namespace, u"");
      w.WriteAttribute(u"uri", kDataBarExtUri);
      // ExtId has been set by WriteXlsxConditionalFormats before any rule is written, and the x14
      // cfRule writes the same id.
      w.WriteElementStringNS(u"x14", u"id", u"", rule.ExtId, false);
      w.WriteEndElement();
      w.WriteEndElement();
      // A main-form bar holds only the fill colour. The other settings live in its x14 twin.
      return;
    }
    w.WriteAttributeIntDef(u"minLength", bar.MinLength, 10);
    w.WriteAttributeIntDef(u"maxLength", bar.MaxLength, 90);
    w.WriteAttributeBoolDef(u"showValue", bar.ShowValue, true);
    w.WriteAttributeBoolDef(u"border", bar.Border, false);
    w.WriteAttributeBoolDef(u"gradient", bar.Gradient, true);
    const auto direction = static_cast<int32_t>(bar.Direction);
    if (direction >= 1 && direction <= 2) w.WriteAttribute(u"direction", kDirections[direction]);
    w.WriteAttributeBoolDef(u"negativeBarColorSameAsPositive", bar.NegativeBarColorSameAsPositive, false);
    w.WriteAttributeBoolDef(u"negativeBarBorderColorSameAsPositive", bar.NegativeBarBorderColorSameAsPositive, true);
    const auto axis = static_cast<int32_t>(bar.AxisPosition);
    if (axis >= 1 && axis <= 2) w.WriteAttribute(u"axisPosition", kAxisPositions[axis]);
    WriteCfValues(w, *bar.Values, context, true, baseRow, baseCol, false);
    // The fill colour is written here only when the rule has no main-form counterpart that already
    // holds it.
    if (!rule.WriteInPart(false)) WriteColor(w, context, u"fillColor", bar.Colors->FillColor, true);
    if (bar.Border) WriteColor(w, context, u"borderColor", bar.Colors->BorderColor, true);
    if (!bar.NegativeBarColorSameAsPositive)
      WriteColor(w, context, u"negativeFillColor", bar.Colors->NegativeFillColor, true);
    if (bar.Border && !bar.NegativeBarBorderColorSameAsPositive)
      WriteColor(w, context, u"negativeBorderColor", bar.Colors->NegativeBorderColor, true);
    if (bar.AxisPosition != TDataBarAxisPosition::None)
      WriteColor(w, context, u"axisColor", bar.Colors->AxisColor, true);
    w.WriteEndElement();
  } else if (rule.Kind == TConditionType::IconSet && rule.IconSet) {
    const TConditionalFormatDefIconSetDXF& icons = *rule.IconSet;
    StartElement(w, u"iconSet", x14);
    // 4 is left out because reading an iconSet without the attribute yields 4. Values outside
    // 1..20 are also left out.
    if (icons.IconSet >= 1 && icons.IconSet <= 20 && icons.IconSet != 4)
      w.WriteAttribute(u"iconSet", kIconSets[icons.IconSet]);
    w.WriteAttributeBoolDef(u"showValue", icons.ShowValue, true);
    w.WriteAttributeBoolDef(u"reverse", icons.Reverse, false);
    if (x14) w.WriteAttributeBoolDef(u"custom", icons.HasCustomIcons(), false);
    WriteCfValues(w, *icons.Values, context, x14, baseRow, baseCol, true);
    if (x14)
      for (const TConditionalFormatCustomIconDef& icon : icons.CustomIcons) {
        w.WriteStartElementNS(u"cfIcon", u"x14", false);
        // An icon-set code outside 1..20 is written as the name at index 4.
        w.WriteAttribute(u"iconSet", icon.IconSet >= 1 && icon.IconSet <= 20 ? kIconSets[icon.IconSet]
                                                                                : kIconSets[4]);
        w.WriteAttributeInt(u"iconId", icon.IconIndex);
        w.WriteEndElement();
      }
    w.WriteEndElement();
  }
}

// Writes one cfRule of a block whose first range is first. Its top-left cell is the base of
// relative formulas and the cell the generated conditions test. Kinds outside the 18 rule types
// raise an error.
void WriteRule(TOpenXmlWriter& w, const TConditionalFormatRuleDXF& rule, const TXlsCellRange& first,
               const TXlsxCondFmtWriteContext& context, bool x14) {
  const int32_t kind = static_cast<int32_t>(rule.Kind);
  if (kind < 0 || kind > 17) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  const int32_t baseRow = first.Top;
  const int32_t baseCol = first.Left;
  if (x14)
    w.WriteStartElementNS(u"cfRule", u"x14", false);
  else
    w.WriteStartElement2(u"cfRule", false);
  w.WriteAttribute(u"type", kRuleTypes[kind]);
  // MapDxf turns the rule's format index into the index written to the file. Without it, or
  // without a format, -1 means none.
  const int32_t dxf = rule.DxfIndex >= 0 && context.MapDxf ? context.MapDxf(rule.DxfIndex) : -1;
  // The x14 form writes no dxfId: its format goes inline as a dxf child at the end of the rule.
  if (!x14 && dxf >= 0) w.WriteAttributeInt(u"dxfId", dxf);
  // A rule written in both parts gives its priority only in the main form.
  if (!x14 || !rule.WriteInPart(false)) w.WriteAttributeIntDef(u"priority", rule.Priority, 0);
  if (!rule.IsValuesRule()) w.WriteAttributeBoolDef(u"stopIfTrue", rule.StopIfTrue, false);
  // Data bars reuse ExtId so their x14 rule matches the main bar's extension id. Other x14 rules
  // get a new id on every write.
  if (x14) w.WriteAttribute(u"id", rule.Kind == TConditionType::DataBar ? rule.ExtId : NewRuleId());
  const plat::UString a = CellA1(baseRow, baseCol);
  switch (rule.Kind) {
    case TConditionType::Expression:
      WriteFormula(w, x14, FormulaText(rule.Formula1.get(), context, baseRow, baseCol));
      break;
    case TConditionType::CellIs: {
      const auto op = static_cast<int32_t>(rule.Operator);
      if (op >= 1 && op <= 8) w.WriteAttribute(u"operator", kConditionOperators[op]);
      WriteFormula(w, x14, FormulaText(rule.Formula1.get(), context, baseRow, baseCol));
      WriteFormula(w, x14, FormulaText(rule.Formula2.get(), context, baseRow, baseCol));
      break;
    }
    case TConditionType::TopN:
      w.WriteAttributeBoolDef(u"percent", rule.Percent, false);
      w.WriteAttributeBoolDef(u"bottom", rule.Bottom, false);
      w.WriteAttributeInt(u"rank", rule.Rank);
      break;
    case TConditionType::ContainsText:
    case TConditionType::NotContainsText:
    case TConditionType::BeginsWith:
    case TConditionType::EndsWith: {
      static constexpr const char16_t* kTextOperators[] = {u"containsText", u"notContains", u"beginsWith",
                                                           u"endsWith"};
      static constexpr const char16_t* kPatterns[] = {u"NOT(ISERROR(SEARCH({0},{1})))", u"ISERROR(SEARCH({0},{1}))",
                                                      u"LEFT({1},LEN({0}))={0}", u"RIGHT({1},LEN({0}))={0}"};
      // Kinds 8 to 11 map to 0 to 3, the order of both tables below.
      const int32_t k = kind - 8;
      w.WriteAttribute(u"operator", kTextOperators[k]);
      plat::UString literal;
      const bool isLiteral = rule.IsLiteralText(literal);
      // The text attribute holds the operand only when it is a literal. Otherwise it is written
      // empty.
      if (!x14) w.WriteAttributeOrEmpty(u"text", isLiteral ? literal : plat::UString(), false);
      plat::UString t = FormulaText(rule.Formula1.get(), context, baseRow, baseCol);
      // An empty operand is written as the empty text literal, so the pattern still gives a valid
      // formula.
      if (t.empty()) t = u"\"\"";
      WriteFormula(w, x14, Pattern(kPatterns[k], t, a));
      // In the x14 form the operand follows the generated condition as the second formula, which
      // is the one ReadRule takes back.
      if (x14) WriteFormula(w, true, t);
      break;
    }
    case TConditionType::ContainsBlanks: WriteFormula(w, x14, u"LEN(TRIM(" + a + u"))=0"); break;
    case TConditionType::NotContainsBlanks: WriteFormula(w, x14, u"LEN(TRIM(" + a + u"))>0"); break;
    case TConditionType::ContainsErrors: WriteFormula(w, x14, u"ISERROR(" + a + u")"); break;
    case TConditionType::NotContainsErrors: WriteFormula(w, x14, u"NOT(ISERROR(" + a + u"))"); break;
    case TConditionType::TimePeriod: {
      const auto period = static_cast<int32_t>(rule.TimePeriod);
      if (period < 0 || period > 9) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      w.WriteAttribute(u"timePeriod", kTimePeriods[period]);
      WriteFormula(w, x14, TimePeriodFormula(period, a));
      break;
    }
    case TConditionType::AboveAverage:
      w.WriteAttributeBoolDef(u"aboveAverage", !rule.Below, true);
      w.WriteAttributeBoolDef(u"equalAverage", rule.EqualAverage, false);
      w.WriteAttributeIntDef(u"stdDev", rule.StdDev, 0);
      break;
    case TConditionType::ColorScale:
    case TConditionType::DataBar:
    case TConditionType::IconSet:
      WriteValuesRule(w, rule, context, x14, baseRow, baseCol);
      break;
    default:
      break;
  }
  // The inline format is written only for an index inside the list and when a writer callback is
  // given. It is placed last, after any formulas and values children.
  if (x14 && rule.DxfIndex >= 0 && context.Dxfs && context.WriteDxf && rule.DxfIndex < context.Dxfs->Count())
    context.WriteDxf(*context.Dxfs->GetItem(rule.DxfIndex));
  w.WriteEndElement();
}

}  // namespace

// Reads an xm:sqref element's text as a range list, with entries outside the sheet left out.
std::vector<TXlsCellRange> ReadXmSqref(TOpenXmlReader& reader) { return ParseRangeList(reader.ReadElementText()); }

// Joins the ranges with single spaces. A one-cell range is written as one reference, so ranges
// A1:B2 and D4:D4 give "A1:B2 D4".
plat::UString XlsxRangeListText(const std::vector<TXlsCellRange>& ranges) {
  plat::UString text;
  for (const TXlsCellRange& r : ranges) {
    if (!text.empty()) text += u' ';
    text += CellA1(r.Top, r.Left);
    if (r.Bottom != r.Top || r.Right != r.Left) text += u":" + CellA1(r.Bottom, r.Right);
  }
  return text;
}

// Reads one conditionalFormatting element of either form into list. Nothing is added when the
// block has no valid range or no known rule.
void ReadXlsxConditionalFormatting(TOpenXmlReader& reader, TConditionalFormatDXFList& list,
                                   const TXlsxCondFmtReadContext& context, bool x14) {
  const bool pivot = reader.GetAttributeAsBool(u"pivot", false);
  std::vector<TXlsCellRange> ranges;
  if (!x14)
    for (const TXlsCellRange& r : reader.GetAttributeAsRangeList(u"sqref", false))
      if (ValidRange(r)) ranges.push_back(r);
  // Relative references count from the first range's top-left cell; the x14
  // form names its ranges last, so its rules are read for A1 and moved once
  // the ranges are known.
  const TXlsCellRange base = ranges.empty() ? TXlsCellRange::Create(0, 0, 0, 0) : ranges[0];
  // Rules are gathered first and registered together, because the x14 ranges are only known after
  // the rules.
  TCondFmtRuleArray rules;
  ReadChildren(reader, [&] {
    const plat::UStringView name = reader.GetLocalName();
    if (name == u"cfRule") {
      if (auto rule = ReadRule(reader, context, x14, x14 ? 0 : base.Top, x14 ? 0 : base.Left))
        rules.push_back(std::move(rule));
    } else if (name == u"sqref") {
      for (const TXlsCellRange& r : ReadXmSqref(reader)) ranges.push_back(r);
    } else {
      reader.SkipTag();
    }
  });
  if (rules.empty() || ranges.empty()) return;
  // Both forms turn their ranges into one value list before adding it to list.
  TRangeValuesList values = TRangeValuesList::CreateFromRanges(TRangeListSettings::ConditionalFormats(), ranges, false);
  if (x14) {
    // The x14 rules were read relative to A1. For a first range at C5 (row 4, column 2), their
    // formulas are shifted by -4 rows and -2 columns.
    for (auto& rule : rules) rule->OffsetFormulas(-ranges[0].Top, -ranges[0].Left);
    list.MergeExtensionRules(pivot, std::move(rules), std::move(values));
    return;
  }
  // Main-form rule ids are registered before the block is added. The x14 form goes through
  // MergeExtensionRules instead.
  list.RegisterRuleIds(rules);
  list.AddBlock(pivot, std::move(rules), std::move(values));
}

void WriteXlsxConditionalFormats(TOpenXmlWriter& w, TConditionalFormatDXFList& list,
                                 const TXlsxCondFmtWriteContext& context, bool x14) {
  // A data bar written in both forms names its x14 twin by id.
  for (int32_t i = 0; i < list.GetCount(); ++i)
    for (auto& rule : list.GetItem(i).Rules)
      if (rule->Kind == TConditionType::DataBar && rule->ExtId.empty()) rule->ExtId = NewRuleId();
  // Empty blocks, and blocks with no rule for this form, write nothing, so no
  // conditionalFormatting element is ever left without rules.
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TConditionalFormatDXF& block = list.GetItem(i);
    if (block.Ranges.Count() == 0) continue;
    if (std::none_of(block.Rules.begin(), block.Rules.end(), [x14](const auto& r) { return r->WriteInPart(x14); }))
      continue;
    const std::vector<TXlsCellRange> ranges = block.Ranges.ToCellRangeArray(false);
    if (x14) {
      w.WriteStartElementNS(u"conditionalFormatting", u"x14", false);
      w.WriteAttributePrefixed(u"xmlns", u"xm", kXmNamespace, u"");
    } else {
      w.WriteStartElement2(u"conditionalFormatting", false);
    }
    w.WriteAttributeBoolDef(u"pivot", block.Pivot, false);
    // Only the main form takes the ranges as an attribute. The x14 form writes them after its
    // rules as an xm:sqref element.
    if (!x14) w.WriteRangeListAttribute(u"sqref", &ranges, false);
    for (const auto& rule : block.Rules)
      if (rule->WriteInPart(x14)) WriteRule(w, *rule, ranges[0], context, x14);
    if (x14) w.WriteElementStringNS(u"xm", u"sqref", u"", XlsxRangeListText(ranges), false);
    w.WriteEndElement();
  }
}

// Writes one differential format in the fixed order font, numFmt, fill, alignment, border,
// protection, and only the parts whose apply flags are set. numFmtId is written as given by the
// caller.
void WriteXlsxDxf(TOpenXmlWriter& w, IColorWorkbook* colors, const TDXFRecord& dxf, bool x14, int32_t numFmtId) {
  if (x14)
    w.WriteStartElementNS(u"dxf", u"x14", false);
  else
    w.WriteStartElement2(u"dxf", false);
  if (dxf.ApplyFont.Tracking) {
    w.WriteStartElement2(u"font", false);
    TXlsxFontReaderWriter::WriteFont(colors, w, dxf.Font, false, dxf.ApplyFont, true);
    w.WriteEndElement();
  }
  if (dxf.NumberFormat) {
    w.WriteStartElement2(u"numFmt", false);
    w.WriteAttributeInt(u"numFmtId", numFmtId);
    w.WriteAttributeOrEmpty(u"formatCode", dxf.NumberFormat->Text(), false);
    w.WriteEndElement();
  }
  if (!dxf.ApplyFill.IsEmpty()) {
    w.WriteStartElement2(u"fill", false);
    TDzvApplyFillPattern apply;
    apply.Pattern = dxf.ApplyFill.Pattern;
    apply.FgColor = dxf.ApplyFill.FgColor;
    apply.BgColor = dxf.ApplyFill.BgColor;
    apply.Gradient = dxf.ApplyFill.Pattern;
    TXlsxFillReaderWriter::WriteFill(colors, w, dxf.FillPattern, false, apply, true);
    w.WriteEndElement();
  }
  const TDzvApplyCellAlignment& has = dxf.ApplyAlignment;
  // The alignment element is written only when at least one alignment flag is set. Horizontal and
  // vertical codes beyond their tables are silently left out.
  if (has.Horizontal || has.Vertical || has.TextRotation || has.WrapText || has.Indent || has.JustifyLastLine ||
      has.ShrinkToFit || has.ReadingOrder || has.RelativeIndent) {
    static constexpr const char16_t* kHorizontal[] = {u"general", u"left",    u"center",          u"right",
                                                      u"fill",    u"justify", u"centerContinuous", u"distributed"};
    static constexpr const char16_t* kVertical[] = {u"top", u"center", u"bottom", u"justify", u"distributed"};
    const TDzvCellAlignment& a = dxf.Alignment;
    const auto h = static_cast<size_t>(a.HAlignment);
    const auto v = static_cast<size_t>(a.VAlignment);
    w.WriteStartElement2(u"alignment", false);
    if (has.Horizontal && h < std::size(kHorizontal)) w.WriteAttribute(u"horizontal", kHorizontal[h]);
    if (has.Vertical && v < std::size(kVertical)) w.WriteAttribute(u"vertical", kVertical[v]);
    if (has.TextRotation) w.WriteAttributeInt(u"textRotation", a.Rotation);
    if (has.WrapText) w.WriteAttributeBool(u"wrapText", a.WrapText);
    if (has.Indent) w.WriteAttributeInt(u"indent", a.Indent);
    if (has.RelativeIndent) w.WriteAttributeInt(u"relativeIndent", a.RelativeIndent);
    if (has.JustifyLastLine) w.WriteAttributeBool(u"justifyLastLine", a.JustifyLastLine);
    if (has.ShrinkToFit) w.WriteAttributeBool(u"shrinkToFit", a.ShrinkToFit);
    if (has.ReadingOrder) w.WriteAttributeInt(u"readingOrder", a.ReadingOrder);
    w.WriteEndElement();
  }
  // A border is written only when border tracking is on and the borders are not null.
  if (dxf.ApplyBorders.Tracking && !dxf.Borders.IsNull()) {
    w.WriteStartElement2(u"border", false);
    TXlsxInnerBorders inner;
    // Without outside borders, inner keeps its default values.
    if (dxf.OutsideBorders) {
      inner.Horizontal = dxf.OutsideBorders->Horizontal;
      inner.ApplyHorizontal = dxf.OutsideBorders->HasHorizontal;
      inner.Vertical = dxf.OutsideBorders->Vertical;
      inner.ApplyVertical = dxf.OutsideBorders->HasVertical;
    }
    TXlsxBorderReaderWriter::WriteBorder(colors, w, dxf.Borders, false, true, &inner, dxf.ApplyBorders);
    w.WriteEndElement();
  }
  // Each protection flag is written only when applied, and the element is left out when neither
  // is.
  if (dxf.ApplyProtection.Locked || dxf.ApplyProtection.Hidden) {
    w.WriteStartElement2(u"protection", false);
    if (dxf.ApplyProtection.Locked) w.WriteAttributeBool(u"locked", dxf.Protection.Locked);
    if (dxf.ApplyProtection.Hidden) w.WriteAttributeBool(u"hidden", dxf.Protection.Hidden);
    w.WriteEndElement();
  }
  w.WriteEndElement();
}

// True as soon as any rule of any block belongs in the x14 part. It returns false for an empty
// list.
bool XlsxConditionalFormatsNeedExtension(const TConditionalFormatDXFList& list) {
  for (int32_t i = 0; i < list.GetCount(); ++i)
    for (const auto& rule : list.GetItem(i).Rules)
      if (rule->WriteInPart(true)) return true;
  return false;
}

}  // namespace dzv
