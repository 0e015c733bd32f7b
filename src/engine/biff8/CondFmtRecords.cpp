/*
 * Reads and writes the BIFF8 conditional-format records: CONDFMT and CONDFMT12 range headers, CF
 * and CF12 rules, and CFEX extensions. It also turns them into rule objects with differential
 * formats (DXFs). Writing starts from a rule and goes through RuleTemplate, then GetFormula (which
 * builds a stored formula for kinds that have none of their own), then the DXFN and DXFN12
 * encoders. Reading goes back through TReader, ReadDxfn and ApplyTemplate, which recognises
 * generated formulas and restores the rule kind. TXlsConditionalFormatLoader takes records in file
 * order: a CONDFMT opens a block, later CF and CF12 rules join the latest block or the one a CFEX
 * names, and CFEX records patch rules by id. Finish then moves the loader's own DXFs into the
 * workbook list.
 */
#include "engine/biff8/CondFmtRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/ByteRoutines.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/core/ExcelGradient.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/AttrTokens.h"
#include "engine/formulas/Biff8FormulaReader.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/OperatorTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/TokenManipulator.h"
#include "platform/rtl/Exception.h"

namespace dzv {

// Raises the invalid-file error that the bounds and layout checks below use for a damaged
// conditional-format record.
void RaiseBadCondFmtRecord() { DzvRaiseXlsError(XlsMsg::ErrExcelInvalid); }

namespace {

constexpr int32_t kBadRecordOrder = 33;

// Little-endian appends.
void PutU8(plat::TBytes& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
// Writes the low half before the high half, so with little-endian halves 0x12345678 becomes the
// bytes 78 56 34 12.
void PutU32(plat::TBytes& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
// Copies the double's 8 raw bytes in host byte order; TReader::Double reads them back the same
// way.
void PutDouble(plat::TBytes& out, double d) {
  uint8_t b[8];
  std::memcpy(b, &d, 8);
  out.insert(out.end(), b, b + 8);
}
void PutZeros(plat::TBytes& out, size_t n) { out.insert(out.end(), n, 0); }
// Overwrites bytes already appended, to patch sizes and fields of zero-filled blocks afterwards;
// pos + 1 must lie inside out.
void SetU16(plat::TBytes& out, size_t pos, uint32_t v) {
  out[pos] = static_cast<uint8_t>(v);
  out[pos + 1] = static_cast<uint8_t>(v >> 8);
}
void SetU32(plat::TBytes& out, size_t pos, uint32_t v) {
  SetU16(out, pos, v & 0xFFFF);
  SetU16(out, pos + 2, v >> 16);
}

// Bounded little-endian reads: anything past the data is a damaged record.
class TReader {
 public:
  explicit TReader(std::span<const uint8_t> data) : data_(data) {}
  // Every read checks first. pos and count are 64-bit, so pos + count cannot wrap for record
  // offsets, and negative values also count as damage.
  void Need(int64_t pos, int64_t count) const {
    if (pos < 0 || count < 0 || pos + count > static_cast<int64_t>(data_.size())) RaiseBadCondFmtRecord();
  }
  uint8_t U8(int64_t pos) const {
    Need(pos, 1);
    return data_[static_cast<size_t>(pos)];
  }
  uint16_t U16(int64_t pos) const {
    Need(pos, 2);
    return static_cast<uint16_t>(data_[static_cast<size_t>(pos)] | data_[static_cast<size_t>(pos + 1)] << 8);
  }
  // Two checked 16-bit reads, low half first: the bytes 01 02 03 04 give 0x04030201.
  uint32_t U32(int64_t pos) const { return U16(pos) | static_cast<uint32_t>(U16(pos + 2)) << 16; }
  int32_t I32(int64_t pos) const { return static_cast<int32_t>(U32(pos)); }
  // Copies the 8 raw bytes into a double, matching PutDouble.
  double Double(int64_t pos) const {
    Need(pos, 8);
    double d;
    std::memcpy(&d, data_.data() + pos, 8);
    return d;
  }
  std::span<const uint8_t> Data() const { return data_; }
  int64_t Size() const { return static_cast<int64_t>(data_.size()); }

 private:
  std::span<const uint8_t> data_;
};

// Formula bytes.

struct TEncodedFormula {
  plat::TBytes Bytes;  // expression and extra data
  int32_t Cce = 0;     // expression size
};

// A null or empty token list yields Cce 0 and no bytes; the writers then emit a zero size and
// nothing else for that formula.
TEncodedFormula Encode(const TParsedTokenList* tokens, const TCondFmtRecordContext& context) {
  TEncodedFormula f;
  if (tokens && tokens->Count() > 0)
    EncodeTokensToBiff8(context.Names, *tokens, FormulaKindConditionalFormat, f.Bytes, f.Cce);
  return f;
}

// Reads cce bytes of expression at pos (and its extra data); pos moves past both.
std::shared_ptr<TParsedTokenList> ReadFormula(const TReader& r, int64_t& pos, int32_t cce, bool relative,
                                              const TCondFmtRecordContext& context) {
  // A zero size means no formula and leaves pos where it is.
  if (cce == 0) return nullptr;
  r.Need(pos, cce);
  // Converting tokens needs the function cache; without it the call is an internal error, not a
  // damaged file.
  if (!context.Cache) DzvRaiseXlsError(XlsMsg::InternalError);
  TFormulaConvertBiff8ToInternal convert;
  // Only absolute reads (the CFVO values) resolve references through context.References; rule
  // formulas are read relative.
  if (!relative) convert.SetReferences(context.References);
  std::unique_ptr<TParsedTokenList> tokens;
  try {
    tokens = ConvertBiff8ToTokens(convert, context.Names, -1, -1, *context.Cache, relative, r.Data(),
                                  static_cast<int32_t>(pos), cce);
  } catch (const plat::Exception&) {
    // Formula bytes that cannot be read make the record a damaged one.
    RaiseBadCondFmtRecord();
  }
  // The size of the extra data is not stored in the record. It is recomputed from the converted
  // tokens so that pos can step over it.
  const int64_t extra = tokens ? Biff8ExtraDataSize(context.Names, *tokens, FormulaKindConditionalFormat) : 0;
  pos += cce + extra;
  if (pos > r.Size()) RaiseBadCondFmtRecord();
  // A formula that converts to no tokens still uses up its bytes but counts as absent.
  if (!tokens || tokens->Count() == 0) return nullptr;
  return std::shared_ptr<TParsedTokenList>(std::move(tokens));
}

// Generated formulas, built in reverse Polish order.
class TRpn {
 public:
  // Each call appends tokens in evaluation order and returns *this. A chain like
  // Cell().Int(1).Fixed(u"FLOOR", 2) therefore means FLOOR(cell, 1). Range() refers to the range
  // given here, which GetFormula takes from the format's first range.
  TRpn(TFunctionCache& cache, const TExcelRange& range) : cache_(cache), range_(range) {}
  TRpn& Cell() {
    // The token every generated formula uses as the tested cell.
    tokens_.push_back(MakeToken<TRefNToken>(0x4C, FormatKindCurrent, 0, 0, false, false));
    return *this;
  }
  // The area spans range_ with all four flag arguments true; arrayClass only switches the token id
  // from 0x25 to 0x65.
  TRpn& Range(bool arrayClass = false) {
    tokens_.push_back(MakeToken<TAreaToken>(arrayClass ? 0x65 : 0x25, range_.FirstRow, range_.FirstCol,
                                            range_.LastRow, range_.LastCol, true, true, true, true));
    return *this;
  }
  // Values from 0 to 0xFFFF use the integer token and anything else a number token: 7 stays an
  // integer, while 70000 or -1 become numbers.
  TRpn& Int(int32_t v) {
    if (v >= 0 && v <= 0xFFFF)
      tokens_.push_back(MakeToken<TIntDataToken>(v));
    else
      tokens_.push_back(MakeToken<TNumDataToken>(v));
    return *this;
  }
  TRpn& Num(double v) {
    tokens_.push_back(MakeToken<TNumDataToken>(v));
    return *this;
  }
  TRpn& Str(plat::UString s) {
    tokens_.push_back(MakeToken<TStrDataToken>(std::move(s)));
    return *this;
  }
  // Operators are shared tokens looked up by id, not new objects.
  TRpn& Op(int32_t id) {
    tokens_.push_back(TTokenPtr(SharedToken(id)));
    return *this;
  }
  TRpn& Paren() { return Op(0x15); }
  TRpn& Space() {
    tokens_.push_back(TTokenPtr(cache_.GetSpaceToken(0, 1, false)));
    return *this;
  }
  // Each time-period formula starts with this mark, since its value changes with TODAY().
  TRpn& Volatile() {
    tokens_.push_back(TTokenPtr(&AttrVolatileToken()));
    return *this;
  }
  // Fixed-argument functions get class 0x41 (0x61 array), variable ones 0x42 (0x22 reference).
  TRpn& Func(const char16_t* name, int32_t argCount, int32_t tokenId) {
    // An unknown function name is an internal error, because every name passed here is a literal
    // in this file.
    const TCellFunctionData* data = TXlsFunction::FindFunctionByName(name);
    if (!data) DzvRaiseXlsError(XlsMsg::InternalError);
    tokens_.push_back(TTokenPtr(GetFunctionToken(tokenId, *data, argCount, cache_)));
    return *this;
  }
  TRpn& Fixed(const char16_t* name, int32_t argCount) { return Func(name, argCount, 0x41); }
  TRpn& Var(const char16_t* name, int32_t argCount) { return Func(name, argCount, 0x42); }
  TRpn& If(int32_t jumpTo) {
    tokens_.push_back(MakeToken<TAttrOptIfToken>(jumpTo));
    return *this;
  }
  TRpn& Goto(int32_t jumpTo) {
    tokens_.push_back(MakeToken<TAttrGotoToken>(jumpTo));
    return *this;
  }
  // Appends clones of a stored formula's tokens, so the generated list does not share the rule's
  // own tokens; a null list appends nothing.
  TRpn& Copy(const TParsedTokenList* tokens) {
    if (tokens)
      for (int32_t i = 0; i < tokens->Count(); ++i) tokens_.push_back(tokens->GetToken(i)->Clone());
    return *this;
  }
  // T, D, R and W of the time-period formulas.
  TRpn& Today() { return Fixed(u"TODAY", 0); }
  // Day() is FLOOR(cell, 1), the cell's serial date without its fraction. RoundDown() is
  // ROUNDDOWN(cell, 0) and Weekday() is WEEKDAY(TODAY()).
  TRpn& Day() { return Cell().Int(1).Fixed(u"FLOOR", 2); }
  TRpn& RoundDown() { return Cell().Int(0).Fixed(u"ROUNDDOWN", 2); }
  TRpn& Weekday() { return Today().Func(u"WEEKDAY", 1, 0x22); }
  int32_t Count() const { return static_cast<int32_t>(tokens_.size()); }
  // Moves the tokens out, so each TRpn builds one formula.
  std::shared_ptr<TParsedTokenList> Done() { return std::make_shared<TParsedTokenList>(std::move(tokens_)); }

 private:
  TFunctionCache& cache_;
  TExcelRange range_;
  std::vector<TTokenPtr> tokens_;
};

enum : int32_t {
  kOpAdd = 0x03,
  kOpSub = 0x04,
  kOpMul = 0x05,
  kOpLT = 0x09,
  kOpLE = 0x0A,
  kOpEQ = 0x0B,
  kOpGE = 0x0C,
  kOpGT = 0x0D,
  kOpPercent = 0x14,
};

// Builds the volatile test for a time period at the tested cell. A period outside the listed ones
// returns null, and the caller then writes a zero-size formula.
std::shared_ptr<TParsedTokenList> TimePeriodFormula(TRpn& f, TTimePeriod period) {
  f.Volatile();
  switch (period) {
    case TTimePeriod::Today:
      // FLOOR(cell,1)=TODAY(); Yesterday and Tomorrow compare with TODAY()-1 and TODAY()+1
      // instead.
      f.Day().Today().Op(kOpEQ);
      break;
    case TTimePeriod::Yesterday:
      f.Day().Today().Int(1).Op(kOpSub).Op(kOpEQ);
      break;
    case TTimePeriod::Tomorrow:
      f.Day().Today().Int(1).Op(kOpAdd).Op(kOpEQ);
      break;
    case TTimePeriod::Last7Days:
      // AND(TODAY()-FLOOR(cell,1)<=6, FLOOR(cell,1)<=TODAY()) covers today and the six days before
      // it. A date 6 days back matches and one 7 days back does not.
      f.Today().Day().Op(kOpSub).Int(6).Op(kOpLE).Day().Today().Op(kOpLE).Var(u"AND", 2);
      break;
    case TTimePeriod::ThisMonth:
      // AND(MONTH(cell)=MONTH(TODAY()), YEAR(cell)=YEAR(TODAY())).
      f.Cell().Fixed(u"MONTH", 1).Today().Fixed(u"MONTH", 1).Op(kOpEQ);
      f.Cell().Fixed(u"YEAR", 1).Today().Fixed(u"YEAR", 1).Op(kOpEQ).Var(u"AND", 2);
      break;
    case TTimePeriod::LastMonth:
    case TTimePeriod::NextMonth: {
      const bool last = period == TTimePeriod::LastMonth;
      const int32_t step = last ? kOpSub : kOpAdd;
      // Builds OR(AND(MONTH(cell)=MONTH(TODAY())-1 or +1, same YEAR), AND(MONTH(cell)=12 or 1,
      // MONTH(TODAY())=1 or 12, YEAR(cell)=YEAR(TODAY())-1 or +1)). The second branch covers the
      // turn of the year, e.g. a December date of last year when today is in January, for
      // LastMonth.
      f.Cell().Fixed(u"MONTH", 1).Today().Fixed(u"MONTH", 1).Int(1).Op(step).Op(kOpEQ);
      f.Cell().Fixed(u"YEAR", 1).Today().Fixed(u"YEAR", 1).Op(kOpEQ).Var(u"AND", 2);
      f.Cell().Fixed(u"MONTH", 1).Int(last ? 12 : 1).Op(kOpEQ);
      f.Today().Fixed(u"MONTH", 1).Int(last ? 1 : 12).Op(kOpEQ);
      f.Cell().Fixed(u"YEAR", 1).Today().Fixed(u"YEAR", 1).Int(1).Op(step).Op(kOpEQ).Var(u"AND", 3);
      f.Var(u"OR", 2);
      break;
    }
    case TTimePeriod::ThisWeek:
      // AND(TODAY()-ROUNDDOWN(cell,0)<=WEEKDAY(TODAY())-1,
      // ROUNDDOWN(cell,0)-TODAY()<=7-WEEKDAY(TODAY())). With WEEKDAY 4, dates from 3 days back to
      // 3 days ahead match.
      f.Today().RoundDown().Op(kOpSub).Weekday().Int(1).Op(kOpSub).Op(kOpLE);
      f.RoundDown().Today().Op(kOpSub).Int(7).Weekday().Op(kOpSub).Op(kOpLE).Var(u"AND", 2);
      break;
    case TTimePeriod::LastWeek:
      // TODAY()-ROUNDDOWN(cell,0) must be at least WEEKDAY(TODAY()) and below WEEKDAY(TODAY())+7.
      // With WEEKDAY 4, dates 4 to 10 days back match.
      f.Today().RoundDown().Op(kOpSub).Weekday().Paren().Op(kOpGE);
      f.Today().RoundDown().Op(kOpSub).Weekday().Int(7).Op(kOpAdd).Paren().Op(kOpLT).Var(u"AND", 2);
      break;
    case TTimePeriod::NextWeek:
      // ROUNDDOWN(cell,0)-TODAY() must exceed 7-WEEKDAY(TODAY()) and stay below
      // 15-WEEKDAY(TODAY()). With WEEKDAY 4, dates 4 to 10 days ahead match.
      f.RoundDown().Today().Op(kOpSub).Int(7).Weekday().Op(kOpSub).Paren().Op(kOpGT);
      f.RoundDown().Today().Op(kOpSub).Int(15).Weekday().Op(kOpSub).Paren().Op(kOpLT).Var(u"AND", 2);
      break;
    default:
      return nullptr;
  }
  return f.Done();
}

// Time periods: (template, first template parameter byte) by period value.
constexpr int32_t kPeriodTemplate[10] = {15, 17, 16, 18, 24, 19, 20, 21, 23, 22};
// Both tables are indexed by the TTimePeriod value 0 to 9. RuleTemplate and WriteTemplateParams
// read them when writing; ApplyTemplate searches only kPeriodTemplate when reading.
constexpr int32_t kPeriodParam[10] = {0, 1, 6, 2, 9, 5, 8, 3, 4, 7};

// These three kinds keep their own values and colours. RuleNeedsCF12 sends them to CF12, which
// writes no DXF for them.
bool IsValuesKind(TConditionType kind) {
  return kind == TConditionType::ColorScale || kind == TConditionType::DataBar || kind == TConditionType::IconSet;
}

// An index of -1 or one past the list means the rule has no format; the part checks below accept
// null.
const TDXFRecord* DxfOf(const TConditionalFormatRuleDXF& rule, const TDXFRecordList& dxfs) {
  return rule.DxfIndex >= 0 && rule.DxfIndex < dxfs.Count() ? dxfs.GetItem(rule.DxfIndex) : nullptr;
}

// DXFN parts.

bool HasFontPart(const TDXFRecord* d) { return d && d->ApplyFont.Tracking && !d->ApplyFont.IsEmpty(); }
// A border part needs a border object, tracking switched on and at least one of the four sides
// applied; the diagonal does not count.
bool HasBorderPart(const TDXFRecord* d) {
  return d && d->Borders.IsNotNull() && d->ApplyBorders.Tracking &&
         (d->ApplyBorders.Left || d->ApplyBorders.Right || d->ApplyBorders.Top || d->ApplyBorders.Bottom);
}
bool HasFillPart(const TDXFRecord* d) { return d && !d->ApplyFill.IsEmpty(); }
bool HasNumberPart(const TDXFRecord* d) { return d && d->NumberFormat != nullptr; }

// A format counts as built-in only when its id is 0 to 255 and its text equals that id's built-in
// text; otherwise its text is written as a user format.
bool IsBuiltInFormat(const TFormatRecord& f) {
  const int32_t id = f.FormatId();
  return id >= 0 && id <= 255 && !f.Text().empty() && TFormatRecordList::GetBuiltInFormat(id) == f.Text();
}

// Only RGB and theme colours go into the DXFN12 extension; the other colour types are written only
// as DXFN palette indexes.
bool IsFullColor(const TExcelColor& c) { return c.ColorType == TColorType::RGB || c.ColorType == TColorType::Theme; }

// The palette index written for a colour: 7 bits.
uint32_t Index7(const TExcelColor& c, IColorWorkbook* colors, TAutomaticColor kind) {
  // Each DXFN colour field has 7 bits, so the index is masked: 130 becomes 2.
  return static_cast<uint32_t>(c.GetBiff8Index(colors, kind)) & 0x7F;
}

// The fill as a CF writes it: a gradient becomes solid in its first stop's colour.
TDzvFillPattern FillAsWritten(const TDXFRecord& d, TCondFmtApplyFill& apply) {
  // Fills other than gradients are returned as copies with their apply flags unchanged.
  TDzvFillPattern fill = d.FillPattern.Copy();
  apply = d.ApplyFill;
  if (fill.Pattern == TDzvPatternStyle::Gradient) {
    const auto gradient = d.FillPattern.HeldGradient();
    const auto stops = gradient ? gradient->GetStops() : std::vector<TGradientStop>();
    TDzvFillPattern solid = TDzvFillPattern::Init();
    solid.Pattern = TDzvPatternStyle::Solid;
    // A solid differential fill is drawn in its background colour: the
    // stop's colour goes into both, so that it is not lost.
    solid.FgColor = stops.empty() ? TExcelColor::Automatic() : stops[0].Color;
    solid.BgColor = solid.FgColor;
    // With a gradient, every fill part counts as applied, so the pattern and both colours are
    // written even when the DXF tracked only some of them.
    apply = TCondFmtApplyFill::CreateAll(true);
    return solid;
  }
  return fill;
}

// A gradient as an extension property: kind, angle, the four rectangle
// sides, the stop count, then per stop its colour (kind, value), position
// and tint.
plat::TBytes GradientExtension(const TExcelGradient& g) {
  // The layout is 48 bytes of header plus 22 bytes per stop, the sizes ReadGradientExtension
  // checks.
  plat::TBytes out;
  double angle = 0, left = 0, right = 0, top = 0, bottom = 0;
  uint32_t kind = 0;
  // A linear gradient writes kind 0 with its angle and zero sides; a rectangular one writes kind
  // 1, angle 0 and its sides. Any other gradient writes kind 0 with all zeros.
  if (const auto* lin = dynamic_cast<const TExcelLinearGradient*>(&g)) {
    angle = lin->RotationAngle;
  } else if (const auto* rect = dynamic_cast<const TExcelRectangularGradient*>(&g)) {
    kind = 1;
    left = rect->Left();
    right = rect->Right();
    top = rect->Top();
    bottom = rect->Bottom();
  }
  PutU32(out, kind);
  for (double v : {angle, left, right, top, bottom}) PutDouble(out, v);
  const std::vector<TGradientStop> stops = g.GetStops();
  PutU32(out, static_cast<uint32_t>(stops.size()));
  for (const TGradientStop& stop : stops) {
    const TExcelColor& c = stop.Color;
    switch (c.ColorType) {
      case TColorType::Indexed:
        PutU16(out, 1);
        // Palette indexes are stored 7 higher, as in WriteCfColor: index 1 is written as 8.
        PutU32(out, static_cast<uint32_t>(c.Index + 7));
        break;
      case TColorType::RGB: {
        const uint32_t argb = c.RGB.Argb;
        PutU16(out, 2);
        // Moves red to the low byte and blue to bits 16 to 23, and forces full alpha: ARGB
        // 0xFF112233 becomes 0xFF332211.
        PutU32(out, ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16) | 0xFF000000u);
        break;
      }
      case TColorType::Theme:
        PutU16(out, 3);
        PutU32(out, static_cast<uint32_t>(c.GetThemeIndex()));
        break;
      default:
        PutU16(out, 0);
        PutU32(out, 0);
        break;
    }
    PutDouble(out, stop.Position);
    // A NaN tint is written as 0.
    PutDouble(out, std::isnan(c.Tint) ? 0 : c.Tint);
  }
  return out;
}

// The gradient of an extension property; null when it cannot be read.
std::shared_ptr<TExcelGradient> ReadGradientExtension(std::span<const uint8_t> d) {
  const TReader r(d);
  // Shorter data cannot hold the kind, angle, four sides and stop count, and gives null instead of
  // a damaged-record error.
  if (r.Size() < 48) return nullptr;
  const uint32_t kind = r.U32(0);
  const double angle = r.Double(4), left = r.Double(12), right = r.Double(20), top = r.Double(28),
               bottom = r.Double(36);
  const uint32_t count = r.U32(44);
  // Rejects a count that the remaining bytes cannot hold: 92 bytes allow (92-48)/22 = 2 stops.
  if (count > static_cast<uint64_t>(r.Size() - 48) / 22) return nullptr;
  std::vector<TGradientStop> stops;
  for (uint32_t i = 0; i < count; ++i) {
    // Stop i starts at 48 + 22*i; its colour kind is at p, the value at p+2, the position at p+6
    // and the tint at p+14.
    const int32_t p = 48 + 22 * static_cast<int32_t>(i);
    const TExcelColor c = TExcelColor::FromBiff8Structure(d, p, p + 14, -1, false, p + 2, p + 2);
    stops.push_back(TGradientStop::Create(r.Double(p + 6), c));
  }
  // Any kind other than 1 reads back as linear.
  if (kind == 1) return std::make_shared<TExcelRectangularGradient>(stops, top, left, bottom, right);
  return std::make_shared<TExcelLinearGradient>(stops, angle);
}

// The extension properties of a DXFN12 (XFExtNoFRT), empty when none applies.
plat::TBytes DxfExtension(const TDXFRecord* d) {
  // Properties are collected first because the header needs their count. Only RGB and theme
  // colours, a gradient and a font scheme are written.
  plat::TBytes props;
  int32_t count = 0;
  if (!d) return props;
  // Each colour property is 20 bytes: type and size, colour kind (2 for RGB, 3 for theme), tint
  // scaled to ±32767, the value and 8 zero bytes. Other colour types add nothing and do not raise
  // the count.
  const auto color = [&](uint16_t type, const TExcelColor& c) {
    if (!IsFullColor(c)) return;
    PutU16(props, type);
    PutU16(props, 20);
    uint32_t value = 0;
    uint16_t kind = 0;
    if (c.ColorType == TColorType::RGB) {
      kind = 2;
      const uint32_t argb = c.RGB.Argb;
      value = ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16) | 0xFF000000u;
    } else {
      kind = 3;
      value = static_cast<uint32_t>(c.GetThemeIndex());
    }
    PutU16(props, kind);
    // A tint of 0.5 gives nearbyint(16383.5) = 16384 under the default rounding; the clamp holds
    // ±1 at ±32767 before the 16-bit cast.
    const double t = std::nearbyint(std::isnan(c.Tint) ? 0 : c.Tint * 32767);
    PutU16(props, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(t, -32767.0, 32767.0))));
    PutU32(props, value);
    PutZeros(props, 8);
    ++count;
  };
  if (HasFillPart(d)) {
    TCondFmtApplyFill apply;
    const TDzvFillPattern fill = FillAsWritten(*d, apply);
    // Uses the colours as FillAsWritten gives them, so a gradient's first stop colour goes into
    // both properties 4 and 5.
    if (apply.FgColor) color(4, fill.FgColor);
    if (apply.BgColor) color(5, fill.BgColor);
    // The gradient itself also goes out as property 6, so ReadDxfExtension can restore it over the
    // solid DXFN fill.
    if (d->FillPattern.Pattern == TDzvPatternStyle::Gradient) {
      if (const auto gradient = d->FillPattern.HeldGradient()) {
        const plat::TBytes g = GradientExtension(*gradient);
        PutU16(props, 6);
        PutU16(props, static_cast<uint32_t>(g.size() + 4));
        props.insert(props.end(), g.begin(), g.end());
        ++count;
      }
    }
  }
  if (HasBorderPart(d)) {
    if (d->ApplyBorders.Top) color(7, d->Borders.Top.Color);
    if (d->ApplyBorders.Bottom) color(8, d->Borders.Bottom.Color);
    if (d->ApplyBorders.Left) color(9, d->Borders.Left.Color);
    if (d->ApplyBorders.Right) color(10, d->Borders.Right.Color);
  }
  if (HasFontPart(d)) {
    if (d->ApplyFont.Color) color(13, d->Font.Color);
    if (d->ApplyFont.Scheme && d->Font.Scheme != TFontScheme::None) {
      // Scheme property: one data byte, 1 for major and 2 for minor.
      PutU16(props, 14);
      PutU16(props, 5);
      PutU8(props, d->Font.Scheme == TFontScheme::Major ? 1 : 2);
      ++count;
    }
  }
  // With no properties there is no extension at all, so WriteDxfn12 can write an empty block for a
  // DXF without parts.
  if (count == 0) return {};
  plat::TBytes out;
  // An 8-byte header whose last field is the property count; ReadDxfExtension reads the count at
  // offset 6 and skips the rest.
  PutU16(out, 0);
  PutU16(out, 0xFFFF);
  PutU16(out, 0);
  PutU16(out, static_cast<uint32_t>(count));
  out.insert(out.end(), props.begin(), props.end());
  return out;
}

