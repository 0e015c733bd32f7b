/*
 * Implements formula values: element constructors, typed getters that raise a kind-mismatch error,
 * equality and display text for single elements, a per-thread cache of large element blocks behind
 * the grid allocator, grid helpers, and TFormulaValue. TFormulaValue keeps numbers, dates,
 * Booleans, errors and missing arguments inline in Kind and Number; other elements sit in a shared
 * grid, with Kind 7 for one element in a 1 x 1 grid and Kind 8 for arrays. Getters pass CheckKind
 * or CheckSingle before reading, and InlineToSingle turns an inline value into an element when a
 * caller needs an element or a grid. Display text reads the current format settings, so it follows
 * any thread or process override in force.
 */
#include "engine/core/FormulaValue.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "engine/core/CellAddress.h"
#include "engine/core/CoreHelpers.h"
#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/NumberText.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

using plat::UString;
using FK = TFormulaValueKind;

// These are thrown as plat::Exception by the TFormulaValue checks; the element getters raise the
// formatted message of RaiseFormulaKind instead.
constexpr const char* kWrongType = "Wrong formula type.";
constexpr const char* kNotSimple = "Formula value is an array. Expecting simple type.";
constexpr const char* kDimension = "Dimension must be 0 or 1";

// Both kinds are named by FormulaValueKindName, e.g. "Formula value is of type StringValue and
// should be of type Number".
[[noreturn]] void RaiseFormulaKind(FK actual, FK wanted) {
  const TVarRec args[] = {FormulaValueKindName(actual), FormulaValueKindName(wanted)};
  throw EDudoZovCoreException(FormatMessageArgs(u"Formula value is of type {0} and should be of type {1}", args));
}

// Truncates toward zero before the range test, so 2147483647.9 passes as 2147483647 and -2.5 gives
// -2; NaN fails both comparisons, so the negated test raises RangeError for it too.
int32_t CheckedInt32(double v) {
  const double t = std::trunc(v);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) RangeError();
  return static_cast<int32_t>(t);
}

// The sheet name is looked up only when the address carries a workbook and a sheet index above 0;
// otherwise the reference is built with an empty sheet name.
UString AddressText(const TAddress& a) {
  UString sheet;
  if (a.Workbook && a.Sheet > 0) sheet = a.Workbook->GetSheetName(a.Sheet);
  return TCellAddress::CreateSheet(sheet, a.Row, a.Col, false, false).GetCellRef();
}

// Sets only Kind and Number; Text, Addresses and Count keep their defaults.
TSingleFormulaValue Make(FK kind, double number = 0) {
  TSingleFormulaValue v;
  v.Kind = kind;
  v.Number = number;
  return v;
}

// A null list counts as zero addresses, so null and an empty vector compare equal; addresses are
// compared in order.
bool AddressListsEqual(const TAddressList& a, const TAddressList& b) {
  const size_t na = a ? a->size() : 0, nb = b ? b->size() : 0;
  if (na != nb) return false;
  for (size_t i = 0; i < na; ++i)
    if (!((*a)[i] == (*b)[i])) return false;
  return true;
}

}  // namespace

UString FormulaValueKindName(TFormulaValueKind kind) {
  static const char16_t* const kNames[] = {u"Empty",   u"Number",     u"DateTime",  u"StringValue",
                                           u"Boolean", u"Error",      u"MissingArg", u"CellAddress",
                                           u"CellRange", u"Range3D",  u"Average"};
  const auto i = static_cast<int32_t>(kind);
  // Indexes 0 to 10 follow the enum values; any other value gives an empty name.
  return i >= 0 && i <= 10 ? UString(kNames[i]) : UString();
}

