/*
 * Pushing onto the formula stack empties the three whitespace collectors, so whitespace gathered
 * by AddSpaces is kept only until the next push.
 */
#include "engine/formulas/FormulaStack.h"

#include "engine/core/XlsMessages.h"

namespace dzv {

void TStringStack::Pop(plat::UString& text) {
  if (items_.empty()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  text = std::move(items_.back());
  items_.pop_back();
}

void TFormulaStack::Push(plat::UString text) {
  TStringStack::Push(std::move(text));
  FmSpaces.clear();
  FmPreSpaces.clear();
  FmPostSpaces.clear();
}

void TFormulaStack::AddSpaces(int32_t kind, int32_t count) {
  if (kind < 0 || kind > 5 || count <= 0) return;
  // Kind 3 with count 2 picks FmPreSpaces and, being odd, appends two line feeds.
  plat::UString& target = kind < 2 ? FmSpaces : kind < 4 ? FmPreSpaces : FmPostSpaces;
  target.append(static_cast<size_t>(count), kind % 2 == 0 ? u' ' : u'\n');
}

}  // namespace dzv