// Reads the properties between pos and end into d; fewer than 8 bytes means no extension. Colour
// properties change only parts the DXFN already set, so they refine colours but never add a part.
void ReadDxfExtension(const TReader& r, int64_t pos, int64_t end, TDXFRecord& d) {
  if (end - pos < 8) return;
  const int32_t count = r.U16(pos + 6);
  pos += 8;
  // Stops at the stated count, or when fewer than 4 bytes remain for a property header.
  for (int32_t i = 0; i < count && pos + 4 <= end; ++i) {
    const uint16_t type = r.U16(pos);
    const uint16_t cb = r.U16(pos + 2);
    // cb includes the 4-byte type and size header, so it must be at least 4 and end inside the
    // block.
    if (cb < 4 || pos + cb > end) RaiseBadCondFmtRecord();
    const std::span<const uint8_t> prop = r.Data().subspan(static_cast<size_t>(pos + 4), cb - 4u);
    pos += cb;
    // Replaces target with a full colour; fewer than 8 data bytes make the record damaged.
    const auto full = [&](TExcelColor& target) {
      if (prop.size() < 8) RaiseBadCondFmtRecord();
      try {
        target = TExcelColor::FromBiff8Bytes(prop);
      } catch (const plat::Exception&) {
        // A colour the engine cannot take keeps the one of the DXFN.
      }
    };
    switch (type) {
      case 4:
        // A fill colour is taken when the DXFN set that colour or the pattern.
        if (d.ApplyFill.FgColor || d.ApplyFill.Pattern) full(d.FillPattern.FgColor);
        break;
      case 5:
        if (d.ApplyFill.BgColor || d.ApplyFill.Pattern) full(d.FillPattern.BgColor);
        break;
      case 6:
        // A gradient is taken only over a fill whose pattern the DXFN applied; SetFill keeps the
        // DXFN's colour apply flags.
        if (d.ApplyFill.Pattern) {
          try {
            if (const auto gradient = ReadGradientExtension(prop)) {
              TDzvFillPattern fill = d.FillPattern.Copy();
              fill.Pattern = TDzvPatternStyle::Gradient;
              fill.SetGradient(gradient);
              d.SetFill(fill, true, d.ApplyFill.FgColor, d.ApplyFill.BgColor);
            }
          } catch (const plat::Exception&) {
            // A gradient that cannot be taken leaves the solid fill of the DXFN.
          }
        }
        break;
      case 7:
      case 8:
      case 9:
      case 10:
      case 11:
        // Types 7 to 11 map to top, bottom, left, right and diagonal through the array; only an
        // existing border object is changed.
        if (d.Borders.IsNotNull()) {
          TDzvOneBorder* side[] = {&d.Borders.Top, &d.Borders.Bottom, &d.Borders.Left, &d.Borders.Right,
                                   &d.Borders.Diagonal};
          full(side[type - 7]->Color);
        }
        break;
      case 13:
        if (!d.Font.IsEmpty()) full(d.Font.Color);
        break;
      case 14:
        if (!d.Font.IsEmpty() && !prop.empty()) {
          // Byte 1 means major, 2 minor and anything else none; the scheme counts as applied
          // either way.
          d.Font.Scheme = prop[0] == 1 ? TFontScheme::Major : prop[0] == 2 ? TFontScheme::Minor : TFontScheme::None;
          d.ApplyFont.Scheme = true;
        }
        break;
      case 15:
        if (prop.size() >= 2) {
          // The indent is capped at 250, the same limit ReadDxfn accepts.
          d.Alignment.Indent = static_cast<uint8_t>(std::min<uint32_t>(BytesGetUInt16(prop, 0), 250));
          d.ApplyAlignment.Indent = true;
        }
        break;
      default:
        break;
    }
  }
}

