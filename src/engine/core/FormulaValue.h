#pragma once
// What a formula evaluates to: numbers, dates, Booleans, errors and missing
// arguments inline; texts, references, averages and arrays as shared arrays
// of elements.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellRange.h"
#include "engine/core/EvalValues.h"
#include "platform/rtl/UString.h"

namespace dzv {

enum class TFormulaValueKind : int32_t {
  Empty = 0, Number = 1, DateTime = 2, StringValue = 3, Boolean = 4, Error = 5, MissingArg = 6,
  CellAddress = 7, CellRange = 8, Range3D = 9, Average = 10,
};
plat::UString FormulaValueKindName(TFormulaValueKind kind);

using TAddressList = std::shared_ptr<const std::vector<TAddress>>;

// One element of a formula value.
struct TSingleFormulaValue {
  TFormulaValueKind Kind = TFormulaValueKind::Empty;
  double Number = 0;
  plat::UString Text;
  TAddressList Addresses;
  int64_t Count = 0;

  static TSingleFormulaValue FromNumber(double v);
  static TSingleFormulaValue FromInteger(int32_t v) { return FromNumber(v); }
  static TSingleFormulaValue FromDateTime(double v);
  static TSingleFormulaValue FromString(plat::UString text);
  static TSingleFormulaValue FromBoolean(bool v);
  static TSingleFormulaValue FromError(int32_t code);
  static TSingleFormulaValue MissingArg();
  static TSingleFormulaValue FromAddress(const TAddress& a);
  static TSingleFormulaValue FromAddressPair(const TAddress& a, const TAddress& b, bool isRange);
  static TSingleFormulaValue FromAddressList(TAddressList addresses, bool isRange);
  static TSingleFormulaValue FromRange3D(const TXls3DRange& range);
  static TSingleFormulaValue FromAverage(const TAverageValue& average);
  void Clear() { Kind = TFormulaValueKind::Empty; }
  void Reset() { *this = TSingleFormulaValue(); }

  // Each raises the kind-mismatch error for another kind.
  double GetAsNumber() const;
  double GetAsDateTime() const;
  const plat::UString& GetAsString() const;
  bool GetAsBoolean() const;
  int32_t GetAsError() const;
  const std::vector<TAddress>& GetAsCellAddress() const;
  const std::vector<TAddress>& GetAsCellRange() const;
  TXls3DRange GetAsRange3D() const;
  TAverageValue GetAsAverage() const;
  double ToDouble() const { return GetAsNumber(); }
  // Raises ERangeError outside 32 bits.
  int32_t ToInteger() const;

  bool IsEmpty() const { return Kind == TFormulaValueKind::Empty; }
  bool IsNotEmpty() const { return !IsEmpty(); }
  bool IsNumber() const { return Kind == TFormulaValueKind::Number; }
  bool IsDateTime() const { return Kind == TFormulaValueKind::DateTime; }
  bool IsString() const { return Kind == TFormulaValueKind::StringValue; }
  bool IsBoolean() const { return Kind == TFormulaValueKind::Boolean; }
  bool IsError() const { return Kind == TFormulaValueKind::Error; }
  bool IsMissingArg() const { return Kind == TFormulaValueKind::MissingArg; }
  bool IsCellAddress() const { return Kind == TFormulaValueKind::CellAddress; }
  bool IsCellRange() const { return Kind == TFormulaValueKind::CellRange; }
  bool IsRange3D() const { return Kind == TFormulaValueKind::Range3D; }
  bool IsAverage() const { return Kind == TFormulaValueKind::Average; }

  bool Equals(const TSingleFormulaValue& o) const;
  bool NotEquals(const TSingleFormulaValue& o) const { return !Equals(o); }
  friend bool operator==(const TSingleFormulaValue& a, const TSingleFormulaValue& b) { return a.Equals(b); }
  plat::UString ToString() const;
};

using TSingleFormulaValueArray = std::vector<TSingleFormulaValue>;
// Rows of elements, shared by every copy; FormulaArrayCopy makes a new one.
using TFormulaValueArray2 = std::shared_ptr<std::vector<TSingleFormulaValueArray>>;

TFormulaValueArray2 FormulaArrayCreate(int32_t rows, int32_t cols);
// Dimension 0: rows (at least 1); 1: the first row's length (0 when empty).
int32_t FormulaArrayLength(const TFormulaValueArray2& array, int32_t dimension);
TFormulaValueArray2 FormulaArrayCopy(const TFormulaValueArray2& array);

class TFormulaValue {
 public:
  static constexpr int32_t kSingle = 7;  // one non-inline element in a 1 x 1 array
  static constexpr int32_t kArray = 8;

  int32_t Kind = 0;
  double Number = 0;
  TFormulaValueArray2 Array;

