/*
 * Parses and prints cell references in A1 and R1C1 notation, with an optional sheet qualifier
 * split off first. TryParseEx resets every field and splits off the sheet. It then hands the rest
 * to ParseA1Part, or to R1C1Reader, which reads the row part and then the column part. The free
 * helpers convert column letters and row digits within range limits. They also quote sheet names
 * that could read as references or hold other characters, and unquote them again. All reference
 * punctuation comes from the formula token table through Tok.
 */
#include "engine/core/CellAddress.h"

#include <algorithm>

#include "engine/core/DzvConsts.h"
#include "engine/core/CoreHelpers.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"
#include "engine/core/StrUtils.h"

namespace dzv {
namespace {

using plat::UString;
using plat::UStringView;

// Reference characters come from the formula token table.
char16_t Tok(int32_t index) { return FormulaTokenChar(index); }
char16_t Dollar() { return Tok(15); }
char16_t Quote() { return Tok(17); }
char16_t Bang() { return Tok(18); }

// One R or C part of an R1C1 reference at pos.
struct R1C1Part {
  bool present = false;
  bool absolute = false;
  int32_t value = -1;
  bool inSheet = true;  // row or column 1 .. count, as A1 texts allow
};

// pos is public so the caller can see where the parts ended and examine the text after them.
class R1C1Reader {
 public:
  R1C1Reader(UStringView text, int32_t limit) : text_(text), limit_(limit) {}
  size_t pos = 0;

  // A letter alone means base + 1 itself. A letter followed by digits is absolute, capped at count
  // + 1. Digits between Tok(37) and Tok(38), optionally preceded by Tok(23) to negate them, are an
  // offset from base + 1.
  R1C1Part ReadPart(char16_t letter, int32_t base, int32_t count) {
    R1C1Part part;
    const size_t start = pos;
    if (pos >= text_.size() || AsciiUpper(text_[pos]) != AsciiUpper(letter)) return part;
    Advance();
    part.absolute = true;
    bool negative = false;
    if (pos < text_.size() && text_[pos] == Tok(37)) {
      part.absolute = false;
      Advance();
      if (pos < text_.size() && text_[pos] == Tok(23)) {
        negative = true;
        Advance();
      }
    }
    int64_t value = 0;
    bool digits = false;
    // Digits stop being added once value passes MaxRowCount, so the 64-bit value cannot overflow;
    // any remaining digits stay unread.
    const int64_t stop = DzvConsts::MaxRowCount();
    while (pos < text_.size() && CharIsDigit(text_[pos])) {
      if (value > stop) break;
      value = value * 10 + (text_[pos] - u'0');
      digits = true;
      Advance();
    }
    if (!part.absolute) {
      if (pos >= text_.size() || text_[pos] != Tok(38)) {
        pos = start;  // "[" without "]": no part here
        return part;
      }
      Advance();
    }
    part.present = true;
    // Without digits the part becomes relative even after a plain letter. inSheet is false when
    // base + 1 lies outside 1 .. count.
    if (!digits) {
      part.absolute = false;
      part.value = base + 1;
      part.inSheet = part.value >= 1 && part.value <= count;
      return part;
    }
    if (part.absolute) {
      // Capping at count + 1 keeps the value within 32 bits, while inSheet records that it was out
      // of range.
      part.value = static_cast<int32_t>(std::min<int64_t>(value, count + 1));
      part.inSheet = value >= 1 && value <= count;
      return part;
    }
    // Relative results wrap around the sheet: base 4, count 10 and offset -6 give 5 - 6 = -1, then
    // 9. This path leaves inSheet true whatever the digits were.
    int64_t v = static_cast<int64_t>(base) + 1 + (negative ? -value : value);
    while (v <= 0) v += count;
    while (v > count) v -= count;
    part.value = static_cast<int32_t>(v);
    return part;
  }