// CFVO and CFColor.

void WriteCfvo(plat::TBytes& out, const TConditionalFormatValueObjectDXF& v, const TCondFmtRecordContext& context) {
  // Maps the value kind to the stored type byte. AutoMin and AutoMax are written as plain Min and
  // Max, so they read back as Min and Max.
  uint8_t type = 1;
  switch (v.ValueType) {
    case TCfvoType::Num: type = 1; break;
    case TCfvoType::Percent: type = 4; break;
    case TCfvoType::Max:
    case TCfvoType::AutoMax: type = 3; break;
    case TCfvoType::Min:
    case TCfvoType::AutoMin: type = 2; break;
    case TCfvoType::Formula: type = 7; break;
    case TCfvoType::Percentile: type = 5; break;
  }
  PutU8(out, type);
  // Min and Max store only a zero formula size, and ReadCfvo reads no number after it for those
  // types.
  if (type == 2 || type == 3) {
    PutU16(out, 0);
    return;
  }
  const TParsedTokenList* f = v.Formula.get();
  // A formula that is a single integer or number constant is written as size 0 plus the double.
  // ReadCfvo turns this compact form back into a one-token formula.
  if (f && f->Count() == 1) {
    const TBaseParsedToken* t = f->GetToken(0);
    if (const auto* i = dynamic_cast<const TIntDataToken*>(t)) {
      PutU16(out, 0);
      PutDouble(out, i->GetNumber());
      return;
    }
    if (const auto* n = dynamic_cast<const TNumDataToken*>(t)) {
      PutU16(out, 0);
      PutDouble(out, n->GetNumber());
      return;
    }
  }
  // Anything else is written as formula bytes, including a single token that is not a number.
  const TEncodedFormula e = Encode(f, context);
  PutU16(out, static_cast<uint32_t>(e.Cce));
  out.insert(out.end(), e.Bytes.begin(), e.Bytes.end());
  // Without a formula the value is read anyway: write a zero.
  if (e.Cce == 0) PutDouble(out, 0);
}

// Unknown type bytes read as Num. pos moves past the type, the size, and the number or formula.
std::unique_ptr<TConditionalFormatValueObjectDXF> ReadCfvo(const TReader& r, int64_t& pos,
                                                           const TCondFmtRecordContext& context) {
  auto v = std::make_unique<TConditionalFormatValueObjectDXF>();
  const uint8_t type = r.U8(pos);
  switch (type) {
    case 4: v->ValueType = TCfvoType::Percent; break;
    case 3: v->ValueType = TCfvoType::Max; break;
    case 2: v->ValueType = TCfvoType::Min; break;
    case 7: v->ValueType = TCfvoType::Formula; break;
    case 5: v->ValueType = TCfvoType::Percentile; break;
    default: v->ValueType = TCfvoType::Num; break;
  }
  const int32_t cce = r.U16(pos + 1);
  pos += 3;
  // Size 0 means a stored double, except for Min and Max, which have none: 0.25 becomes a formula
  // of the single number 0.25.
  if (cce == 0) {
    if (type == 2 || type == 3) return v;
    const double d = r.Double(pos);
    pos += 8;
    std::vector<TTokenPtr> tokens;
    tokens.push_back(MakeToken<TNumDataToken>(d));
    v->Formula = std::make_shared<TParsedTokenList>(std::move(tokens));
    return v;
  }
  // Values are read as absolute formulas, so their references resolve through the context.
  v->Formula = ReadFormula(r, pos, cce, false, context);
  if (v->Formula) v->HasSheetRefs = TTokenManipulator::Has3dReferences(*v->Formula, false);
  return v;
}

// 16 bytes: kind, value and tint. RGB stores red, green, blue, then 0xFF. A colour type not listed
// raises the damaged-record error even while writing.
void WriteCfColor(plat::TBytes& out, const TExcelColor& c) {
  switch (c.ColorType) {
    case TColorType::Automatic:
      PutU32(out, 0);
      PutU32(out, 0);
      break;
    case TColorType::RGB: {
      const uint32_t argb = c.RGB.Argb;
      PutU32(out, 2);
      PutU8(out, (argb >> 16) & 0xFF);
      PutU8(out, (argb >> 8) & 0xFF);
      PutU8(out, argb & 0xFF);
      PutU8(out, 0xFF);
      break;
    }
    case TColorType::Theme:
      PutU32(out, 3);
      PutU32(out, static_cast<uint32_t>(c.GetThemeIndex()));
      break;
    case TColorType::Indexed: {
      // Stored indexes are 7 above Index, and results outside 8 to 63 become 127: Index 1 gives 8,
      // while Index 60 gives 67 and so 127.
      int32_t index = c.Index + 7;
      if (index < 8 || index > 63) index = 127;
      PutU32(out, 1);
      PutU32(out, static_cast<uint32_t>(index));
      break;
    }
    default:
      RaiseBadCondFmtRecord();
  }
  PutDouble(out, std::isnan(c.Tint) ? 0 : c.Tint);
}

