#include "engine/formulas/FormulaModule.h"

#include <memory>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/FunctionTable.h"

namespace dzv {
namespace {

struct TSharedObjects {
  TArrayAggregate AllCells{true};
  TArrayAggregate VisibleCells{false};
  TErr2Aggregate Default;
};
std::unique_ptr<TSharedObjects> shared;

const TSharedObjects& Shared() {
  if (!shared) DzvRaiseCoreError(0);
  return *shared;
}

}  // namespace

void formulas::initialize() {
  if (!shared) shared = std::make_unique<TSharedObjects>();
  InitializeFunctionTable();
}

void formulas::finalize() {
  FinalizeFunctionTable();
  shared.reset();
}

const TBaseAggregate& ArrayAggregateAll() { return Shared().AllCells; }
const TBaseAggregate& ArrayAggregateVisible() { return Shared().VisibleCells; }
const TBaseAggregate& DefaultAggregate() { return Shared().Default; }

}  // namespace dzv
