#pragma once
// The state of one top-level formula calculation, handed down every
// evaluation and every cell read it causes.

#include <cstdint>

#include "engine/core/CellValue.h"

namespace dzv {

class TParsedTokenList;

// A place for an argument's array, offered by a caller that takes a
// reference or an array (INDEX, VLOOKUP, ROWS, ...) to the operand at one
// position of one list. An operand that is asked for a reference and has
// only an array value (an element-wise choice) puts its value here, so
// that the caller need not evaluate it a second time as a value.
struct TArrayOffer {
  const TParsedTokenList* List = nullptr;
  int32_t Position = -1;
  bool Filled = false;
  TFormulaValue Value;
};

// A cell whose value a data table replaces while it is evaluated.
struct TCalcInputCell {
  int32_t Sheet = 0;
  int32_t Row = 0;
  int32_t Col = 0;
  bool IsSet() const { return Sheet != 0 || Row != 0 || Col != 0; }
  friend bool operator==(const TCalcInputCell&, const TCalcInputCell&) = default;
};

// While an expression of whole columns is evaluated for a lookup, the
// array aggregates read a range of several rows only down to the first row
// past the used rows of its sheet (that row stands for every one after
// it) and note the rows of the ranges they met: one span when all of them
// cover the same rows and end in the same row read.
struct TRowClip {
  int32_t FirstRow = 0, LastRow = 0;  // 1-based, 0 before the first range
  int32_t ReadTo = 0;                 // the last row read of them
  bool Mixed = false;                 // ranges of other spans were met
};

class TCalcState {
 public:
  // Range aggregates leave out hidden rows (SUBTOTAL 101-111, some AGGREGATE options).
  bool SkipHiddenRows = false;
  // Range aggregates pass over error values instead of returning them.
  bool IgnoreErrors = false;
  // A cell whose formula is a SUBTOTAL or AGGREGATE reads as empty.
  bool IgnoreNestedSubtotals = false;
  // Range aggregates are not cached (while a user-defined function's name is evaluated).
  bool NoCache = false;
  // A formula calculated under this state gives #N/A.
  bool Abort = false;
  // 1-based position inside a data table being evaluated; above 0 while active.
  int32_t DataTableRow = 0;
  int32_t DataTableCol = 0;
  int32_t DataTableSheet = 0;
  TCalcInputCell RowInputCell;
  TCalcInputCell ColInputCell;
  TCellValue RowInputValue;
  TCellValue ColInputValue;
  // The calculation met a formula that was still being calculated.
  bool Circular = false;
  // Set by a range-walking function while its arguments are evaluated.
  bool InsideRangeFunction = false;
  // An argument evaluated to an array of references.
  bool ReferenceArray = false;
  // The offer of the reference being asked for, if any.
  TArrayOffer* ArrayOffer = nullptr;
  // Set while the rows past the used ones stand for themselves only once.
  TRowClip* RowClip = nullptr;

  // A fresh state: every field zero, False or empty.
  static TCalcState Create() { return TCalcState(); }
  // Copies the settings and the data-table substitution; the flags that
  // report what one calculation met start clear.
  TCalcState Clone() const;
  // Whether a position (all 1-based) is that substituted cell.
  static bool IsSubstitutedCell(const TCalcInputCell& cell, int32_t sheet, int32_t row, int32_t col) {
    return cell.IsSet() && cell.Sheet == sheet && cell.Row == row && cell.Col == col;
  }
  // The offer made to the operand at this position of the list, taken
  // (so that the operand's own operands do not see it); null if none.
  TArrayOffer* TakeArrayOffer(const TParsedTokenList& list, int32_t position) {
    if (!ArrayOffer || ArrayOffer->List != &list || ArrayOffer->Position != position) return nullptr;
    TArrayOffer* offer = ArrayOffer;
    ArrayOffer = nullptr;
    return offer;
  }
  // A token that stands for the operand before it (parentheses, unary
  // plus) hands an offer made to it on to that operand.
  void PassArrayOffer(const TParsedTokenList& list, int32_t position) {
    if (ArrayOffer && ArrayOffer->List == &list && ArrayOffer->Position == position) --ArrayOffer->Position;
  }
  bool HasDataTableSubstitution() const {
    return DataTableRow != 0 || DataTableCol != 0 || DataTableSheet != 0 || RowInputCell.IsSet() ||
           ColInputCell.IsSet();
  }
};

// The offer of one reference request, withdrawn when it ends.
class TArrayOfferScope {
 public:
  TArrayOfferScope(TCalcState& state, TArrayOffer* offer) : state_(state), outer_(state.ArrayOffer) {
    state.ArrayOffer = offer;
  }
  ~TArrayOfferScope() { state_.ArrayOffer = outer_; }
  TArrayOfferScope(const TArrayOfferScope&) = delete;
  TArrayOfferScope& operator=(const TArrayOfferScope&) = delete;

 private:
  TCalcState& state_;
  TArrayOffer* outer_;
};

}  // namespace dzv
