#pragma once
// While a user-defined function runs, the workbook keeps the calculation
// state of the formula that called it on a stack, so that cells the function
// reads are read with the same state. The workbook owns one stack; the
// evaluating token pushes before the call and pops after it, also when the
// call fails.

#include <vector>

#include "engine/formulas/CalcFlags.h"

namespace dzv {

class TCalcState;

// One entry: the state of the running evaluation (not owned, may be null)
// and the recalc flag passed along it.
struct TCalcStateAndStack {
  TCalcState* CalcState = nullptr;
  TCalcFlags RecalcFlag;

  static TCalcStateAndStack Create(TCalcState* calcState, TCalcFlags recalcFlag) {
    TCalcStateAndStack r;
    r.CalcState = calcState;
    r.RecalcFlag = recalcFlag;
    return r;
  }
  static void Clear(TCalcStateAndStack& entry) { entry = TCalcStateAndStack(); }
};

class TCalcStateStack {
 public:
  void PushCalcState(const TCalcStateAndStack& entry) { entries_.push_back(entry); }
  // Popping an empty stack does nothing.
  void PopCalcState() {
    if (!entries_.empty()) entries_.pop_back();
  }
  // The top entry; an empty stack gives a null state with the empty flags,
  // and the reader then makes a fresh state for its own reads.
  TCalcStateAndStack PeekCalcState() const {
    return entries_.empty() ? TCalcStateAndStack::Create(nullptr, EmptyCalcFlags()) : entries_.back();
  }
  bool IsEmpty() const { return entries_.empty(); }

 private:
  std::vector<TCalcStateAndStack> entries_;
};

// Pushes for its lifetime: the entry is popped when the call returns and
// when it fails.
class TCalcStatePush {
 public:
  TCalcStatePush(TCalcStateStack& stack, TCalcState* calcState, TCalcFlags recalcFlag) : stack_(stack) {
    stack_.PushCalcState(TCalcStateAndStack::Create(calcState, recalcFlag));
  }
  ~TCalcStatePush() { stack_.PopCalcState(); }
  TCalcStatePush(const TCalcStatePush&) = delete;
  TCalcStatePush& operator=(const TCalcStatePush&) = delete;

 private:
  TCalcStateStack& stack_;
};

}  // namespace dzv
