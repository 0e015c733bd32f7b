/*
 * Reads, builds, sizes, writes and adjusts a BIFF8 NAME record: option flags, shortcut key, sheet
 * scope, name text, parsed formula and four optional texts, plus a NAMECMT record after it for a
 * comment. Loading parses the 14-byte fixed part, then the name, the formula through the BIFF8
 * formula reader and the texts, attaching the name to any error raised. Saving encodes the formula
 * first so that the header can carry its size, and writes the texts in the order loading reads
 * them. The Arrange methods rewrite the formula's references when cells or sheets move, turning
 * token failures into a message that names the defined name.
 */
#include "engine/biff8/NameRecord.h"

#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/FormulaValue.h"
#include "engine/core/SaveData.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/Biff8FormulaReader.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/KeptBiff8Formula.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokenException.h"
#include "engine/formulas/TokenManipulator.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

constexpr int32_t kErrorName = 29;
constexpr int32_t kUnreadableNameTrace = 0x0704;

// Option byte and characters; nothing for an empty text.
int32_t TextBytes(plat::UStringView text) {
  // An empty text takes no option byte either, as WriteText writes nothing for it; "Data" is 1 + 4
  // = 5 bytes, or 1 + 8 when IsWide holds.
  if (text.empty()) return 0;
  return 1 + static_cast<int32_t>(text.size()) * (IsWide(text) ? 2 : 1);
}

void WriteText(IDataStream& writer, plat::UStringView text) {
  if (text.empty()) return;
  const bool wide = IsWide(text);
  writer.WriteByte(wide ? 1 : 0);
  for (char16_t c : text) {
    if (wide)
      writer.WriteUInt16(c);
    else
      writer.WriteByte(static_cast<uint8_t>(c));
  }
}

void CheckLength(plat::UStringView text) {
  if (text.size() > TNameRecord::kMaxNameLength) DzvRaiseCoreError(156, {TNameRecord::kMaxNameLength});
}

// Option byte and count characters at pos; size is the bytes taken.
plat::UString ReadText(std::span<const uint8_t> body, int64_t pos, int32_t count, int64_t& size) {
  plat::UString text;
  ReadBiff8UnicodeString(false, body, pos, size, text, count, true);
  return text;
}

uint8_t ShortcutByte(const plat::UString& shortcut) {
  // Only a single ASCII letter is kept; any other shortcut is written as 0, meaning none.
  if (shortcut.size() != 1) return 0;
  const char16_t c = shortcut[0];
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ? static_cast<uint8_t>(c) : 0;
}

int32_t FormulaSize(const TParsedTokenList* formula) {
  return formula ? TTokenManipulator::GetBiff8FormulaSize(*formula, FormulaKindName) : 0;
}

}  // namespace

TNameRecord::TNameRecord() : Formula(std::make_unique<TParsedTokenList>()) {}
TNameRecord::~TNameRecord() = default;

