// Form controls of the active sheet: check boxes, option buttons, list and
// drop-down boxes, spinners and scroll bars read and set through their
// linked cells, and the adders of every control kind.
//
// A control keeps its state in its own object data and, when it has a
// linked cell, in that cell. Reading prefers the cell: a value that says
// nothing about the control (another error, a text that is no Boolean
// word) falls back to the control's own state. Writing changes both. The
// linked cell lies on the sheet its address names, else on the active
// sheet; an address naming no sheet of the workbook reads as empty and is
// not written.

#include <cmath>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Sheet.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/RichString.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/formulas/FormulaValues.h"

namespace dzv {

namespace {

constexpr int32_t kNullParameterError = 169;
constexpr int32_t kRadioButtonType = 12;

TSheetDrawingObjects ControlsOf(TSheet& sheet) {
  const auto* drawing = dynamic_cast<const TEscherDrawing*>(sheet.Drawing.get());
  if (drawing == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  return drawing->Objects(&sheet.Notes);
}

bool IsNotAvailable(const TCellValue& value) { return value.IsError() && value.GetAsError() == ErrNA; }

// A number of a linked cell as a whole item or value: 0 for 0 or less and
// for numbers past the 32-bit range, else its integer part.
int32_t LinkedWhole(double number) {
  if (!(number > 0) || number >= 2147483647.0) return 0;
  return static_cast<int32_t>(std::floor(number));
}

// The cell value as the calculator sees it (a formula gives its result).
TFormulaValue CalcValueOf(const TCellValue& value, bool dates1904) {
  return CellValueToCalcValue(value, dates1904).ToFormulaValue();
}

}  // namespace

TSheetDrawingObjects TDzvSpreadsheet::CheckedControls(int32_t index, const plat::UString& path) {
  TSheetDrawingObjects objects = ControlsOf(CheckedSheet());
  CheckObjectIndexRange(path, index, 1, objects.ObjectCount(), DzvParam::ObjectIndex);
  return objects;
}

int32_t TDzvSpreadsheet::LinkedCellSheet(const TCellAddress& cell) {
  if (cell.Sheet.empty()) return activeSheet_;
  return GetSheetIndex(cell.Sheet, false);
}

bool TDzvSpreadsheet::ReadLinkedCellValue(int32_t index, const plat::UString& path, TCellValue& value) {
  TSheetDrawingObjects objects = CheckedControls(index, path);
  const TCellAddress cell = objects.GetLinkedCell(index - 1, path, this);
  if (cell.IsNull()) return false;
  value = TCellValue::Empty();
  const int32_t sheet = LinkedCellSheet(cell);
  if (sheet <= 0) return true;
  int32_t xf = -1;
  value = GetCellValueOnSheet(sheet, cell.Row, cell.Col, xf);
  return true;
}

void TDzvSpreadsheet::WriteLinkedCellValue(int32_t index, const plat::UString& path, const TCellValue& value) {
  TSheetDrawingObjects objects = CheckedControls(index, path);
  const TCellAddress cell = objects.GetLinkedCell(index - 1, path, this);
  if (cell.IsNull()) return;
  const int32_t sheet = LinkedCellSheet(cell);
  if (sheet <= 0) return;
  SetCellValueOnSheet(sheet, cell.Row, cell.Col, value, -1);
}

// ---- check boxes ----

int32_t TDzvSpreadsheet::GetCheckboxState(int32_t index, const plat::UString& path) {
  TCellValue value;
  if (ReadLinkedCellValue(index, path, value)) {
    if (value.IsEmpty()) return 0;
    if (IsNotAvailable(value)) return 2;
    bool flag = false;
    if (TryValueToBoolean(CalcValueOf(value, GetDates1904()), flag)) return flag ? 1 : 0;
  }
  return ControlsOf(CheckedSheet()).GetCheckBoxState(index - 1, path);
}

void TDzvSpreadsheet::SetCheckboxState(int32_t index, const plat::UString& path, int32_t state) {
  CheckedControls(index, path).SetCheckBoxState(index - 1, path, state);
  TCellValue value;
  if (state == 0 || state == 1)
    value = TCellValue::FromBoolean(state == 1);
  else if (state == 2)
    value = TCellValue::FromError(ErrNA);
  WriteLinkedCellValue(index, path, value);
}

// ---- option buttons ----

bool TDzvSpreadsheet::GetRadioButtonState(int32_t index, const plat::UString& path) {
  TCellValue value;
  if (ReadLinkedCellValue(index, path, value)) {
    if (value.IsEmpty() || IsNotAvailable(value)) return false;
    double number = 0;
    if (TryValueToNumber(CalcValueOf(value, GetDates1904()), number, GetDates1904())) {
      if (!(number > 0) || number >= 2147483647.0) return false;
      return static_cast<int32_t>(std::floor(number)) ==
             ControlsOf(CheckedSheet()).GetRadioButtonPosition(index - 1, path, this);
    }
  }
  return ControlsOf(CheckedSheet()).IsRadioButtonChecked(index - 1, path);
}

void TDzvSpreadsheet::SetRadioButtonState(int32_t index, const plat::UString& path, bool selected) {
  TSheetDrawingObjects objects = CheckedControls(index, path);
  // Other objects are left alone, and nothing is written for them. A button
  // without a state of its own (as some writers make them) still selects
  // its place in the group through the cell.
  const TEscherOPTRecord* opt = objects.FindObjectOPT(index - 1, path);
  const TMsObj* obj = opt != nullptr ? opt->GetMsObj() : nullptr;
  if (obj == nullptr || obj->GetObjType() != kRadioButtonType) return;
  int32_t position = 0;
  objects.SetRadioButton(index - 1, path, selected, this, position);
  WriteLinkedCellValue(index, path, selected ? TCellValue::FromInteger(position) : TCellValue::Empty());
}

// ---- lists, spinners and scroll bars ----

int32_t TDzvSpreadsheet::GetObjectSelection(int32_t index, const plat::UString& path) {
  TCellValue value;
  if (ReadLinkedCellValue(index, path, value)) {
    if (value.IsEmpty() || IsNotAvailable(value)) return 0;
    double number = 0;
    if (TryValueToNumber(CalcValueOf(value, GetDates1904()), number, GetDates1904())) return LinkedWhole(number);
  }
  return ControlsOf(CheckedSheet()).GetListSelection(index - 1, path);
}

void TDzvSpreadsheet::SetObjectSelection(int32_t index, const plat::UString& path, int32_t item) {
  CheckedControls(index, path).SetListSelection(index - 1, path, item);
  WriteLinkedCellValue(index, path, TCellValue::FromInteger(item));
}

void TDzvSpreadsheet::GetObjectSpinProperties(int32_t index, const plat::UString& path, TSpinProperties& properties) {
  properties = CheckedControls(index, path).GetSpinProperties(index - 1, path);
}

void TDzvSpreadsheet::SetObjectSpinProperties(int32_t index, const plat::UString& path,
                                              const TSpinProperties& properties) {
  CheckedControls(index, path).SetSpinProperties(index - 1, path, properties);
}

int32_t TDzvSpreadsheet::GetObjectSpinValue(int32_t index, const plat::UString& path) {
  TCellValue value;
  if (ReadLinkedCellValue(index, path, value)) {
    if (value.IsEmpty() || IsNotAvailable(value)) return 0;
    double number = 0;
    if (TryValueToNumber(CalcValueOf(value, GetDates1904()), number, GetDates1904())) return LinkedWhole(number);
  }
  return ControlsOf(CheckedSheet()).GetScrollValue(index - 1, path);
}

void TDzvSpreadsheet::SetObjectSpinValue(int32_t index, const plat::UString& path, int32_t value) {
  CheckedControls(index, path).SetScrollValue(index - 1, path, value);
  WriteLinkedCellValue(index, path, TCellValue::FromInteger(value));
}

// ---- adders ----

namespace {

void CheckAnchor(const TClientAnchor& anchor) {
  if (anchor.IsNull()) DzvRaiseCoreError(kNullParameterError, {TVarRec(plat::UString(u"anchor"))});
}

}  // namespace

int32_t TDzvSpreadsheet::AddCheckbox(const TClientAnchor& anchor, const TRichString&, const plat::UString&,
                                     const TCellAddress&, int32_t) {
  CheckedSheet();
  CheckAnchor(anchor);
  RaiseNotAvailable("AddCheckbox");
}

int32_t TDzvSpreadsheet::AddRadioButton(const TClientAnchor& anchor, const TRichString&, const plat::UString&) {
  CheckedSheet();
  CheckAnchor(anchor);
  RaiseNotAvailable("AddRadioButton");
}

int32_t TDzvSpreadsheet::AddGroupBox(const TClientAnchor& anchor, const TRichString&, const plat::UString&) {
  CheckedSheet();
  CheckAnchor(anchor);
  RaiseNotAvailable("AddGroupBox");
}

int32_t TDzvSpreadsheet::AddComboBox(const TClientAnchor& anchor, const plat::UString&, int32_t,
                                     const TCellAddressRange&, const TCellAddress&) {
  CheckedSheet();
  CheckAnchor(anchor);
  RaiseNotAvailable("AddComboBox");
}

int32_t TDzvSpreadsheet::AddListBox(const TClientAnchor& anchor, const plat::UString&, int32_t, int32_t,
                                    const TCellAddressRange&, const TCellAddress&) {
  CheckedSheet();
  CheckAnchor(anchor);
  RaiseNotAvailable("AddListBox");
}

int32_t TDzvSpreadsheet::AddButton(const TClientAnchor& anchor, const TRichString&, const plat::UString*,
                                   const plat::UString&) {
  CheckedSheet();
  CheckAnchor(anchor);
  RaiseNotAvailable("AddButton");
}

int32_t TDzvSpreadsheet::AddLabel(const TClientAnchor& anchor, const TRichString&, const plat::UString&) {
  CheckedSheet();
  CheckAnchor(anchor);
  RaiseNotAvailable("AddLabel");
}

int32_t TDzvSpreadsheet::AddSpinner(const TClientAnchor& anchor, const plat::UString&, const TSpinProperties&,
                                    const TCellAddress&) {
  CheckedSheet();
  CheckAnchor(anchor);
  RaiseNotAvailable("AddSpinner");
}

int32_t TDzvSpreadsheet::AddScrollBar(const TClientAnchor& anchor, const plat::UString&, const TSpinProperties&,
                                      const TCellAddress&) {
  CheckedSheet();
  CheckAnchor(anchor);
  RaiseNotAvailable("AddScrollBar");
}

}  // namespace dzv
