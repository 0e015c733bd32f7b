/*
 * Keeps the four aggregate objects that formula evaluation shares, and registers the module whose
 * start builds them before the function table, shared tokens and function token makers, and whose
 * end frees those three in reverse order and then the objects. The accessors hand out references
 * into the single TSharedObjects instance. Calling them before initialization or after
 * finalization raises core error 0, so they may only be used between formulas::initialize and
 * formulas::finalize.
 */
#include "engine/formulas/FormulaModule.h"

#include <memory>

#include "engine/core/DzvMessages.h"
#include "engine/core/EngineModule.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/OperatorTokens.h"

namespace dzv {
namespace {

struct TSharedObjects {
  TArrayAggregate AllCells{true};
  TArrayAggregate VisibleCells{false};
  TArrayAggregate Operands{true, false};
  TErr2Aggregate Default;
};
std::unique_ptr<TSharedObjects> shared;

// Every public accessor goes through here, so a missing instance is reported as core error 0
// instead of dereferencing null.
const TSharedObjects& Shared() {
  if (!shared) DzvRaiseCoreError(0);
  return *shared;
}

}  // namespace

TEngineModule FormulaModule{"formula tokens, aggregates and function tables",
                            [] {
                              shared = std::make_unique<TSharedObjects>();
                              formulas::InitializeFunctionTable();
                              formulas::InitializeSharedTokens();
                              formulas::InitializeFunctionTokenMakers();
                            },
                            [] {
                              formulas::FinalizeFunctionTokenMakers();
                              formulas::FinalizeSharedTokens();
                              formulas::FinalizeFunctionTable();
                              // Freed only after the token makers, tokens and function table have
                              // been finalized; any later accessor call raises.
                              shared.reset();
                            }};

void formulas::initialize() { FormulaModule.Initialize(); }
void formulas::finalize() { FormulaModule.Finalize(); }

const TBaseAggregate& ArrayAggregateAll() { return Shared().AllCells; }
const TBaseAggregate& ArrayAggregateVisible() { return Shared().VisibleCells; }
const TBaseAggregate& DefaultAggregate() { return Shared().Default; }
const TBaseAggregate& ArrayOperandAggregate() { return Shared().Operands; }

}  // namespace dzv