std::unique_ptr<TNameRecord> TNameRecord::LoadFromBiff8(IFormulaNameList* names, int32_t id,
                                                        std::span<const uint8_t> body, TFunctionCache& cache) {
  auto r = std::make_unique<TNameRecord>();
  r->Id = id;
  // The fixed part: options at 0, shortcut at 2, name length at 3, formula size at 4, sheet index
  // at 8 and the four text lengths at 10 to 13.
  if (body.size() < 14) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // A refusal names the name whose record it stopped at.
  try {
    try {
      r->OptionFlags = BytesGetUInt16(body, 0);
      if (body[2] != 0) r->KeyboardShortcut = plat::UString(1, static_cast<char16_t>(body[2]));
      const int32_t cch = body[3];
      const int32_t cce = BytesGetUInt16(body, 4);
      int64_t n = 0;
      // n counts the option byte and characters of the name, so the formula starts right after it,
      // or at 14 when cch is 0.
      if (cch != 0) r->name_ = ReadText(body, 14, cch, n);
      const int64_t formulaStart = 14 + n;
      // A body ending with the name has no formula and keeps the empty list from the constructor;
      // a formula running past the body is invalid.
      if (static_cast<int64_t>(body.size()) > formulaStart) {
        if (formulaStart + cce > static_cast<int64_t>(body.size())) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
        TFormulaConvertBiff8ToInternal context;
        const plat::UString shown = BuiltInNameToXlsx(r->name_);
        context.NameText = &shown;
        // A formula with a token the engine does not read keeps its bytes (and
        // writes them back); it evaluates to #NAME?.
        const TSingleFormulaValue unreadable = TSingleFormulaValue::FromError(ErrName);
        context.KeepUnreadableAs = &unreadable;
        r->Formula = ConvertBiff8ToTokens(context, names, -1, -1, cache, false, body,
                                          static_cast<int32_t>(formulaStart), cce);
        if (KeptBiff8FormulaOf(r->Formula.get()) != nullptr && DudoZovTrace::HasListener())
          DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
              kUnreadableNameTrace, u"The formula of the name \"" + shown +
                                        u"\" cannot be read: it is kept as read and evaluates to #NAME?."));
      }
      // The stored index is 1-based with 0 for no sheet, so a global name gets -1; saving adds the
      // 1 back.
      r->SheetIndex = BytesGetUInt16(body, 8) - 1;
      int64_t pos = formulaStart + cce;
      plat::UString* texts[4] = {&r->CustomMenu, &r->Description, &r->HelpTopic, &r->StatusText};
      // Each nonzero length in bytes 10 to 13 reads one text in turn; once the body is used up the
      // remaining texts stay empty instead of failing.
      for (int32_t i = 0; i < 4; ++i) {
        const int32_t length = body[10 + static_cast<size_t>(i)];
        if (length == 0 || pos >= static_cast<int64_t>(body.size())) continue;
        int64_t size = 0;
        *texts[i] = ReadText(body, pos, length, size);
        pos += size;
      }
    } catch (const plat::ERangeError&) {
      // A read past the body's end surfaces as a range error and becomes the invalid-file message.
      DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    }
  } catch (...) {
    if (r->name_.empty()) throw;
    DzvRethrowAt(u"defined name \"" + BuiltInNameToXlsx(r->name_) + u"\"");
  }
  // Every loaded record leaves with a non-null Formula, even when the conversion gave none.
  if (!r->Formula) r->Formula = std::make_unique<TParsedTokenList>();
  return r;
}

std::unique_ptr<TNameRecord> TNameRecord::CreateFromRange(const TXlsNamedRange& range, IFormulaWorkbook& workbook) {
  auto r = std::make_unique<TNameRecord>();
  r->Formula = GetNamedRangeTokens(range, workbook, 1);
  if (!r->Formula) r->Formula = std::make_unique<TParsedTokenList>();
  r->OptionFlags = range.Options;
  r->SheetIndex = range.ScopeSheet - 1;
  r->name_ = range.Name;
  r->Comment = range.Comment;
  return r;
}

std::unique_ptr<TNameRecord> TNameRecord::CreateEmpty(const plat::UString& name, int32_t sheetIndex) {
  auto r = std::make_unique<TNameRecord>();
  r->name_ = name;
  r->SheetIndex = sheetIndex;
  return r;
}

std::unique_ptr<TNameRecord> TNameRecord::CreateMacroFunction(const plat::UString& name, bool hidden) {
  auto r = CreateEmpty(name, -1);
  if (hidden) {
    r->OptionFlags = 0x000B;
    std::vector<TTokenPtr> tokens;
    tokens.push_back(MakeToken<TErrDataToken>(kErrorName));
    r->Formula = std::make_unique<TParsedTokenList>(std::move(tokens));
  } else {
    r->OptionFlags = 0x000E;
  }
  return r;
}

void TNameRecord::SetName(const plat::UString& name) {
  // A new name that differs only in case is ignored, so "total" over "Total" keeps "Total".
  if (StrToUpperInvariant(name) != StrToUpperInvariant(name_)) name_ = name;
}

bool TNameRecord::IsBuiltIn() const {
  bool builtIn = false;
  // Built-in when the option flag says so, or when the name validates as a built-in one whatever
  // the flags.
  return (OptionFlags & kOptionBuiltIn) != 0 || (IsValidNamedRangeName(name_, builtIn) && builtIn);
}

bool TNameRecord::HasFormula() const { return Formula && !Formula->IsEmpty(); }

std::unique_ptr<TBaseRecord> TNameRecord::ShallowClone() const { return std::make_unique<TNameRecord>(); }

