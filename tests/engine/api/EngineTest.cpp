#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/api/Engine.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/Zip.h"
#include "engine/core/BaseCrypto.h"
#include "engine/core/CaseInsensitiveStringComparer.h"
#include "engine/core/DateTimeText.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/EngineModule.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/GraphicsFactory.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/StringComparers.h"
#include "engine/core/XFRecordList.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/xlsx/XlsxModule.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

// Modules that write what they do into one log, so the order of builds and
// frees can be read back.
std::vector<std::string> steps;
bool failBuildOfC = false;

TEngineModule moduleA{"A", [] { steps.push_back("build A"); }, [] { steps.push_back("free A"); }};
TEngineModule moduleB{"B", [] { steps.push_back("build B"); }, [] { steps.push_back("free B"); }};
TEngineModule moduleC{"C",
                      [] {
                        steps.push_back("build C");
                        if (failBuildOfC) throw std::runtime_error("C cannot start");
                      },
                      [] { steps.push_back("free C"); }};
TEngineModule moduleD{"D", [] { steps.push_back("build D"); }, [] { steps.push_back("free D"); }};
TEngineModule* const kFour[] = {&moduleA, &moduleB, &moduleC, &moduleD};

class EngineModules : public ::testing::Test {
 protected:
  void SetUp() override {
    steps.clear();
    failBuildOfC = false;
  }
  void TearDown() override {
    while (moduleA.Started() || moduleB.Started() || moduleC.Started() || moduleD.Started())
      StopEngineModules(kFour);
  }
};

using Steps = std::vector<std::string>;

TEST_F(EngineModules, ASecondStartBuildsNothingAndOnlyTheBalancingStopFrees) {
  StartEngineModules(kFour);
  StartEngineModules(kFour);
  EXPECT_EQ(steps, (Steps{"build A", "build B", "build C", "build D"}));
  StopEngineModules(kFour);
  EXPECT_EQ(steps.size(), 4u);  // still started once
  EXPECT_TRUE(moduleA.Started() && moduleD.Started());
  StopEngineModules(kFour);
  EXPECT_EQ(steps, (Steps{"build A", "build B", "build C", "build D", "free D", "free C", "free B", "free A"}));
  EXPECT_FALSE(moduleA.Started() || moduleB.Started() || moduleC.Started() || moduleD.Started());
}

TEST_F(EngineModules, AStopWithoutAStartFreesNothingAndTheNextStartStillBuilds) {
  StopEngineModules(kFour);
  EXPECT_TRUE(steps.empty());
  StartEngineModules(kFour);
  EXPECT_EQ(steps, (Steps{"build A", "build B", "build C", "build D"}));
}

TEST_F(EngineModules, AFailingModuleStopsTheOnesBeforeItInReverse) {
  failBuildOfC = true;
  EXPECT_THROW(StartEngineModules(kFour), std::runtime_error);
  // C frees what it made before it failed; B and A go in reverse; D never ran.
  EXPECT_EQ(steps, (Steps{"build A", "build B", "build C", "free C", "free B", "free A"}));
  EXPECT_FALSE(moduleA.Started() || moduleB.Started() || moduleC.Started() || moduleD.Started());

  // Once the cause is gone the whole list starts.
  failBuildOfC = false;
  steps.clear();
  StartEngineModules(kFour);
  EXPECT_EQ(steps, (Steps{"build A", "build B", "build C", "build D"}));
}

TEST_F(EngineModules, AFailureUnderAnOuterStartKeepsTheOuterStartIntact) {
  StartEngineModules(std::span<TEngineModule* const>(kFour, 2));  // A and B started by someone else
  failBuildOfC = true;
  EXPECT_THROW(StartEngineModules(kFour), std::runtime_error);
  // The nested start of A and B built nothing and its roll-back freed nothing.
  EXPECT_EQ(steps, (Steps{"build A", "build B", "build C", "free C"}));
  EXPECT_TRUE(moduleA.Started() && moduleB.Started());
}

