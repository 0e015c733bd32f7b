/*
 * Reads, writes, edits and checks a sheet's data validation rules. Each TDataValidation holds one
 * definition (type, operator, flags, four texts, up to two parsed formulas) and the ranges it
 * covers. LoadFromRecord decodes one file record into it, and SaveToStream writes it back,
 * repeating the same Body once per record the range list needs. TDataValidationList owns the rules
 * and the raw DVAL header bytes; it writes that header with the total record count ahead of the
 * rules, and passes sheet edits to each rule, removing rules left with no ranges. AddValidation
 * merges a new range into an equal rule or a new one through a lazily built TAddIndex, which
 * Items, Add, Clear, CopyFrom and the range edits discard.
 */
#include "engine/biff8/DataValidation.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Biff8Strings.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/QuadTree.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellValue.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DataStream.h"
#include "engine/core/Hashing.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/Biff8FormulaReader.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokenManipulator.h"
#include "engine/formulas/TokensToText.h"
#include "engine/core/DzvMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Ordered as Body writes the strings: input title, error title, input message, error message. Both
// titles share one limit.
constexpr int32_t kMaxLen[] = {TDataValidation::MaxTitleLen, TDataValidation::MaxTitleLen,
                               TDataValidation::MaxPromptTextLen, TDataValidation::MaxErrorTextLen};

// Every failure while reading a record ends here, so callers see one error whichever field was
// bad.
[[noreturn]] void RaiseBadRecord() { DzvRaiseXlsError(XlsMsg::ErrExcelInvalid); }

// Raises unless bytes pos to pos+count-1 all lie in data. For example, with 10 bytes, pos 8 and
// count 3 give 11 > 10, so it raises.
void Need(const plat::TBytes& data, int64_t pos, int64_t count) {
  if (pos < 0 || count < 0 || pos + count > static_cast<int64_t>(data.size())) RaiseBadRecord();
}

// Little-endian: the bytes 0x34 and 0x12 give 0x1234.
uint16_t CheckedU16(const plat::TBytes& data, int64_t pos) {
  Need(data, pos, 2);
  return static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
}

// A BIFF8 string with a 16-bit count, cut to max characters; empty is one NUL.
void PutString(plat::TBytes& out, const plat::UString& text, int32_t max) {
  // The text is cut first, then an empty result becomes a single NUL, so the count written is
  // never 0. ReadString turns a lone NUL back into empty text.
  plat::UString s = text.substr(0, static_cast<size_t>(max));
  if (s.empty()) s = plat::UString(1, u'\0');
  const bool wide = IsWide(s);
  PutU16(out, static_cast<uint32_t>(s.size()));
  // The flag byte tells the reader whether each character that follows takes two bytes (low byte
  // first) or one.
  out.push_back(wide ? 1 : 0);
  for (char16_t c : s) {
    out.push_back(static_cast<uint8_t>(c));
    if (wide) out.push_back(static_cast<uint8_t>(c >> 8));
  }
}

plat::UString ReadString(const plat::TBytes& data, int64_t& pos) {
  // Three bytes cover the count and the flag byte before the shared string reader runs. Any
  // exception it throws becomes the bad-record error.
  Need(data, pos, 3);
  int64_t size = 0;
  plat::UString text;
  try {
    ReadBiff8UnicodeString(true, data, pos, size, text);
  } catch (const plat::Exception&) {
    RaiseBadRecord();
  }
  // pos moves by the byte size the reader reports, which can differ from the character count when
  // characters are wide.
  pos += size;
  if (text.size() == 1 && text[0] == u'\0') text.clear();
  return text;
}

std::shared_ptr<TParsedTokenList> ReadFormula(const plat::TBytes& data, int64_t& pos, int32_t cce,
                                              const TDataValidationContext& context) {
  // A count of 0 means no formula. pos is left as it is, because the caller has already stepped
  // over the count and reserved words.
  if (cce == 0) return nullptr;
  Need(data, pos, cce);
  // Conversion needs the context's cache; a context without one is an internal error, not a bad
  // file.
  if (!context.Cache) DzvRaiseXlsError(XlsMsg::InternalError);
  TFormulaConvertBiff8ToInternal convert;
  std::unique_ptr<TParsedTokenList> tokens;
  try {
    tokens = ConvertBiff8ToTokens(convert, context.Names, -1, -1, *context.Cache, true, data,
                                  static_cast<int32_t>(pos), cce);
  } catch (const plat::Exception&) {
    RaiseBadRecord();
  }
  // Some tokens carry data stored after the cce bytes, so pos must step over both. For example,
  // cce 7 with 4 extra bytes moves pos by 11.
  const int64_t extra = tokens ? Biff8ExtraDataSize(context.Names, *tokens, FormulaKindDataValidation) : 0;
  pos += cce + extra;
  if (pos > static_cast<int64_t>(data.size())) RaiseBadRecord();
  // An empty token list is stored as null, so SameFormula and the writers treat it like an absent
  // formula.
  if (!tokens || tokens->Count() == 0) return nullptr;
  return std::shared_ptr<TParsedTokenList>(std::move(tokens));
}

