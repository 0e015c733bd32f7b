#pragma once
// A cell reference with its A1 and R1C1 texts, and the helpers that read and
// write column letters, row digits and sheet names.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

enum class TReferenceStyle : int32_t { A1 = 0, R1C1 = 1 };

// Rows and columns are 1-based. A cleared address is null; every
// constructor and successful parse makes a non-null one.
struct TCellAddress {
  int32_t Row = 0;
  int32_t Col = 0;
  bool RowAbsolute = false;
  bool ColAbsolute = false;
  plat::UString Sheet;

  static TCellAddress Create(int32_t row, int32_t col);
  static TCellAddress CreateAbs(int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute);
  static TCellAddress CreateSheet(plat::UString sheet, int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute);
  // Raises core error 26 for a text that is no A1 reference.
  static TCellAddress CreateFromText(plat::UStringView text);
  void Clear() { *this = TCellAddress(); }

  bool IsNull() const { return !notNull_; }
  bool IsNotNull() const { return notNull_; }

  // Core errors 3 and 4 outside 0 .. count.
  void SetRow(int32_t value);
  void SetCol(int32_t value);

  plat::UString GetCellRef() const;
  // Relative parts as offsets from a 0-based base cell.
  plat::UString GetR1C1CellRef(int32_t baseRow, int32_t baseCol) const;
  plat::UString GetSheetPrefix() const;

  // Base row and column are the 1-based cell that holds the reference.
  bool TryParse(plat::UStringView text, TReferenceStyle style, int32_t baseRow, int32_t baseCol);
  bool TryParseEx(plat::UStringView text, TReferenceStyle style, int32_t baseRow, int32_t baseCol,
                  bool allowTrailingText, bool& rowPartMissing, bool& colPartMissing, bool& restBlank);
  bool TryParseA1(plat::UStringView text) { return TryParse(text, TReferenceStyle::A1, 0, 0); }
  void Parse(plat::UStringView text);

  // Row, columns, flags and sheet (ordinal); the null marker takes no part.
  friend bool operator==(const TCellAddress& a, const TCellAddress& b) {
    return a.Row == b.Row && a.Col == b.Col && a.RowAbsolute == b.RowAbsolute && a.ColAbsolute == b.ColAbsolute &&
           a.Sheet == b.Sheet;
  }
  bool Equal(const TCellAddress& other) const { return *this == other; }
  int32_t GetHashCode() const;

 private:
  bool ParseA1Part(plat::UStringView rest);
  bool ParseR1C1(plat::UStringView rest, int32_t baseRow, int32_t baseCol, bool allowTrailingText,
                 bool& rowPartMissing, bool& colPartMissing, bool& restBlank);
  bool notNull_ = false;
};

// 1 "A" .. 26 "Z", 27 "AA".
plat::UString ColToLetters(int32_t col);
// Column letters from start; the position after them, or -1.
int32_t ColumnLettersToIndex(plat::UStringView text, int32_t start, bool skipDollar, int32_t& col);
// Row digits from start to the end of the text; the end, or -1.
int32_t RowDigitsToIndex(plat::UStringView text, int32_t start, int32_t& row);

// The name as a reference writes it: quoted ('' doubling) unless it is a
// plain identifier that cannot be read as a reference or a Boolean.
plat::UString QuoteSheetName(plat::UStringView name);
// Whether a text reads as a reference (A1, R1C1, "R", "C") or a Boolean.
bool IsReservedNameText(plat::UStringView text);

// Upper-cases the text (ASCII) and splits it at the first "!".
void SplitSheetQualifiedRef(plat::UStringView text, plat::UString& sheet, plat::UString& rest, bool& hasSheet);
// A quoted name from start (quotes removed, doubled quotes made one) or an
// unquoted one up to "!"; returns the position after it, or -1.
int32_t ReadSheetName(plat::UStringView text, int32_t start, plat::UString& name);
plat::UString UnquoteText(plat::UStringView text, char16_t quote);
inline plat::UString UnquoteSheetText(plat::UStringView text) { return UnquoteText(text, u'\''); }
// "[Book]Sheet": the book name (may be empty) and the sheet part.
void SplitBookAndSheets(plat::UStringView text, plat::UString& book, plat::UString& sheets);

}  // namespace dzv
