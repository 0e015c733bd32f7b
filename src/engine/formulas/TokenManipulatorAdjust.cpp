// The adjusting and inspecting routines of the token manipulator.

#include "engine/core/CellRange.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/NameTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/StructRefToken.h"
#include "engine/formulas/TokenAdjust.h"
#include "engine/formulas/TokenManipulator.h"
#include "platform/rtl/Exception.h"

namespace dzv {

void TTokenManipulator::ArrangeInsertRange(TParsedTokenList& tokens, const TXlsCellRange& cellRange, int32_t formulaRow,
                                           TFormulaBounds* bounds, bool keepAbsolute, const TSheetInfo& sheetInfo,
                                           int32_t copyColOffset, int32_t copyRowOffset, int32_t colMult,
                                           int32_t rowMult, int32_t formulaCol) {
  // All settings must be on the adjuster before Run. The second Run argument tells whether
  // sheetInfo's source and insert sheets are the same.
  TInsertTokens adjuster(cellRange, formulaRow, formulaCol, bounds, sheetInfo);
  adjuster.KeepAbsolute = keepAbsolute;
  adjuster.CopyColOffset = copyColOffset;
  adjuster.CopyRowOffset = copyRowOffset;
  adjuster.ColMult = colMult;
  adjuster.RowMult = rowMult;
  adjuster.Run(tokens, sheetInfo.SourceSheet == sheetInfo.InsSheet);
}

void TTokenManipulator::ArrangeMoveRange(TParsedTokenList& tokens, const TXlsCellRange& sourceRange, int32_t formulaRow,
                                         TFormulaBounds* bounds, const TSheetInfo& sheetInfo, int32_t newCol,
                                         int32_t newRow, int32_t formulaCol) {
  TMoveTokens adjuster(sourceRange, newRow, newCol, formulaRow, formulaCol, bounds, sheetInfo);
  adjuster.Run(tokens, sheetInfo.SourceSheet == sheetInfo.InsSheet);
}

void TTokenManipulator::ArrangeSheetReferences(TParsedTokenList& tokens, const TSheetInfo& sheetInfo) {
  // An empty range (0,0 to -1,-1) and no formula cell, with SheetCopyMode and KeepAbsolute set; as
  // the header says, no cell moves.
  TInsertTokens adjuster(TXlsCellRange::Create(0, 0, -1, -1), -1, -1, nullptr, sheetInfo);
  adjuster.KeepAbsolute = true;
  adjuster.SheetCopyMode = true;
  adjuster.Run(tokens, sheetInfo.SourceSheet == sheetInfo.InsSheet);
}

// Walks the list from its end to its start. In marking mode (deleted.Update false), it references
// every name used and enters a name's own formula the first time the name is seen. It also hands
// structured references to tables that deleted lacks to ReplaceWithRefError. In renumbering mode,
// it lowers each name index by the number of deleted names before it, and throws when a used name
// was deleted.
void TTokenManipulator::MarkReferencedNames(TParsedTokenList& tokens, TCoreDeletedRanges& deleted) {
  IAdjustNames& names = deleted.Names();
  tokens.GoToEnd();
  while (!tokens.AtStart()) {
    TBaseParsedToken* token = tokens.PreviousToken();
    const int32_t baseId = token->GetBaseId();
    if (baseId == 0x21 || baseId == 0x22) {
      auto* f = dynamic_cast<TBaseFunctionToken*>(token);
      // Only future functions in marking mode count. Their prefixed name is looked up in the name
      // list, and a match marks that name as used.
      if (deleted.Update || !f || !f->GetFunctionData() || !f->GetFunctionData()->Future) continue;
      const int32_t index = names.Find(f->GetFunctionData()->GetXlfnFunctionName(), -1);
      if (index >= 0) deleted.Reference(index);
    } else if (baseId == 0x23 || baseId == 0x39) {
      auto* name = dynamic_cast<TNameToken*>(token);
      // Tokens with id 0x39 whose extern sheet is not local are skipped.
      if (!name || (baseId == 0x39 && !deleted.References().IsLocalSheet(token->GetExternSheet()))) continue;
      const int32_t index = name->NameIndex - 1;
      // While renumbering the list is already shorter: indexes are the old ones.
      if (index < 0 || (!deleted.Update && index >= names.Count())) continue;
      if (deleted.Update) {
        if (deleted.IsDeleted(index))
          throw plat::Exception(
              "Can't delete ranges that have references. Excel does not do it, and doesn't provide a way to create "
              "invalid references for ranges.");
        // NameIndex is 1-based. Example: NameIndex 5 is index 4; if DeletedBefore(4) is 2, it
        // becomes 3.
        name->NameIndex -= deleted.DeletedBefore(index);
      } else if (!deleted.IsReferenced(index)) {
        // Marking before entering the name's formula stops cycles: a name whose formula leads back
        // to it is already referenced and is not entered again.
        deleted.Reference(index);
        if (TParsedTokenList* formula = names.GetFormula(index)) {
          // The cursor is saved and restored around the nested walk, so the outer loop resumes at
          // this token even if the nested walk moved it.
          const int32_t position = tokens.Position();
          MarkReferencedNames(*formula, deleted);
          tokens.SetPosition(position);
        }
      }
    } else if (baseId == -1 && !deleted.Update) {
      auto* structRef = dynamic_cast<TStructRefToken*>(token);
      if (!structRef || structRef->TableName.empty()) continue;
      if (structRef->ExternSheet >= 0 && !deleted.References().IsLocalSheet(structRef->ExternSheet)) continue;
      // Structured references of other workbooks were skipped above, so only local tables missing
      // from deleted reach this call.
      if (!deleted.HasTable(structRef->TableName)) tokens.ReplaceWithRefError();
    }
  }
}

// True at the first token with base id 0x39 to 0x3B, or 0x23 when withNames is set. An empty list
// gives false.
bool TTokenManipulator::Has3dReferences(const TParsedTokenList& tokens, bool withNames) {
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const int32_t baseId = tokens.GetToken(i)->GetBaseId();
    if ((baseId >= 0x39 && baseId <= 0x3B) || (withNames && baseId == 0x23)) return true;
  }
  return false;
}