// Writes cce, the reserved word kept from loading, then the token bytes. An absent or empty
// formula writes cce 0 and no bytes, which ReadFormula reads back as null.
void PutFormula(plat::TBytes& out, const TParsedTokenList* tokens, uint16_t reserved,
                const TDataValidationContext& context) {
  plat::TBytes bytes;
  int32_t cce = 0;
  if (tokens && tokens->Count() > 0) EncodeTokensToBiff8(context.Names, *tokens, FormulaKindDataValidation, bytes, cce);
  PutU16(out, static_cast<uint32_t>(cce));
  PutU16(out, reserved);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

bool SameFormula(const TParsedTokenList* a, const TParsedTokenList* b) {
  const bool emptyA = !a || a->Count() == 0;
  const bool emptyB = !b || b->Count() == 0;
  // Null and an empty list count as the same formula. Two non-empty formulas are compared token by
  // token.
  if (emptyA || emptyB) return emptyA == emptyB;
  return a->SameTokens(b);
}

// A formula of a file is read as a load reads formulas: a structured
// reference finds its table's columns when first used, not while the sheets
// are still being read.
std::shared_ptr<TParsedTokenList> ParseFormula(const plat::UString& text, int32_t message,
                                               const TDataValidationContext& context, const TXlsCellRange* base,
                                               bool fromFile) {
  if (text.empty()) return nullptr;
  // Text longer than MaxFormulaTextLen raises the caller's message (75 for formula 1, 76 for
  // formula 2) with the text.
  if (text.size() > static_cast<size_t>(TDataValidation::MaxFormulaTextLen)) DzvRaiseXlsError(message, {text});
  // The parser takes a leading "=", so "A1>0" is parsed as "=A1>0". Text that already starts with
  // "=" is left alone.
  plat::UString source = text[0] == u'=' ? text : u"=" + text;
  TFormulaConvertTextToInternal parser(context.Workbook, std::move(source), context.SheetIndex + 1);
  parser.RelativeForms = true;
  // The range is 0-based and the parser's base cell is 1-based. A base at B3 (Top 2, Left 1) gives
  // SetBaseCell(3, 2), and relative references are stored as offsets from it.
  if (base) parser.SetBaseCell(base->Top + 1, base->Left + 1);
  if (fromFile) parser.SetPendingStructRefs(nullptr);
  // External workbook references are refused at parse time.
  parser.SetNoExternalRefs();
  parser.Parse();
  auto tokens = parser.TakeParsedTokens();
  if (!tokens || tokens->Count() == 0) return nullptr;
  return std::shared_ptr<TParsedTokenList>(std::move(tokens));
}

// An empty cell and a zero-length string both count as blank for AllowBlank.
bool IsBlankValue(const TCellValue& v) {
  return v.IsEmpty() || (v.IsString() && v.GetAsString().empty());
}

bool ValueIsNumber(const TCellValue& v, double& x) {
  // Dates count as numbers here. Booleans do not, and CheckCell converts them itself.
  if (v.IsNumber() || v.IsDateTime()) {
    x = v.Number;
    return true;
  }
  return false;
}

plat::UString ValueText(const TCellValue& v) {
  // An empty value gives empty text rather than whatever ToString would make of it.
  if (v.IsEmpty()) return {};
  if (v.IsString()) return v.GetAsString();
  return v.ToString();
}

}  // namespace

// TDataValidation.

TDataValidation::TDataValidation() : ranges_(TRangeListSettings::DataValidation()) {}
TDataValidation::~TDataValidation() = default;

void TDataValidation::Clear() {
  ranges_.Clear();
  ValidationType = 0;
  Operator = 0;
  Formula1.reset();
  Formula2.reset();
  AllowBlank = ShowDropDown = ExplicitList = ShowErrorBox = ShowInputBox = false;
  ErrorTitle.clear();
  ErrorMessage.clear();
  InputTitle.clear();
  InputMessage.clear();
  // ErrorStyle goes back to 2, not 0, unlike the other numeric fields.
  ErrorStyle = 2;
  ImeMode = 0;
  Reserved1 = Reserved2 = 0;
}

std::unique_ptr<TDataValidation> TDataValidation::Clone() const {
  auto copy = std::make_unique<TDataValidation>();
  copy->ValidationType = ValidationType;
  copy->Operator = Operator;
  // Formulas are cloned, not shared, so a sheet edit that rewrites the copy's tokens leaves the
  // source's tokens as they were.
  if (Formula1) copy->Formula1 = std::shared_ptr<TParsedTokenList>(Formula1->Clone(false, nullptr));
  if (Formula2) copy->Formula2 = std::shared_ptr<TParsedTokenList>(Formula2->Clone(false, nullptr));
  copy->AllowBlank = AllowBlank;
  copy->ShowDropDown = ShowDropDown;
  copy->ExplicitList = ExplicitList;
  copy->ShowErrorBox = ShowErrorBox;
  copy->ErrorTitle = ErrorTitle;
  copy->ErrorMessage = ErrorMessage;
  copy->ShowInputBox = ShowInputBox;
  copy->InputTitle = InputTitle;
  copy->InputMessage = InputMessage;
  copy->ErrorStyle = ErrorStyle;
  copy->ImeMode = ImeMode;
  copy->Reserved1 = Reserved1;
  copy->Reserved2 = Reserved2;
  copy->ranges_.CopyFrom(ranges_);
  return copy;
}

void TDataValidation::LoadFromRecord(TxBaseRecord& record, const TDataValidationContext& context,
                                     TCoreBaseRecordLoader* loader) {
  // Clearing first means a record that raises halfway leaves defaults, not the previous rule's
  // values, in the fields not yet read.
  Clear();
  const plat::TBytes& data = record.Data;
  const uint16_t low = CheckedU16(data, 0);
  const uint16_t high = CheckedU16(data, 2);
  // Low word: bits 0-3 type, bits 4-6 error style, bit 7 explicit list, bit 8 allow blank, bit 9
  // dropdown and bits 11-15 IME mode. Body encodes the same layout.
  ValidationType = low & 0x0F;
  ErrorStyle = (low >> 4) & 0x07;
  ExplicitList = (low & 0x80) != 0;
  AllowBlank = (low & 0x100) != 0;
  // Bit 9 is inverted: set means the dropdown is hidden.
  ShowDropDown = (low & 0x200) == 0;
  ImeMode = (low >> 11) & 0x1F;
  // High word: bit 2 input box, bit 3 error box, bits 4-7 operator.
  ShowInputBox = (high & 0x04) != 0;
  ShowErrorBox = (high & 0x08) != 0;
  Operator = (high >> 4) & 0x0F;

  int64_t pos = 4;
  InputTitle = ReadString(data, pos);
  ErrorTitle = ReadString(data, pos);
  InputMessage = ReadString(data, pos);
  ErrorMessage = ReadString(data, pos);
  // Each formula is preceded by its byte count and a reserved word. The reserved word is kept only
  // so that Body can write it back unchanged.
  const int32_t cce1 = CheckedU16(data, pos);
  Reserved1 = CheckedU16(data, pos + 2);
  pos += 4;
  Formula1 = ReadFormula(data, pos, cce1, context);
  const int32_t cce2 = CheckedU16(data, pos);
  Reserved2 = CheckedU16(data, pos + 2);
  pos += 4;
  Formula2 = ReadFormula(data, pos, cce2, context);

  // The range list follows the second formula in the same record and is read from the position
  // reached so far.
  TxBaseRecord* at = &record;
  int32_t rangePos = static_cast<int32_t>(pos);
  try {
    ranges_.LoadFromStream(at, rangePos, loader);
  } catch (const plat::Exception&) {
    RaiseBadRecord();
  }
}

void TDataValidation::CheckFormulas() const {
  const bool has1 = Formula1 && Formula1->Count() > 0;
  const bool has2 = Formula2 && Formula2->Count() > 0;
  // Every type other than 0 needs Formula1, or xls message 77 is raised.
  if (!has1 && ValidationType != 0) DzvRaiseXlsError(77);
  // Operators 0 and 1 take two bounds (see CompareNumber), so they need Formula2 (message 78),
  // except for types 3 and 7, which use only Formula1. For example, type 1 with operator 0 and no
  // Formula2 raises 78.
  if (!has2 && ValidationType != 0 && ValidationType != 3 && ValidationType != 7 && (Operator == 0 || Operator == 1))
    DzvRaiseXlsError(78);
}

