// Prints a workbook as JSON lines, read through the workbook object's API:
//
//   dump_workbook FILE
//
// one "workbook" line (sheet count, active sheet), then one "sheet" line per
// sheet (1-based index, name, visibility, selection). dump_workbook.py
// prints the same lines from xlrd or openpyxl, so that the two can be
// compared line by line. Exit status 1 with the engine's message on stderr
// when the file does not open.

#include <iostream>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/Engine.h"
#include "platform/net/Json.h"
#include "platform/rtl/UString.h"

namespace {

std::string Json(const plat::UString& text) { return plat::JsonQuote(plat::ToUtf8(text)); }

const char* VisibilityName(dzv::TXlsSheetVisible visibility) {
  switch (visibility) {
    case dzv::TXlsSheetVisible::Hidden: return "hidden";
    case dzv::TXlsSheetVisible::VeryHidden: return "veryHidden";
    default: return "visible";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: dump_workbook FILE\n";
    return 2;
  }
  dzv::TEngineGuard engine;
  dzv::TDzvSpreadsheet book;
  try {
    book.OpenFile(plat::FromUtf8(argv[1]));
    std::cout << "{\"type\": \"workbook\", \"sheetCount\": " << book.GetSheetCount()
              << ", \"activeSheet\": " << book.GetActiveSheet() << "}\n";
    for (int32_t i = 1; i <= book.GetSheetCount(); ++i) {
      std::cout << "{\"type\": \"sheet\", \"index\": " << i << ", \"name\": " << Json(book.GetSheetName(i))
                << ", \"visibility\": \"" << VisibilityName(book.GetSheetVisibility(i))
                << "\", \"selected\": " << (book.GetSheetSelected(i) ? "true" : "false") << "}\n";
    }
  } catch (const plat::Exception& e) {
    std::cerr << plat::ToUtf8(e.Message()) << "\n";
    return 1;
  }
  return 0;
}