// The test program runs with the engine started by its guard.
TEST(Engine, TheGuardHasStartedEveryModule) {
  EXPECT_TRUE(Engine::Started());
  // Comparers and format settings come before everything else.
  ASSERT_GE(Engine::Modules().size(), 2u);
  EXPECT_EQ(std::string(Engine::Modules()[0]->Name()), "string comparers");
  EXPECT_EQ(std::string(Engine::Modules()[1]->Name()), "format settings");
}

TEST(Engine, ASecondStartupBuildsNothing) {
  const auto* comparer = GetOrdinalComparer().get();
  const auto* namespaces = &GetOpenXmlNamespaces(true);
  Engine::startup();
  EXPECT_EQ(GetOrdinalComparer().get(), comparer);
  EXPECT_EQ(&GetOpenXmlNamespaces(true), namespaces);
  Engine::shutdown();
  EXPECT_TRUE(Engine::Started());
  EXPECT_EQ(GetOrdinalComparer().get(), comparer);
}

// Uses the shared objects of every module, as a program does between
// start-up and shutdown.
void UseTheSharedObjects() {
  TuDictionary<plat::UString, int32_t> names(GetCaseInsensitiveStringComparer());
  names.Add(u"Sheet1", 1);
  EXPECT_TRUE(names.ContainsKey(u"SHEET1"));
  EXPECT_TRUE(GetOrdinalIgnoreCaseComparer()->Equals(u"Abc", u"aBC"));
  EXPECT_EQ(FormulaTokenText(21), u"TABLE");
  EXPECT_EQ(FormulaErrorText(7), u"#DIV/0!");
  EXPECT_EQ(TextToDateTime(u"2024-02-29", GetInvariantFormatSettings(), DtsNoCurrentDateDefault),
            plat::EncodeDate(2024, 2, 29));
  auto sha = TEncryptionFactory::GetFactory().CreateSHA(256);
  EXPECT_EQ(sha->ComputeHash(plat::TBytes{'a', 'b', 'c'}).size(), 32u);
  EXPECT_NE(TXlsFunction::FindFunctionByName(u"SUM"), nullptr);
  EXPECT_EQ(GetOpenXmlNamespaces(false)[TOfficeNamespace::SpreadsheetMain],
            u"http://schemas.openxmlformats.org/spreadsheetml/2006/main");
  EXPECT_EQ(ZipNameEncoding(), TZipNameEncoding::Ibm437);
  TXFCrc crc;
  crc.Update(std::vector<uint8_t>{1, 2, 3});
  EXPECT_NE(crc.Value(), 0u);
  EXPECT_NO_THROW(GetGraphicsFactory());
}

// A full shutdown frees every shared object (the sanitizer build checks that
// nothing is left behind) and a new start-up builds them again.
TEST(Engine, ShutdownFreesTheSharedObjectsAndStartupBuildsThemAgain) {
  UseTheSharedObjects();
  Engine::shutdown();  // balances the guard's start-up
  EXPECT_FALSE(Engine::Started());
  for (const TEngineModule* module : Engine::Modules()) EXPECT_FALSE(module->Started()) << module->Name();
  EXPECT_THROW(GetOrdinalComparer(), plat::EInvalidOperation);
  EXPECT_THROW(GetInvariantFormatSettings(), plat::EInvalidOperation);
  EXPECT_THROW(FormulaTokenText(0), plat::EInvalidOperation);
  EXPECT_THROW(GetOpenXmlNamespaces(true), plat::EInvalidOperation);
  EXPECT_THROW(ZipNameEncoding(), plat::EInvalidOperation);
  EXPECT_THROW(TEncryptionFactory::GetFactory(), plat::Exception);  // the factory is uninstalled
  EXPECT_THROW(GetGraphicsFactory(), plat::Exception);
  // Messages still load without the engine: errors can always be reported.
  EXPECT_FALSE(DzvGetMessage(0).empty());

  Engine::startup();
  EXPECT_TRUE(Engine::Started());
  UseTheSharedObjects();
}

}  // namespace
}  // namespace dzv