// Reads a 16-byte colour and moves pos past it. Unknown kinds, and themes above 11 or rejected by
// FromTheme, become automatic.
TExcelColor ReadCfColor(const TReader& r, int64_t& pos) {
  const uint32_t kind = r.U32(pos);
  const uint32_t value = r.U32(pos + 4);
  double tint = r.Double(pos + 8);
  pos += 16;
  // A NaN tint reads as 0 and other tints are clamped to -1..1, so 3.5 becomes 1.
  if (std::isnan(tint)) tint = 0;
  tint = std::clamp(tint, -1.0, 1.0);
  TExcelColor c;
  switch (kind) {
    case 1:
      // Only the low 16 bits of the index are used; this path gets its tint after the switch.
      c = TExcelColor::FromBiff8Index(static_cast<int32_t>(value & 0xFFFF));
      break;
    // Red is the low byte, matching WriteCfColor's byte order; this case returns with the tint
    // already set.
    case 2:
      c = TExcelColor::FromRgbBytesTint(static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                        static_cast<uint8_t>(value >> 16), tint);
      return c;
    case 3:
      if (value > 11) return TExcelColor::Automatic();
      try {
        return TExcelColor::FromTheme(static_cast<TThemeColor>(value), tint);
      } catch (const plat::Exception&) {
        return TExcelColor::Automatic();
      }
    default:
      return TExcelColor::Automatic();
  }
  c.Tint = tint;
  return c;
}

// Template parameters.

void WriteTemplateParams(plat::TBytes& out, const TConditionalFormatRuleDXF& rule, int32_t templ) {
  // The block is always 16 bytes, zero except for the kinds below. The writers emit the size byte
  // 16 before it.
  uint8_t p[16] = {};
  switch (rule.Kind) {
    case TConditionType::TopN:
      // Bit 0 set means top and bit 1 percent, followed by the rank, low byte first: top 10% gives
      // 03 0A 00.
      p[0] = static_cast<uint8_t>((rule.Bottom ? 0 : 1) | (rule.Percent ? 2 : 0));
      p[1] = static_cast<uint8_t>(rule.Rank);
      p[2] = static_cast<uint8_t>(rule.Rank >> 8);
      break;
    case TConditionType::ContainsText:
    case TConditionType::NotContainsText:
    case TConditionType::BeginsWith:
    case TConditionType::EndsWith:
      // Only template 8 has a parameter: the kind's value less 8. ApplyTemplate reads 0 to 3 back
      // as contains, not contains, begins with and ends with.
      if (templ == 8) p[0] = static_cast<uint8_t>(static_cast<int32_t>(rule.Kind) - 8);
      break;
    case TConditionType::TimePeriod: {
      const auto period = static_cast<int32_t>(rule.TimePeriod);
      // A period outside 0 to 9 leaves the byte at 0.
      if (period >= 0 && period <= 9) p[0] = static_cast<uint8_t>(kPeriodParam[period]);
      break;
    }
    case TConditionType::AboveAverage:
      // StdDev is stored low byte first; ApplyTemplate reads it back with U16.
      p[0] = static_cast<uint8_t>(rule.StdDev);
      p[1] = static_cast<uint8_t>(rule.StdDev >> 8);
      break;
    default:
      break;
  }
  out.insert(out.end(), p, p + 16);
}

// These checks let ApplyTemplate recognise the token shapes that GetFormula generates for text
// rules.
bool IsFunction(const TBaseParsedToken* t, const char16_t* name) {
  const auto* f = dynamic_cast<const TBaseFunctionToken*>(t);
  return f && f->FunctionData && f->FunctionData->Name == name;
}
bool IsText(const TBaseParsedToken* t) { return dynamic_cast<const TStrDataToken*>(t) != nullptr; }
bool IsReference(const TBaseParsedToken* t) { return dynamic_cast<const TBaseRefToken*>(t) != nullptr; }
// Only the low 5 bits of the id are compared, so ids 0x0B and 0x2B both count as equality.
bool IsEqualOp(const TBaseParsedToken* t) { return t && t->IsShared() && (t->GetId() & 0x1F) == kOpEQ; }

// The text constant of a generated text-rule formula, as formula 1.
void CutToText(TConditionalFormatRuleDXF& rule, int32_t textIndex) {
  // Formula 1 becomes the text token alone and formula 2 is dropped, which removes the wrapping
  // GetFormula adds.
  std::vector<TTokenPtr> tokens;
  tokens.push_back(rule.Formula1->GetToken(textIndex)->Clone());
  rule.Formula1 = std::make_shared<TParsedTokenList>(std::move(tokens));
  rule.Formula2.reset();
}

// The kind a template and its parameters say.
void ApplyTemplate(TConditionalFormatRuleDXF& rule, int32_t templ, const TReader& r, int64_t params) {
  // p0 is read even for templates without parameters; the callers have already checked that 16
  // bytes exist.
  const uint8_t p0 = r.U8(params);
  const auto dropFormulas = [&] {
    rule.Formula1.reset();
    rule.Formula2.reset();
  };
  switch (templ) {
    case 2:
      rule.Kind = TConditionType::ColorScale;
      if (!rule.ColorScale) rule.ColorScale = std::make_shared<TConditionalFormatDefColorScaleDXF>();
      dropFormulas();
      break;
    case 3:
      rule.Kind = TConditionType::DataBar;
      if (!rule.DataBar) rule.DataBar = std::make_shared<TConditionalFormatDefDataBarDXF>();
      dropFormulas();
      break;
    case 4:
      rule.Kind = TConditionType::IconSet;
      if (!rule.IconSet) rule.IconSet = std::make_shared<TConditionalFormatDefIconSetDXF>();
      dropFormulas();
      break;
    case 5:
      // TopN reads its direction, percent flag and rank from the parameters WriteTemplateParams
      // writes.
      rule.Kind = TConditionType::TopN;
      rule.Bottom = (p0 & 1) == 0;
      rule.Percent = (p0 & 2) != 0;
      rule.Rank = r.U16(params + 1);
      break;
    case 7: rule.Kind = TConditionType::UniqueValues, dropFormulas(); break;
    case 9: rule.Kind = TConditionType::ContainsBlanks, dropFormulas(); break;
    case 10: rule.Kind = TConditionType::NotContainsBlanks, dropFormulas(); break;
    case 11: rule.Kind = TConditionType::ContainsErrors, dropFormulas(); break;
    case 12: rule.Kind = TConditionType::NotContainsErrors, dropFormulas(); break;
    case 27: rule.Kind = TConditionType::DuplicateValues; break;
    // Template 8 is trusted only when formula 1 has the exact token shape GetFormula builds for
    // p0. Otherwise the rule keeps its formula and the kind it was read as.
    case 8: {
      const TParsedTokenList* f = rule.Formula1.get();
      if (!f) break;
      const auto tok = [&](int32_t i) { return f->GetToken(i); };
      const int32_t n = f->Count();
      // Contains is text, cell, SEARCH, ISERROR, NOT; not contains is the same without the NOT.
      if (p0 == 0 && n == 5 && IsText(tok(0)) && IsReference(tok(1)) && IsFunction(tok(2), u"SEARCH") &&
          IsFunction(tok(3), u"ISERROR") && IsFunction(tok(4), u"NOT")) {
        rule.Kind = TConditionType::ContainsText;
        CutToText(rule, 0);
      } else if (p0 == 1 && n == 4 && IsText(tok(0)) && IsReference(tok(1)) && IsFunction(tok(2), u"SEARCH") &&
                 IsFunction(tok(3), u"ISERROR")) {
        rule.Kind = TConditionType::NotContainsText;
        CutToText(rule, 0);
      } else if ((p0 == 2 || p0 == 3) && n == 6 && IsReference(tok(0)) && IsText(tok(1)) &&
                 IsFunction(tok(2), u"LEN") && IsFunction(tok(3), p0 == 2 ? u"LEFT" : u"RIGHT") && IsText(tok(4)) &&
                 IsEqualOp(tok(5))) {
        // Begins with and ends with are cell, text, LEN, LEFT or RIGHT, text, =; the text at index
        // 1 is kept.
        rule.Kind = p0 == 2 ? TConditionType::BeginsWith : TConditionType::EndsWith;
        CutToText(rule, 1);
      }
      break;
    }
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
      // Each template from 15 to 24 occurs once in kPeriodTemplate, so the loop sets exactly the
      // period that has it.
      for (int32_t period = 0; period < 10; ++period)
        if (kPeriodTemplate[period] == templ) rule.TimePeriod = static_cast<TTimePeriod>(period);
      rule.Kind = TConditionType::TimePeriod;
      dropFormulas();
      break;
    case 25:
    case 26:
    case 29:
    case 30:
      rule.Kind = TConditionType::AboveAverage;
      // Templates 26 and 30 mean below the average, and 29 and 30 include the average itself.
      rule.Below = templ == 26 || templ == 30;
      rule.EqualAverage = templ == 29 || templ == 30;
      rule.StdDev = r.U16(params);
      break;
    default:
      break;
  }
  // Only cell-is rules keep an operator.
  if (rule.Kind != TConditionType::CellIs) rule.Operator = TCellIsOperator::None;
}

// Adds an empty DXF and returns its index; a CF12 rule's DXFN12 is read into it afterwards.
int32_t NewDxf(TDXFRecordList& dxfs) { return dxfs.Add(std::make_unique<TDXFRecord>()); }

// Any part counts, including a number format, unlike the CFEX check, which ignores number formats.
bool HasAnyFormat(const TDXFRecord* d) {
  return HasFontPart(d) || HasBorderPart(d) || HasFillPart(d) || HasNumberPart(d);
}

}  // namespace

// Choices.

bool RuleNeedsCF12(const TConditionalFormatRuleDXF& rule, const TConditionalFormatDXF& block,
                   const TDXFRecordList& dxfs) {
  // Value kinds cannot be written as CF records.
  if (IsValuesKind(rule.Kind)) return true;
  const auto kind = static_cast<int32_t>(rule.Kind);
  // Kinds 5 to 17 go to CF12 once the format has more than one range.
  if (kind >= 5 && kind <= 17 && block.Ranges.Count() > 1) return true;
  // CF records write no number format, so a DXF that has one needs CF12.
  return HasNumberPart(DxfOf(rule, dxfs));
}

// Returns the template number written in CF12 and CFEX and read back by ApplyTemplate; 1 is the
// fallback.
int32_t RuleTemplate(const TConditionalFormatRuleDXF& rule) {
  switch (rule.Kind) {
    case TConditionType::Expression: return 1;
    case TConditionType::CellIs: return 0;
    case TConditionType::ColorScale: return 2;
    case TConditionType::DataBar: return 3;
    case TConditionType::IconSet: return 4;
    case TConditionType::TopN: return 5;
    case TConditionType::UniqueValues: return 7;
    case TConditionType::DuplicateValues: return 27;
    case TConditionType::ContainsText:
    case TConditionType::NotContainsText:
    case TConditionType::BeginsWith:
    case TConditionType::EndsWith: {
      const TParsedTokenList* f = rule.Formula1.get();
      // Template 8 is used only when formula 1 is a single text constant, the form ApplyTemplate
      // cuts back to; any other formula uses 1.
      return f && f->Count() == 1 && IsText(f->GetToken(0)) ? 8 : 1;
    }
    case TConditionType::ContainsBlanks: return 9;
    case TConditionType::NotContainsBlanks: return 10;
    case TConditionType::ContainsErrors: return 11;
    case TConditionType::NotContainsErrors: return 12;
    case TConditionType::TimePeriod: {
      const auto period = static_cast<int32_t>(rule.TimePeriod);
      // A period outside 0 to 9 falls back to 1.
      return period >= 0 && period <= 9 ? kPeriodTemplate[period] : 1;
    }
    case TConditionType::AboveAverage:
      if (rule.Below) return rule.EqualAverage ? 30 : 26;
      return rule.EqualAverage ? 29 : 25;
  }
  return 1;
}

// CONDFMT.

TCondFmtRecord::TCondFmtRecord(int32_t id, plat::TBytes data, int32_t bodyOffset)
    : TxBaseRecord(id, std::move(data)), BodyOffset(bodyOffset) {}

// CONDFMT12 bodies start 12 bytes in, after the header GetBytes writes in front of them.
std::unique_ptr<TCondFmtRecord> TCondFmtRecord::Create(int32_t id, plat::TBytes data) {
  return std::make_unique<TCondFmtRecord>(id, std::move(data), id == kCondFmt12Id ? 12 : 0);
}