 private:
  // Each step tests the position against the limit, so reaching limit characters raises core error
  // 10.
  void Advance() {
    ++pos;
    if (pos >= static_cast<size_t>(limit_)) DzvRaiseCoreError(10, {UString(text_)});
  }
  UStringView text_;
  int32_t limit_;
};

}  // namespace

// Create and CreateAbs go through CreateSheet with an empty sheet; each sets notNull_, unlike a
// default-constructed address.
TCellAddress TCellAddress::Create(int32_t row, int32_t col) { return CreateAbs(row, col, false, false); }

TCellAddress TCellAddress::CreateAbs(int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute) {
  return CreateSheet(UString(), row, col, rowAbsolute, colAbsolute);
}

TCellAddress TCellAddress::CreateSheet(UString sheet, int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute) {
  TCellAddress a;
  a.Row = row;
  a.Col = col;
  a.RowAbsolute = rowAbsolute;
  a.ColAbsolute = colAbsolute;
  a.Sheet = std::move(sheet);
  a.notNull_ = true;
  return a;
}

// An unparsable text raises from Parse; no null address is returned.
TCellAddress TCellAddress::CreateFromText(UStringView text) {
  TCellAddress a;
  a.Parse(text);
  return a;
}

// Row may be 0 .. MaxRow() + 1; any other value raises core error 3 and leaves Row as it was.
void TCellAddress::SetRow(int32_t value) {
  if (value < 0 || value > DzvConsts::MaxRow() + 1) DzvRaiseCoreError(3, {value});
  Row = value;
}

void TCellAddress::SetCol(int32_t value) {
  if (value < 0 || value > DzvConsts::MaxColumn() + 1) DzvRaiseCoreError(4, {value});
  Col = value;
}

// The name goes through QuoteSheetName, so a name that would read as a reference is quoted before
// Bang() is appended.
UString TCellAddress::GetSheetPrefix() const {
  if (Sheet.empty()) return UString();
  return QuoteSheetName(Sheet) + Bang();
}

// Column letters, then row digits, each preceded by Dollar() when absolute: Col 3 and Row 7 give
// "C7".
UString TCellAddress::GetCellRef() const {
  UString r = GetSheetPrefix();
  if (ColAbsolute) r += Dollar();
  r += ColToLetters(Col);
  if (RowAbsolute) r += Dollar();
  r += plat::IntToStr(Row);
  return r;
}

// An absolute part prints its value. A relative part prints value - 1 - base, and a zero offset
// prints the letter alone. Row 5 relative to base 2 prints 2 between tokens 37 and 38.
UString TCellAddress::GetR1C1CellRef(int32_t baseRow, int32_t baseCol) const {
  auto part = [](UString letter, int32_t value, bool absolute, int32_t base) {
    if (absolute) return letter + plat::IntToStr(value);
    const int64_t offset = static_cast<int64_t>(value) - 1 - base;
    if (offset == 0) return letter;
    return letter + FormulaTokenText(37) + plat::IntToStr(offset) + FormulaTokenText(38);
  };
  return GetSheetPrefix() + part(FormulaTokenText(35), Row, RowAbsolute, baseRow) +
         part(FormulaTokenText(36), Col, ColAbsolute, baseCol);
}

bool TCellAddress::TryParse(UStringView text, TReferenceStyle style, int32_t baseRow, int32_t baseCol) {
  bool rowMissing = false, colMissing = false, restBlank = false;
  return TryParseEx(text, style, baseRow, baseCol, false, rowMissing, colMissing, restBlank);
}

// Fields are reset before parsing, so nothing of the previous address survives even a failed
// parse. Sheet comes from the upper-cased text, so it is upper case.
bool TCellAddress::TryParseEx(UStringView text, TReferenceStyle style, int32_t baseRow, int32_t baseCol,
                              bool allowTrailingText, bool& rowPartMissing, bool& colPartMissing, bool& restBlank) {
  Sheet.clear();
  Row = 1;
  Col = 1;
  RowAbsolute = ColAbsolute = false;
  notNull_ = true;
  rowPartMissing = colPartMissing = restBlank = false;
  UString sheet, rest;
  bool hasSheet = false;
  SplitSheetQualifiedRef(text, sheet, rest, hasSheet);
  Sheet = sheet;
  if (style == TReferenceStyle::R1C1)
    return ParseR1C1(rest, baseRow, baseCol, allowTrailingText, rowPartMissing, colPartMissing, restBlank);
  return ParseA1Part(rest);
}

void TCellAddress::Parse(UStringView text) {
  if (!TryParseA1(text)) DzvRaiseCoreError(26, {UString(text)});
}

// The expected order is an optional Dollar(), column letters, an optional Dollar(), then row
// digits that must run to the end. "B3" gives Col 2 and Row 3, and trailing text makes
// RowDigitsToIndex fail.
bool TCellAddress::ParseA1Part(UStringView rest) {
  int32_t pos = 0;
  ColAbsolute = !rest.empty() && rest[0] == Dollar();
  if (ColAbsolute) ++pos;
  int32_t col = 0;
  pos = ColumnLettersToIndex(rest, pos, false, col);
  if (pos < 0) return false;
  SetCol(col);
  RowAbsolute = static_cast<size_t>(pos) < rest.size() && rest[static_cast<size_t>(pos)] == Dollar();
  if (RowAbsolute) ++pos;
  int32_t row = 0;
  if (RowDigitsToIndex(rest, pos, row) < 0) return false;
  SetRow(row);
  return true;
}

// The bases are passed minus one, so a bare letter resolves to baseRow or baseCol itself. At least
// one part must be present, and both must lie in the sheet. A missing part keeps -1 and is
// reported through rowPartMissing or colPartMissing.
bool TCellAddress::ParseR1C1(UStringView rest, int32_t baseRow, int32_t baseCol, bool allowTrailingText,
                             bool& rowPartMissing, bool& colPartMissing, bool& restBlank) {
  R1C1Reader reader(rest, DzvConsts::MaxFormulaLen());
  Row = Col = -1;
  const R1C1Part r = reader.ReadPart(Tok(35), baseRow - 1, DzvConsts::MaxRow() + 1);
  const R1C1Part c = reader.ReadPart(Tok(36), baseCol - 1, DzvConsts::MaxColumn() + 1);
  if (!r.present && !c.present) return false;
  if (!r.inSheet || !c.inSheet) return false;
  rowPartMissing = !r.present;
  colPartMissing = !c.present;
  if (r.present) {
    Row = r.value;
    RowAbsolute = r.absolute;
  }
  if (c.present) {
    Col = c.value;
    ColAbsolute = c.absolute;
  }
  // Only the text after the last part read is tested, ignoring surrounding white space.
  restBlank = plat::Trim(rest.substr(reader.pos)).empty();
  return allowTrailingText || restBlank;
}

// notNull_ is not hashed, so a null address hashes like any address with the same five fields.
int32_t TCellAddress::GetHashCode() const { return HashVarRecArray({Row, Col, RowAbsolute, ColAbsolute, Sheet}); }

// Base 26 with no zero digit: col 28 gives 27 % 26 = 1, so "B", then col 1 gives "A", so "AB".
// Zero or below gives an empty text.
UString ColToLetters(int32_t col) {
  UString r;
  while (col > 0) {
    r.insert(r.begin(), static_cast<char16_t>(u'A' + (col - 1) % 26));
    col = (col - 1) / 26;
  }
  return r;
}

// Returns the position after the last letter, or -1. Letters fold to upper case, and "AB" gives 1
// * 26 + 2 = 28. The length test stops value before it can overflow. No letter at all, or a value
// above MaxColumn() + 1, fails.
int32_t ColumnLettersToIndex(UStringView text, int32_t start, bool skipDollar, int32_t& col) {
  col = 0;
  if (start < 0) return -1;
  size_t pos = static_cast<size_t>(start);
  int64_t value = 0;
  while (pos < text.size()) {
    const char16_t c = text[pos];
    if (skipDollar && c == Dollar()) {
      ++pos;
      continue;
    }
    if (!IsAsciiLetter(c)) break;
    if (static_cast<int64_t>(pos) - start > DzvConsts::MaxColumnLetterIndex()) return -1;
    value = value * 26 + (AsciiUpper(c) - u'A' + 1);
    ++pos;
  }
  if (value <= 0 || value > DzvConsts::MaxColumn() + 1) return -1;
  col = static_cast<int32_t>(value);
  return static_cast<int32_t>(pos);
}

// Every character from start to the end must be a digit, so success always returns text.size(). An
// empty tail or all zeros gives 0 and fails.
int32_t RowDigitsToIndex(UStringView text, int32_t start, int32_t& row) {
  row = 0;
  if (start < 0) return -1;
  int64_t value = 0;
  for (size_t pos = static_cast<size_t>(start); pos < text.size(); ++pos) {
    if (!IsAsciiDigit(text[pos])) return -1;
    value = value * 10 + (text[pos] - u'0');
    if (value > DzvConsts::MaxRow() + 1) return -1;
  }
  if (value <= 0) return -1;
  row = static_cast<int32_t>(value);
  return static_cast<int32_t>(text.size());
}

// A name stays plain when it holds letters, '_' or '\\', with digits, '?' and '.' allowed after
// position 0. A leading part from Tok(19) to Tok(20) is skipped. A name that reads as a reference
// or a reserved word is quoted anyway, wrapped in Quote() with each inner Quote() doubled.
UString QuoteSheetName(UStringView name) {
  bool plain = true;
  size_t i = 0;
  if (!name.empty() && name[0] == Tok(19)) {
    const size_t close = name.find(Tok(20), 1);
    if (close == UStringView::npos) {
      plain = false;
    } else {
      i = close + 1;
      if (i < name.size()) {
        const char16_t c = name[i];
        if (!(IsAsciiLetter(c) || c == u'_' || c == u'\\')) plain = false;
      }
    }
  }
  for (size_t k = i; plain && k < name.size(); ++k) {
    const char16_t c = name[k];
    if (IsAsciiLetter(c) || c == u'_' || c == u'\\') continue;
    if (k > 0 && (IsAsciiDigit(c) || c == u'?' || c == u'.')) continue;
    plain = false;
  }
  if (plain && IsReservedNameText(name)) plain = false;
  if (plain) return UString(name);
  UString r(1, Quote());
  for (char16_t c : name) {
    r += c;
    if (c == Quote()) r += c;
  }
  r += Quote();
  return r;
}

// With bases of -1, a bare R or C part resolves to -1, outside the sheet, so the R1C1 attempt
// fails for those texts. The letter test below catches them.
bool IsReservedNameText(UStringView text) {
  TCellAddress a;
  if (a.TryParse(text, TReferenceStyle::A1, 0, 0)) return true;
  bool rowMissing = false, colMissing = false, restBlank = false;
  if (a.TryParseEx(text, TReferenceStyle::R1C1, -1, -1, true, rowMissing, colMissing, restBlank)) {
    const int32_t count = DzvConsts::MaxRowCount();
    if (restBlank && a.Row == -1 && a.Col == -1) return true;
    if (rowMissing) {
      if (a.Col >= 1 && a.Col <= count) return true;
    } else if (a.Row >= 1 && a.Row <= count) {
      return true;
    }
  }
  if (text == u"R" || text == u"r" || text == u"C" || text == u"c") return true;
  return StrEquals(text, u"true", 1) || StrEquals(text, u"false", 1);
}

// The whole text is upper-cased before splitting, so sheet and rest both come back upper case, and
// only the first Bang() splits. A sheet part of up to two characters is taken as it stands; a
// longer one goes through ReadSheetName.
void SplitSheetQualifiedRef(UStringView text, UString& sheet, UString& rest, bool& hasSheet) {
  UString upper(text);
  for (char16_t& c : upper) c = AsciiUpper(c);
  const size_t bang = upper.find(Bang());
  hasSheet = bang != UString::npos;
  sheet.clear();
  if (!hasSheet) {
    rest = std::move(upper);
    return;
  }
  const UString part = upper.substr(0, bang);
  if (part.size() > 2)
    ReadSheetName(part, 0, sheet);
  else
    sheet = part;
  rest = upper.substr(bang + 1);
}

// A quoted name ends at its closing Quote(), each doubled Quote() reads as one, and the position
// after the close is returned. An unquoted name runs to the next Bang() or the end. A start past
// the text, or a missing closing Quote(), gives -1.
int32_t ReadSheetName(UStringView text, int32_t start, UString& name) {
  name.clear();
  if (start < 0 || static_cast<size_t>(start) > text.size()) return -1;
  size_t pos = static_cast<size_t>(start);
  if (pos < text.size() && text[pos] == Quote()) {
    ++pos;
    while (pos < text.size()) {
      if (text[pos] == Quote()) {
        if (pos + 1 < text.size() && text[pos + 1] == Quote()) {
          name += Quote();
          pos += 2;
          continue;
        }
        return static_cast<int32_t>(pos + 1);
      }
      name += text[pos++];
    }
    return -1;  // no closing quote
  }
  const size_t bang = text.find(Bang(), pos);
  const size_t end = bang == UStringView::npos ? text.size() : bang;
  name = UString(text.substr(pos, end - pos));
  return static_cast<int32_t>(end);
}

// Only a text of two or more characters enclosed in quote changes: the enclosing pair goes and
// each doubled quote becomes one. The i + 2 test keeps the closing quote from being taken as the
// second of a pair.
UString UnquoteText(UStringView text, char16_t quote) {
  if (text.size() < 2 || text.front() != quote || text.back() != quote) return UString(text);
  UString r;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    r += text[i];
    if (text[i] == quote && i + 2 < text.size() && text[i + 1] == quote) ++i;
  }
  return r;
}

// The sheets part is whatever follows the last Tok(20). The book part starts after the first
// Tok(19) before it, or at the beginning when there is none. Without any Tok(20), book is empty
// and the whole text is sheets.
void SplitBookAndSheets(UStringView text, UString& book, UString& sheets) {
  const size_t close = text.rfind(Tok(20));
  if (close == UStringView::npos) {
    book.clear();
    sheets = UString(text);
    return;
  }
  sheets = UString(text.substr(close + 1));
  UStringView before = text.substr(0, close);
  const size_t open = before.find(Tok(19));
  book = UString(open == UStringView::npos ? before : before.substr(open + 1));
}

}  // namespace dzv