TSingleFormulaValue TSingleFormulaValue::FromNumber(double v) { return Make(FK::Number, v); }
TSingleFormulaValue TSingleFormulaValue::FromDateTime(double v) { return Make(FK::DateTime, v); }
TSingleFormulaValue TSingleFormulaValue::FromString(UString text) {
  TSingleFormulaValue v = Make(FK::StringValue);
  v.Text = std::move(text);
  return v;
}
// Booleans are kept as 1.0 or 0.0 in Number, and error codes as doubles that GetAsError reads back
// with MathRound.
TSingleFormulaValue TSingleFormulaValue::FromBoolean(bool b) { return Make(FK::Boolean, b ? 1.0 : 0.0); }
TSingleFormulaValue TSingleFormulaValue::FromError(int32_t code) { return Make(FK::Error, code); }
TSingleFormulaValue TSingleFormulaValue::MissingArg() { return Make(FK::MissingArg); }
TSingleFormulaValue TSingleFormulaValue::FromAddress(const TAddress& a) {
  return FromAddressList(std::make_shared<const std::vector<TAddress>>(std::vector<TAddress>{a}), false);
}
// With isRange false the two addresses form a CellAddress value, not a range.
TSingleFormulaValue TSingleFormulaValue::FromAddressPair(const TAddress& a, const TAddress& b, bool isRange) {
  return FromAddressList(std::make_shared<const std::vector<TAddress>>(std::vector<TAddress>{a, b}), isRange);
}
TSingleFormulaValue TSingleFormulaValue::FromAddressList(TAddressList addresses, bool isRange) {
  TSingleFormulaValue v = Make(isRange ? FK::CellRange : FK::CellAddress);
  v.Addresses = std::move(addresses);
  return v;
}
// The 3D range is kept as two addresses without a workbook: the first holds Sheet1, Top and Left,
// the second Sheet2, Bottom and Right; GetAsRange3D reads them back in that order.
TSingleFormulaValue TSingleFormulaValue::FromRange3D(const TXls3DRange& r) {
  TSingleFormulaValue v = Make(FK::Range3D);
  v.Addresses = std::make_shared<const std::vector<TAddress>>(std::vector<TAddress>{
      TAddress::Create(nullptr, r.Sheet1, r.Top, r.Left), TAddress::Create(nullptr, r.Sheet2, r.Bottom, r.Right)});
  return v;
}
TSingleFormulaValue TSingleFormulaValue::FromAverage(const TAverageValue& average) {
  // The sum goes into Number and the count into Count.
  TSingleFormulaValue v = Make(FK::Average, average.Sum);
  v.Count = average.Count;
  return v;
}

double TSingleFormulaValue::GetAsNumber() const {
  if (Kind != FK::Number) RaiseFormulaKind(Kind, FK::Number);
  return Number;
}
double TSingleFormulaValue::GetAsDateTime() const {
  if (Kind != FK::DateTime) RaiseFormulaKind(Kind, FK::DateTime);
  return Number;
}
const UString& TSingleFormulaValue::GetAsString() const {
  if (Kind != FK::StringValue) RaiseFormulaKind(Kind, FK::StringValue);
  return Text;
}
bool TSingleFormulaValue::GetAsBoolean() const {
  if (Kind != FK::Boolean) RaiseFormulaKind(Kind, FK::Boolean);
  return Number != 0;
}
int32_t TSingleFormulaValue::GetAsError() const {
  if (Kind != FK::Error) RaiseFormulaKind(Kind, FK::Error);
  return static_cast<int32_t>(MathRound(Number));
}
const std::vector<TAddress>& TSingleFormulaValue::GetAsCellAddress() const {
  static const std::vector<TAddress> kNone;
  if (Kind != FK::CellAddress) RaiseFormulaKind(Kind, FK::CellAddress);
  // A null list returns a static empty vector, so the returned reference stays valid.
  return Addresses ? *Addresses : kNone;
}
const std::vector<TAddress>& TSingleFormulaValue::GetAsCellRange() const {
  static const std::vector<TAddress> kNone;
  if (Kind != FK::CellRange) RaiseFormulaKind(Kind, FK::CellRange);
  return Addresses ? *Addresses : kNone;
}
TXls3DRange TSingleFormulaValue::GetAsRange3D() const {
  if (Kind != FK::Range3D) RaiseFormulaKind(Kind, FK::Range3D);
  // Both corner addresses are needed; fewer raise RangeError.
  if (!Addresses || Addresses->size() < 2) RangeError();
  const TAddress &a = (*Addresses)[0], &b = (*Addresses)[1];
  return TXls3DRange::Create(a.Sheet, b.Sheet, a.Row, a.Col, b.Row, b.Col);
}
TAverageValue TSingleFormulaValue::GetAsAverage() const {
  if (Kind != FK::Average) RaiseFormulaKind(Kind, FK::Average);
  return TAverageValue::Create(Number, Count);
}
int32_t TSingleFormulaValue::ToInteger() const { return CheckedInt32(GetAsNumber()); }

