// The formula module's shared objects exist for the conditional format tests.
#include <gtest/gtest.h>

#include "engine/formulas/FormulaModule.h"

namespace {

class TFormulaEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { dzv::formulas::initialize(); }
  void TearDown() override { dzv::formulas::finalize(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TFormulaEnvironment);

}  // namespace