  static TFormulaValue Clear() { return TFormulaValue(); }
  static TFormulaValue FromDouble(double v) { return Inline(TFormulaValueKind::Number, v); }
  static TFormulaValue FromExtended(long double v) { return FromDouble(static_cast<double>(v)); }
  static TFormulaValue FromInteger(int32_t v) { return FromDouble(v); }
  static TFormulaValue FromInt64(int64_t v) { return FromDouble(static_cast<double>(v)); }
  static TFormulaValue FromDateTime(double v) { return Inline(TFormulaValueKind::DateTime, v); }
  static TFormulaValue FromBoolean(bool v) { return Inline(TFormulaValueKind::Boolean, v ? 1.0 : 0.0); }
  static TFormulaValue FromError(int32_t code) { return Inline(TFormulaValueKind::Error, code); }
  static TFormulaValue MissingArg() { return Inline(TFormulaValueKind::MissingArg, 0); }
  static TFormulaValue FromString(plat::UString text);
  static TFormulaValue FromAddress(const TAddress& a);
  static TFormulaValue FromAddressPair(const TAddress& a, const TAddress& b, bool isRange);
  static TFormulaValue FromAddresses(TAddressList addresses, bool isRange);
  static TFormulaValue FromAverage(const TAverageValue& average);
  static TFormulaValue FromSingleValue(const TSingleFormulaValue& v);
  static TFormulaValue FromArray(TFormulaValueArray2 array);
  static TFormulaValue CreateArray(int32_t rows, int32_t cols);

  double GetAsNumber() const;
  double GetAsDateTime() const;
  bool GetAsBoolean() const;
  int32_t GetAsError() const;
  plat::UString GetAsString() const;
  std::vector<TAddress> GetAsCellAddress() const;
  std::vector<TAddress> GetAsCellRange() const;
  TXls3DRange GetAsRange3D() const;
  TAverageValue GetAsAverage() const;
  TFormulaValueArray2 GetAsArray() const;
  TFormulaValueArray2 GetArrayIfArray() const;
  TSingleFormulaValue GetSingleValue() const;
  TSingleFormulaValue GetElement(int32_t row, int32_t col) const;
  void SetElement(int32_t row, int32_t col, const TSingleFormulaValue& value);
  int32_t ArrayLength(int32_t dimension) const;
  TFormulaValueKind GetValueKind() const;
  bool HasValue() const { return GetValueKind() != TFormulaValueKind::Empty; }
  bool TryGetAsNumber(double& number, bool allowArray) const;
  double ToDouble() const { return GetAsNumber(); }
  int32_t ToInteger() const;
  bool ToBoolean() const { return GetAsBoolean(); }

  bool IsEmpty() const;
  bool IsNumber() const { return IsInlineOrSingleArray(TFormulaValueKind::Number); }
  bool IsDateTime() const { return IsInlineOrSingleArray(TFormulaValueKind::DateTime); }
  bool IsBoolean() const { return IsInlineOrSingleArray(TFormulaValueKind::Boolean); }
  bool IsError() const { return IsInlineOrSingleArray(TFormulaValueKind::Error); }
  bool IsMissingArg() const { return IsInlineOrSingleArray(TFormulaValueKind::MissingArg); }
  bool IsString() const { return SingleElementIs(TFormulaValueKind::StringValue); }
  bool IsCellAddress() const { return SingleElementIs(TFormulaValueKind::CellAddress); }
  bool IsCellRange() const { return SingleElementIs(TFormulaValueKind::CellRange); }
  bool IsRange3D() const { return SingleElementIs(TFormulaValueKind::Range3D); }
  bool IsAverage() const { return SingleElementIs(TFormulaValueKind::Average); }
  bool IsArray() const { return Kind == kArray && HasArray(); }
  bool IsSingle() const;

  // Symmetric: an inline value equals only an inline value of the same kind.
  bool Equals(const TFormulaValue& o) const;
  friend bool operator==(const TFormulaValue& a, const TFormulaValue& b) { return a.Equals(b); }
  plat::UString ToString() const;

 private:
  static TFormulaValue Inline(TFormulaValueKind kind, double v);
  static TFormulaValue Single(TSingleFormulaValue v);
  bool IsInline() const;
  bool HasArray() const { return Array && !Array->empty(); }
  bool Is1x1() const { return HasArray() && Array->size() == 1 && (*Array)[0].size() == 1; }
  void CheckKind(TFormulaValueKind k) const;
  const TSingleFormulaValue& CheckSingle() const;
  TSingleFormulaValue InlineToSingle() const;
  bool IsInlineOrSingleArray(TFormulaValueKind k) const;
  bool SingleElementIs(TFormulaValueKind k) const { return Is1x1() && (*Array)[0][0].Kind == k; }
};

}  // namespace dzv