// Compares by kind: Booleans by truth, so Number 2 and 1 are equal Booleans; errors by rounded
// code; numbers with ==, so NaN never equals itself.
bool TSingleFormulaValue::Equals(const TSingleFormulaValue& o) const {
  if (Kind != o.Kind) return false;
  switch (Kind) {
    case FK::Empty:
    case FK::MissingArg: return true;
    case FK::Number:
    case FK::DateTime: return Number == o.Number;
    case FK::StringValue: return Text == o.Text;
    case FK::Boolean: return (Number != 0) == (o.Number != 0);
    case FK::Error: return GetAsError() == o.GetAsError();
    case FK::CellAddress:
    case FK::CellRange: return AddressListsEqual(Addresses, o.Addresses);
    case FK::Range3D: return GetAsRange3D() == o.GetAsRange3D();
    case FK::Average: return GetAsAverage() == o.GetAsAverage();
  }
  return false;
}

// Numbers show 15 significant digits in the current settings; a date adds the long time only when
// it has a fraction, so 45000.5 shows date and time and 45000 the date alone.
UString TSingleFormulaValue::ToString() const {
  const plat::TFormatSettings& s = GetFormatSettings().Active();
  switch (Kind) {
    case FK::Empty:
    case FK::MissingArg: return UString();
    case FK::Number: return plat::FormatFloatGeneral(Number, 15, s);
    case FK::DateTime: {
      UString text = plat::FormatDateTime(s.ShortDateFormat, Number, s);
      if (Number != std::trunc(Number)) text += u" " + plat::FormatDateTime(s.LongTimeFormat, Number, s);
      return text;
    }
    case FK::StringValue: return Text;
    case FK::Boolean: return BoolArgText(Number != 0);
    case FK::Error: return FormulaErrorText(GetAsError());
    case FK::CellAddress:
    case FK::CellRange: {
      UString r;
      const auto& list = Addresses ? *Addresses : std::vector<TAddress>();
      const bool pairs = Kind == FK::CellRange;
      for (size_t i = 0; i < list.size(); ++i) {
        // In a CellRange the addresses are read in pairs: each odd position joins its predecessor
        // with token text 16, and pairs are separated by ", "; four addresses show as A1, token,
        // B2, then ", " and C3, token, D4. CellAddress values join every address with ", ".
        if (i > 0) r += (pairs && i % 2 == 1) ? UString(FormulaTokenText(16)) : UString(u", ");
        r += AddressText(list[i]);
      }
      return r;
    }
    case FK::Range3D: {
      const TXls3DRange g = GetAsRange3D();
      // Sheets show as their indexes, not names, and the two corners follow without sheet names.
      return u"[" + plat::IntToStr(g.Sheet1) + u":" + plat::IntToStr(g.Sheet2) + u"!" +
             TCellAddress::Create(g.Top, g.Left).GetCellRef() + u":" +
             TCellAddress::Create(g.Bottom, g.Right).GetCellRef();
    }
    case FK::Average: return GetAsAverage().ToString();
  }
  // Reached only for a Kind outside the enum values.
  return u"ERROR";
}

namespace {

// Blocks below 4 MiB go straight to operator new and delete and are never kept.
constexpr size_t kKeptCellsBytes = size_t{4} << 20;

// Per thread, slot 1 holds the block released last and slot 0 the one before it.
struct TKeptCellBlocks {
  struct TBlock {
    void* Data = nullptr;
    size_t Bytes = 0;
  };
  TBlock Blocks[2];  // the one freed last at the end
  TKeptCellBlocks() = default;
  TKeptCellBlocks(const TKeptCellBlocks&) = delete;
  TKeptCellBlocks& operator=(const TKeptCellBlocks&) = delete;
  // Runs at thread exit and frees whatever the thread still keeps.
  ~TKeptCellBlocks() {
    for (TBlock& b : Blocks) ::operator delete(b.Data);
  }
};

thread_local TKeptCellBlocks keptCells;

}  // namespace

