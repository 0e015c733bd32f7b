#pragma once
// The workbook the formula targets parse and read against: two sheets, a
// defined name, a "_xlfn." function name, external-sheet entries of this
// workbook and of another file, and the record model's side over it.

#include "../tests/engine/formulas/TestRecordModel.h"

namespace fuzz {

struct FormulaBook {
  dzvtest::TRecordTestWorkbook Book;
  dzvtest::TTestRecordModel Model{Book};
  FormulaBook() {
    Book.ExternSheets[0] = {u"", u"Sheet1", u"Sheet1"};
    Book.ExternSheets[1] = {u"", u"Sheet2", u"Sheet2"};
    Book.ExternSheets[2] = {u"Other.xls", u"Data", u"Data"};
    Book.AddName(u"Rate", {});
    Book.Names.push_back({u"_xlfn.IFERROR", 0, nullptr, true});
    Book.UdfKinds[u"MyFunc"] = 1;
    Book.AllowUndefinedNames = true;
  }
};

}  // namespace fuzz