// The range list follows the count, id and bounds at the body start. A range error while reading
// it becomes the damaged-record error.
TRangeValuesList TCondFmtRecord::GetRanges() const {
  try {
    int32_t end = 0;
    return TRangeValuesList::ReadBiff8(Data, BodyOffset + 12, end);
  } catch (const plat::ERangeError&) {
    RaiseBadCondFmtRecord();
  }
}

// The id is stored shifted left one bit, so a stored 10 reads as 5.
int32_t TCondFmtRecord::GetCondFmtId() const { return TReader(Data).U16(BodyOffset + 2) >> 1; }

std::unique_ptr<TBaseRecord> TCondFmtRecord::Clone(TSheetInfo*) const {
  return std::make_unique<TCondFmtRecord>(Id, Data, BodyOffset);
}

// Each range takes 8 bytes: (8224-14)/8 = 1026 ranges, or (8224-14-12)/8 = 1024 with the CONDFMT12
// header.
int32_t TCondFmtRecord::MaxRangesPerRecord(bool condFmt12) {
  // Bodies stay within the 8224 bytes of a record.
  return (8224 - 14 - (condFmt12 ? 12 : 0)) / 8;
}

// Writes count ranges starting at index first, so a long list can be split over records of
// MaxRangesPerRecord ranges each.
plat::TBytes TCondFmtRecord::GetBytes(bool condFmt12, int32_t ccf, int32_t nId, const TExcelRange& bounds,
                                      const TRangeValuesList& ranges, int32_t first, int32_t count) {
  plat::TBytes out;
  // The CONDFMT12 header is the id, a flag word of 1 and the bounds, which gives BodyOffset 12
  // when reading.
  if (condFmt12) {
    PutU16(out, kCondFmt12Id);
    PutU16(out, 1);
    WriteBiff8Range(out, bounds);
  }
  PutU16(out, static_cast<uint32_t>(ccf));
  // nId is stored shifted left one bit, which GetCondFmtId undoes.
  PutU16(out, static_cast<uint32_t>(nId << 1));
  WriteBiff8Range(out, bounds);
  ranges.WriteBiff8(out, first, count);
  return out;
}

// DXFN.

uint32_t TCFRecord::DxfnFlags(const TDXFRecord* d, bool writeNumberFormat) {
  // Starts with bits 0 to 13, 16 to 18, 20, 21 and 31 set. The low bits mark fields as not given.
  // Each present part clears the bits of the fields it gives and sets its block bit: 28 for
  // border, 29 for fill, 26 for font and 25 for number.
  uint32_t flags = 0x3FF | 0x3C00 | 0x70000 | (1u << 20) | (1u << 21) | (1u << 31);
  if (HasBorderPart(d)) {
    if (d->ApplyBorders.Left) flags &= ~(1u << 10);
    if (d->ApplyBorders.Right) flags &= ~(1u << 11);
    if (d->ApplyBorders.Top) flags &= ~(1u << 12);
    if (d->ApplyBorders.Bottom) flags &= ~(1u << 13);
    flags |= 1u << 28;
  }
  if (HasFillPart(d)) {
    TCondFmtApplyFill apply;
    FillAsWritten(*d, apply);
    if (apply.Pattern) flags &= ~(1u << 16);
    if (apply.FgColor) flags &= ~(1u << 17);
    if (apply.BgColor) flags &= ~(1u << 18);
    flags |= 1u << 29;
  }
  // Without a number format, bit 19 is set instead of 25; ReadDxfn ignores a number block while
  // bit 19 is set.
  if (writeNumberFormat && HasNumberPart(d))
    flags |= 1u << 25;
  else
    flags |= 1u << 19;
  if (HasFontPart(d)) flags |= 1u << 26;
  return flags;
}

// Writes the flags, then a 16-bit word with bit 15 and the user-format bit, then the number, font,
// border and fill blocks in that order. Each block appears only when its flag bit is set, so a
// null d writes just 6 bytes.
void TCFRecord::WriteDxfn(IColorWorkbook* colors, const TDXFRecord* d, bool writeNumberFormat, plat::TBytes& out) {
  const uint32_t flags = DxfnFlags(d, writeNumberFormat);
  PutU32(out, flags);
  const bool number = (flags & (1u << 25)) != 0;
  const bool userFormat = number && !IsBuiltInFormat(*d->NumberFormat);
  PutU16(out, 0x8000u | (userFormat ? 1u : 0u));
  if (number) {
    if (!userFormat) {
      // A built-in format takes 2 bytes: a 0 and the id.
      PutU8(out, 0);
      PutU8(out, static_cast<uint32_t>(d->NumberFormat->FormatId()));
    } else {
      const plat::UString& text = d->NumberFormat->Text();
      const size_t n = std::min<size_t>(text.size(), 255);
      // cb covers itself, the count, the wide flag and the UTF-16 text, so 4 characters give 2+3+8
      // = 13. Longer texts are cut to 255 characters.
      PutU16(out, static_cast<uint32_t>(2 + 3 + 2 * n));
      PutU16(out, static_cast<uint32_t>(n));
      PutU8(out, 1);
      for (size_t i = 0; i < n; ++i) PutU16(out, text[i]);
    }
  }
  // The font block is 118 bytes, filled with zeros and then patched. Height is at 64, style 68,
  // weight 72, script 74, underline 76 and colour 80. The not-given flags sit at 88, 92 and 96,
  // the offsets ReadDxfn reads.
  if (flags & (1u << 26)) {
    const size_t p = out.size();
    PutZeros(out, 118);
    const TDzvApplyFont& a = d->ApplyFont;
    const TDzvFont& f = d->Font;
    // 0xFFFFFFFF marks height and colour as not given.
    SetU32(out, p + 64, a.Size ? static_cast<uint32_t>(f.Size20) : 0xFFFFFFFFu);
    const bool style = (a.StyleMask & 0x03) != 0;
    const bool strike = (a.StyleMask & 0x04) != 0;
    const bool script = (a.StyleMask & 0x18) != 0;
    SetU32(out, p + 68, ((f.Style & FsItalic) ? 2u : 0u) | ((f.Style & FsStrikeOut) ? 0x80u : 0u));
    // Bold and italic share one apply bit. The weight is 700 or 400, and ReadDxfn reads anything
    // above 600 as bold.
    if (style) SetU16(out, p + 72, (f.Style & FsBold) ? 700 : 400);
    if (script) SetU16(out, p + 74, (f.Style & FsSuperscript) ? 1 : (f.Style & FsSubscript) ? 2 : 0);
    static constexpr uint8_t kUnderline[] = {0, 1, 2, 0x21, 0x22};
    const auto u = static_cast<size_t>(f.Underline);
    // Underline values outside the five-entry table are written as 0.
    if (a.Underline) out[p + 76] = u < 5 ? kUnderline[u] : 0;
    SetU32(out, p + 80, a.Color ? static_cast<uint32_t>(f.Color.GetBiff8Index(colors, 1)) : 0xFFFFFFFFu);
    // A clear bit at 88 means given: bit 1 covers bold and italic, 0x80 strike-out. The words at
    // 92 and 96 do the same for script and underline.
    SetU32(out, p + 88, 0x18u | (style ? 0 : 2u) | (strike ? 0 : 0x80u));
    SetU32(out, p + 92, script ? 0 : 1);
    SetU32(out, p + 96, a.Underline ? 0 : 1);
    SetU16(out, p + 116, 1);
  }
  if (flags & (1u << 28)) {
    const TDzvBorders& b = d->Borders;
    const TDzvApplyBorders& a = d->ApplyBorders;
    const auto style = [](bool given, const TDzvOneBorder& l) {
      return given ? static_cast<uint32_t>(l.Style) & 0x0F : 0u;
    };
    const auto color = [colors](bool given, const TDzvOneBorder& l) { return given ? Index7(l.Color, colors, 1) : 0u; };
    // The style nibbles come first (left and right, then top and bottom), then the 7-bit colour
    // indexes, two per word. Sides that are not applied write 0.
    PutU8(out, style(a.Left, b.Left) | style(a.Right, b.Right) << 4);
    PutU8(out, style(a.Top, b.Top) | style(a.Bottom, b.Bottom) << 4);
    PutU16(out, color(a.Left, b.Left) | color(a.Right, b.Right) << 7);
    PutU16(out, color(a.Top, b.Top) | color(a.Bottom, b.Bottom) << 7);
    PutU16(out, 0);
  }
  if (flags & (1u << 29)) {
    TCondFmtApplyFill apply;
    const TDzvFillPattern fill = FillAsWritten(*d, apply);
    PutU8(out, 0);
    const int32_t style = static_cast<int32_t>(fill.Pattern) - 1;
    // The pattern is stored as (value-1)*4, clamped to 0..63 before scaling: value 2 writes 4, and
    // ReadDxfn reads back 4/4+1 = 2.
    PutU8(out, apply.Pattern ? static_cast<uint32_t>(std::clamp(style, 0, 63) * 4) : 0u);
    const uint32_t fg = apply.FgColor ? Index7(fill.FgColor, colors, 1) : 0;
    const uint32_t bg = apply.BgColor ? Index7(fill.BgColor, colors, 2) : 0;
    PutU16(out, fg | bg << 7);
  }
}