// Reuses a kept block only on an exact byte match; std::exchange empties the slot so the same
// block is not handed out twice.
void* FormulaCellsAllocate(size_t bytes) {
  if (bytes >= kKeptCellsBytes)
    for (auto& b : keptCells.Blocks)
      if (b.Data && b.Bytes == bytes) return std::exchange(b.Data, nullptr);
  return ::operator new(bytes);
}

// Stores a large block in slot 1 when that is free; otherwise the oldest in slot 0 is freed and
// the blocks shift down. Releasing 8 MiB blocks A, B, C leaves [none, A], then [A, B], then A
// freed and [B, C].
void FormulaCellsRelease(void* block, size_t bytes) {
  if (bytes < kKeptCellsBytes) {
    ::operator delete(block);
    return;
  }
  auto& blocks = keptCells.Blocks;
  if (!blocks[1].Data) {
    blocks[1] = {block, bytes};
    return;
  }
  ::operator delete(blocks[0].Data);
  blocks[0] = blocks[1];
  blocks[1] = {block, bytes};
}

// Slots are reset after freeing, so a later call or the thread's exit does not free the same
// blocks again.
void FormulaCellsLetGo() {
  for (auto& b : keptCells.Blocks) {
    ::operator delete(b.Data);
    b = {};
  }
}

size_t FormulaCellsKept() {
  size_t bytes = 0;
  for (const auto& b : keptCells.Blocks)
    if (b.Data) bytes += b.Bytes;
  return bytes;
}

// The width is the longest row: rows of 3 and 1 elements give a 2 x 3 grid whose second row ends
// in two copies of pad. No rows give a 0 x 0 grid.
TFormulaValueGrid TFormulaValueGrid::FromRows(const std::vector<TSingleFormulaValueArray>& rows,
                                              const TSingleFormulaValue& pad) {
  size_t cols = 0;
  for (const TSingleFormulaValueArray& row : rows) cols = std::max(cols, row.size());
  TFormulaValueGrid grid(rows.size(), cols);
  for (size_t r = 0; r < rows.size(); ++r) {
    Row to = grid[r];
    std::copy(rows[r].begin(), rows[r].end(), to.begin());
    std::fill(to.begin() + static_cast<std::ptrdiff_t>(rows[r].size()), to.end(), pad);
  }
  return grid;
}

TFormulaValueArray2 FormulaArrayCreate(int32_t rows, int32_t cols) {
  // Negative counts raise RangeError; zero rows or columns are allowed.
  if (rows < 0 || cols < 0) RangeError();
  return std::make_shared<TFormulaValueGrid>(static_cast<size_t>(rows), static_cast<size_t>(cols));
}

// A null or empty array reports 1 for dimension 0 and 0 for dimension 1; any other dimension
// throws.
int32_t FormulaArrayLength(const TFormulaValueArray2& array, int32_t dimension) {
  const size_t rows = array ? array->size() : 0;
  if (dimension == 0) return rows < 1 ? 1 : static_cast<int32_t>(rows);
  if (dimension == 1) return rows == 0 ? 0 : static_cast<int32_t>(array->Cols());
  throw plat::Exception(kDimension);
}

TFormulaValueArray2 FormulaArrayCopy(const TFormulaValueArray2& array) {
  // No rows copies as one row of no elements, as FormulaArrayLength counts it.
  if (!array || array->empty()) return FormulaArrayCreate(1, 0);
  // A new grid with copied elements; each element's shared address list is shared by both copies.
  return std::make_shared<TFormulaValueGrid>(*array);
}

TFormulaValue TFormulaValue::Inline(TFormulaValueKind kind, double v) {
  TFormulaValue f;
  // Kind holds the enum value as an integer, so the inline kinds 0, 1, 2, 4, 5 and 6 read the same
  // as TFormulaValueKind.
  f.Kind = static_cast<int32_t>(kind);
  f.Number = v;
  return f;
}

TFormulaValue TFormulaValue::Single(TSingleFormulaValue v) {
  TFormulaValue f;
  f.Kind = kSingle;
  // Every Single value gets its own fresh 1 x 1 grid.
  f.Array = FormulaArrayCreate(1, 1);
  (*f.Array)[0][0] = std::move(v);
  return f;
}

