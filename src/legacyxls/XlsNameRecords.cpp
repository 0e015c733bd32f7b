/*
 * Builds and edits NAME records as raw byte bodies laid out as a 14-byte fixed header, then the
 * name's option byte and characters, then the parsed formula tokens. TNameRecord reads every field
 * straight from Data by offset, so TokensStart has to be derived from the stored name length and
 * width before any token can be read. Row, column and sheet changes each run a token walk over the
 * formula bytes and adjust the sheet word. TNameRecordList applies each change to every name, and
 * deletes or copies names when sheets go or are duplicated.
 */
#include "legacyxls/XlsNameRecords.h"

#include <cstring>

#include "legacyxls/ExcelString.h"
#include "legacyxls/XlsFormulaParser.h"
#include "legacyxls/XlsFormulaText.h"
#include "legacyxls/XlsTokenFixups.h"

namespace legacyxls {

namespace xlsnamerecords {

// Size of the fixed header; the name's option byte sits at this offset and its characters start
// one byte later.
constexpr size_t kNameOptions = 14;

// Strips characters at or below a space from both ends, so a formula of only blanks counts as
// empty.
plat::UString Trimmed(plat::UStringView s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return plat::UString(s.substr(b, e - b));
}

}  // namespace xlsnamerecords

using namespace xlsnamerecords;

std::unique_ptr<TNameRecord> TNameRecord::CreateFromData(const TXlsNamedRange& Range, plat::UStringView SheetName,
                                                         TFormulaResolver* CellList) {
  // nameBytes starts with one length byte, which is skipped below because the header keeps the
  // length at byte 3 instead.
  const TExcelString name(1, Range.Name);
  plat::TBytes nameBytes(static_cast<size_t>(name.TotalSize()));
  name.CopyToPtr(nameBytes, 0);
  plat::TBytes tokens;
  if (!Trimmed(Range.RangeFormula).empty()) {
    TParseString parser(Range.RangeFormula, CellList, true, SheetName, 1);
    parser.Parse();
    // The parser's size includes a 2-byte length that CopyToPtrNoLen leaves out, so the token
    // buffer is two bytes smaller.
    tokens.resize(static_cast<size_t>(parser.TotalSize() - 2));
    if (!tokens.empty()) parser.CopyToPtrNoLen(tokens, 0);
  }
  // The buffer is zero-filled, so a global name (NameSheetIndex below 0) keeps 0 in words 6 and 8,
  // which RangeSheet reads as -1.
  plat::TBytes body(kNameOptions + (nameBytes.size() - 1) + tokens.size(), 0);
  SetWord(body, 0, static_cast<uint16_t>(Range.OptionFlags));
  SetByte(body, 3, static_cast<uint8_t>(name.StrLen));
  SetWord(body, 4, static_cast<uint16_t>(tokens.size()));
  if (Range.NameSheetIndex >= 0) {
    // Sheets are stored 1-based: index 2 is stored as 3.
    SetWord(body, 6, static_cast<uint16_t>(Range.NameSheetIndex + 1));
    SetWord(body, 8, static_cast<uint16_t>(Range.NameSheetIndex + 1));
  }
  std::memcpy(body.data() + kNameOptions, nameBytes.data() + 1, nameBytes.size() - 1);
  if (!tokens.empty()) std::memcpy(body.data() + kNameOptions + nameBytes.size() - 1, tokens.data(), tokens.size());
  return std::make_unique<TNameRecord>(kId, std::move(body));
}

plat::UString TNameRecord::Name() const {
  // The wide flag is bit 0 of the option byte; a wide name takes 2 bytes per character, otherwise
  // each byte widens to one character.
  const size_t len = GetByte(Data, 3);
  const bool wide = (GetByte(Data, kNameOptions) & 1) != 0;
  plat::UString s(len, u' ');
  for (size_t i = 0; i < len; ++i)
    s[i] = wide ? static_cast<char16_t>(Word(kNameOptions + 1 + 2 * i)) : GetByte(Data, kNameOptions + 1 + i);
  return s;
}

size_t TNameRecord::TokensStart() const {
  const size_t len = GetByte(Data, 3);
  const bool wide = (GetByte(Data, kNameOptions) & 1) != 0;
  // For example, a wide name of 5 characters gives 15 + 10 = 25.
  return kNameOptions + 1 + len * (wide ? 2 : 1);
}

size_t TNameRecord::TokensEnd() const {
  const size_t end = TokensStart() + FormulaLength();
  // A stored formula length that runs past the record means the record is corrupt.
  if (end > Data.size()) RaiseInvalidRecords();
  return end;
}

uint8_t TNameRecord::FirstToken() const {
  // With no tokens, 0 is returned, which matches neither 3-D reference id, so the bound readers
  // answer -1.
  if (FormulaLength() == 0) return 0;
  return GetByte(Data, TokensStart());
}

void TNameRecord::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                           const TSheetInfo& SheetInfo) {
  try {
    FixTokensInsert(Data, TokensStart(), TokensEnd(), false, SheetInfo, aRowPos, aRowCount, aColPos, aColCount, 0, 0);
  } catch (const ETokenException& e) {
    // Token errors are reported with the name's text and the offending token.
    RaiseXls(msg::ErrBadName, {Name(), static_cast<int32_t>(e.Token)});
  }
}

void TNameRecord::ArrangeInsertSheets(int32_t FirstSheet, int32_t SheetCount) {
  // Only local names at or after FirstSheet move; a negative SheetCount (from DeleteSheets) moves
  // them back, and the checked increment enforces the limit.
  if (RangeSheet() >= 0 && RangeSheet() >= FirstSheet) IncWordChecked(Data, 8, SheetCount, 65001);
}

