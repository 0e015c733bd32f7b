// Every test of a program that links the engine runs with the engine
// started: the guard starts it before the first test and stops it after the
// last one.
#include <gtest/gtest.h>

#include <memory>

#include "engine/api/Engine.h"

namespace {

class TEngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { guard_ = std::make_unique<dzv::TEngineGuard>(); }
  void TearDown() override { guard_.reset(); }

 private:
  std::unique_ptr<dzv::TEngineGuard> guard_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new TEngineEnvironment);

}  // namespace