TFormulaValue TFormulaValue::FromString(UString text) { return Single(TSingleFormulaValue::FromString(std::move(text))); }
TFormulaValue TFormulaValue::FromAddress(const TAddress& a) { return Single(TSingleFormulaValue::FromAddress(a)); }
TFormulaValue TFormulaValue::FromAddressPair(const TAddress& a, const TAddress& b, bool isRange) {
  return Single(TSingleFormulaValue::FromAddressPair(a, b, isRange));
}
TFormulaValue TFormulaValue::FromAddresses(TAddressList addresses, bool isRange) {
  return Single(TSingleFormulaValue::FromAddressList(std::move(addresses), isRange));
}
TFormulaValue TFormulaValue::FromAverage(const TAverageValue& average) {
  return Single(TSingleFormulaValue::FromAverage(average));
}

// Kinds that can be inline become inline, so an element and its inline form end in the same
// representation, which Equals needs to match inline values; other kinds are wrapped as Kind 7.
TFormulaValue TFormulaValue::FromSingleValue(const TSingleFormulaValue& v) {
  switch (v.Kind) {
    case FK::Empty: return Clear();
    case FK::Number: return FromDouble(v.Number);
    case FK::DateTime: return FromDateTime(v.Number);
    case FK::Boolean: return FromBoolean(v.Number != 0);
    case FK::Error: return FromError(v.GetAsError());
    case FK::MissingArg: return MissingArg();
    default: return Single(v);
  }
}

// Accepts a null or empty array; HasArray is then false and IsEmpty true.
TFormulaValue TFormulaValue::FromArray(TFormulaValueArray2 array) {
  TFormulaValue f;
  f.Kind = kArray;
  f.Array = std::move(array);
  return f;
}

TFormulaValue TFormulaValue::CreateArray(int32_t rows, int32_t cols) { return FromArray(FormulaArrayCreate(rows, cols)); }

bool TFormulaValue::IsInline() const {
  switch (Kind) {
    // Kind 3 and the grid kinds 7 and 8 are not inline.
    case 0: case 1: case 2: case 4: case 5: case 6: return true;
    default: return false;
  }
}

// For Kind 8 the 1 x 1 element's own getter checks its kind and raises the formatted mismatch;
// asking a Kind 8 value for any other kind raises kWrongType. A Kind 7 value differs from each
// kind the getters ask, so it fails the last test.
void TFormulaValue::CheckKind(TFormulaValueKind k) const {
  if (Kind == kArray) {
    if (!Is1x1()) throw plat::Exception(kNotSimple);
    const TSingleFormulaValue& e = (*Array)[0][0];
    switch (k) {
      case FK::Number: e.GetAsNumber(); return;
      case FK::DateTime: e.GetAsDateTime(); return;
      case FK::Boolean: e.GetAsBoolean(); return;
      case FK::Error: e.GetAsError(); return;
      default: throw plat::Exception(kWrongType);
    }
  }
  if (Kind != static_cast<int32_t>(k)) throw plat::Exception(kWrongType);
}

// Kind is not checked here: any value whose grid is 1 x 1 passes.
const TSingleFormulaValue& TFormulaValue::CheckSingle() const {
  if (!Is1x1()) throw plat::Exception(kNotSimple);
  return (*Array)[0][0];
}

// Only for inline kinds; callers test IsInline first, and any other Kind throws.
TSingleFormulaValue TFormulaValue::InlineToSingle() const {
  switch (Kind) {
    case 0: return TSingleFormulaValue();
    case 1: return TSingleFormulaValue::FromNumber(Number);
    case 2: return TSingleFormulaValue::FromDateTime(Number);
    case 4: return TSingleFormulaValue::FromBoolean(Number != 0);
    case 5: return TSingleFormulaValue::FromError(static_cast<int32_t>(MathRound(Number)));
    case 6: return TSingleFormulaValue::MissingArg();
    default: throw plat::Exception("Internal Error.");
  }
}