// Reads a DXFN at pos into d and returns the offset after it. The blocks come in the order number,
// font, alignment, border, pattern, protection, each present only when its bit is set. A field
// whose own not-given bit is set keeps d's value and apply flag.
int32_t TCFRecord::ReadDxfn(TFormatRecordList* formats, std::span<const uint8_t> data, int32_t pos,
                            TDXFRecord& d) {
  const TReader r(data);
  int64_t p = pos;
  const uint32_t flags = r.U32(p);
  const uint16_t flags2 = r.U16(p + 4);
  p += 6;
  const auto ninch = [flags](int bit) { return (flags & (1u << bit)) != 0; };
  if (ninch(25)) {  // number
    if (flags2 & 1) {
      // cb counts itself and must be at least 2; pos moves by cb whatever the text length.
      const int64_t cb = r.U16(p);
      if (cb < 2) RaiseBadCondFmtRecord();
      r.Need(p, cb);
      const int32_t cch = r.U16(p + 2);
      const bool wide = (r.U8(p + 4) & 1) != 0;
      r.Need(p + 5, static_cast<int64_t>(cch) * (wide ? 2 : 1));
      plat::UString text;
      for (int32_t i = 0; i < cch; ++i) text.push_back(wide ? r.U16(p + 5 + 2 * i) : r.U8(p + 5 + i));
      if (!ninch(19) && !text.empty()) {
        // Without a format list, the format takes id 164.
        const int32_t id = formats ? formats->AddFormat(text) : 164;
        d.SetNumberFormat(std::make_unique<TFormatRecord>(text, plat::UStringView(), false, id));
      }
      p += cb;
    } else {
      // The id is in the second byte; an id without built-in text sets no format.
      const int32_t id = r.U8(p + 1);
      const plat::UString text = TFormatRecordList::GetBuiltInFormat(id);
      if (!ninch(19) && !text.empty())
        d.SetNumberFormat(std::make_unique<TFormatRecord>(text, plat::UStringView(), false, id));
      p += 2;
    }
  }
  if (ninch(26)) {  // font
    r.Need(p, 118);
    d.EnsureFont();
    const int32_t height = r.I32(p + 64);
    // -1 means no height.
    if (height != -1) {
      d.Font.Size20 = height;
      d.ApplyFont.Size = true;
    }
    const uint32_t ts = r.U32(p + 68);
    const uint32_t tsNinch = r.U32(p + 88);
    const auto setStyle = [&](uint16_t bits, uint16_t value) {
      d.Font.Style = static_cast<uint16_t>((d.Font.Style & ~bits) | value);
      d.ApplyFont.StyleMask = static_cast<uint16_t>(d.ApplyFont.StyleMask | bits);
    };
    // With bit 1 clear at 88, both bold and italic are set from the style word and the weight.
    if ((tsNinch & 2) == 0)
      setStyle(FsBold | FsItalic, static_cast<uint16_t>(((ts & 2) ? FsItalic : 0) | (r.U16(p + 72) > 600 ? FsBold : 0)));
    if ((tsNinch & 0x80) == 0) setStyle(FsStrikeOut, (ts & 0x80) ? FsStrikeOut : 0);
    if (r.U32(p + 92) == 0) {
      const uint16_t sss = r.U16(p + 74);
      setStyle(FsSuperscript | FsSubscript, sss == 1 ? FsSuperscript : sss == 2 ? FsSubscript : 0);
    }
    if (r.U32(p + 96) == 0) {
      const uint8_t u = r.U8(p + 76);
      // Unknown underline bytes read as none but still count as applied.
      d.Font.Underline = u == 1      ? TDzvUnderline::Single
                         : u == 2    ? TDzvUnderline::Double
                         : u == 0x21 ? TDzvUnderline::SingleAccounting
                         : u == 0x22 ? TDzvUnderline::DoubleAccounting
                                     : TDzvUnderline::None;
      d.ApplyFont.Underline = true;
    }
    const int32_t color = r.I32(p + 80);
    if (color != -1) {
      d.Font.Color = TExcelColor::FromBiff8Index(color);
      d.ApplyFont.Color = true;
    }
    p += 118;
  }
  // Each alignment field is taken only when its bit, 0 to 6, is clear; the reading order depends
  // on bit 15 of flags2.
  if (ninch(27)) {  // alignment
    r.Need(p, 8);
    const uint8_t b0 = r.U8(p), b1 = r.U8(p + 1), b2 = r.U8(p + 2);
    TDzvCellAlignment& al = d.Alignment;
    TDzvApplyCellAlignment& ap = d.ApplyAlignment;
    if (!ninch(0)) al.HAlignment = static_cast<THDzvAlignment>(b0 & 7), ap.Horizontal = true;
    if (!ninch(2)) al.WrapText = (b0 & 8) != 0, ap.WrapText = true;
    if (!ninch(1)) al.VAlignment = static_cast<TVDzvAlignment>((b0 >> 4) & 7), ap.Vertical = true;
    if (!ninch(4)) al.JustifyLastLine = (b0 & 0x80) != 0, ap.JustifyLastLine = true;
    if (!ninch(3)) al.Rotation = b1, ap.TextRotation = true;
    if (!ninch(6)) al.ShrinkToFit = (b2 & 0x10) != 0, ap.ShrinkToFit = true;
    if ((flags2 & 0x8000) != 0) al.ReadingOrder = static_cast<uint8_t>(b2 >> 6), ap.ReadingOrder = true;
    // An indent up to 250 is taken as it is, 255 means the low 4 bits of the third byte, and other
    // values are ignored.
    if (!ninch(5)) {
      const uint32_t indent = r.U32(p + 4);
      if (indent <= 250)
        al.Indent = static_cast<uint8_t>(indent), ap.Indent = true;
      else if (indent == 255)
        al.Indent = static_cast<uint8_t>(b2 & 0x0F), ap.Indent = true;
    }
    p += 8;
  }
  // The same 8 bytes WriteDxfn writes; each side is read only when its bit, 10 to 13, is clear.
  if (ninch(28)) {  // border
    r.Need(p, 8);
    const uint8_t b0 = r.U8(p), b1 = r.U8(p + 1);
    const uint16_t lr = r.U16(p + 2), tb = r.U16(p + 4);
    d.EnsureBorders();
    const auto side = [&](int bit, TDzvOneBorder& line, bool& apply, uint32_t style, uint32_t color) {
      if (ninch(bit)) return;
      line = TDzvOneBorder::Create(static_cast<TDzvBorderStyle>(style), TExcelColor::FromBiff8Index(static_cast<int32_t>(color)));
      apply = true;
    };
    side(10, d.Borders.Left, d.ApplyBorders.Left, b0 & 0x0F, lr & 0x7F);
    side(11, d.Borders.Right, d.ApplyBorders.Right, b0 >> 4, (lr >> 7) & 0x7F);
    side(12, d.Borders.Top, d.ApplyBorders.Top, b1 & 0x0F, tb & 0x7F);
    side(13, d.Borders.Bottom, d.ApplyBorders.Bottom, b1 >> 4, (tb >> 7) & 0x7F);
    p += 8;
  }
  // Pattern, foreground and background are taken separately by bits 16 to 18, then set together
  // with the merged apply flags.
  if (ninch(29)) {  // pattern
    r.Need(p, 4);
    TDzvFillPattern fill = d.FillPattern.Copy();
    TCondFmtApplyFill apply = d.ApplyFill;
    if (!ninch(16)) fill.Pattern = static_cast<TDzvPatternStyle>(r.U8(p + 1) / 4 + 1), apply.Pattern = true;
    const uint16_t colors = r.U16(p + 2);
    if (!ninch(17)) fill.FgColor = TExcelColor::FromBiff8Index(colors & 0x7F), apply.FgColor = true;
    if (!ninch(18)) fill.BgColor = TExcelColor::FromBiff8Index((colors >> 7) & 0x7F), apply.BgColor = true;
    d.SetFill(fill, apply.Pattern, apply.FgColor, apply.BgColor);
    p += 4;
  }
  // Two bytes: bit 0 locked and bit 1 hidden, each taken only when bit 8 or 9 is clear.
  if (ninch(30)) {  // protection
    const uint16_t prot = r.U16(p);
    if (!ninch(8)) d.Protection.Locked = (prot & 1) != 0, d.ApplyProtection.Locked = true;
    if (!ninch(9)) d.Protection.Hidden = (prot & 2) != 0, d.ApplyProtection.Hidden = true;
    p += 2;
  }
  return static_cast<int32_t>(p);
}

// Writes a 32-bit size, the DXFN and the extension, with the size covering both. An empty DXF
// writes 6 zero bytes: the size 0 plus the two bytes ReadDxfn12 skips.
void TCFRecord::WriteDxfn12(IColorWorkbook* colors, const TDXFRecord* d, bool writeNumberFormat, plat::TBytes& out) {
  const plat::TBytes ext = DxfExtension(d);
  if (!HasAnyFormat(d) && ext.empty()) {
    PutZeros(out, 6);
    return;
  }
  const size_t p = out.size();
  PutU32(out, 0);
  WriteDxfn(colors, d, writeNumberFormat, out);
  out.insert(out.end(), ext.begin(), ext.end());
  // The size is patched in once the length of the body is known.
  SetU32(out, p, static_cast<uint32_t>(out.size() - p - 4));
}

// Reads into target when one is given, otherwise only skips the block; returns the offset after
// it.
int32_t TCFRecord::ReadDxfn12(TFormatRecordList* formats, std::span<const uint8_t> data, int32_t pos,
                              TDXFRecord* target) {
  const TReader r(data);
  const uint32_t cb = r.U32(pos);
  if (cb == 0) {
    r.Need(pos + 4, 2);
    return pos + 6;
  }
  r.Need(pos + 4, cb);
  const int64_t end = pos + 4 + static_cast<int64_t>(cb);
  if (target) {
    // The DXFN may not run past its own size.
    const int32_t after = ReadDxfn(formats, data.first(static_cast<size_t>(end)), pos + 4, *target);
    // Extension properties fill the space between the end of the DXFN and the stated size.
    ReadDxfExtension(r, after, end, *target);
  }
  return static_cast<int32_t>(end);
}

// CF.

std::shared_ptr<TParsedTokenList> TCFRecord::GetFormula(const TConditionalFormatRuleDXF& rule, TFunctionCache& cache,
                                                        const TExcelRange& range) {
  // Builds the stored formula for rule kinds without a formula of their own, at the format's first
  // range. Cell-is and value kinds get null, and Expression returns the rule's own list rather
  // than a copy.
  TRpn f(cache, range);
  switch (rule.Kind) {
    case TConditionType::Expression:
      return rule.Formula1;
    case TConditionType::TopN: {
      const char16_t* pick = rule.Bottom ? u"SMALL" : u"LARGE";
      const char16_t* whole = rule.Bottom ? u"MIN" : u"MAX";
      const int32_t compare = rule.Bottom ? kOpGE : kOpLE;
      // LARGE or SMALL of the range at MIN(rank, COUNT(range)). For top 3 of 2 numbers the rank
      // becomes 2, so both numbers match.
      if (!rule.Percent) {
        // The space goes with the token it stands before in the text.
        f.Range().Paren().Int(rule.Rank).Range().Var(u"COUNT", 1).Space().Var(u"MIN", 2).Fixed(pick, 2);
      } else {
        // IF(INT(COUNT(range)*rank%)>0, LARGE(range, that count), MAX(range)). For 10 numbers at
        // 25%, INT(2.5) = 2; for 3 numbers at 10%, the count is 0 and the test falls back to the
        // maximum.
        f.Range().Var(u"COUNT", 1).Int(rule.Rank).Op(kOpPercent).Op(kOpMul).Fixed(u"INT", 1).Int(0).Op(kOpGT);
        f.If(18).Range().Range().Var(u"COUNT", 1).Int(rule.Rank).Op(kOpPercent).Op(kOpMul).Fixed(u"INT", 1);
        f.Fixed(pick, 2).Goto(23).Range().Space().Var(whole, 1).Goto(23).Var(u"IF", 3);
      }
      // Top compares threshold <= cell, and bottom compares threshold >= cell.
      f.Cell().Op(compare);
      return f.Done();
    }
    case TConditionType::UniqueValues:
    case TConditionType::DuplicateValues: {
      const bool unique = rule.Kind == TConditionType::UniqueValues;
      // AND(COUNTIF(range, cell)=1 or >1, NOT(ISBLANK(cell))), so blank cells are neither unique
      // nor duplicate.
      f.Range().Space().Cell().Fixed(u"COUNTIF", 2).Int(1).Op(unique ? kOpEQ : kOpGT);
      f.Cell().Fixed(u"ISBLANK", 1).Fixed(u"NOT", 1).Var(u"AND", 2);
      return f.Done();
    }
    case TConditionType::ContainsText:
    case TConditionType::NotContainsText:
      // NOT(ISERROR(SEARCH(text, cell))), without the NOT for not contains; ApplyTemplate
      // recognises these token shapes.
      f.Copy(rule.Formula1.get()).Cell().Var(u"SEARCH", 2).Fixed(u"ISERROR", 1);
      if (rule.Kind == TConditionType::ContainsText) f.Fixed(u"NOT", 1);
      return f.Done();
    case TConditionType::BeginsWith:
    case TConditionType::EndsWith:
      // LEFT or RIGHT(cell, LEN(text))=text, with the text tokens copied in twice.
      f.Cell().Copy(rule.Formula1.get()).Fixed(u"LEN", 1);
      f.Var(rule.Kind == TConditionType::BeginsWith ? u"LEFT" : u"RIGHT", 2).Copy(rule.Formula1.get()).Op(kOpEQ);
      return f.Done();
    case TConditionType::ContainsBlanks:
    case TConditionType::NotContainsBlanks:
      // LEN(TRIM(cell)) = 0 or > 0, so a cell holding only spaces counts as blank.
      f.Cell().Fixed(u"TRIM", 1).Fixed(u"LEN", 1).Int(0);
      f.Op(rule.Kind == TConditionType::ContainsBlanks ? kOpEQ : kOpGT);
      return f.Done();
    case TConditionType::ContainsErrors:
      return f.Cell().Fixed(u"ISERROR", 1).Done();
    case TConditionType::NotContainsErrors:
      return f.Cell().Fixed(u"ISERROR", 1).Fixed(u"NOT", 1).Done();
    case TConditionType::TimePeriod:
      return TimePeriodFormula(f, rule.TimePeriod);
    case TConditionType::AboveAverage: {
      const int32_t compare = rule.Below ? (rule.EqualAverage ? kOpLE : kOpLT) : (rule.EqualAverage ? kOpGE : kOpGT);
      // Compares the cell with AVERAGE(IF(ISERROR(range),"",IF(ISBLANK(range),"",range))); errors
      // and blanks become empty text before averaging.
      if (rule.StdDev == 0) {
        f.Cell().Range(true).Func(u"ISERROR", 1, 0x61).If(7).Space().Str(u"").Goto(21);
        f.Range(true).Func(u"ISBLANK", 1, 0x61).If(13).Space().Str(u"").Goto(18);
        f.Space().Range(true).Space().Goto(18).Func(u"IF", 3, 0x22).Space().Goto(21).Func(u"IF", 3, 0x22);
        f.Var(u"AVERAGE", 1).Op(compare);
      } else {
        // Compares (cell-AVERAGE(range)) with STDEVP(range)*(±StdDev). With average 10, STDEVP 3
        // and StdDev 2, a cell of 16 gives 6 >= 6 and matches above.
        f.Cell().Range().Var(u"AVERAGE", 1).Op(kOpSub).Paren().Range().Var(u"STDEVP", 1);
        if (rule.Below)
          f.Num(-static_cast<double>(rule.StdDev));
        else
          f.Int(rule.StdDev);
        f.Paren().Op(kOpMul).Op(rule.Below ? kOpLE : kOpGE);
      }
      return f.Done();
    }
    default:
      return nullptr;
  }
}

