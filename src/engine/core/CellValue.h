#pragma once
// What a cell holds: empty, a number, a date-time, rich text, a Boolean, an
// error, or a formula with its cached result; and the readers of typed-in
// numbers and dates.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Formula.h"
#include "engine/core/FormulaValue.h"
#include "engine/core/RichString.h"

namespace dzv {

enum class TCellValueKind : int32_t { Empty = 0, Number = 1, DateTime = 2, StringValue = 3, Boolean = 4, Error = 5, Formula = 6 };
plat::UString CellValueKindName(TCellValueKind kind);

class TCellValue {
 public:
  TCellValueKind Kind = TCellValueKind::Empty;
  double Number = 0;
  TRichString RichString;
  TSingleFormulaValue FormulaResult;
  TFormulaSpan FormulaSpan;

  static TCellValue Empty() { return TCellValue(); }
  void Reset() { *this = TCellValue(); }
  static TCellValue FromNumber(double v) { return Make(TCellValueKind::Number, v); }
  static TCellValue FromExtended(long double v) { return FromNumber(static_cast<double>(v)); }
  static TCellValue FromInteger(int32_t v) { return FromNumber(v); }
  static TCellValue FromInt64(int64_t v) { return FromNumber(static_cast<double>(v)); }
  static TCellValue FromDateTime(double v) { return Make(TCellValueKind::DateTime, v); }
  static TCellValue FromString(plat::UString text);
  static TCellValue FromRichString(const TRichString& rich);
  static TCellValue FromBoolean(bool v) { return Make(TCellValueKind::Boolean, v ? 1.0 : 0.0); }
  static TCellValue FromError(int32_t code) { return Make(TCellValueKind::Error, code); }
  static TCellValue FromFormula(const TFormula& formula);
  // The value becomes what FromNumber, FromBoolean ... (Empty for the empty
  // kind) and FromString make, in place: fields that hold nothing are left
  // alone, so a reader that fills one value per cell builds no new one.
  void Assign(TCellValueKind kind, double number);
  void AssignString(const plat::UString& text);

  // Each raises the conversion error for another kind.
  double GetAsNumber() const;
  double ToDouble() const { return GetAsNumber(); }
  double GetAsDateTime() const;
  const TRichString& GetAsRichString() const;
  plat::UString GetAsString() const { return GetAsRichString().GetValue(); }
  bool GetAsBoolean() const;
  int32_t GetAsError() const;
  TFormula GetAsFormula() const;

  bool IsEmpty() const { return Kind == TCellValueKind::Empty; }
  bool IsNotEmpty() const { return !IsEmpty(); }
  bool IsNumber() const { return Kind == TCellValueKind::Number; }
  bool IsDateTime() const { return Kind == TCellValueKind::DateTime; }
  bool IsString() const { return Kind == TCellValueKind::StringValue; }
  bool IsBoolean() const { return Kind == TCellValueKind::Boolean; }
  bool IsError() const { return Kind == TCellValueKind::Error; }
  bool IsFormula() const { return Kind == TCellValueKind::Formula; }

  plat::UString ToString() const;
  TRichString ToRichString() const;

  TSingleFormulaValue ToSingleFormulaValue() const;
  TFormulaValue ToFormulaValue() const { return TFormulaValue::FromSingleValue(ToSingleFormulaValue()); }
  static TCellValue FromSingleFormulaValue(const TSingleFormulaValue& v);
  static TCellValue FromFormulaValue(const TFormulaValue& v) { return FromSingleFormulaValue(v.GetSingleValue()); }

  bool Equals(const TCellValue& o) const;
  friend bool operator==(const TCellValue& a, const TCellValue& b) { return a.Equals(b); }
  int32_t GetHashCode() const;
  // Numbers and date-times, then texts (ignoring case), Booleans, errors,
  // empty cells; formulas by their result. A total preorder.
  static int32_t CompareForSort(const TCellValue& a, const TCellValue& b);

 private:
  static TCellValue Make(TCellValueKind kind, double v) {
    TCellValue c;
    c.Kind = kind;
    c.Number = v;
    return c;
  }
};

// Sorts in CompareForSort order, keeping equal values in their order.
void SortCellValues(std::vector<TCellValue>& values);

int32_t CellValueArrayLength(const std::vector<std::vector<TCellValue>>& array, int32_t dimension);

struct TNumberTextInfo {
  bool HasPercent = false;
  bool HasCurrency = false;
  bool HasExponent = false;
};

bool TryStrToNumberEx(plat::UStringView text, bool useCurrentSettings, double& number, TNumberTextInfo& info);
bool TryStrToNumber(plat::UStringView text, bool useCurrentSettings, double& number);
bool TryStrToDateTimeSerial(plat::UStringView text, double& dateTime);
bool TryStrToDateTimeSerialEx(plat::UStringView text, std::span<const plat::UString> dateFormats, double& dateTime);
// Hours beyond 24 ("25:30", "12:30.5") as a date-time of the 1900 system.
bool TryStrToDuration(plat::UStringView text, double& dateTime);

}  // namespace dzv