std::unique_ptr<TNameRecord> TNameRecord::CloneWithoutFormula() const {
  auto r = std::make_unique<TNameRecord>();
  r->Id = Id;
  r->OptionFlags = OptionFlags;
  r->name_ = name_;
  r->Comment = Comment;
  r->ListIndex = ListIndex;
  r->KeyboardShortcut = KeyboardShortcut;
  r->SheetIndex = SheetIndex;
  r->CustomMenu = CustomMenu;
  r->Description = Description;
  r->HelpTopic = HelpTopic;
  r->StatusText = StatusText;
  return r;
}

std::unique_ptr<TBaseRecord> TNameRecord::Clone(TSheetInfo* sheetInfo) const {
  auto r = CloneWithoutFormula();
  r->ListIndex = -1;
  const bool between = sheetInfo && sheetInfo->CopiesBetweenWorkbooks();
  // The formula is cloned for another workbook, with the destination's function cache, only when
  // sheetInfo says the copy goes between workbooks.
  if (Formula) r->Formula = Formula->Clone(between, between ? sheetInfo->DestFunctionCache : nullptr);
  r->UnparsedFormula = UnparsedFormula;
  return r;
}

std::unique_ptr<TNameRecord> TNameRecord::CloneForSheet(int32_t sheetIndex, const TSheetInfo& info) const {
  std::unique_ptr<TNameRecord> r(static_cast<TNameRecord*>(Clone(const_cast<TSheetInfo*>(&info)).release()));
  r->SheetIndex = sheetIndex;
  r->ArrangeCopySheet(info);
  // Set again because ArrangeCopySheet overwrites SheetIndex with info.InsSheet.
  r->SheetIndex = sheetIndex;
  return r;
}

int32_t TNameRecord::TotalSizeNoHeaders() const {
  // A formula that never parsed is written as #REF!: two bytes.
  int32_t n = (UnparsedFormula.empty() ? FormulaSize(Formula.get()) : 2) + 14 + TextBytes(name_);
  // The four texts follow the name and formula, each costing its option byte and characters when
  // not empty.
  for (const plat::UString* t : {&CustomMenu, &Description, &HelpTopic, &StatusText}) n += TextBytes(*t);
  return n;
}

int32_t TNameRecord::TotalSize() const {
  // 4 is the NAME header; a comment adds a NAMECMT record: its 4-byte header, 16 fixed bytes, then
  // the name and comment again.
  int32_t n = TotalSizeNoHeaders() + 4;
  if (!Comment.empty())
    n += 4 + 16 + TextBytes(name_) + TextBytes(plat::UStringView(Comment).substr(0, kMaxNameLength));
  return n;
}

void TNameRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t /*row*/) {
  // Every length is checked before anything is written, so an overlong text raises with none of
  // this record in the stream.
  CheckLength(name_);
  for (const plat::UString* t : {&CustomMenu, &Description, &HelpTopic, &StatusText}) CheckLength(*t);
  if (!Comment.empty()) CheckLength(Comment);
  plat::TBytes formula;
  int32_t cce = 0;
  if (!UnparsedFormula.empty()) {
    // A formula text that never parsed is #REF! in the BIFF8 form (the same
    // size as the #NAME? it evaluates to).
    std::vector<TTokenPtr> tokens;
    tokens.push_back(MakeToken<TErrDataToken>(ErrRef));
    EncodeTokensToBiff8(nullptr, TParsedTokenList(std::move(tokens)), FormulaKindName, formula, cce);
    if (DudoZovTrace::HasListener())
      DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
          kUnreadableNameTrace, u"The formula of the name \"" + BuiltInNameToXlsx(name_) +
                                    u"\" cannot be read: it is saved as #REF! in this format."));
  } else if (Formula) {
    EncodeTokensToBiff8(saveData ? saveData->FormulaNames : nullptr, *Formula, FormulaKindName, formula, cce);
  }

  // The header size comes from TotalSizeNoHeaders, which must agree byte for byte with what
  // follows.
  writer.WriteRecordHeader(static_cast<uint16_t>(Id), static_cast<uint16_t>(TotalSizeNoHeaders()));
  writer.WriteUInt16(static_cast<uint16_t>(OptionFlags));
  // Name length in the high byte and shortcut in the low one lands the shortcut at byte 2 and the
  // length at byte 3, where loading reads them.
  writer.WriteUInt16(static_cast<uint16_t>((name_.size() << 8) | ShortcutByte(KeyboardShortcut)));
  writer.WriteUInt16(static_cast<uint16_t>(cce));
  writer.WriteUInt16(0);
  writer.WriteUInt16(static_cast<uint16_t>(SheetIndex + 1));
  // One byte per text length, CustomMenu lowest, so they land at bytes 10 to 13 in the order
  // loading reads them.
  writer.WriteUInt32(static_cast<uint32_t>(CustomMenu.size() | (Description.size() << 8) | (HelpTopic.size() << 16) |
                                           (StatusText.size() << 24)));
  WriteText(writer, name_);
  writer.WriteBytes(formula, static_cast<int32_t>(formula.size()));
  for (const plat::UString* t : {&CustomMenu, &Description, &HelpTopic, &StatusText}) WriteText(writer, *t);

  if (Comment.empty()) return;
  // The NAMECMT body: the record id again, 10 zero bytes and the two lengths as words make the 16
  // fixed bytes, then both texts.
  writer.WriteRecordHeader(kNameCmtId, static_cast<uint16_t>(16 + TextBytes(name_) + TextBytes(Comment)));
  writer.WriteUInt16(kNameCmtId);
  const plat::TBytes zeros(10, 0);
  writer.WriteBytes(zeros, 10);
  writer.WriteUInt32(static_cast<uint32_t>(name_.size() | (Comment.size() << 16)));
  WriteText(writer, name_);
  WriteText(writer, Comment);
}