// Array values read their 1 x 1 element; inline ones their own number.
double TFormulaValue::GetAsNumber() const {
  CheckKind(FK::Number);
  return Kind == kArray ? (*Array)[0][0].Number : Number;
}
double TFormulaValue::GetAsDateTime() const {
  CheckKind(FK::DateTime);
  return Kind == kArray ? (*Array)[0][0].Number : Number;
}
bool TFormulaValue::GetAsBoolean() const {
  CheckKind(FK::Boolean);
  return (Kind == kArray ? (*Array)[0][0].Number : Number) != 0;
}
int32_t TFormulaValue::GetAsError() const {
  CheckKind(FK::Error);
  return static_cast<int32_t>(MathRound(Kind == kArray ? (*Array)[0][0].Number : Number));
}
UString TFormulaValue::GetAsString() const { return CheckSingle().GetAsString(); }
std::vector<TAddress> TFormulaValue::GetAsCellAddress() const { return CheckSingle().GetAsCellAddress(); }
std::vector<TAddress> TFormulaValue::GetAsCellRange() const { return CheckSingle().GetAsCellRange(); }
TXls3DRange TFormulaValue::GetAsRange3D() const { return CheckSingle().GetAsRange3D(); }
TAverageValue TFormulaValue::GetAsAverage() const { return CheckSingle().GetAsAverage(); }

// Empty gives a 0 x 0 grid and other inline values a new 1 x 1 grid; Kinds 7 and 8 return the
// shared grid itself, so writes through it change this value.
TFormulaValueArray2 TFormulaValue::GetAsArray() const {
  if (Kind == 0) return FormulaArrayCreate(0, 0);
  if (IsInline()) {
    TFormulaValueArray2 a = FormulaArrayCreate(1, 1);
    (*a)[0][0] = InlineToSingle();
    return a;
  }
  return Array;
}

TFormulaValueArray2 TFormulaValue::GetArrayIfArray() const { return IsArray() ? Array : FormulaArrayCreate(0, 0); }

// A value without rows gives an Empty element; more than one element raises kNotSimple.
TSingleFormulaValue TFormulaValue::GetSingleValue() const {
  if (IsInline()) return InlineToSingle();
  if (!HasArray()) return TSingleFormulaValue();
  return CheckSingle();
}