plat::TBytes TDataValidation::Body(const TDataValidationContext& context) const {
  // Checking first keeps an incomplete rule from being written. TotalSize calls Body too, so it
  // can raise the same errors.
  CheckFormulas();
  uint32_t low = static_cast<uint32_t>(ValidationType & 0x0F) | (static_cast<uint32_t>(ErrorStyle & 0x07) << 4);
  if (ExplicitList) low |= 0x80;
  if (AllowBlank) low |= 0x100;
  if (!ShowDropDown) low |= 0x200;
  low |= static_cast<uint32_t>(ImeMode & 0x1F) << 11;
  uint32_t high = static_cast<uint32_t>(Operator & 0x0F) << 4;
  if (ShowInputBox) high |= 0x04;
  if (ShowErrorBox) high |= 0x08;
  plat::TBytes out;
  PutU16(out, low);
  PutU16(out, high);
  PutString(out, InputTitle, kMaxLen[0]);
  PutString(out, ErrorTitle, kMaxLen[1]);
  PutString(out, InputMessage, kMaxLen[2]);
  PutString(out, ErrorMessage, kMaxLen[3]);
  PutFormula(out, Formula1.get(), Reserved1, context);
  PutFormula(out, Formula2.get(), Reserved2, context);
  // The body holds everything except the ranges. SaveToStream repeats it at the start of each
  // record.
  return out;
}

int32_t TDataValidation::RecordCount(const TXlsCellRange* block) const {
  const int32_t n = block ? ranges_.CountInside(*block) : ranges_.Count();
  // With no ranges inside the block there are no records. Otherwise the range list decides how
  // many records n ranges need.
  return n == 0 ? 0 : ranges_.RecordCount(n);
}

namespace {

constexpr int32_t kValidationLossTrace = 0x0700;

// A reference to another sheet (or workbook): a validation record holds
// none, and writes #N/A in its place.
bool RefersElsewhere(const TParsedTokenList* tokens) {
  if (!tokens) return false;
  for (int32_t i = 0; i < tokens->Count(); ++i) {
    const TBaseParsedToken* token = tokens->GetToken(i);
    // A structured reference writes the area it stands for, 3-D when its
    // table is on another sheet.
    const int32_t base = token->TokenKind() == TTokenKind::StructRef
                             ? static_cast<const TStructRefToken*>(token)->SaveImageBaseId()
                             : token->GetBaseId();
    // This id range is the set the comment above treats as references to another sheet or
    // workbook.
    if (base >= 0x39 && base <= 0x3D) return true;
  }
  return false;
}

}  // namespace

void TDataValidation::SaveToStream(IDataStream& writer, const TDataValidationContext& context,
                                   const TXlsCellRange* block) const {
  // With a block, only the ranges inside it are written. With none inside, nothing at all is
  // written, not even the body.
  const int32_t n = block ? ranges_.CountInside(*block) : ranges_.Count();
  if (n == 0) return;
  // The warning is built only when someone listens. The formula is written either way.
  if ((RefersElsewhere(Formula1.get()) || RefersElsewhere(Formula2.get())) && DudoZovTrace::HasListener()) {
    // The message names the rule's first range in A1 form, for example FirstRow 0 and FirstCol 2
    // give "C1", with the quoted sheet name in front when globals are known.
    const TExcelRange& first = ranges_.Items(0);
    plat::UString where = context.Globals ? QuoteSheetName(context.Globals->GetSheetName(context.SheetIndex)) + u"!"
                                          : plat::UString();
    where += TCellAddress::Create(first.FirstRow + 1, first.FirstCol + 1).GetCellRef();
    if (first.LastRow != first.FirstRow || first.LastCol != first.FirstCol)
      where += u":" + TCellAddress::Create(first.LastRow + 1, first.LastCol + 1).GetCellRef();
    DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
        kValidationLossTrace, u"The data validation of " + where +
                                  u" refers to another sheet, which this format cannot hold: it is saved as #N/A."));
  }
  const plat::TBytes body = Body(context);
  const int32_t extra = static_cast<int32_t>(body.size());
  for (int32_t i = 0; i < ranges_.RecordCount(n); ++i) {
    // The record length must be known before any bytes are written. RecordDataSize gives the body
    // plus record i's share of the n ranges.
    writer.WriteRecordHeader(RecordId, static_cast<uint16_t>(ranges_.RecordDataSize(i, n, extra)));
    writer.WriteBytes(body, extra);
    if (block)
      ranges_.SaveRecordInside(writer, *block, n, i);
    else
      ranges_.SaveRecord(writer, i);
  }
}

int64_t TDataValidation::TotalSize(const TDataValidationContext& context, const TXlsCellRange* block) const {
  const int32_t n = block ? ranges_.CountInside(*block) : ranges_.Count();
  if (n == 0) return 0;
  // The body is built just to learn its length, so the size matches what SaveToStream writes for
  // the same block.
  return ranges_.TotalSize(n, static_cast<int32_t>(Body(context).size()));
}

bool TDataValidation::SameDefinition(const TDataValidation& o) const {
  // Every field but the ranges and the two reserved words is compared. Two rules that pass can
  // share one range list.
  return ValidationType == o.ValidationType && Operator == o.Operator && AllowBlank == o.AllowBlank &&
         ShowDropDown == o.ShowDropDown && ExplicitList == o.ExplicitList && ShowErrorBox == o.ShowErrorBox &&
         ErrorTitle == o.ErrorTitle && ErrorMessage == o.ErrorMessage && ShowInputBox == o.ShowInputBox &&
         InputTitle == o.InputTitle && InputMessage == o.InputMessage && ErrorStyle == o.ErrorStyle &&
         ImeMode == o.ImeMode && SameFormula(Formula1.get(), o.Formula1.get()) &&
         SameFormula(Formula2.get(), o.Formula2.get());
}

