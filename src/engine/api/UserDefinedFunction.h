#pragma once
// Worksheet functions supplied from outside the built-in function table:
// the base class of a user-defined function with the helpers that read its
// arguments, the list that finds functions by the name users write and by
// the name files store, the three lists a workbook consults (the analysis
// pack, the workbook's own, the process-wide one under its lock), and the
// bounded stack of cells under evaluation.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/FormulaValue.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TSpreadsheet;

// What an evaluation is handed: the workbook object and the cell being
// calculated (sheet, row and column 1-based).
struct TUdfEventArgs {
  TSpreadsheet* Workbook = nullptr;
  int32_t Sheet = 0;
  int32_t Row = 0;
  int32_t Col = 0;
};

// Receives the numbers AggregateArguments walks over; false stops the walk
// with error.
class IUserDefinedFunctionAggregator {
 public:
  virtual ~IUserDefinedFunctionAggregator() = default;
  virtual bool AddNumber(double value, int32_t& error) = 0;
  virtual bool AddEmpty(int32_t& /*error*/) { return true; }
};

class TUserDefinedFunction : public TDudoZovObject {
 public:
  explicit TUserDefinedFunction(const plat::UString& name) : Name(name), InternalName(name) {}
  TUserDefinedFunction(plat::UString name, plat::UString internalName)
      : Name(std::move(name)), InternalName(std::move(internalName)) {}

  // What users write in formulas, and what files store.
  plat::UString Name;
  plat::UString InternalName;

  virtual TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) = 0;

  // The argument helpers: each returns success and reports a formula error
  // code through error (#VALUE! for a value of the wrong kind).
  // A count of 0 or more must match; then the first error argument fails.
  static bool CheckParameters(const std::vector<TFormulaValue>& parameters, int32_t expectedCount, int32_t& error);
  // A one-cell reference gives the cell's value as calculation reads it;
  // a larger reference #VALUE!; any other value itself.
  static TFormulaValue GetArgumentValue(TSpreadsheet& workbook, const TFormulaValue& value);
  // Booleans 1 and 0, texts read as the engine reads them, the workbook's
  // date system for date texts.
  static bool TryGetDouble(TSpreadsheet& workbook, const TFormulaValue& value, double& result, int32_t& error);
  // TryGetDouble, optionally rounded down to whole days, as a date-time of
  // the workbook's date system; a negative number or a serial outside the
  // dates fails with #VALUE!.
  static bool TryGetDate(TSpreadsheet& workbook, const TFormulaValue& value, bool wholeDays, double& date,
                         int32_t& error);
  static bool TryGetString(TSpreadsheet& workbook, const TFormulaValue& value, plat::UString& result,
                           int32_t& error);
  // The corners (sheets, rows and columns 1-based) of a reference argument,
  // a 3-D range as the calculator passes one included.
  static bool TryGetRange(const TFormulaValue& value, TAddress& first, TAddress& last, int32_t& error);
  // A value that is no array comes back as a 1 x 1 array and fails.
  static bool TryGetArray(const TFormulaValue& value, TFormulaValueArray2& result, int32_t& error);
  // From start for count arguments (all when count < 0): references cell by
  // cell, arrays element by element, single values through TryGetDouble.
  static bool AggregateArguments(TSpreadsheet& workbook, const std::vector<TFormulaValue>& parameters, int32_t start,
                                 int32_t count, IUserDefinedFunctionAggregator& aggregator, int32_t& error);
  // Every cell of the 3-D range within each sheet's used rows.
  static bool AggregateRange(TSpreadsheet& workbook, const TAddress& first, const TAddress& last,
                             IUserDefinedFunctionAggregator& aggregator, int32_t& error);
};

// Where a registered function is stored from: read by the formula writer.
using TUserDefinedFunctionLocation = int32_t;

class TUserDefinedFunctionContainer : public TDudoZovObject {
 public:
  TUserDefinedFunctionContainer(TUserDefinedFunctionLocation location, std::unique_ptr<TUserDefinedFunction> function)
      : Location(location), Function(std::move(function)) {}
  TUserDefinedFunctionLocation Location;
  std::unique_ptr<TUserDefinedFunction> Function;
};

// Functions found by internal name (every function) and by name (those
// whose name differs from their internal name); both ignore case.
class TCustomFormulaList : public TDudoZovObject {
 public:
  // Core error 0 when a key is already there; the list is then unchanged.
  void Add(std::unique_ptr<TUserDefinedFunctionContainer> container);
  TUserDefinedFunctionContainer* FindByInternalName(const plat::UString& internalName) const;
  TUserDefinedFunctionContainer* FindByName(const plat::UString& name) const;
  bool Remove(const plat::UString& internalName);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(byInternalName_.size()); }

 private:
  std::map<plat::UString, std::unique_ptr<TUserDefinedFunctionContainer>> byInternalName_;
  std::map<plat::UString, TUserDefinedFunctionContainer*> byName_;
};

// The lists every workbook shares, built when the engine starts.
TCustomFormulaList& AnalysisPackFunctions();
// Guard ProcessFunctions with it.
std::mutex& ProcessFunctionsLock();
TCustomFormulaList& ProcessFunctions();
// The 48 analysis functions in their order, location 0 (1 for the two
// ".INTL" functions, stored with the "_xlfn." prefix).
std::unique_ptr<TCustomFormulaList> RegisterAnalysisPack();
// Lookup order of the workbook object: the analysis pack, the workbook's
// own list, the process-wide list under its lock.
TUserDefinedFunctionContainer* FindUserDefinedFunction(const TCustomFormulaList& own, const plat::UString& name,
                                                       bool byInternalName);
// 0 the process-wide list (under its lock), 1 the workbook's own; other
// scopes do nothing.
void AddUserDefinedFunction(TCustomFormulaList& own, int32_t scope, TUserDefinedFunctionLocation location,
                            std::unique_ptr<TUserDefinedFunction> function);

// A stack of fixed capacity that drops its oldest element when full.
template <typename T>
class TDropoutStack {
 public:
  // One slot more than the capacity tells a full ring from an empty one.
  explicit TDropoutStack(int32_t capacity) : items_(static_cast<size_t>(capacity > 0 ? capacity : 1) + 1) {}

  void Push(T item) {
    items_[head_] = std::move(item);
    head_ = (head_ + 1) % items_.size();
    ++count_;
    if (head_ == tail_) tail_ = (tail_ + 1) % items_.size();
  }
  // Core error 205 when nothing was pushed; no value when the element was
  // dropped.
  std::optional<T> Pop();
  // Oldest first.
  std::vector<T> ToArray() const;
  // Elements still held.
  int32_t Count() const {
    if (count_ <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>(count_, static_cast<int64_t>(items_.size()) - 1));
  }

 private:
  std::vector<T> items_;
  size_t tail_ = 0;
  size_t head_ = 0;
  int64_t count_ = 0;
};

[[noreturn]] void RaiseEmptyStack();

template <typename T>
std::optional<T> TDropoutStack<T>::Pop() {
  if (count_ < 1) RaiseEmptyStack();
  --count_;
  if (head_ == tail_) return std::nullopt;
  head_ = (head_ + items_.size() - 1) % items_.size();
  return std::move(items_[head_]);
}

template <typename T>
std::vector<T> TDropoutStack<T>::ToArray() const {
  std::vector<T> result;
  for (size_t i = tail_; i != head_; i = (i + 1) % items_.size()) result.push_back(items_[i]);
  return result;
}

}  // namespace dzv
