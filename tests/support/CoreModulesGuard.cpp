// The engine core's tests link nothing above the core: they run with the
// core's own modules started, before the first test and until after the
// last one.
#include <gtest/gtest.h>

#include "engine/core/EngineModule.h"

namespace {

class TCoreModulesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { dzv::StartEngineModules(dzv::CoreEngineModules()); }
  void TearDown() override { dzv::StopEngineModules(dzv::CoreEngineModules()); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TCoreModulesEnvironment);

}  // namespace