std::unique_ptr<TDataValidation> TDataValidation::CreateFromInfo(const TDataValidationInfo& info,
                                                                 const TDataValidationContext& context,
                                                                 bool fromFile, const TXlsCellRange* baseCell) {
  auto v = std::make_unique<TDataValidation>();
  v->ValidationType = info.ValidationType;
  v->Operator = info.Operator;
  v->AllowBlank = info.AllowBlank;
  v->ShowDropDown = info.ShowDropDown;
  v->ExplicitList = info.ExplicitList;
  v->ShowErrorBox = info.ShowErrorBox;
  v->ErrorTitle = info.ErrorTitle;
  v->ErrorMessage = info.ErrorMessage;
  v->ShowInputBox = info.ShowInputBox;
  v->InputTitle = info.InputTitle;
  v->InputMessage = info.InputMessage;
  v->ErrorStyle = info.ErrorStyle;
  v->ImeMode = info.ImeMode;
  // Both formulas are measured from baseCell, and the messages 75 and 76 tell which one was too
  // long.
  v->Formula1 = ParseFormula(info.Formula1Text, 75, context, baseCell, fromFile);
  v->Formula2 = ParseFormula(info.Formula2Text, 76, context, baseCell, fromFile);
  // Rules read from a file skip the completeness check, so an incomplete rule in a file still
  // loads. Rules from the API must be complete.
  if (!fromFile) v->CheckFormulas();
  return v;
}

plat::UString TDataValidation::FormulaText(const TParsedTokenList* tokens, const TDataValidationContext& context,
                                           int32_t row, int32_t col, bool fileForm) const {
  if (!tokens || tokens->Count() == 0) return {};
  // Relative references are written as seen from row and col, which are 0-based (CheckCell passes
  // row - 1 for its 1-based row).
  return ConvertTokensToText(*tokens, row, col, 0, true, false, false, fileForm, 0, context.Globals, nullptr);
}

TDataValidationInfo TDataValidation::GetInfo(const TDataValidationContext& context, bool useBaseCell,
                                             bool fileForm) const {
  TDataValidationInfo info;
  info.ValidationType = ValidationType;
  info.Operator = Operator;
  int32_t row = 0, col = 0;
  // Without useBaseCell, or with no ranges, formulas read as seen from A1 (row 0, column 0). With
  // it, they read as seen from the cell GetFirstCell returns.
  if (useBaseCell && ranges_.Count() > 0) {
    const TXlsCellRange first = ranges_.GetFirstCell();
    row = first.Top;
    col = first.Left;
  }
  info.Formula1Text = FormulaText(Formula1.get(), context, row, col, fileForm);
  info.Formula2Text = FormulaText(Formula2.get(), context, row, col, fileForm);
  info.AllowBlank = AllowBlank;
  info.ShowDropDown = ShowDropDown;
  info.ExplicitList = ExplicitList;
  info.ShowErrorBox = ShowErrorBox;
  info.ErrorTitle = ErrorTitle;
  info.ErrorMessage = ErrorMessage;
  info.ShowInputBox = ShowInputBox;
  info.InputTitle = InputTitle;
  info.InputMessage = InputMessage;
  info.ErrorStyle = ErrorStyle;
  info.ImeMode = ImeMode;
  return info;
}

void TDataValidation::AddRange(const TXlsCellRange& range) {
  // The range is added through the range list's joining add, not appended as it stands.
  ranges_.AddJoined(TExcelRange::FromCellRange(range, false));
}

bool TDataValidation::FindCellRange(int32_t row, int32_t col, TXlsCellRange& range) const {
  // The search runs from the last range back, so the latest range that covers the cell is the one
  // returned.
  for (int32_t i = ranges_.Count() - 1; i >= 0; --i) {
    const TExcelRange& r = ranges_.Items(i);
    if (r.HasCell(row, col)) {
      range = r.ToCellRange(true);
      return true;
    }
  }
  return false;
}

bool TDataValidation::CompareNumber(IWorkbookApi& api, const TDataValidationContext& context, int32_t sheet,
                                    int32_t row, int32_t col, double x, bool wholeNumber) const {
  // A whole-number check fails a fractional value before any formula is evaluated. For example,
  // 2.5 fails at once.
  if (wholeNumber && x != std::floor(x)) return false;
  // Each bound is turned into text at the cell and evaluated there. The API takes 1-based row and
  // col, and FormulaText takes 0-based ones.
  auto evaluate = [&](const TParsedTokenList* f, double& v) -> int {  // 1 number, 0 fail, 2 blank pass
    TCellValue r;
    api.EvaluateFormulaText(sheet, row, col, FormulaText(f, context, row - 1, col - 1), r);
    if (IsBlankValue(r) && AllowBlank) return 2;
    return ValueIsNumber(r, v) ? 1 : 0;
  };
  double v1 = 0, v2 = 0;
  const int e1 = evaluate(Formula1.get(), v1);
  // A blank bound with AllowBlank ends the check as passing, and a non-number bound ends it as
  // failing, without evaluating Formula2.
  if (e1 != 1) return e1 == 2;
  if (Operator == 0 || Operator == 1) {
    const int e2 = evaluate(Formula2.get(), v2);
    if (e2 != 1) return e2 == 2;
    // Operator 0 is an inclusive between and operator 1 is outside the bounds. With bounds 1 and
    // 10 and x = 10, operator 0 passes and operator 1 fails.
    return Operator == 0 ? (v1 <= x && x <= v2) : (x < v1 || x > v2);
  }
  // The one-bound operators compare x with v1 alone, and an operator above 7 always fails.
  switch (Operator) {
    case 2: return x == v1;
    case 3: return x != v1;
    case 4: return x > v1;
    case 5: return x < v1;
    case 6: return x >= v1;
    case 7: return x <= v1;
    default: return false;
  }
}

