#include "engine/biff8/StructRefSaveImages.h"

#include "engine/biff8/CellList.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/ConditionalFormatsImpl.h"
#include "engine/biff8/DataValidation.h"
#include "engine/biff8/FormulaCache.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetCondFmts.h"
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
// columns (externSheet < 0: a 2-D one); with baseRow >= 0 a tRefN or tAreaN
// whose rows are offsets from that row, as the relative references of the
// records of ranges are written.
plat::TBytes AreaToken(int32_t externSheet, const TXlsCellRange& area, int32_t baseRow) {
  const bool single = area.Top == area.Bottom && area.Left == area.Right;
  const bool relative = externSheet < 0 && baseRow >= 0;
  plat::TBytes bytes;
  if (relative)
    bytes.push_back(single ? 0x2C : 0x2D);
  else
    bytes.push_back(static_cast<uint8_t>(externSheet < 0 ? (single ? 0x24 : 0x25) : (single ? 0x3A : 0x3B)));
  if (externSheet >= 0) PushU16(bytes, externSheet);
  const auto row = [&](int32_t r) { PushU16(bytes, relative ? (r - baseRow) & 0xFFFF : r); };
  const int32_t rowFlag = relative ? 0x8000 : 0;
  row(area.Top);
  if (!single) row(area.Bottom);
  PushU16(bytes, area.Left | rowFlag);
  if (!single) PushU16(bytes, area.Right | rowFlag);
  return bytes;
}

constexpr uint8_t kThisRow = 16;

}  // namespace struct_ref_save_images

TStructRefSaveImages::TStructRefSaveImages(TWorkbook& book) {
  TWorkbookGlobals& globals = *book.Globals;
  IFormulaWorkbook* workbook = globals.GetFormulaWorkbook();
  if (workbook == nullptr) return;
  const int32_t sheetCount = book.SheetCount();
  // formulaSheet: the 0-based sheet of the formula, -1 for a name; row: the
  // formula's row, for a validation or a conditional format that of the
  // first cell of its range, which its relative references start from: a
  // #This Row reference on the sheet then stays relative, so that it stands
  // for the row of each cell the record covers.
  auto visit = [&](const TParsedTokenList& tokens, int32_t formulaSheet, int32_t row, bool ranged) {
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
      const bool rowRelative = ranged && (token->Args.Specials & struct_ref_save_images::kThisRow);
      token->SaveImage = struct_ref_save_images::AreaToken(externSheet, area, rowRelative ? row : -1);
    }
  };
  auto visitList = [&](const TParsedTokenList* tokens, int32_t formulaSheet, int32_t row, bool ranged) {
    if (tokens) visit(*tokens, formulaSheet, row, ranged);
  };
  for (int32_t s = 0; s < sheetCount; ++s) {
    TSheet& sheet = book.Sheet(s);
    if (sheet.Cells) {
      sheet.Cells->FormulaCache().ForEach([&](TFormulaRecord& formula) {
        visitList(formula.Tokens.get(), s, formula.Row, false);
        if (const TArrayRecord* array = formula.ArrayRecord())
          visitList(array->Tokens.get(), s, array->FirstRow, false);
      });
    }
    for (int32_t i = 0; i < sheet.DataValidation.Count(); ++i) {
      const TDataValidation& validation = sheet.DataValidation.Items(i);
      if (validation.Ranges().Count() == 0) continue;
      const int32_t row = validation.Ranges().Items(0).FirstRow;
      visitList(validation.Formula1.get(), s, row, true);
      visitList(validation.Formula2.get(), s, row, true);
    }
    if (sheet.CondFmts) {
      const TConditionalFormatDXFList& blocks = sheet.CondFmts->List;
      for (int32_t b = 0; b < blocks.GetCount(); ++b) {
        const TConditionalFormatDXF& block = blocks.GetItem(b);
        if (block.Ranges.Count() == 0) continue;
        const int32_t row = block.Ranges.Items(0).FirstRow;
        for (const auto& rule : block.Rules) {
          visitList(rule->Formula1.get(), s, row, true);
          visitList(rule->Formula2.get(), s, row, true);
        }
      }
    }
  }
  for (int32_t i = 0; i < globals.Names.Count(); ++i)
    if (const TNameRecord* name = globals.Names.GetItem(i); name != nullptr)
      visitList(name->Formula.get(), -1, 0, false);
}

TStructRefSaveImages::~TStructRefSaveImages() {
  for (const TStructRefToken* token : tokens_) token->SaveImage.clear();
}

}  // namespace dzv
