/*
 * Checks the built-in function table: lookup by name and id, flags, argument classes and counts,
 * unknown-function rows, and agreement with the tables of the xlrd and xlwt Python packages.
 * Function ids run from 0 to 623 with gaps, and macro commands take ids from 32768 up. Maximum
 * argument counts depend on a process-wide file format mode, so XlsLimits sets the mode for a
 * scope and restores it afterwards. The last test runs a Python script and compares each line it
 * prints with the matching row, allowing only listed differences.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/TestHelpers.h"
#include "engine/formulas/FunctionTable.h"

using namespace dzv;

namespace {

// Runs with xls limits (mode 1) and restores the default.
struct XlsLimits {
  // The current mode is saved first, so the destructor restores it even when an ASSERT returns
  // early.
  explicit XlsLimits(bool on) : saved(FileFormatMode()) { SetFileFormatMode(on ? 1 : 0); }
  ~XlsLimits() { SetFileFormatMode(saved); }
  int32_t saved;
};

// Throws instead of returning null, so a missing name fails the test with that name rather than
// crashing on a null row.
const TCellFunctionData& Row(const char16_t* name) {
  const TCellFunctionData* row = TXlsFunction::FindFunctionByName(name);
  if (!row) throw std::runtime_error("no row " + plat::ToUtf8(name));
  return *row;
}

TEST(FunctionTable, LooksUpByNameAndId) {
  EXPECT_EQ(Row(u"SUM").Id, 4);
  // Names match only as stored: the lowercase form and the "_xlfn." prefixed form are not found.
  EXPECT_EQ(TXlsFunction::FindFunctionByName(u"sum"), nullptr);
  EXPECT_EQ(TXlsFunction::FindFunctionByName(u"_xlfn.IFS"), nullptr);
  // Id 255 is a catch-all row taking 0 to 255 reference-class arguments.
  const TCellFunctionData& user = TXlsFunction::GetFunctionById(255);
  EXPECT_EQ(user.Name, u"USER.DEFINED");
  EXPECT_EQ(user.MinArgCount, 0);
  EXPECT_EQ(user.MaxArgCount, 255);
  EXPECT_EQ(user.ArgClasses, u"R");
  // Id 368 lies inside the function range but has no row, so Try answers null and Get throws core
  // error 5 with the range in its message.
  EXPECT_EQ(TXlsFunction::TryGetFunctionById(368), nullptr);
  try {
    TXlsFunction::GetFunctionById(368);
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_EQ(e.Message(), u"Invalid value for parameter \"Function id\": 368 is not on the range 0 - 623");
  }
  // Macro commands start at 32768. The id 18 past that start is a gap, and 808 past it has a row
  // while 809 has none.
  EXPECT_EQ(TXlsFunction::TryGetFunctionById(32768)->Name, u"BEEP");
  EXPECT_EQ(TXlsFunction::TryGetFunctionById(32768 + 18), nullptr);
  EXPECT_EQ(TXlsFunction::TryGetFunctionById(32768 + 809), nullptr);
  EXPECT_EQ(TXlsFunction::TryGetFunctionById(32768 + 808)->Name, u"HIDEALL.INKANNOTS");
  // 624, just past the range, and negative ids both give null.
  EXPECT_EQ(TXlsFunction::TryGetFunctionById(624), nullptr);
  EXPECT_EQ(TXlsFunction::TryGetFunctionById(-1), nullptr);
  EXPECT_THROW(TXlsFunction::GetFunctionById(32768 + 18), EDudoZovCoreException);

  // Every function row must round-trip through lookup by name. Every macro command must take 0 to
  // 255 value arguments and have a name without spaces.
  int functions = 0, commands = 0;
  for (int32_t id = 0; id < TXlsFunction::kFunctionIdCount; ++id)
    if (const TCellFunctionData* r = TXlsFunction::TryGetFunctionById(id)) {
      ++functions;
      EXPECT_EQ(r->Id, id);
      EXPECT_EQ(TXlsFunction::FindFunctionByName(r->Name), r);
    }
  for (int32_t i = 0; i < TXlsFunction::kMacroCommandCount; ++i)
    if (const TCellFunctionData* r = TXlsFunction::TryGetFunctionById(32768 + i)) {
      ++commands;
      EXPECT_EQ(r->Id, 32768 + i);
      EXPECT_TRUE(r->MinArgCount == 0 && r->MaxArgCount == 255 && r->ArgClasses == u"V") << plat::ToUtf8(r->Name);
      EXPECT_EQ(r->Name.find(u' '), plat::UString::npos) << plat::ToUtf8(r->Name);
    }
  // Exact counts catch any row that is added or removed.
  EXPECT_EQ(functions, 434);
  EXPECT_EQ(commands, 396);
}

TEST(FunctionTable, Flags) {
  EXPECT_TRUE(Row(u"NOW").Volatile && Row(u"OFFSET").Volatile && Row(u"INDIRECT").Volatile);
  EXPECT_FALSE(Row(u"SUM").Volatile);
  EXPECT_EQ(Row(u"OFFSET").ReturnClass, FunctionClassRef);
  EXPECT_EQ(Row(u"MMULT").ReturnClass, FunctionClassArray);
  EXPECT_TRUE(Row(u"CALL").KeepsArray && !Row(u"SUM").KeepsArray);
  // IFERROR is a future function named with "_xlfn." but without the xlsx prefix flag, unlike IFS.
  // A non-future function such as SUM has an empty "_xlfn." name.
  EXPECT_TRUE(Row(u"IFERROR").Future && !Row(u"IFERROR").XlsxPrefix);
  EXPECT_EQ(Row(u"IFERROR").GetXlfnFunctionName(), u"_xlfn.IFERROR");
  EXPECT_TRUE(Row(u"IFS").Future && Row(u"IFS").XlsxPrefix);
  EXPECT_TRUE(Row(u"CUMIPMT").Future && !Row(u"CUMIPMT").XlsxPrefix);
  EXPECT_EQ(Row(u"SUM").GetXlfnFunctionName(), u"");
}

TEST(FunctionTable, ArgumentClassesAndCounts) {
  // The classes "RRV(RV)" are read letter by letter, and the bracketed group repeats. Indices 0
  // and 1 are R, 2 is V, then 3 R, 4 V, 5 R and 6 V, giving 1 1 0 1 0 1 0.
  const TCellFunctionData sumifs(482, u"SUMIFS", 3, 255, true, 0, u"RRV(RV)");
  const int32_t expected[] = {1, 1, 0, 1, 0, 1, 0};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(sumifs.GetArgClass(i), expected[i]) << i;
  // Past its class letters a row repeats a class, so SUM's argument 100 is a reference and any
  // argument of PI is a value.
  EXPECT_EQ(Row(u"SUMIFS").GetArgClass(6), FunctionClassValue);
  EXPECT_EQ(Row(u"IFS").GetArgClass(5), FunctionClassRef);
  EXPECT_EQ(Row(u"PI").GetArgClass(0), FunctionClassValue);
  EXPECT_EQ(Row(u"PI").GetArgClass(3), FunctionClassValue);
  EXPECT_EQ(Row(u"COUNTIFS").GetArgClass(0), FunctionClassRef);
  EXPECT_EQ(Row(u"COUNTIFS").GetArgClass(3), FunctionClassValue);
  EXPECT_EQ(Row(u"SUM").GetArgClass(100), FunctionClassRef);
  EXPECT_EQ(Row(u"MMULT").GetArgClass(1), FunctionClassArray);
  // A letter outside the class alphabet throws a core error.
  EXPECT_THROW(TCellFunctionData(1, u"X", 0, 1, true, 0, u"Q").GetArgClass(0), EDudoZovCoreException);
  {
    // Xls limits cap SUM and REGISTER at 30 arguments while IF keeps 3; xlsx mode gives SUM 255
    // and REGISTER 32.
    XlsLimits xls(true);
    EXPECT_EQ(Row(u"SUM").GetMaxArgCount(), 30);
    EXPECT_EQ(Row(u"REGISTER").GetMaxArgCount(), 30);
    EXPECT_EQ(Row(u"IF").GetMaxArgCount(), 3);
  }
  XlsLimits xlsx(false);
  EXPECT_EQ(Row(u"SUM").GetMaxArgCount(), 255);
  EXPECT_EQ(Row(u"REGISTER").GetMaxArgCount(), 32);
}

// Eight threads spin until go is set, so their first calls overlap, and all of them must get back
// the same row.
TEST(FunctionTable, UnknownIdsGetOneRowFromAnyThread) {
  std::vector<const TCellFunctionData*> seen(8);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = &TXlsFunction::GetOrAddUnknownFunction(400);
    });
  go = true;
  for (auto& t : threads) t.join();
  for (const TCellFunctionData* r : seen) EXPECT_EQ(r, seen[0]);
  EXPECT_EQ(seen[0]->Name, u"Unknown400");
  EXPECT_EQ(seen[0]->Id, 400);
  EXPECT_EQ(seen[0]->MaxArgCount, 255);
  // Unknown rows stay outside the table, so neither id lookup nor name lookup finds them.
  EXPECT_EQ(TXlsFunction::TryGetFunctionById(400), nullptr);
  EXPECT_EQ(TXlsFunction::FindFunctionByName(u"Unknown400"), nullptr);
}

// Classes of xlwt's notation: D is its reference class, a final "+" repeats
// the last letter (as our tables do without one).
int32_t XlwtClass(const std::string& args, size_t i) {
  std::string a = args;
  if (!a.empty() && a.back() == '+') a.pop_back();
  const char c = a == "-" ? 'V' : (i < a.size() ? a[i] : a.back());
  return c == 'A' ? FunctionClassArray : (c == 'R' || c == 'D') ? FunctionClassRef : FunctionClassValue;
}

// Maps xlwt's return letter with the same letter rules.
int32_t ReturnClassOf(const std::string& c) {
  return c == "A" ? FunctionClassArray : c == "R" ? FunctionClassRef : FunctionClassValue;
}

TEST(FunctionTable, AgreesWithXlrdAndXlwt) {
  // Where we differ from them, and why.
  const std::map<std::string, std::string> differences = {
      {"xlrd 14 min", "FIXED takes 1 to 3 arguments; xlrd keeps the minimum of 2 of old files"},
      {"xlrd 92 name", "id 92 is the macro-sheet SERIES; xlrd calls it SERIESSUM, an add-in function"},
      {"xlrd 92 max", "SERIES takes 4 or 5 arguments; SERIESSUM takes 4"},
      {"xlrd 358 max", "GETPIVOTDATA takes field and item pairs after its first two arguments"},
      {"xlwt 358 return", "GETPIVOTDATA answers a value; xlwt gives it the array class"},
      {"xlwt 358 arg", "GETPIVOTDATA takes values; xlwt marks the pivot table argument as an array"},
  };
  // Runs under xls limits, so the maximum counts compared are the xls ones.
  XlsLimits xls(true);
  // Each line holds five comma-separated fields: source, id and name, then either the minimum and
  // maximum counts (xlrd) or the return class and argument letters (xlwt).
  std::istringstream lines(dzvtest::RunTool(DVX_TEST_PYTHON " " DVX_SOURCE_DIR "/tests/engine/formulas/function_tables.py"));
  std::set<std::string> found;
  int compared = 0;
  // A listed difference must really differ and is recorded as found; anything else must agree, and
  // the detail goes into the failure message.
  auto check = [&](bool same, const std::string& what, const std::string& detail) {
    if (differences.count(what)) {
      found.insert(what);
      EXPECT_FALSE(same) << what << " is listed as a difference but agrees";
    } else {
      EXPECT_TRUE(same) << what << ": " << detail;
    }
  };
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream s(line);
    for (std::string part; std::getline(s, part, ',');) f.push_back(part);
    ASSERT_EQ(f.size(), 5u) << line;
    const int id = std::stoi(f[1]);
    if (id < 0 || id > 367) continue;  // add-in functions and ids BIFF8 does not list
    const TCellFunctionData* row = TXlsFunction::TryGetFunctionById(id);
    const std::string key = f[0] + " " + f[1];
    if (!row) {
      ADD_FAILURE() << key << " " << f[2] << " is missing";
      continue;
    }
    ++compared;
    if (f[0] == "xlrd") {
      check(plat::ToUtf8(row->Name) == f[2], key + " name", plat::ToUtf8(row->Name) + " vs " + f[2]);
      check(row->MinArgCount == std::stoi(f[3]), key + " min", std::to_string(row->MinArgCount) + " vs " + f[3]);
      check(row->GetMaxArgCount() == std::stoi(f[4]), key + " max", std::to_string(row->GetMaxArgCount()) + " vs " + f[4]);
    } else {
      check(plat::ToUtf8(row->Name) == f[2], key + " name", plat::ToUtf8(row->Name) + " vs " + f[2]);
      check(row->ReturnClass == ReturnClassOf(f[3]), key + " return", f[3]);
      bool same = true;
      // At least index 0 is compared, so a function taking no arguments still has its class
      // letters checked.
      for (int32_t i = 0; i < std::max(row->GetMaxArgCount(), 1); ++i)
        same = same && row->GetArgClass(i) == XlwtClass(f[4], static_cast<size_t>(i));
      check(same, key + " arg", plat::ToUtf8(row->ArgClasses) + " vs " + f[4]);
    }
  }
  // Guards against the script printing too little, and every listed difference must have turned
  // up.
  EXPECT_GT(compared, 450);
  EXPECT_EQ(found.size(), differences.size());
}

}  // namespace