bool TDataValidation::CheckCell(IWorkbookApi& api, const TDataValidationContext& context, int32_t sheet,
                                int32_t row, int32_t col) const {
  TCellValue cell;
  api.GetCellCalcValue(sheet, row, col, cell);
  switch (ValidationType) {
    // Types 1, 2, 4 and 5 compare numbers, and only type 1 requires a whole number.
    case 1: case 2: case 4: case 5: {
      if (cell.IsEmpty() && AllowBlank) return true;
      double x = 0;
      // Without AllowBlank an empty cell is taken as 0. For example, with type 2, operator 6 and a
      // bound of 1, 0 >= 1 fails.
      if (cell.IsEmpty()) x = 0;
      else if (cell.IsBoolean()) x = cell.Number;
      else if (!ValueIsNumber(cell, x)) return false;
      return CompareNumber(api, context, sheet, row, col, x, ValidationType == 1);
    }
    case 6: {
      if (IsBlankValue(cell) && AllowBlank) return true;
      // Type 6 compares the length of the cell's text as a whole number: "abc" gives 3, checked
      // against the bounds.
      return CompareNumber(api, context, sheet, row, col, static_cast<double>(ValueText(cell).size()), true);
    }
    // Type 7 evaluates Formula1 at the cell. TRUE, a nonzero number or the text "TRUE" or "true"
    // passes, and anything else fails.
    case 7: {
      if (IsBlankValue(cell) && AllowBlank) return true;
      TCellValue r;
      api.EvaluateFormulaText(sheet, row, col, FormulaText(Formula1.get(), context, row - 1, col - 1), r);
      if (IsBlankValue(r) && AllowBlank) return true;
      if (r.IsBoolean()) return r.Number != 0;
      double n = 0;
      if (ValueIsNumber(r, n)) return n != 0;
      if (r.IsString()) {
        const plat::UString t = r.GetAsString();
        if (t == u"TRUE" || t == u"true") return true;
      }
      return false;
    }
    case 3: {
      if (IsBlankValue(cell) && AllowBlank) return true;
      const plat::UString text = FormulaText(Formula1.get(), context, row - 1, col - 1);
      std::vector<TCellValue> refs;
      // Type 3 first tries the formula as an array of values, for example a range. Numbers,
      // including dates, match by value; anything else must match both kind and text.
      if (api.EvaluateFormulaArray(sheet, row, col, text, refs)) {
        for (const TCellValue& item : refs) {
          double a = 0, b = 0;
          if (ValueIsNumber(item, a) && ValueIsNumber(cell, b)) {
            if (a == b) return true;
          } else if (item.Kind == cell.Kind && ValueText(item) == ValueText(cell)) {
            return true;
          }
        }
        return false;
      }
      TCellValue r;
      // If the formula is not an array, its result text is split at NUL characters. For example, a
      // result holding "a", NUL and "b" accepts a cell showing "b", and an empty result accepts
      // nothing.
      api.EvaluateFormulaText(sheet, row, col, text, r);
      const plat::UString list = ValueText(r);
      if (list.empty()) return false;
      const plat::UString wanted = ValueText(cell);
      for (const plat::UString& piece : plat::SplitString(list, u'\0'))
        if (piece == wanted) return true;
      return false;
    }
    // Type 0 and any other unchecked type accept every value.
    default: return true;
  }
}

void TDataValidation::FindInvalidCells(IWorkbookApi& api, const TDataValidationContext& context, int32_t sheet,
                                       int32_t max, std::vector<TXlsCellRange>& invalid) const {
  for (int32_t i = 0; i < ranges_.Count(); ++i) {
    const TExcelRange& r = ranges_.Items(i);
    for (int32_t row = r.FirstRow; row <= r.LastRow; ++row)
      for (int32_t col = r.FirstCol; col <= r.LastCol; ++col) {
        // max counts the entries invalid already held before the call, and a max of 0 or less
        // means no limit.
        if (max > 0 && static_cast<int32_t>(invalid.size()) >= max) return;
        // Ranges are 0-based and CheckCell and the output are 1-based, hence the + 1 on both.
        if (!CheckCell(api, context, sheet, row + 1, col + 1))
          invalid.push_back(TXlsCellRange::Create(row + 1, col + 1, row + 1, col + 1));
      }
  }
}

// TDataValidationList.


// The index of a run of AddValidation calls. Rules are found by a hash of
// their definitions, with the rules of one hash in list order. The cells the
// rules cover are the footprints of their ranges as added, in a quadtree: a
// range meeting none of them takes nothing from any rule, and while that
// holds rules only gain cells, so a footprint never goes stale. Ranges are
// found by the edges a new range may be joined at (a bottom, top, right or
// left edge: the rule, the two bounds along the edge and the bound across
// it) with their place in the rule's list; an entry whose range has grown
// since is stale and fails the join test.
namespace {

// Values Equals finds equal hash alike: the kinds held in place by kind and
// number (the empty one as any empty value), a one-element text by its text.
int32_t ValueHash(const TFormulaValue& v) {
  // Values are hashed only by what Equals compares, so equal values always share a hash. Values of
  // other shapes fall to 0, which costs only extra comparisons.
  switch (v.Kind) {
    case 0: return 0;
    case 1: case 2: case 4: case 5: case 6: return HashTwoInts(v.Kind, HashDouble(v.Number));
    default: break;
  }
  if (v.Array && v.Array->size() == 1 && (*v.Array)[0].size() == 1 && (*v.Array)[0][0].IsString())
    return HashString((*v.Array)[0][0].Text);
  return 0;
}

// Tokens SameToken finds equal hash alike: function tokens by what they
// compare, any other token by its class and the fields of the references
// and constants.
int32_t TokenHash(const TBaseParsedToken* t) {
  if (const TBaseFunctionToken* f = AsFunctionToken(t))
    return HashCombineInts({1, f->Id, f->ArgCount, HashInt64(reinterpret_cast<intptr_t>(f->FunctionData))});
  // The class's type hash keeps tokens of different classes apart before their fields are mixed
  // in.
  int32_t h = static_cast<int32_t>(typeid(*t).hash_code());
  if (const auto* a = dynamic_cast<const TAreaToken*>(t))
    return HashCombineInts({h, a->FirstRow, a->FirstCol, a->LastRow, a->LastCol});
  if (const auto* r = dynamic_cast<const TRefToken*>(t)) return HashCombineInts({h, r->Row, r->Col});
  if (const auto* d = dynamic_cast<const TDataToken*>(t)) return HashCombine(h, ValueHash(d->Value.Get()));
  return h;
}

int32_t FormulaHash(const TParsedTokenList* tokens) {
  // A null formula and an empty one both hash to 0, as SameFormula treats them alike.
  if (!tokens || tokens->Count() == 0) return 0;
  int32_t h = tokens->Count();
  for (int32_t i = 0; i < tokens->Count(); ++i) h = HashCombine(h, TokenHash(tokens->GetToken(i)));
  return h;
}

int32_t DefinitionHash(const TDataValidation& v) {
  // The hash covers exactly the fields SameDefinition compares, so equal definitions always fall
  // into the same bucket.
  return HashCombineInts({v.ValidationType, v.Operator, v.AllowBlank, v.ShowDropDown, v.ExplicitList,
                          v.ShowErrorBox, v.ShowInputBox, v.ErrorStyle, v.ImeMode, HashString(v.ErrorTitle),
                          HashString(v.ErrorMessage), HashString(v.InputTitle), HashString(v.InputMessage),
                          FormulaHash(v.Formula1.get()), FormulaHash(v.Formula2.get())});
}

enum TEdgeSide : int32_t { BottomEdge, TopEdge, RightEdge, LeftEdge };

// Start and End bound the edge along its length, and Across is the row or column the edge lies on.
// Rows 2-5 by columns 1-3 give a bottom key (1, 3, 5) and a right key (2, 5, 3).
struct TEdgeKey {
  const TDataValidation* Owner;
  int32_t Side, Start, End, Across;
  friend bool operator==(const TEdgeKey&, const TEdgeKey&) = default;
};

struct TEdgeKeyHash {
  size_t operator()(const TEdgeKey& k) const {
    return static_cast<uint32_t>(HashCombineInts({HashInt64(reinterpret_cast<intptr_t>(k.Owner)), k.Side,
                                                  k.Start, k.End, k.Across}));
  }
};

struct TPlacedRange {
  // Order is the add order, and the highest one wins a join. Range points into the owning rule's
  // list and is updated in place when it grows.
  uint64_t Order;
  TExcelRange* Range;
};

}  // namespace

