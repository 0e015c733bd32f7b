/*
 * Keeps nesting state per thread: scopes save and reset it, each level counts one calculation, and
 * deferral applies only inside a scope.
 */
#include "engine/formulas/CalcNesting.h"

namespace dzv {
namespace {

thread_local bool workListActive = false;
thread_local int32_t depth = 0;

}  // namespace

bool TCalcNesting::MustDefer() { return workListActive && depth >= kMaxNestedCalculations; }
int32_t TCalcNesting::Depth() { return depth; }

// Saves the outer values so that a nested scope hands them back when it ends.
TCalcNesting::TWorkListScope::TWorkListScope() : savedActive_(workListActive), savedDepth_(depth) {
  workListActive = true;
  depth = 0;
}

TCalcNesting::TWorkListScope::~TWorkListScope() {
  workListActive = savedActive_;
  depth = savedDepth_;
}

TCalcNesting::TLevel::TLevel() { ++depth; }
TCalcNesting::TLevel::~TLevel() { --depth; }

}  // namespace dzv