namespace {

template <typename F>
void Adjust(const plat::UString& name, F&& f) {
  try {
    f();
  } catch (const ETokenException& e) {
    // A token that cannot be adjusted becomes message 9 naming this defined name and the token.
    DzvRaiseXlsError(9, {name, e.Token});
  }
}

}  // namespace

void TNameRecord::ArrangeInsertRange(const TXlsCellRange& cellRange, int32_t rowMult, int32_t colMult,
                                     const TSheetInfo& info) {
  if (!HasFormula()) return;
  Adjust(name_, [&] {
    TTokenManipulator::ArrangeInsertRange(*Formula, cellRange, -1, nullptr, false, info, 0, 0, colMult, rowMult, -1);
  });
}

void TNameRecord::ArrangeMoveRange(const TXlsCellRange& sourceRange, int32_t newRow, int32_t newCol,
                                   const TSheetInfo& info) {
  if (!HasFormula()) return;
  Adjust(name_,
         [&] { TTokenManipulator::ArrangeMoveRange(*Formula, sourceRange, -1, nullptr, info, newCol, newRow, -1); });
}

void TNameRecord::ArrangeCopySheet(const TSheetInfo& info) {
  if (HasFormula()) Adjust(name_, [&] { TTokenManipulator::ArrangeSheetReferences(*Formula, info); });
  SheetIndex = info.InsSheet;
}

void TNameRecord::MarkReferencedNames(TCoreDeletedRanges& deleted) {
  if (HasFormula()) TTokenManipulator::MarkReferencedNames(*Formula, deleted);
}

void TNameRecord::RenameTable(const plat::UString& oldName, const plat::UString& newName) {
  if (Formula) Formula->RenameTable(oldName, newName);
}

void TNameRecord::ArrangeInsertSheets(int32_t position, int32_t delta) {
  // SheetIndex 0xFFFF and scopes before position stay; position 2 with delta 3 moves scope 4 to 7.
  if (SheetIndex == 0xFFFF || SheetIndex < position) return;
  const int32_t value = SheetIndex + delta;
  if (value > 0xFFFB) DzvRaiseXlsError(51, {value, 65531});
  SheetIndex = value;
}

int32_t TNameRecord::GetReferencedSheet(IAdjustReferences& references) const {
  // Only a one-token formula whose base id is 0x3A or 0x3B counts, and only when its external
  // sheet resolves to one local sheet; a span of sheets or any other formula gives -1.
  if (!Formula || Formula->Count() != 1) return -1;
  const TBaseParsedToken* token = Formula->GetToken(0);
  const int32_t baseId = token->GetBaseId();
  if (baseId != 0x3A && baseId != 0x3B) return -1;
  int32_t first = -1, last = -1;
  if (!references.GetLocalSheets(token->GetExternSheet(), first, last) || first != last) return -1;
  return first;
}

bool TNameRecord::HasExternalReferences(IAdjustReferences& references) const {
  return Formula && TTokenManipulator::HasExternalReferences(*Formula, references);
}

}  // namespace dzv