struct TDataValidationList::TAddIndex {
  // Each footprint is a copy of a range's bounds as it was added. Growing a range later does not
  // widen its footprint, but the grown part was added as a footprint of its own.
  TQuadTree<TExcelRange> Cells{true};
  std::unordered_map<int32_t, std::vector<TDataValidation*>> Definitions;
  // Entries are never removed. When a range grows, its old keys stay and the join test rejects
  // them.
  std::unordered_multimap<TEdgeKey, TPlacedRange, TEdgeKeyHash> Edges;
  uint64_t NextOrder = 0;

  void AddDefinition(TDataValidation& v) { Definitions[DefinitionHash(v)].push_back(&v); }
  void AddCells(const TExcelRange& r) { Cells.Add(std::make_unique<TExcelRange>(r.Bounds())); }
  void AddEdges(const TDataValidation& owner, TExcelRange& r, uint64_t order) {
    Edges.emplace(TEdgeKey{&owner, BottomEdge, r.FirstCol, r.LastCol, r.LastRow}, TPlacedRange{order, &r});
    Edges.emplace(TEdgeKey{&owner, TopEdge, r.FirstCol, r.LastCol, r.FirstRow}, TPlacedRange{order, &r});
    Edges.emplace(TEdgeKey{&owner, RightEdge, r.FirstRow, r.LastRow, r.LastCol}, TPlacedRange{order, &r});
    Edges.emplace(TEdgeKey{&owner, LeftEdge, r.FirstRow, r.LastRow, r.FirstCol}, TPlacedRange{order, &r});
  }
  bool MeetsCells(const TXlsCellRange& r) const {
    bool met = false;
    // Any footprint that intersects r counts, even a partial overlap.
    Cells.ForEachInRange(r.Top, r.Left, r.Bottom, r.Right, false, [&](TExcelRange*) { met = true; });
    return met;
  }
};

TDataValidationList::TDataValidationList() = default;
TDataValidationList::~TDataValidationList() = default;

void TDataValidationList::DropAddIndex() const { addIndex_.reset(); }

TDataValidationList::TAddIndex& TDataValidationList::AddIndex() {
  if (addIndex_) return *addIndex_;
  auto index = std::make_unique<TAddIndex>();
  // Built from every rule in list order, with ranges numbered in that order, so a later range wins
  // a join as it would have during the adds.
  for (auto& v : items_) {
    index->AddDefinition(*v);
    for (int32_t i = 0; i < v->Ranges().Count(); ++i) {
      TExcelRange& r = v->Ranges().Items(i);
      index->AddCells(r);
      index->AddEdges(*v, r, index->NextOrder++);
    }
  }
  addIndex_ = std::move(index);
  return *addIndex_;
}

void TDataValidationList::AddUntouchedRange(TDataValidation& v, const TXlsCellRange& range) {
  // The index must already exist, and the range must meet no footprint. AddValidation checks both
  // before calling.
  TAddIndex& index = *addIndex_;
  auto added = TExcelRange::FromCellRange(range, false);
  const TExcelRange& r = *added;
  index.AddCells(r);
  if (!v.Ranges().Settings().JoinOnAdd) {
    index.AddEdges(v, *added, index.NextOrder++);
    v.Ranges().Add(std::move(added));
    return;
  }
  // The range meets none of v's, so a range it may join touches it along a
  // whole edge: the same columns just above or below it, or the same rows
  // just left or right of it. The last such range in v's order wins.
  const TEdgeKey keys[] = {{&v, BottomEdge, r.FirstCol, r.LastCol, r.FirstRow - 1},
                           {&v, TopEdge, r.FirstCol, r.LastCol, r.LastRow + 1},
                           {&v, RightEdge, r.FirstRow, r.LastRow, r.FirstCol - 1},
                           {&v, LeftEdge, r.FirstRow, r.LastRow, r.LastCol + 1}};
  TPlacedRange best{0, nullptr};
  for (const TEdgeKey& key : keys) {
    const auto [from, to] = index.Edges.equal_range(key);
    for (auto it = from; it != to; ++it) {
      const TPlacedRange& placed = it->second;
      const TExcelRange& p = *placed.Range;
      // The key only nominates a candidate. The live range must still have this edge, which an
      // entry whose range has grown since fails.
      const bool joins = key.Side <= TopEdge
                             ? p.FirstCol == r.FirstCol && p.LastCol == r.LastCol &&
                                   (key.Side == BottomEdge ? p.LastRow : p.FirstRow) == key.Across
                             : p.FirstRow == r.FirstRow && p.LastRow == r.LastRow &&
                                   (key.Side == RightEdge ? p.LastCol : p.FirstCol) == key.Across;
      if (joins && (!best.Range || placed.Order > best.Order)) best = placed;
    }
  }
  if (!best.Range) {
    index.AddEdges(v, *added, index.NextOrder++);
    v.Ranges().Add(std::move(added));
    return;
  }
  TExcelRange& p = *best.Range;
  // Matching columns mean the join is above or below, so the rows grow. Otherwise the join is at
  // the side, so the columns grow.
  if (p.FirstCol == r.FirstCol && p.LastCol == r.LastCol) {
    p.FirstRow = std::min(p.FirstRow, r.FirstRow);
    p.LastRow = std::max(p.LastRow, r.LastRow);
  } else {
    p.FirstCol = std::min(p.FirstCol, r.FirstCol);
    p.LastCol = std::max(p.LastCol, r.LastCol);
  }
  // The grown range keeps its Order, so it stays in its place against later joins.
  index.AddEdges(v, p, best.Order);
}

TDataValidation& TDataValidationList::Items(int32_t index) const {
  if (index < 0 || index >= Count()) DzvRaiseXlsError(XlsMsg::InternalError);
  // The caller gets a writable rule, so any change it makes to ranges or definition would leave
  // the index stale.
  DropAddIndex();
  return *items_[static_cast<size_t>(index)];
}