// Same id range as Has3dReferences without the name case. Only tokens whose extern sheet
// references reports as not local count.
bool TTokenManipulator::HasExternalReferences(const TParsedTokenList& tokens, IAdjustReferences& references) {
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const TBaseParsedToken* token = tokens.GetToken(i);
    const int32_t baseId = token->GetBaseId();
    if (baseId >= 0x39 && baseId <= 0x3B && !references.IsLocalSheet(token->GetExternSheet())) return true;
  }
  return false;
}

// Each token with id 0x2C or 0x2D is replaced for (row, col). The position is set first because
// the replacing call takes no index.
void TTokenManipulator::ConvertNTokens(TParsedTokenList& tokens, int32_t row, int32_t col, int32_t formatKind) {
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const int32_t baseId = tokens.GetToken(i)->GetBaseId();
    if (baseId != 0x2C && baseId != 0x2D) continue;
    tokens.SetPosition(i);
    tokens.ReplaceWithOffsetCopy(row, col, formatKind);
  }
}

// Like ConvertNTokens, but it also visits 0x3A and 0x3B and shifts each by the offsets in place
// instead of replacing it.
void TTokenManipulator::OffsetNTokens(TParsedTokenList& tokens, int32_t rowOffset, int32_t colOffset,
                                      int32_t formatKind) {
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    const int32_t baseId = tokens.GetToken(i)->GetBaseId();
    if (baseId != 0x2C && baseId != 0x2D && baseId != 0x3A && baseId != 0x3B) continue;
    tokens.SetPosition(i);
    tokens.OffsetCurrentInPlace(rowOffset, colOffset, formatKind);
  }
}

}  // namespace dzv
