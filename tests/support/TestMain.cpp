// The test programs' entry point: GoogleTest's usual run, except that a run
// whose every selected case skipped exits with 77, which CTest reports as a
// skipped test. CTest runs one suite per process (cmake/TestSuites.cmake), so
// a suite whose cases all skip shows as skipped; a skipped case beside others
// that pass is listed at the end of scripts/test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  const int status = RUN_ALL_TESTS();
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  const int ran = unit.test_to_run_count();
  if (status == 0 && ran > 0 && unit.skipped_test_count() == ran) return 77;
  return status;
}