int32_t TDataValidationList::Add(std::unique_ptr<TDataValidation> validation) {
  DropAddIndex();
  items_.push_back(std::move(validation));
  return Count() - 1;
}

void TDataValidationList::Clear() {
  DropAddIndex();
  items_.clear();
  dvalData_.clear();
}

void TDataValidationList::LoadDVal(const TxBaseRecord& record) {
  if (record.Data.size() < static_cast<size_t>(DValDataSize)) RaiseBadRecord();
  // Only the fixed-size head is kept. The record count after it is not stored, because
  // SaveToStream writes a fresh one.
  dvalData_.assign(record.Data.begin(), record.Data.begin() + DValDataSize);
}

void TDataValidationList::CopyFrom(const TDataValidationList& source) {
  // Copying into itself raises. Clones are appended to the rules already here, and this list's
  // header stays unless the source has one.
  if (&source == this) DzvRaiseXlsError(XlsMsg::InternalError);
  DropAddIndex();
  if (source.HasDValData()) dvalData_ = source.dvalData_;
  for (const auto& v : source.items_) items_.push_back(v->Clone());
}

void TDataValidationList::EnsureDValData() {
  if (!dvalData_.empty()) return;
  dvalData_.assign(DValDataSize, 0);
  // A default header is zeros up to byte 10 and 0xFF from there to the end.
  std::fill(dvalData_.begin() + 10, dvalData_.end(), 0xFF);
}

void TDataValidationList::RemoveEmpty() {
  // The index is dropped only when a rule was actually removed.
  if (std::erase_if(items_, [](const auto& v) { return v->Ranges().Count() == 0; }) > 0) DropAddIndex();
}

void TDataValidationList::ClearRange(const TXlsCellRange& block, bool dropDValWhenEmpty) {
  DropAddIndex();
  bool changed = false;
  for (auto& v : items_) changed |= v->Ranges().ClearRange(block);
  if (changed) RemoveEmpty();
  // With the flag set, the header goes once no rule is left.
  if (dropDValWhenEmpty && items_.empty()) dvalData_.clear();
}

void TDataValidationList::AddValidation(const TXlsCellRange& range, const TDataValidationInfo& info,
                                        const TDataValidationContext& context, bool fromFile,
                                        bool dropDValWhenEmpty, const TXlsCellRange* baseCell) {
  // The rule is made first: a formula that does not parse leaves the list
  // as it was.
  auto candidate = TDataValidation::CreateFromInfo(info, context, fromFile, baseCell ? baseCell : &range);
  // Building or reusing the index, then testing for overlap, decides the path. Overlap means cells
  // must be taken from other rules, which the fast path cannot follow.
  if (AddIndex().MeetsCells(range)) {
    // The range takes cells from rules: the lists change in ways the index
    // does not follow.
    ClearRange(range, dropDValWhenEmpty);
    for (auto& v : items_)
      if (v->SameDefinition(*candidate)) {
        v->AddRange(range);
        return;
      }
    EnsureDValData();
    candidate->AddRange(range);
    items_.push_back(std::move(candidate));
    return;
  }
  TAddIndex& index = *addIndex_;
  // The same drop of an empty list's header ClearRange would do, kept on the fast path.
  if (dropDValWhenEmpty && items_.empty()) dvalData_.clear();
  auto& equal = index.Definitions[DefinitionHash(*candidate)];
  for (TDataValidation* v : equal)
    if (v->SameDefinition(*candidate)) {
      AddUntouchedRange(*v, range);
      return;
    }
  EnsureDValData();
  TDataValidation& added = *candidate;
  items_.push_back(std::move(candidate));
  // The new rule joins its hash bucket, so later adds of the same definition find it. The pointer
  // stays valid because the rule lives in a unique_ptr.
  equal.push_back(&added);
  AddUntouchedRange(added, range);
}

bool TDataValidationList::GetInfoAtCell(int32_t row, int32_t col, const TDataValidationContext& context,
                                        bool useBaseCell, TDataValidationInfo& info, TXlsCellRange& range) const {
  // The first rule in list order that covers the cell wins. row and col are in FindCellRange's
  // coordinates, not InvalidRuleAtCell's 1-based ones.
  for (const auto& v : items_)
    if (v->FindCellRange(row, col, range)) {
      info = v->GetInfo(context, useBaseCell);
      return true;
    }
  info = TDataValidationInfo::Empty();
  range = TXlsCellRange();
  return false;
}

int32_t TDataValidationList::InvalidRuleAtCell(IWorkbookApi& api, const TDataValidationContext& context,
                                               int32_t sheet, int32_t row, int32_t col) const {
  TXlsCellRange range;
  // Only the first rule covering the cell is checked. The result is its index when the cell fails,
  // and -1 when it passes or no rule covers it.
  for (int32_t i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)]->FindCellRange(row - 1, col - 1, range))
      return items_[static_cast<size_t>(i)]->CheckCell(api, context, sheet, row, col) ? -1 : i;
  return -1;
}

// Bit 0 of the first header byte holds the setting, and it reads false when no header exists.
bool TDataValidationList::GetDisablePrompts() const { return HasDValData() && (dvalData_[0] & 1) != 0; }

void TDataValidationList::SetDisablePrompts(bool value) {
  // Setting the value creates the default header first, so setting false still adds a header.
  EnsureDValData();
  dvalData_[0] = static_cast<uint8_t>(value ? dvalData_[0] | 1 : dvalData_[0] & ~1);
}

