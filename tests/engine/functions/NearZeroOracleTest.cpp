// PV, FV and PMT at rates from 1E-20 to 1E-6 against exact rational
// arithmetic, and COTH and CSCH from 1E-300 to 20 against mpmath
// (near_zero_oracle.py beside this file), where differences of nearly equal
// quantities would cost every digit.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/functions/PythonOracle.h"

namespace dzvtest {
namespace {

TEST(NearZeroOracle, AnnuitiesAndReciprocalHyperbolicsKeepTheirDigits) {
  std::map<std::string, int> checked = ExpectOracleAgreement("near_zero_oracle.py");
  // Every function came through the oracle.
  for (const char* name : {"PV", "FV", "PMT", "COTH", "CSCH"}) EXPECT_GT(checked[name], 100) << name;
}

}  // namespace
}  // namespace dzvtest