TNameRecord* TNameRecord::ArrangeCopySheet(const TSheetInfo& SheetInfo) {
  try {
    FixTokensSheetCopy(Data, TokensStart(), TokensEnd(), SheetInfo);
  } catch (const ETokenException& e) {
    RaiseXls(msg::ErrBadName, {Name(), static_cast<int32_t>(e.Token)});
  }
  // The copy becomes local to the inserted sheet, 1-based.
  SetWordAt(8, static_cast<uint16_t>(SheetInfo.InsSheet + 1));
  return this;
}

int32_t TNameRecord::RefersToSheet(const TGetSheet& GetSheet) const {
  const uint8_t id = ptg::BaseId(FirstToken());
  if (FormulaLength() < 3 || (id != ptg::Ref3d && id != ptg::Area3d)) return -1;
  // The word after the token id is the sheet reference that GetSheet resolves.
  return GetSheet(Word(TokensStart() + 1));
}

int32_t TNameRecord::Bound(int which) const {
  const uint8_t id = ptg::BaseId(FirstToken());
  const size_t t = TokensStart();
  if (id == ptg::Area3d && FormulaLength() >= 11) {
    if (which < 2) return Word(t + 3 + 2 * static_cast<size_t>(which));
    // In an area token, rows are at +3 and +5 and columns at +7 and +9; only the low 8 bits of a
    // column word are returned. A which of 0 or 1 reads a row, 2 or 3 a column.
    return Word(t + 7 + 2 * static_cast<size_t>(which - 2)) & 0xFF;
  }
  if (id == ptg::Ref3d && FormulaLength() >= 7) return which < 2 ? Word(t + 3) : (Word(t + 5) & 0xFF);
  return -1;
}

void TNameRecord::SetBound(int which, int32_t v) {
  const size_t t = TokensStart();
  // A single-cell reference is first widened into an area over the same cell, so any of the four
  // bounds can then be set.
  if (ptg::BaseId(FirstToken()) == ptg::Ref3d && FormulaLength() >= 7) {
    const uint16_t row = Word(t + 3), col = Word(t + 5);
    plat::TBytes body(Data.size() + 4);
    std::memcpy(body.data(), Data.data(), t + 7);
    // The bytes after the reference shift 4 places to make room for the second row and column.
    std::memcpy(body.data() + t + 11, Data.data() + t + 7, Data.size() - t - 7);
    SetWord(body, 4, static_cast<uint16_t>(FormulaLength() + 4));
    // Adding one to the id byte gives the area id that the check below expects.
    SetByte(body, t, static_cast<uint8_t>(GetByte(body, t) + 1));
    SetWord(body, t + 5, row);
    SetWord(body, t + 7, col);
    SetWord(body, t + 9, col);
    Data = std::move(body);
  }
  // TokensStart is unchanged by the widening, because the name bytes before it are not touched.
  if (ptg::BaseId(FirstToken()) != ptg::Area3d || FormulaLength() < 11) return;
  if (which < 2)
    SetWordAt(t + 3 + 2 * static_cast<size_t>(which), static_cast<uint16_t>(v));
  else
    SetWordAt(t + 7 + 2 * static_cast<size_t>(which - 2), static_cast<uint16_t>(v & 0xFF));
}

void TNameRecordList::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                               const TSheetInfo& SheetInfo) {
  for (int32_t i = 0; i < Count(); ++i)
    if (TNameRecord* n = Items(i)) n->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

void TNameRecordList::ArrangeInsertSheets(int32_t FirstSheet, int32_t SheetCount) {
  for (int32_t i = 0; i < Count(); ++i)
    if (TNameRecord* n = Items(i)) n->ArrangeInsertSheets(FirstSheet, SheetCount);
}

void TNameRecordList::DeleteSheets(int32_t SheetIndex, int32_t SheetCount) {
  // Walks backwards, so Delete(i) never shifts a name that is still to be visited.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TNameRecord* n = Items(i);
    if (!n) continue;
    // For example, deleting sheets 2 and 3 removes names local to them, moves a name on sheet 5 to
    // sheet 3, and leaves sheet 1's names alone.
    if (n->RangeSheet() >= SheetIndex && n->RangeSheet() < SheetIndex + SheetCount) Delete(i);
    else n->ArrangeInsertSheets(SheetIndex, -SheetCount);
  }
}

void TNameRecordList::InsertSheets(int32_t CopyFrom, int32_t BeforeSheet, int32_t SheetCount,
                                   const TSheetInfo& SheetInfo) {
  TSheetInfo info = SheetInfo;
  // The count is taken first, so copies appended during the loop are not visited again.
  const int32_t existing = Count();
  for (int32_t i = 0; i < existing; ++i) {
    TNameRecord* n = Items(i);
    if (!n) continue;
    // A global name qualifies when its first 3-D reference resolves to info.FormulaSheet.
    if (CopyFrom >= 0 && (n->RangeSheet() == CopyFrom ||
                          (n->RangeSheet() == -1 && info.GetSheet && n->RefersToSheet(info.GetSheet) == info.FormulaSheet)))
      for (int32_t k = 0; k < SheetCount; ++k) {
        info.InsSheet = BeforeSheet + k;
        std::unique_ptr<TBaseRecord> copy = TBaseRecord::CopyTo(n);
        // Each copy is already made local to BeforeSheet + k and is not shifted afterwards; only
        // the original moves.
        static_cast<TNameRecord*>(copy.get())->ArrangeCopySheet(info);
        TBaseRecordList::Add(std::move(copy));
      }
    n->ArrangeInsertSheets(BeforeSheet, SheetCount);
  }
}

}  // namespace legacyxls
