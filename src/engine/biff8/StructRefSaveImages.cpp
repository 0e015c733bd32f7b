#include "engine/biff8/StructRefSaveImages.h"

#include "engine/biff8/CellList.h"
#include "engine/biff8/FormulaCache.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellRange.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/StructRefToken.h"

namespace dzv {
namespace struct_ref_save_images {

constexpr int32_t kLastRow = 0xFFFF;
constexpr int32_t kLastCol = 0xFF;

void PushU16(plat::TBytes& bytes, int32_t value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// A reference-class tRef, tArea, tRef3d or tArea3d with absolute rows and
// columns (externSheet < 0: a 2-D one).
plat::TBytes AreaToken(int32_t externSheet, const TXlsCellRange& area) {
  const bool single = area.Top == area.Bottom && area.Left == area.Right;
  plat::TBytes bytes;
  bytes.push_back(static_cast<uint8_t>(externSheet < 0 ? (single ? 0x24 : 0x25) : (single ? 0x3A : 0x3B)));
  if (externSheet >= 0) PushU16(bytes, externSheet);
  if (single) {
    PushU16(bytes, area.Top);
    PushU16(bytes, area.Left);
  } else {
    PushU16(bytes, area.Top);
    PushU16(bytes, area.Bottom);
    PushU16(bytes, area.Left);
    PushU16(bytes, area.Right);
  }
  return bytes;
}

}  // namespace struct_ref_save_images

TStructRefSaveImages::TStructRefSaveImages(TWorkbook& book) {
  TWorkbookGlobals& globals = *book.Globals;
  IFormulaWorkbook* workbook = globals.GetFormulaWorkbook();
  if (workbook == nullptr) return;
  const int32_t sheetCount = book.SheetCount();
  // formulaSheet: the 0-based sheet of a cell formula, -1 for a name.
  auto visit = [&](const TParsedTokenList& tokens, int32_t formulaSheet, int32_t row) {
    for (int32_t i = 0; i < tokens.Count(); ++i) {
      const auto* token = dynamic_cast<const TStructRefToken*>(tokens.GetToken(i));
      if (token == nullptr) continue;
      tokens_.push_back(token);
      token->SaveImage.clear();
      int32_t sheet = 0;
      TXlsCellRange area;
      if (!token->ResolveInWorkbook(workbook, row, sheet, area) || sheet > sheetCount) continue;
      if (area.Top < 0 || area.Left < 0 || area.Bottom > struct_ref_save_images::kLastRow ||
          area.Right > struct_ref_save_images::kLastCol) continue;
      const int32_t externSheet =
          formulaSheet == sheet - 1 ? -1 : globals.References.GetLocalExternSheet(sheetCount, sheet - 1);
      token->SaveImage = struct_ref_save_images::AreaToken(externSheet, area);
    }
  };
  for (int32_t s = 0; s < sheetCount; ++s) {
    TSheet& sheet = book.Sheet(s);
    if (!sheet.Cells) continue;
    sheet.Cells->FormulaCache().ForEach([&](TFormulaRecord& formula) {
      if (formula.Tokens) visit(*formula.Tokens, s, formula.Row);
    });
  }
  for (int32_t i = 0; i < globals.Names.Count(); ++i)
    if (const TNameRecord* name = globals.Names.GetItem(i); name != nullptr && name->Formula) visit(*name->Formula, -1, 0);
}

TStructRefSaveImages::~TStructRefSaveImages() {
  for (const TStructRefToken* token : tokens_) token->SaveImage.clear();
}

}  // namespace dzv