// A CF body holds the type (1 for cell-is, 2 for formula), the operator, both formula sizes, a
// DXFN without number format, then the formula bytes. Only cell-is keeps its own formulas; other
// kinds store GetFormula's formula at firstRange, or size 0 when it builds none.
plat::TBytes TCFRecord::GetBytes(const TConditionalFormatRuleDXF& rule, const TDXFRecordList& dxfs,
                                 const TExcelRange& firstRange, const TCondFmtRecordContext& context) {
  if (!context.Cache) DzvRaiseXlsError(XlsMsg::InternalError);
  const bool cellIs = rule.Kind == TConditionType::CellIs;
  TEncodedFormula f1, f2;
  if (cellIs) {
    f1 = Encode(rule.Formula1.get(), context);
    f2 = Encode(rule.Formula2.get(), context);
  } else {
    const auto generated = GetFormula(rule, *context.Cache, firstRange);
    f1 = Encode(generated.get(), context);
  }
  plat::TBytes out;
  PutU8(out, cellIs ? 1 : 2);
  PutU8(out, cellIs ? static_cast<uint32_t>(rule.Operator) : 0);
  PutU16(out, static_cast<uint32_t>(f1.Cce));
  PutU16(out, static_cast<uint32_t>(f2.Cce));
  WriteDxfn(context.Colors, DxfOf(rule, dxfs), false, out);
  out.insert(out.end(), f1.Bytes.begin(), f1.Bytes.end());
  out.insert(out.end(), f2.Bytes.begin(), f2.Bytes.end());
  return out;
}

// Reads a CF body. Each CF adds one DXF to dxfs, even an empty one, and the rule starts as an
// expression rule.
std::unique_ptr<TConditionalFormatRuleDXF> TCFRecord::GetRule(TDXFRecordList& dxfs,
                                                              const TCondFmtRecordContext& context) const {
  const TReader r(Data);
  const uint8_t ct = r.U8(0);
  const uint8_t cp = r.U8(1);
  const int32_t cce1 = r.U16(2), cce2 = r.U16(4);
  auto dxf = std::make_unique<TDXFRecord>();
  // The DXFN starts after the 6-byte header, and the formulas follow it.
  const int32_t after = ReadDxfn(context.Formats, Data, 6, *dxf);
  const int32_t index = dxfs.Add(std::move(dxf));
  auto rule = std::make_unique<TConditionalFormatRuleDXF>(TConditionType::Expression, true, 0, index, plat::UString());
  int64_t pos = after;
  rule->Formula1 = ReadFormula(r, pos, cce1, true, context);
  // Type 1 is cell-is, with an operator from 1 to 8 and otherwise None; any other type stays an
  // expression with one formula.
  if (ct == 1) {
    rule->Kind = TConditionType::CellIs;
    rule->Formula2 = ReadFormula(r, pos, cce2, true, context);
    rule->Operator = cp >= 1 && cp <= 8 ? static_cast<TCellIsOperator>(cp) : TCellIsOperator::None;
  }
  // HasSheetRefs is set when either formula has a 3D reference.
  for (const auto* f : {rule->Formula1.get(), rule->Formula2.get()})
    if (f && TTokenManipulator::Has3dReferences(*f, false)) rule->HasSheetRefs = true;
  return rule;
}

// CF12.

plat::TBytes TCF12Record::GetBytes(const TConditionalFormatRuleDXF& rule, const TDXFRecordList& dxfs,
                                   const TExcelRange& firstRange, const TCondFmtRecordContext& context) {
  if (!context.Cache) DzvRaiseXlsError(XlsMsg::InternalError);
  const bool values = IsValuesKind(rule.Kind);
  // The ctp byte is 1 for cell-is, 3 for colour scale, 4 for data bar, 6 for icon set, 5 for top N
  // and 2 for any other rule; GetRule switches on the same values.
  int32_t ctp = 2;
  switch (rule.Kind) {
    case TConditionType::CellIs: ctp = 1; break;
    case TConditionType::ColorScale: ctp = 3; break;
    case TConditionType::DataBar: ctp = 4; break;
    case TConditionType::IconSet: ctp = 6; break;
    case TConditionType::TopN: ctp = 5; break;
    default: ctp = 2; break;
  }
  TEncodedFormula f1, f2;
  if (rule.Kind == TConditionType::CellIs) {
    f1 = Encode(rule.Formula1.get(), context);
    f2 = Encode(rule.Formula2.get(), context);
  } else if (!values && rule.Kind != TConditionType::TopN) {
    const auto generated = TCFRecord::GetFormula(rule, *context.Cache, firstRange);
    f1 = Encode(generated.get(), context);
  }
  plat::TBytes out;
  // The 12-byte header (id and zeros) puts ctp at offset 12, where GetRule reads it.
  PutU16(out, kId);
  PutZeros(out, 10);
  PutU8(out, static_cast<uint32_t>(ctp));
  PutU8(out, rule.Kind == TConditionType::CellIs ? static_cast<uint32_t>(rule.Operator) : 0);
  PutU16(out, static_cast<uint32_t>(f1.Cce));
  PutU16(out, static_cast<uint32_t>(f2.Cce));
  // Value kinds write an empty DXFN12. A number format is written here, unlike in CF.
  TCFRecord::WriteDxfn12(context.Colors, values ? nullptr : DxfOf(rule, dxfs), true, out);
  out.insert(out.end(), f1.Bytes.begin(), f1.Bytes.end());
  out.insert(out.end(), f2.Bytes.begin(), f2.Bytes.end());
  PutU16(out, 0);  // the active formula: none
  // Bit 0 is always set; stop-if-true is never written for value kinds.
  PutU8(out, 1u | (rule.StopIfTrue && !values ? 2u : 0u));
  PutU16(out, static_cast<uint32_t>(rule.Priority));
  const int32_t templ = RuleTemplate(rule);
  PutU16(out, static_cast<uint32_t>(templ));
  PutU8(out, 16);
  WriteTemplateParams(out, rule, templ);
  switch (rule.Kind) {
    case TConditionType::ColorScale: {
      // n is the smaller of the colour and value counts. Each value is followed by its position
      // and each colour preceded by it, spread evenly from 0 to 1: n = 3 gives 0, 0.5 and 1, and n
      // = 1 gives 0.
      const auto& vc = *rule.ColorScale->ValuesAndColors;
      const int32_t n = std::min(vc.Colors->Count(), vc.Values->Count());
      PutZeros(out, 3);
      PutU8(out, static_cast<uint32_t>(n));
      PutU8(out, static_cast<uint32_t>(n));
      PutU8(out, 3);
      const auto at = [n](int32_t i) { return n > 1 ? static_cast<double>(i) / (n - 1) : 0.0; };
      for (int32_t i = 0; i < n; ++i) {
        WriteCfvo(out, vc.Values->Items(i), context);
        PutDouble(out, at(i));
      }
      for (int32_t i = 0; i < n; ++i) {
        PutDouble(out, at(i));
        WriteCfColor(out, vc.Colors->Items(i));
      }
      break;
    }
    case TConditionType::DataBar: {
      const auto& bar = *rule.DataBar;
      PutZeros(out, 3);
      // Bit 0 means right to left and bit 1 hides the value; the lengths are clamped to 0..255.
      PutU8(out, (bar.Direction == TDataBarDirection::RightToLeft ? 1u : 0u) | (bar.ShowValue ? 0u : 2u));
      PutU8(out, static_cast<uint32_t>(std::clamp(bar.MinLength, 0, 255)));
      PutU8(out, static_cast<uint32_t>(std::clamp(bar.MaxLength, 0, 255)));
      WriteCfColor(out, bar.Colors->FillColor);
      // Exactly two values are written; a missing first value becomes Min and a missing second
      // becomes Max.
      for (int32_t i = 0; i < 2; ++i) {
        if (i < bar.Values->Count())
          WriteCfvo(out, bar.Values->Items(i), context);
        else
          WriteCfvo(out, TConditionalFormatValueObjectDXF(false, false, nullptr, i == 0 ? TCfvoType::Min : TCfvoType::Max),
                    context);
      }
      break;
    }
    case TConditionType::IconSet: {
      const auto& icons = *rule.IconSet;
      PutZeros(out, 3);
      // Writes the icon set number less 1 (never below 0), then bit 0 for a hidden value and bit 2
      // for reversed. Each value gets its greater-or-equal byte and 4 zero bytes, the 5 bytes
      // GetRule reads after each CFVO.
      PutU8(out, static_cast<uint32_t>(icons.Values->Count()));
      PutU8(out, static_cast<uint32_t>(std::max(icons.IconSet - 1, 0)));
      PutU8(out, (icons.ShowValue ? 0u : 1u) | (icons.Reverse ? 4u : 0u));
      for (int32_t i = 0; i < icons.Values->Count(); ++i) {
        WriteCfvo(out, icons.Values->Items(i), context);
        PutU8(out, icons.Values->Items(i).GreaterOrEqual ? 1 : 0);
        PutZeros(out, 4);
      }
      break;
    }
    // The top N tail holds a 4, a zero byte, the same direction and percent bits as the
    // parameters, then the rank.
    case TConditionType::TopN:
      PutU16(out, 4);
      PutU8(out, 0);
      PutU8(out, (rule.Bottom ? 0u : 1u) | (rule.Percent ? 2u : 0u));
      PutU16(out, static_cast<uint32_t>(rule.Rank));
      break;
    default:
      break;
  }
  return out;
}

