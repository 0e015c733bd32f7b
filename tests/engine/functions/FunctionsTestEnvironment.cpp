// The formula and function modules' shared objects exist for every test of
// this suite.
#include <gtest/gtest.h>

#include "engine/formulas/FormulaModule.h"
#include "engine/functions/FunctionsModule.h"

namespace {

class TFunctionsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dzv::formulas::initialize();
    dzv::functions::initialize();
  }
  void TearDown() override {
    dzv::functions::finalize();
    dzv::formulas::finalize();
  }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TFunctionsEnvironment);

}  // namespace
