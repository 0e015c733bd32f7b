/*
 * Prints each filled cell of a loaded model as one line of sheet, row, column, kind, value and
 * format text. Numbers are printed as their raw double bits and texts as UTF-16LE hex, so the
 * output can be compared exactly with the xlrd script's. Hex16 and Bits encode the values, and
 * ModelCells walks every sheet, row and column 0 to 255.
 */
#pragma once
// The cells of a loaded workbook model in the form of tests/data/biff8/
// xlrd_cells.py, so a test holds what the model read against what xlrd reads.

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/biff8/CellList.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellValue.h"
#include "engine/core/XFRecord.h"

namespace dzv::biff8test {

inline std::string Hex16(const plat::UString& text) {
  std::string out;
  char b[8];
  for (char16_t c : text) {
    // Low byte first, so 'A' (0x0041) gives "4100", in little-endian order.
    std::snprintf(b, sizeof b, "%02x%02x", c & 0xFF, c >> 8);
    out += b;
  }
  return out;
}

inline std::string Bits(double v) {
  uint64_t bits;
  // memcpy copies the double's bits without breaking aliasing rules, so 1.0 prints as
  // 3ff0000000000000.
  std::memcpy(&bits, &v, 8);
  char b[24];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(bits));
  return b;
}

// The model's cells in the form of xlrd_cells.py.
inline std::string ModelCells(TWorkbook& book) {
  std::string out;
  for (int32_t s = 0; s < book.SheetCount(); ++s) {
    TCellList& cells = *book.Sheet(s).Cells;
    for (int32_t r = 0; r < cells.Count(); ++r)
      for (int32_t c = 0; c <= 255; ++c) {
        TCellValue value;
        int32_t xf = -1;
        cells.GetValueAndXF(r, c, -1, value, xf);
        TCellValueKind kind = value.Kind;
        double number = value.Number;
        plat::UString text = value.RichString.ToString();
        // A formula cell reports its cached result. This relies on the result kind having the same
        // integer values as TCellValueKind.
        if (kind == TCellValueKind::Formula) {
          const TSingleFormulaValue& result = value.FormulaResult;
          kind = static_cast<TCellValueKind>(static_cast<int32_t>(result.Kind));
          number = result.Number;
          text = result.Text;
        }
        std::string line;
        switch (kind) {
          case TCellValueKind::Number:
          // Dates print as numbers, so date and number cells both give "n".
          case TCellValueKind::DateTime: line = "n " + Bits(number); break;
          case TCellValueKind::StringValue: line = "s " + Hex16(text); break;
          case TCellValueKind::Boolean: line = "b " + std::to_string(number != 0); break;
          case TCellValueKind::Error: line = "e " + std::to_string(static_cast<int32_t>(number)); break;
          // Empty cells and other kinds produce no line.
          default: continue;
        }
        // An XF index outside CellXFs falls back to format 0.
        const TXFRecord* record = xf >= 0 && xf < book.Globals->CellXFs.Count() ? book.Globals->CellXFs[xf] : nullptr;
        plat::UString format = book.Globals->Formats.GetFormatString(record ? record->FormatIndex : 0);
        // The model keeps the general format as an empty text.
        if (format.empty()) format = u"General";
        // For example, 1.0 at sheet 0, row 2, column 1 with the general format gives "0 2 1 n
        // 3ff0000000000000 470065006e006500720061006c00".
        out += std::to_string(s) + " " + std::to_string(r) + " " + std::to_string(c) + " " + line + " " +
               Hex16(format) + "\n";
      }
  }
  return out;
}

}  // namespace dzv::biff8test