// Unknown ctp values give null, which the loader drops. Only formula kinds get a DXF; value kinds
// keep index -1, and their DXFN12 is skipped.
std::unique_ptr<TConditionalFormatRuleDXF> TCF12Record::GetRule(TDXFRecordList& dxfs,
                                                                const TCondFmtRecordContext& context) const {
  const TReader r(Data);
  const uint8_t ctp = r.U8(12);
  std::unique_ptr<TConditionalFormatRuleDXF> rule;
  const auto make = [&](TConditionType kind, bool format) {
    rule = std::make_unique<TConditionalFormatRuleDXF>(kind, false, 0, format ? NewDxf(dxfs) : -1, plat::UString());
  };
  switch (ctp) {
    case 1:
      make(TConditionType::CellIs, true);
      rule->Operator = r.U8(13) >= 1 && r.U8(13) <= 8 ? static_cast<TCellIsOperator>(r.U8(13)) : TCellIsOperator::None;
      break;
    case 2: make(TConditionType::Expression, true); break;
    case 5: make(TConditionType::TopN, true); break;
    case 3:
      make(TConditionType::ColorScale, false);
      rule->ColorScale = std::make_shared<TConditionalFormatDefColorScaleDXF>();
      break;
    case 4:
      make(TConditionType::DataBar, false);
      rule->DataBar = std::make_shared<TConditionalFormatDefDataBarDXF>();
      break;
    case 6:
      make(TConditionType::IconSet, false);
      rule->IconSet = std::make_shared<TConditionalFormatDefIconSetDXF>();
      break;
    default:
      return nullptr;
  }
  const int32_t cce1 = r.U16(14), cce2 = r.U16(16);
  TDXFRecord* format = rule->DxfIndex >= 0 ? dxfs.GetItem(rule->DxfIndex) : nullptr;
  // The DXFN12 starts at offset 18, after ctp, cp and the two formula sizes.
  int64_t pos = TCFRecord::ReadDxfn12(context.Formats, Data, 18, format);
  rule->Formula1 = ReadFormula(r, pos, cce1, true, context);
  rule->Formula2 = ReadFormula(r, pos, cce2, true, context);
  const int32_t cceActive = r.U16(pos);
  pos += 2;
  // A non-empty active formula replaces formula 1.
  if (cceActive != 0) rule->Formula1 = ReadFormula(r, pos, cceActive, true, context);
  const uint8_t flags = r.U8(pos);
  rule->StopIfTrue = (flags & 2) != 0;
  rule->Priority = r.U16(pos + 1);
  const int32_t templ = r.U16(pos + 3);
  const uint8_t cbParams = r.U8(pos + 5);
  pos += 6;
  r.Need(pos, cbParams);
  // Parameter blocks of any size other than 16 are skipped without changing the kind.
  if (cbParams == 16) ApplyTemplate(*rule, templ, r, pos);
  pos += cbParams;
  // The kind-specific tail is read only when bytes remain after the parameters.
  if (pos < r.Size()) {
    switch (rule->Kind) {
      case TConditionType::ColorScale: {
        if (!rule->ColorScale) rule->ColorScale = std::make_shared<TConditionalFormatDefColorScaleDXF>();
        auto& vc = *rule->ColorScale->ValuesAndColors;
        // The counts are at +3 and +4. Each value is followed by an 8-byte position and each
        // colour preceded by one; the positions are skipped.
        const int32_t interp = r.U8(pos + 3);
        const int32_t gradient = r.U8(pos + 4);
        pos += 6;
        for (int32_t i = 0; i < interp; ++i) {
          vc.Values->Add(ReadCfvo(r, pos, context));
          r.Need(pos, 8);
          pos += 8;
        }
        for (int32_t i = 0; i < gradient; ++i) {
          r.Need(pos, 8);
          pos += 8;
          vc.Colors->Add(ReadCfColor(r, pos));
        }
        break;
      }
      case TConditionType::DataBar: {
        if (!rule->DataBar) rule->DataBar = std::make_shared<TConditionalFormatDefDataBarDXF>();
        auto& bar = *rule->DataBar;
        const uint8_t barFlags = r.U8(pos + 3);
        bar.Direction = (barFlags & 1) ? TDataBarDirection::RightToLeft : TDataBarDirection::Context;
        bar.ShowValue = (barFlags & 2) == 0;
        bar.MinLength = r.U8(pos + 4);
        bar.MaxLength = r.U8(pos + 5);
        pos += 6;
        bar.Colors->FillColor = ReadCfColor(r, pos);
        bar.Values->Clear();
        bar.Values->Add(ReadCfvo(r, pos, context));
        bar.Values->Add(ReadCfvo(r, pos, context));
        // Settings the CF12 tail does not hold get fixed values: gradient, negative colours the
        // same as positive, and no axis.
        bar.Gradient = true;
        bar.NegativeBarColorSameAsPositive = true;
        bar.NegativeBarBorderColorSameAsPositive = true;
        bar.AxisPosition = TDataBarAxisPosition::None;
        break;
      }
      case TConditionType::IconSet: {
        if (!rule->IconSet) rule->IconSet = std::make_shared<TConditionalFormatDefIconSetDXF>();
        auto& icons = *rule->IconSet;
        const int32_t states = r.U8(pos + 3);
        // The stored set number plus 1, the reverse of the write.
        icons.IconSet = r.U8(pos + 4) + 1;
        const uint8_t iconFlags = r.U8(pos + 5);
        icons.ShowValue = (iconFlags & 1) == 0;
        icons.Reverse = (iconFlags & 4) != 0;
        pos += 6;
        icons.Values->Clear();
        for (int32_t i = 0; i < states; ++i) {
          auto v = ReadCfvo(r, pos, context);
          // The byte after each value is its greater-or-equal flag, skipped along with 4 more
          // bytes.
          v->GreaterOrEqual = r.U8(pos) == 1;
          r.Need(pos, 5);
          pos += 5;
          icons.Values->Add(std::move(v));
        }
        break;
      }
      case TConditionType::TopN: {
        // The same bits as the parameters: bit 0 clear means bottom.
        const uint8_t filter = r.U8(pos + 3);
        rule->Bottom = (filter & 1) == 0;
        rule->Percent = (filter & 2) != 0;
        rule->Rank = r.U16(pos + 4);
        break;
      }
      default:
        break;
    }
  }
  for (const auto* f : {rule->Formula1.get(), rule->Formula2.get()})
    if (f && TTokenManipulator::Has3dReferences(*f, false)) rule->HasSheetRefs = true;
  return rule;
}

// CFEX.

int32_t TCFExRecord::GetCondFmtId() const { return TReader(Data).U16(16); }
// A CFEX holds a CF12 flag at 12, a CONDFMT id at 16 and, for CF rules, the rule index at 18; for
// CF12 the index reads as -1.
bool TCFExRecord::IsCF12() const { return TReader(Data).U32(12) != 0; }
int32_t TCFExRecord::GetIndex() const { return IsCF12() ? -1 : TReader(Data).U16(18); }

// Layout: id, 1, bounds, CF12 flag, id, and for a CF rule its index, operator, a one-byte
// template, priority, flags, a has-format byte with a DXFN12, then 16 parameter bytes. ApplyTo
// reads the same offsets.
plat::TBytes TCFExRecord::GetBytes(const TConditionalFormatRuleDXF* rule, const TDXFRecordList& dxfs, int32_t icf,
                                   int32_t nId, bool isCF12, const TExcelRange& bounds, IColorWorkbook* colors) {
  plat::TBytes out;
  PutU16(out, kId);
  PutU16(out, 1);
  WriteBiff8Range(out, bounds);
  PutU32(out, isCF12 ? 1 : 0);
  PutU16(out, static_cast<uint32_t>(nId));
  // A CF12 rule, or no rule, ends after the id; the CF12 record that follows carries the rule.
  if (isCF12 || !rule) return out;
  const bool values = IsValuesKind(rule->Kind);
  PutU16(out, static_cast<uint32_t>(icf));
  PutU8(out, rule->Kind == TConditionType::CellIs ? static_cast<uint32_t>(rule->Operator) : 0);
  const int32_t templ = RuleTemplate(*rule);
  PutU8(out, static_cast<uint32_t>(templ));
  PutU16(out, static_cast<uint32_t>(rule->Priority));
  PutU8(out, 1u | (rule->StopIfTrue && !values ? 2u : 0u));
  const TDXFRecord* dxf = DxfOf(*rule, dxfs);
  // Number formats do not count here, and a DXF written here carries no number format.
  const bool hasFormat = HasFontPart(dxf) || HasBorderPart(dxf) || HasFillPart(dxf);
  PutU8(out, hasFormat ? 1 : 0);
  if (hasFormat) TCFRecord::WriteDxfn12(colors, dxf, false, out);
  PutU8(out, 16);
  WriteTemplateParams(out, *rule, templ);
  return out;
}

// Patches a CF rule that was already read, setting priority, stop-if-true, operator, format and
// template; a CF12 CFEX changes nothing here.
void TCFExRecord::ApplyTo(TConditionalFormatRuleDXF& rule, TDXFRecordList& dxfs,
                          const TCondFmtRecordContext& context) const {
  if (IsCF12()) return;
  const TReader r(Data);
  const uint8_t cp = r.U8(20);
  const int32_t templ = r.U8(21);
  rule.Priority = r.U16(22);
  rule.StopIfTrue = (r.U8(24) & 2) != 0;
  // The operator is taken only for cell-is rules, and only for values 1 to 8.
  if (rule.Kind == TConditionType::CellIs && cp >= 1 && cp <= 8) rule.Operator = static_cast<TCellIsOperator>(cp);
  int64_t pos = 26;
  // The DXFN12 is read into the rule's DXF when present, and only skipped when the rule's index is
  // not valid.
  if (r.U8(25) == 1) {
    TDXFRecord* format = rule.DxfIndex >= 0 && rule.DxfIndex < dxfs.Count() ? dxfs.GetItem(rule.DxfIndex) : nullptr;
    pos = TCFRecord::ReadDxfn12(context.Formats, Data, static_cast<int32_t>(pos), format);
  }
  // The template applies only when a 16-byte parameter block follows.
  if (pos < r.Size() && r.U8(pos) == 16) {
    r.Need(pos + 1, 16);
    ApplyTemplate(rule, templ, r, pos + 1);
  }
}

// The loader.

TXlsConditionalFormatLoader::TXlsConditionalFormatLoader(TConditionalFormatDXFList& sheetList,
                                                         const TCondFmtRecordContext& context)
    : sheetList_(sheetList), context_(context) {}

TXlsConditionalFormatLoader::~TXlsConditionalFormatLoader() = default;

// Each CONDFMT opens a new block and a pending rule list; a repeated id then points to the newer
// list.
void TXlsConditionalFormatLoader::AddCondFmt(const TCondFmtRecord& record) {
  const int32_t id = record.GetCondFmtId();
  const int32_t index = sheetList_.AddBlock(false, {}, record.GetRanges());
  ruleLists_.push_back(TPending{&sheetList_.GetItem(index), {}});
  byId_[id] = ruleLists_.size() - 1;
}

void TXlsConditionalFormatLoader::AddCF(const TCFRecord& record) {
  // CF rules join the latest CONDFMT; a CF with none before it is dropped.
  if (ruleLists_.empty()) return;
  ruleLists_.back().Rules.push_back(record.GetRule(dxfs_, context_));
}

void TXlsConditionalFormatLoader::AddCF12(const TCF12Record& record) {
  auto rule = record.GetRule(dxfs_, context_);
  if (!rule) return;
  // A CF12 goes once to the list named by the preceding CF12 CFEX, or else to the latest list.
  if (pendingList_ >= 0) {
    ruleLists_[static_cast<size_t>(pendingList_)].Rules.push_back(std::move(rule));
    pendingList_ = -1;
  } else if (!ruleLists_.empty()) {
    ruleLists_.back().Rules.push_back(std::move(rule));
  }
}

// Returns false when no CONDFMT with the record's id has been seen yet.
bool TXlsConditionalFormatLoader::ApplyCFEx(const TCFExRecord& record) {
  const auto it = byId_.find(record.GetCondFmtId());
  if (it == byId_.end()) return false;
  TCondFmtRuleArray& rules = ruleLists_[it->second].Rules;
  // A CF12 CFEX only marks its list for the next CF12 record.
  if (record.IsCF12()) {
    pendingList_ = static_cast<int32_t>(it->second);
  } else {
    const int32_t icf = record.GetIndex();
    // An index past the rules read so far is ignored.
    if (icf >= 0 && icf < static_cast<int32_t>(rules.size()))
      record.ApplyTo(*rules[static_cast<size_t>(icf)], dxfs_, context_);
  }
  return true;
}

// Applies the record at once; an unknown id is ignored, unlike in the overload that takes
// ownership.
void TXlsConditionalFormatLoader::AddCFEx(const TCFExRecord& record) { ApplyCFEx(record); }

// A CFEX that arrives before its CONDFMT is kept and tried again in Finish.
void TXlsConditionalFormatLoader::AddCFEx(std::unique_ptr<TCFExRecord> record) {
  if (!record) return;
  if (!ApplyCFEx(*record)) pendingCFEx_.push_back(std::move(record));
}

// Runs after all the sheet's records. It retries queued CFEXes, moves each rule's DXF from the
// loader's list into workbookDxfs through FindOrAdd, rewrites DxfIndex to the new index and hands
// the rules to their blocks.
void TXlsConditionalFormatLoader::Finish(TDXFRecordList& workbookDxfs) {
  for (const auto& record : pendingCFEx_) ApplyCFEx(*record);
  pendingCFEx_.clear();
  pendingList_ = -1;
  for (TPending& pending : ruleLists_) {
    for (auto& rule : pending.Rules) {
      // Rules without a valid DXF index end up with -1.
      if (rule->DxfIndex >= 0 && rule->DxfIndex < dxfs_.Count()) {
        std::unique_ptr<TBaseRecord> copy = dxfs_.GetItem(rule->DxfIndex)->Clone(nullptr);
        bool existed = false;
        rule->DxfIndex = workbookDxfs.FindOrAdd(
            std::unique_ptr<TDXFRecord>(static_cast<TDXFRecord*>(copy.release())), existed);
      } else {
        rule->DxfIndex = -1;
      }
    }
    // The rules move into the block, replacing any it already had.
    pending.Block->Rules = std::move(pending.Rules);
  }
  ruleLists_.clear();
  byId_.clear();
}

}  // namespace dzv
