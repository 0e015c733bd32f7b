#pragma once
// A fake workbook for the stored conditional format tests: the formula test
// workbook with its record model for formula texts, a differential format
// list and a number format list, and the values the Python fixture computed.

#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/ConditionalFormatsImpl.h"
#include "engine/biff8/RangeValuesList.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/FormatRecord.h"
#include "engine/formulas/TestRecordModel.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzvtest {

class TCondFmtBook final : public dzv::ICondFmtGlobals {
 public:
  TRecordTestWorkbook Book{{u"Sheet1", u"Sheet2"}};
  TTestRecordModel Model{Book};
  dzv::TDXFRecordList DxfList;
  dzv::TFormatRecordList FormatList;

  TCondFmtBook() {
    Book.ExternSheets[0] = {u"", u"Sheet1", u"Sheet1"};
    Book.ExternSheets[1] = {u"", u"Sheet2", u"Sheet2"};
  }
  dzv::TDXFRecordList& Dxfs() override { return DxfList; }
  dzv::TFormatRecordList& Formats() override { return FormatList; }
  // 0-based row and column of sheet 1.
  void Set(int32_t row, int32_t col, dzv::TCellValue value) { Book.Set(1, row + 1, col + 1, std::move(value)); }
};

// Copies into another workbook append the source's format there.
class TDxfCopier final : public dzv::IAdjustDxf {
 public:
  TDxfCopier(dzv::TDXFRecordList& source, dzv::TDXFRecordList& dest) : source_(source), dest_(dest) {}
  int32_t RemapDxf(int32_t index) override {
    bool existed = false;
    auto copy = std::unique_ptr<dzv::TDXFRecord>(
        static_cast<dzv::TDXFRecord*>(source_.GetItem(index)->Clone(nullptr).release()));
    return dest_.FindOrAdd(std::move(copy), existed);
  }

 private:
  dzv::TDXFRecordList& source_;
  dzv::TDXFRecordList& dest_;
};

// An external-sheet table with no entries.
class TNoReferences final : public dzv::IAdjustReferences {
 public:
  bool IsLocalSheet(int32_t) override { return false; }
  bool GetLocalSheets(int32_t, int32_t&, int32_t&) override { return false; }
  int32_t FindOrAddLocalSheet(int32_t) override { return -1; }
  int32_t TranslateFrom(IAdjustReferences&, int32_t) override { return -1; }
  int32_t InvalidSheetEntry() override { return -1; }
  bool TranslateNameFrom(IAdjustReferences&, int32_t, int32_t, int32_t&, int32_t&) override { return false; }
};

// "name value" lines of tests/data/condfmt/expected.txt.
inline std::map<std::string, std::string> ReadCondFmtExpected() {
  std::ifstream in(std::string(DVX_TEST_DATA_DIR) + "/condfmt/expected.txt");
  std::map<std::string, std::string> result;
  for (std::string line; std::getline(in, line);) {
    const auto space = line.find(' ');
    if (space != std::string::npos) result[line.substr(0, space)] = line.substr(space + 1);
  }
  return result;
}

inline std::vector<double> SplitNumbers(const std::string& text) {
  std::vector<double> result;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ';');)
    if (!item.empty()) result.push_back(std::stod(item));
  return result;
}

// The ranges of a block, one rule as a block's rules, and the range most tests use.
inline dzv::TRangeValuesList Ranges(std::initializer_list<dzv::TExcelRange> ranges) {
  dzv::TRangeValuesList list;
  for (const auto& r : ranges) list.Add(r);
  return list;
}

inline dzv::TCondFmtRuleArray One(std::unique_ptr<dzv::TConditionalFormatRuleDXF> rule) {
  dzv::TCondFmtRuleArray rules;
  rules.push_back(std::move(rule));
  return rules;
}

inline const dzv::TExcelRange kA1A10 = dzv::TExcelRange::Create(0, 9, 0, 0);

}  // namespace dzvtest
