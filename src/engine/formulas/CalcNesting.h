#pragma once
// Formulas that read formulas are calculated depth first: a cell read
// calculates the cell's formula before it answers. A chain of tens of
// thousands of formulas would nest as many calculations on the stack; while
// a recalculation keeps a work list, a formula about to start deeper than a
// bound is handed to that list instead, calculated from there, and the
// formulas that waited for it are calculated again afterwards.

#include <cstdint>

namespace dzv {

// Nested formula calculations on one thread before the next one waits.
inline constexpr int32_t kMaxNestedCalculations = 128;

class TCalcNesting {
 public:
  // Whether a formula that starts now must go to the work list.
  static bool MustDefer();
  static int32_t Depth();

  // While it lives, the thread's recalculation has a work list and counts
  // nested calculations from 0.
  class TWorkListScope {
   public:
    TWorkListScope();
    ~TWorkListScope();
    TWorkListScope(const TWorkListScope&) = delete;
    TWorkListScope& operator=(const TWorkListScope&) = delete;

   private:
    bool savedActive_;
    int32_t savedDepth_;
  };

  // One formula calculation in progress.
  class TLevel {
   public:
    TLevel();
    ~TLevel();
    TLevel(const TLevel&) = delete;
    TLevel& operator=(const TLevel&) = delete;
  };
};

}  // namespace dzv
