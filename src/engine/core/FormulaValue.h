#pragma once
// What a formula evaluates to: numbers, dates, Booleans, errors and missing
// arguments inline; texts, references, averages and arrays as shared arrays
// of elements.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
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

// Storage of a grid's elements. A large block freed is kept (two at the
// most, each thread its own) for the next grid of the same size: an array
// of a whole column is made again for each formula over it, and a block of
// that size would otherwise go back to the system and be mapped afresh.
void* FormulaCellsAllocate(size_t bytes);
void FormulaCellsRelease(void* block, size_t bytes);
// Gives the blocks this thread keeps back to the system (at the end of a
// recalculation, so that they are not held while the workbook only sits).
void FormulaCellsLetGo();
// Bytes of the blocks this thread keeps.
size_t FormulaCellsKept();

template <class T>
struct TFormulaCellsAllocator {
  using value_type = T;
  TFormulaCellsAllocator() = default;
  template <class U>
  TFormulaCellsAllocator(const TFormulaCellsAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(FormulaCellsAllocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { FormulaCellsRelease(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TFormulaCellsAllocator<U>&) const { return true; }
};

// A row of a grid: a borrowed run of its elements, valid while the grid
// lives and keeps its shape.
template <class T>
class TFormulaValueRowView {
 public:
  using value_type = std::remove_const_t<T>;
  using iterator = T*;
  using const_iterator = T*;
  using size_type = size_t;

  TFormulaValueRowView() = default;
  TFormulaValueRowView(T* data, size_t size) : data_(data), size_(size) {}
  TFormulaValueRowView(const TFormulaValueRowView&) = default;
  // A row is no value of its own: assigning one to another would only move
  // the view, so it is not allowed; write the elements.
  TFormulaValueRowView& operator=(const TFormulaValueRowView&) = delete;
  operator TFormulaValueRowView<const T>() const { return {data_, size_}; }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) const { return data_[i]; }
  T& at(size_t i) const {
    if (i >= size_) throw std::out_of_range("formula array column");
    return data_[i];
  }
  T& front() const { return data_[0]; }
  T& back() const { return data_[size_ - 1]; }
  T* data() const { return data_; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

// The elements of an array in one block, row after row. Indexing gives a
// row view, so (*a)[r][c], a->size() (rows) and (*a)[0].size() (columns)
// read as on rows of elements; every row has the same length.
class TFormulaValueGrid {
 public:
  using Row = TFormulaValueRowView<TSingleFormulaValue>;
  using ConstRow = TFormulaValueRowView<const TSingleFormulaValue>;

  // Walks the rows; dereferencing gives a row view kept in the iterator.
  template <class G, class R>
  class RowIterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = R;
    using difference_type = std::ptrdiff_t;
    using pointer = const R*;
    using reference = const R&;

    RowIterator() = default;
    RowIterator(G* grid, size_t row) : grid_(grid), row_(row) {}
    RowIterator(const RowIterator& o) : grid_(o.grid_), row_(o.row_) {}
    RowIterator& operator=(const RowIterator& o) {
      grid_ = o.grid_;
      row_ = o.row_;
      view_.reset();
      return *this;
    }
    const R& operator*() const {
      view_.emplace((*grid_)[row_]);
      return *view_;
    }
    const R* operator->() const { return &**this; }
    RowIterator& operator++() {
      ++row_;
      return *this;
    }
    RowIterator operator++(int) {
      RowIterator old = *this;
      ++row_;
      return old;
    }
    bool operator==(const RowIterator& o) const { return row_ == o.row_; }
    bool operator!=(const RowIterator& o) const { return row_ != o.row_; }

   private:
    G* grid_ = nullptr;
    size_t row_ = 0;
    mutable std::optional<R> view_;
  };
  using iterator = RowIterator<TFormulaValueGrid, Row>;
  using const_iterator = RowIterator<const TFormulaValueGrid, ConstRow>;

  TFormulaValueGrid() = default;
  TFormulaValueGrid(size_t rows, size_t cols) : rows_(rows), cols_(cols), cells_(rows * cols) {}
  // Rows of any lengths; a short row is filled with `pad` up to the longest.
  static TFormulaValueGrid FromRows(const std::vector<TSingleFormulaValueArray>& rows,
                                    const TSingleFormulaValue& pad = TSingleFormulaValue());

  size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  size_t Rows() const { return rows_; }
  size_t Cols() const { return cols_; }

  Row operator[](size_t r) { return {cells_.data() + r * cols_, cols_}; }
  ConstRow operator[](size_t r) const { return {cells_.data() + r * cols_, cols_}; }
  Row at(size_t r) {
    if (r >= rows_) throw std::out_of_range("formula array row");
    return (*this)[r];
  }
  ConstRow at(size_t r) const {
    if (r >= rows_) throw std::out_of_range("formula array row");
    return (*this)[r];
  }
  Row front() { return (*this)[0]; }
  ConstRow front() const { return (*this)[0]; }
  Row back() { return (*this)[rows_ - 1]; }
  ConstRow back() const { return (*this)[rows_ - 1]; }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, rows_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, rows_}; }

  // Keeps the first rows (no more than there are) in the same block.
  void TruncateRows(size_t rows) {
    if (rows >= rows_) return;
    rows_ = rows;
    cells_.resize(rows * cols_);
  }

  // Every element, row after row.
  using CellVector = std::vector<TSingleFormulaValue, TFormulaCellsAllocator<TSingleFormulaValue>>;
  CellVector& Cells() { return cells_; }
  const CellVector& Cells() const { return cells_; }

 private:
  size_t rows_ = 0;
  size_t cols_ = 0;
  CellVector cells_;
};

// Shared by every copy; FormulaArrayCopy makes a new one.
using TFormulaValueArray2 = std::shared_ptr<TFormulaValueGrid>;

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