namespace {
int32_t Get32(const plat::TBytes& d, size_t pos) {
  // Little-endian. A header too short for the offset reads 0, so a list with no header reports
  // windows of 0.
  if (d.size() < pos + 4) return 0;
  return static_cast<int32_t>(d[pos] | (d[pos + 1] << 8) | (d[pos + 2] << 16) | (static_cast<uint32_t>(d[pos + 3]) << 24));
}
void Set32(plat::TBytes& d, size_t pos, int32_t value) {
  for (int i = 0; i < 4; ++i) d[pos + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}
void CheckWindow(int32_t value) {
  // Values outside 0 to 65535 raise core error 5 with the name and both limits.
  if (value < 0 || value > 65535) DzvRaiseCoreError(5, {plat::UString(u"xyWindow"), value, 0, 65535});
}
}  // namespace

int32_t TDataValidationList::GetXWindow() const { return Get32(dvalData_, 2); }
int32_t TDataValidationList::GetYWindow() const { return Get32(dvalData_, 6); }
void TDataValidationList::SetXWindow(int32_t value) {
  CheckWindow(value);
  EnsureDValData();
  Set32(dvalData_, 2, value);
}
void TDataValidationList::SetYWindow(int32_t value) {
  CheckWindow(value);
  EnsureDValData();
  Set32(dvalData_, 6, value);
}
void TDataValidationList::ResetDropDownObject() {
  // Bytes 10 to 13 go back to 0xFF, and only when a header exists.
  if (HasDValData()) std::fill(dvalData_.begin() + 10, dvalData_.begin() + 14, 0xFF);
}

void TDataValidationList::SaveToStream(IDataStream& writer, const TDataValidationContext& context,
                                       const TXlsCellRange* block) {
  // Empty rules are removed first, so the count in the header covers only records actually
  // written.
  RemoveEmpty();
  int32_t records = 0;
  for (const auto& v : items_) records += v->RecordCount(block);
  if (records == 0) return;
  // A file with rules but no DVAL read gets the default one.
  EnsureDValData();
  // The header record holds the kept bytes plus a 4-byte total of the rule records that follow it.
  writer.WriteRecordHeader(DValId, static_cast<uint16_t>(dvalData_.size() + 4));
  writer.WriteBytes(dvalData_, static_cast<int32_t>(dvalData_.size()));
  writer.WriteUInt32(static_cast<uint32_t>(records));
  for (const auto& v : items_) v->SaveToStream(writer, context, block);
}

int64_t TDataValidationList::TotalSize(const TDataValidationContext& context, const TXlsCellRange* block) {
  RemoveEmpty();
  int64_t sum = 0;
  for (const auto& v : items_) sum += v->TotalSize(context, block);
  if (sum == 0) return 0;
  // The 8 bytes are the header record's own 4-byte record header plus its 4-byte count.
  return sum + DValDataSize + 8;
}

// Sheet edits.

namespace {
// Ranges move only when the edit is on the rule's own sheet. Formulas are adjusted on every call,
// since they may refer to the edited sheet.
bool OnOwnSheet(const TSheetInfo& sheetInfo) { return sheetInfo.InsSheet == sheetInfo.SourceSheet; }
}  // namespace

std::vector<TParsedTokenList*> TDataValidation::Formulas() {
  std::vector<TParsedTokenList*> result;
  // Only formulas that exist are returned, so callers need no null check.
  for (TParsedTokenList* f : {Formula1.get(), Formula2.get()})
    if (f) result.push_back(f);
  return result;
}

void TDataValidation::ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const TSheetInfo& sheetInfo,
                                         int32_t colCount) {
  if (OnOwnSheet(sheetInfo)) ranges_.ArrangeInsertRange(block, rowCount, sheetInfo, colCount);
  for (TParsedTokenList* tokens : Formulas())
    TTokenManipulator::ArrangeInsertRange(*tokens, block, -1, nullptr, false, sheetInfo, 0, 0, colCount, rowCount,
                                          -1);
}

void TDataValidation::MoveRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo,
                                int32_t destCol) {
  // Unlike ArrangeInsertRange, the ranges are moved without checking the sheet.
  ranges_.MoveRange(source, destRow, sheetInfo, destCol);
  for (TParsedTokenList* tokens : Formulas())
    TTokenManipulator::ArrangeMoveRange(*tokens, source, -1, nullptr, sheetInfo, destCol, destRow, -1);
}

void TDataValidation::InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo,
                                         TDvInsertMode insertMode, TDvCopyMode copyMode, int32_t colCount,
                                         int32_t rowCount, int32_t destCol) {
  // Insert modes 0 and 1 do not shift cells. Other modes first make room at the block offset by
  // the destination and mode.
  const bool shifts = insertMode != 0 && insertMode != 1;
  if (shifts) ArrangeInsertRange(source.OffsetForInsertMode(destRow, destCol, insertMode), rowCount, sheetInfo, colCount);
  // Copy mode 2, or an edit on another sheet, shifts only and copies no ranges.
  if (copyMode == 2 || !OnOwnSheet(sheetInfo)) return;
  TExcelRange bounds;
  ranges_.InsertAndCopyRange(source, destRow, bounds, colCount, rowCount, destCol, shifts);
}

void TDataValidation::MarkReferencedNames(TCoreDeletedRanges& deleted) const {
  // Names used by either formula are marked, so deleting them is seen as unsafe.
  for (const auto* f : {&Formula1, &Formula2})
    if (*f) TTokenManipulator::MarkReferencedNames(**f, deleted);
}

void TDataValidationList::InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow,
                                             const TSheetInfo& sheetInfo, TDvInsertMode insertMode,
                                             TDvCopyMode copyMode, int32_t colCount, int32_t rowCount,
                                             int32_t destCol) {
  // The edit changes ranges, so the index is dropped first, and rules left empty are removed
  // afterwards.
  DropAddIndex();
  for (auto& v : items_)
    v->InsertAndCopyRange(source, destRow, sheetInfo, insertMode, copyMode, colCount, rowCount, destCol);
  RemoveEmpty();
}

void TDataValidationList::CopyBlock(const TXlsCellRange& source, int32_t destRow, int32_t destCol) {
  DropAddIndex();
  for (auto& v : items_) v->Ranges().CopyBlock(source, destRow, destCol);
  RemoveEmpty();
}

void TDataValidationList::DeleteRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& sheetInfo,
                                      int32_t colCount) {
  DropAddIndex();
  for (auto& v : items_) v->DeleteRange(range, rowCount, sheetInfo, colCount);
  RemoveEmpty();
}

void TDataValidationList::MoveRange(const TXlsCellRange& source, int32_t destRow, const TSheetInfo& sheetInfo,
                                    int32_t destCol) {
  DropAddIndex();
  for (auto& v : items_) v->MoveRange(source, destRow, sheetInfo, destCol);
  RemoveEmpty();
}

void TDataValidationList::ArrangeFormulasFromOtherSheet(const TXlsCellRange& block, int32_t rowCount,
                                                        int32_t colCount, const TSheetInfo& sheetInfo) {
  DropAddIndex();
  // Unlike the other edits, this does not remove rules left with no ranges.
  for (auto& v : items_) v->ArrangeInsertRange(block, rowCount, sheetInfo, colCount);
}

void TDataValidationList::MoveFormulasFromOtherSheet(const TXlsCellRange& source, int32_t destRow, int32_t destCol,
                                                     const TSheetInfo& sheetInfo) {
  DropAddIndex();
  for (auto& v : items_) v->MoveRange(source, destRow, sheetInfo, destCol);
}

void TDataValidationList::MarkReferencedNames(TCoreDeletedRanges& deleted) const {
  for (const auto& v : items_) v->MarkReferencedNames(deleted);
}

}  // namespace dzv