TSingleFormulaValue TFormulaValue::GetElement(int32_t row, int32_t col) const {
  // An inline value answers for any row and column without checking them.
  if (IsInline()) return InlineToSingle();
  if (!Array || row < 0 || static_cast<size_t>(row) >= Array->size() || col < 0 ||
      static_cast<size_t>(col) >= (*Array)[static_cast<size_t>(row)].size())
    RangeError();
  return (*Array)[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

// An inline or Kind 7 value written at (0, 0) is replaced by FromSingleValue, so writing a number
// into a Kind 7 value makes it inline. Other writes go into the shared grid, seen by every holder
// of it; an inline value has no grid, so any other position raises RangeError.
void TFormulaValue::SetElement(int32_t row, int32_t col, const TSingleFormulaValue& value) {
  if (Kind == kArray || row != 0 || col != 0) {
    if (!Array || row < 0 || static_cast<size_t>(row) >= Array->size() || col < 0 ||
        static_cast<size_t>(col) >= (*Array)[static_cast<size_t>(row)].size())
      RangeError();
    (*Array)[static_cast<size_t>(row)][static_cast<size_t>(col)] = value;
    return;
  }
  *this = FromSingleValue(value);
}

// Unlike FormulaArrayLength, both dimensions report at least 1: a grid of 3 rows and 0 columns
// gives 3 and 1 here, 3 and 0 there.
int32_t TFormulaValue::ArrayLength(int32_t dimension) const {
  if (dimension != 0 && dimension != 1) throw plat::Exception(kDimension);
  if (IsInline()) return 1;
  const size_t rows = Array ? Array->size() : 0;
  if (dimension == 0) return rows < 1 ? 1 : static_cast<int32_t>(rows);
  if (rows == 0) return 1;
  const size_t cols = (*Array)[0].size();
  return cols < 1 ? 1 : static_cast<int32_t>(cols);
}

// A non-inline value that is not 1 x 1 raises kNotSimple, so HasValue throws for such arrays too.
TFormulaValueKind TFormulaValue::GetValueKind() const {
  if (IsInline()) return static_cast<TFormulaValueKind>(Kind);
  return CheckSingle().Kind;
}

// The output is zeroed first, so Empty and MissingArg succeed with 0; Booleans give 1 or 0; texts
// parse with the current settings; dates and errors fail. Without allowArray any Kind 8 value with
// rows fails; with it, a grid of several elements raises in GetValueKind.
bool TFormulaValue::TryGetAsNumber(double& number, bool allowArray) const {
  number = 0;
  if (!allowArray && IsArray()) return false;
  switch (GetValueKind()) {
    case FK::Empty:
    case FK::MissingArg: return true;
    case FK::Number: number = IsInline() ? Number : (*Array)[0][0].Number; return true;
    case FK::Boolean: number = (IsInline() ? Number : (*Array)[0][0].Number) != 0 ? 1 : 0; return true;
    case FK::StringValue: return plat::TryStrToFloat(GetAsString(), GetFormatSettings().Active(), number);
    default: return false;
  }
}

int32_t TFormulaValue::ToInteger() const { return CheckedInt32(GetAsNumber()); }

bool TFormulaValue::IsEmpty() const {
  // An array value is empty when it has no rows or is a single Empty element; a Kind 7 value never
  // is.
  if (Kind == kArray) return !HasArray() || (Is1x1() && (*Array)[0][0].Kind == FK::Empty);
  return Kind == 0;
}

bool TFormulaValue::IsInlineOrSingleArray(TFormulaValueKind k) const {
  if (Kind == kArray) return Is1x1() && (*Array)[0][0].Kind == k;
  return Kind == static_cast<int32_t>(k);
}

// True for inline values, which hold no grid, and for 1 x 1 grids.
bool TFormulaValue::IsSingle() const { return !HasArray() || Is1x1(); }

bool TFormulaValue::Equals(const TFormulaValue& o) const {
  // Kinds first, so the comparison is symmetric: an inline value equals only
  // an inline value of its kind, except that the empty value and an empty
  // array ([[Empty]] or none) are equal whichever side they stand on.
  if (IsInline() && o.IsInline()) return Kind == o.Kind && Number == o.Number;
  if (IsInline()) return Kind == 0 && o.IsEmpty();
  if (o.IsInline()) return o.Kind == 0 && IsEmpty();
  // Kind 7 and 8 are not told apart here; only the grids are compared.
  const bool a = HasArray(), b = o.HasArray();
  if (a && b) {
    // Shapes must match before the elements are compared one by one.
    if (Array->size() != o.Array->size() || (*Array)[0].size() != (*o.Array)[0].size()) return false;
    const size_t cols = (*Array)[0].size();
    for (size_t r = 0; r < Array->size(); ++r) {
      if ((*Array)[r].size() != cols || (*o.Array)[r].size() != cols) return false;
      for (size_t c = 0; c < cols; ++c)
        if (!(*Array)[r][c].Equals((*o.Array)[r][c])) return false;
    }
    return true;
  }
  // One side has rows and the other none: equal only when the side with rows begins with an Empty
  // element.
  if (a != b) {
    const TFormulaValueArray2& nonEmpty = a ? Array : o.Array;
    return !(*nonEmpty)[0].empty() && (*nonEmpty)[0][0].Kind == FK::Empty;
  }
  // Neither side has rows, so both count as empty arrays.
  return true;
}

// Inline Empty and MissingArg show as empty text, a grid without rows as "{}", and a 1 x 1 grid as
// its element alone; otherwise rows are bracketed, so a 2 x 2 grid of 1 to 4 shows "{(1, 2), (3,
// 4)}".
UString TFormulaValue::ToString() const {
  if (IsInline()) return Kind == 0 || Kind == 6 ? UString() : InlineToSingle().ToString();
  if (!HasArray()) return u"{}";
  if (Is1x1()) return (*Array)[0][0].ToString();
  UString r = u"{";
  for (size_t row = 0; row < Array->size(); ++row) {
    if (row > 0) r += u", ";
    r += u"(";
    for (size_t c = 0; c < (*Array)[row].size(); ++c) {
      if (c > 0) r += u", ";
      r += (*Array)[row][c].ToString();
    }
    r += u")";
  }
  return r + u"}";
}

}  // namespace dzv
