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
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

namespace {

// Raised by CheckAnchor, with the parameter name "anchor", when an adder is given a null anchor.
// It is raised before anything is added to the drawing.
constexpr int32_t kNullParameterError = 169;
// The object type an option button's MsObj reports. SetRadioButtonState changes only objects of
// this type.
constexpr int32_t kRadioButtonType = 12;

// True only for the #N/A error. Check boxes read it as the mixed state 2; option buttons read it
// as not selected; lists, spinners and scroll bars read it as 0.
bool IsNotAvailable(const TCellValue& value) { return value.IsError() && value.GetAsError() == ErrNA; }

// A number of a linked cell as a whole item or value: 0 for 0 or less and
// for numbers past the 32-bit range, else its integer part.
int32_t LinkedWhole(double number) {
  // The negated test also catches NaN, which compares false to everything. For example, -3, 0 and
  // NaN give 0, 2147483647.0 and above give 0, and 4.9 gives 4.
  if (!(number > 0) || number >= 2147483647.0) return 0;
  return static_cast<int32_t>(std::floor(number));
}

// The cell value as the calculator sees it (a formula gives its result).
TFormulaValue CalcValueOf(const TCellValue& value, bool dates1904) {
  return CellValueToCalcValue(value, dates1904).ToFormulaValue();
}

}  // namespace

// Checks the index against the active sheet's object count, passing the path along to the check,
// and only then hands back the objects. Every getter and setter below therefore raises the index
// error before touching a control.
TSheetDrawingObjects TDzvSpreadsheet::CheckedControls(int32_t index, const plat::UString& path) {
  TSheetDrawingObjects objects = SheetObjects(CheckedSheet());
  CheckObjectIndexRange(path, index, 1, objects.ObjectCount(), DzvParam::ObjectIndex);
  return objects;
}

// Gives a 1-based sheet index: the active sheet when the address names no sheet, else what
// GetSheetIndex finds for the name. Callers treat 0 or less as no such sheet.
int32_t TDzvSpreadsheet::LinkedCellSheet(const TCellAddress& cell) {
  if (cell.Sheet.empty()) return activeSheet_;
  return GetSheetIndex(cell.Sheet, false);
}

// Returns false only when the control has no linked cell, which tells callers to use the control's
// own state. True means value holds the cell's content, or Empty when the named sheet is not
// found.
bool TDzvSpreadsheet::ReadLinkedCellValue(int32_t index, const plat::UString& path, TCellValue& value) {
  TSheetDrawingObjects objects = CheckedControls(index, path);
  const TCellAddress cell = objects.GetLinkedCell(index - 1, path, this);
  if (cell.IsNull()) return false;
  // Set before the sheet lookup, so a linked cell on a missing sheet reads as an empty cell rather
  // than leaving value as the caller had it.
  value = TCellValue::Empty();
  const int32_t sheet = LinkedCellSheet(cell);
  if (sheet <= 0) return true;
  // Receives the cell's format index from GetCellValueOnSheet; nothing here uses it.
  int32_t xf = -1;
  value = GetCellValueOnSheet(sheet, cell.Row, cell.Col, xf);
  return true;
}

// Does nothing when there is no linked cell or its sheet is not found. Callers change the
// control's own state beforehand, so that change stays either way.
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
    // The tests run in order. An empty cell is unchecked (0) and #N/A is mixed (2). Anything the
    // converter takes as a Boolean gives 1 or 0, so TRUE gives 1. A text it rejects, or another
    // error, falls through to the stored state.
    if (value.IsEmpty()) return 0;
    if (IsNotAvailable(value)) return 2;
    bool flag = false;
    if (TryValueToBoolean(CalcValueOf(value, GetDates1904()), flag)) return flag ? 1 : 0;
  }
  // Reached when there is no linked cell or the cell's value says nothing about a Boolean.
  return SheetObjects(CheckedSheet()).GetCheckBoxState(index - 1, path);
}

void TDzvSpreadsheet::SetCheckboxState(int32_t index, const plat::UString& path, int32_t state) {
  // The control's own state is set first, with the state as given.
  CheckedControls(index, path).SetCheckBoxState(index - 1, path, state);
  TCellValue value;
  // The cell gets TRUE for 1, FALSE for 0 and #N/A for 2. Any other state writes the value as
  // default-constructed.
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
    // An empty cell or #N/A selects no button of the group.
    if (value.IsEmpty() || IsNotAvailable(value)) return false;
    double number = 0;
    // A number names the selected place in the group. This button is selected when the number's
    // whole part equals the position GetRadioButtonPosition reports for it. For example, 2.7
    // matches position 2.
    if (TryValueToNumber(CalcValueOf(value, GetDates1904()), number, GetDates1904())) {
      // Numbers of 0 or less, NaN, and numbers past the 32-bit range select no button, and the
      // control's own flag is not consulted.
      if (!(number > 0) || number >= 2147483647.0) return false;
      return static_cast<int32_t>(std::floor(number)) ==
             SheetObjects(CheckedSheet()).GetRadioButtonPosition(index - 1, path, this);
    }
  }
  // Reached when there is no linked cell or its value is not a number.
  return SheetObjects(CheckedSheet()).IsRadioButtonChecked(index - 1, path);
}

void TDzvSpreadsheet::SetRadioButtonState(int32_t index, const plat::UString& path, bool selected) {
  // Validates the index before looking at the object's data.
  TSheetDrawingObjects objects = CheckedControls(index, path);
  // Other objects are left alone, and nothing is written for them. A button
  // without a state of its own (as some writers make them) still selects
  // its place in the group through the cell.
  const TEscherOPTRecord* opt = objects.FindObjectOPT(index - 1, path);
  const TMsObj* obj = opt != nullptr ? opt->GetMsObj() : nullptr;
  if (obj == nullptr || obj->GetObjType() != kRadioButtonType) return;
  int32_t position = 0;
  // SetRadioButton reports the button's place in its group through position. Selecting writes that
  // number to the linked cell; deselecting empties the cell.
  objects.SetRadioButton(index - 1, path, selected, this, position);
  WriteLinkedCellValue(index, path, selected ? TCellValue::FromInteger(position) : TCellValue::Empty());
}

// ---- lists, spinners and scroll bars ----

bool TDzvSpreadsheet::ReadLinkedWhole(int32_t index, const plat::UString& path, int32_t& whole) {
  // Shared by the list and spinner getters. It returns false, so the caller uses the object's own
  // state, when there is no linked cell or the value is not a number. Empty and #N/A give 0. A
  // number goes through LinkedWhole, so 3.8 gives 3.
  TCellValue value;
  if (!ReadLinkedCellValue(index, path, value)) return false;
  if (value.IsEmpty() || IsNotAvailable(value)) {
    whole = 0;
    return true;
  }
  double number = 0;
  if (!TryValueToNumber(CalcValueOf(value, GetDates1904()), number, GetDates1904())) return false;
  whole = LinkedWhole(number);
  return true;
}

int32_t TDzvSpreadsheet::GetObjectSelection(int32_t index, const plat::UString& path) {
  int32_t whole = 0;
  // The linked cell wins whenever it is empty, #N/A or numeric.
  if (ReadLinkedWhole(index, path, whole)) return whole;
  return SheetObjects(CheckedSheet()).GetListSelection(index - 1, path);
}

void TDzvSpreadsheet::SetObjectSelection(int32_t index, const plat::UString& path, int32_t item) {
  // Stored in the object first, then in the linked cell as an integer, so both hold the same item.
  CheckedControls(index, path).SetListSelection(index - 1, path, item);
  WriteLinkedCellValue(index, path, TCellValue::FromInteger(item));
}

void TDzvSpreadsheet::GetObjectSpinProperties(int32_t index, const plat::UString& path, TSpinProperties& properties) {
  // Spin settings live only in the object; the linked cell plays no part in reading or writing
  // them.
  properties = CheckedControls(index, path).GetSpinProperties(index - 1, path);
}

void TDzvSpreadsheet::SetObjectSpinProperties(int32_t index, const plat::UString& path,
                                              const TSpinProperties& properties) {
  CheckedControls(index, path).SetSpinProperties(index - 1, path, properties);
}

int32_t TDzvSpreadsheet::GetObjectSpinValue(int32_t index, const plat::UString& path) {
  int32_t whole = 0;
  // Same rule as the list selection: a usable cell value wins, else the control's scroll value.
  if (ReadLinkedWhole(index, path, whole)) return whole;
  return SheetObjects(CheckedSheet()).GetScrollValue(index - 1, path);
}

void TDzvSpreadsheet::SetObjectSpinValue(int32_t index, const plat::UString& path, int32_t value) {
  // Object first, then the linked cell, so a reader that prefers the cell sees the same number.
  CheckedControls(index, path).SetScrollValue(index - 1, path, value);
  WriteLinkedCellValue(index, path, TCellValue::FromInteger(value));
}

// ---- adders ----

namespace {

void CheckAnchor(const TClientAnchor& anchor) {
  // Called by every adder before the drawing is touched.
  if (anchor.IsNull()) DzvRaiseCoreError(kNullParameterError, {TVarRec(plat::UString(u"anchor"))});
}

bool HasAnySetting(const TSpinProperties& p) {
  // True when any field differs from its zero or false default. An all-default properties value
  // leaves the new control's settings as the drawing made them.
  return p.Value != 0 || p.Min != 0 || p.Max != 0 || p.Incr != 0 || p.Page != 0 || p.Dx != 0 || p.Horizontal;
}

// The system colour of a button's face.
constexpr TSystemColor kButtonFace = 30;

}  // namespace

int32_t TDzvSpreadsheet::AddCheckbox(const TClientAnchor& anchor, const TRichString& text, const plat::UString& name,
                                     const TCellAddress& linkedCell, int32_t state) {
  TSheet& sheet = CheckedSheet();
  CheckAnchor(anchor);
  // The sheet's sizes, handed to the drawing together with the anchor.
  const TSheetAnchorSizes sizes(sheet);
  TEscherClientDataRecord* data = nullptr;
  const int32_t index =
      TEscherDrawing::Of(sheet.Drawing.get()).AddCheckBox(anchor.Dec(), text, data, nullptr, name, nullptr, &sizes, this, state) + 1;
  if (linkedCell.IsNotNull()) {
    SheetObjects(sheet).SetLinkedCell(index - 1, u"", this, linkedCell);
    // Writes the state again through the setter once the cell is attached, so the cell gets the
    // matching TRUE, FALSE or #N/A.
    SetCheckboxState(index, u"", state);
  }
  return index;
}

int32_t TDzvSpreadsheet::AddRadioButton(const TClientAnchor& anchor, const TRichString& text,
                                        const plat::UString& name) {
  TSheet& sheet = CheckedSheet();
  CheckAnchor(anchor);
  const TSheetAnchorSizes sizes(sheet);
  TEscherClientDataRecord* data = nullptr;
  // New option buttons start with state 0 and get no linked cell here.
  return TEscherDrawing::Of(sheet.Drawing.get()).AddRadioButton(anchor.Dec(), text, data, nullptr, name, nullptr, &sizes, this, 0) + 1;
}

int32_t TDzvSpreadsheet::AddGroupBox(const TClientAnchor& anchor, const TRichString& text, const plat::UString& name) {
  TSheet& sheet = CheckedSheet();
  CheckAnchor(anchor);
  const TSheetAnchorSizes sizes(sheet);
  TEscherClientDataRecord* data = nullptr;
  return TEscherDrawing::Of(sheet.Drawing.get()).AddGroupBox(anchor.Dec(), text, data, nullptr, name, nullptr, &sizes, this) + 1;
}

int32_t TDzvSpreadsheet::AddLabel(const TClientAnchor& anchor, const TRichString& text, const plat::UString& name) {
  TSheet& sheet = CheckedSheet();
  CheckAnchor(anchor);
  const TSheetAnchorSizes sizes(sheet);
  TEscherClientDataRecord* data = nullptr;
  return TEscherDrawing::Of(sheet.Drawing.get()).AddLabel(anchor.Dec(), text, data, nullptr, name, nullptr, &sizes, this) + 1;
}

// Shared by combo and list boxes. It sets the source range and linked cell when given, then sets
// the selection when there is a cell to write it to or the selection is non-zero. No cell and
// selection 0 leave the new list's default selection alone.
void TDzvSpreadsheet::LinkListControl(int32_t index, int32_t selection, const TCellAddressRange& inputRange,
                                      const TCellAddress& linkedCell) {
  TSheetDrawingObjects objects = SheetObjects(CheckedSheet());
  if (!inputRange.IsEmpty()) objects.SetInputRange(index - 1, u"", this, inputRange);
  if (linkedCell.IsNotNull()) objects.SetLinkedCell(index - 1, u"", this, linkedCell);
  // Goes through SetObjectSelection, so with a cell the selection is stored in both the object and
  // the cell.
  if (linkedCell.IsNotNull() || selection != 0) SetObjectSelection(index, u"", selection);
}

int32_t TDzvSpreadsheet::AddComboBox(const TClientAnchor& anchor, const plat::UString& name, int32_t selection,
                                     const TCellAddressRange& inputRange, const TCellAddress& linkedCell) {
  TSheet& sheet = CheckedSheet();
  CheckAnchor(anchor);
  const TSheetAnchorSizes sizes(sheet);
  TEscherClientDataRecord* data = nullptr;
  const int32_t index =
      TEscherDrawing::Of(sheet.Drawing.get()).AddComboBox(anchor.Dec(), data, nullptr, name, nullptr, &sizes, this) + 1;
  LinkListControl(index, selection, inputRange, linkedCell);
  return index;
}

int32_t TDzvSpreadsheet::AddListBox(const TClientAnchor& anchor, const plat::UString& name, int32_t selection,
                                    int32_t selectionKind, const TCellAddressRange& inputRange,
                                    const TCellAddress& linkedCell) {
  TSheet& sheet = CheckedSheet();
  CheckAnchor(anchor);
  const TSheetAnchorSizes sizes(sheet);
  TEscherClientDataRecord* data = nullptr;
  const int32_t index =
      TEscherDrawing::Of(sheet.Drawing.get()).AddListBox(anchor.Dec(), data, nullptr, selectionKind, name, nullptr, &sizes, this) + 1;
  LinkListControl(index, selection, inputRange, linkedCell);
  return index;
}

int32_t TDzvSpreadsheet::AddSpinner(const TClientAnchor& anchor, const plat::UString& name,
                                    const TSpinProperties& properties, const TCellAddress& linkedCell) {
  TSheet& sheet = CheckedSheet();
  CheckAnchor(anchor);
  const TSheetAnchorSizes sizes(sheet);
  TEscherClientDataRecord* data = nullptr;
  const int32_t index =
      TEscherDrawing::Of(sheet.Drawing.get()).AddSpinner(anchor.Dec(), data, nullptr, name, nullptr, &sizes, this) + 1;
  LinkSpinControl(index, properties, linkedCell);
  return index;
}

int32_t TDzvSpreadsheet::AddScrollBar(const TClientAnchor& anchor, const plat::UString& name,
                                      const TSpinProperties& properties, const TCellAddress& linkedCell) {
  TSheet& sheet = CheckedSheet();
  CheckAnchor(anchor);
  const TSheetAnchorSizes sizes(sheet);
  TEscherClientDataRecord* data = nullptr;
  const int32_t index =
      TEscherDrawing::Of(sheet.Drawing.get()).AddScrollBar(anchor.Dec(), data, nullptr, name, nullptr, &sizes, this) + 1;
  LinkSpinControl(index, properties, linkedCell);
  return index;
}

void TDzvSpreadsheet::LinkSpinControl(int32_t index, const TSpinProperties& properties,
                                      const TCellAddress& linkedCell) {
  // Unlike lists, the value in properties is not written to the linked cell here; the cell is only
  // attached.
  if (HasAnySetting(properties)) SetObjectSpinProperties(index, u"", properties);
  if (linkedCell.IsNotNull()) SheetObjects(CheckedSheet()).SetLinkedCell(index - 1, u"", this, linkedCell);
}

// A button: a description of the name and the anchor with a line in the
// button face colour and the caption centred, added by the drawing; then
// its macro, the text "=" + macro read as a formula on the active sheet.
int32_t TDzvSpreadsheet::AddButton(const TClientAnchor& anchor, const TRichString& text, const plat::UString* macro,
                                   const plat::UString& name) {
  TSheet& sheet = CheckedSheet();
  CheckAnchor(anchor);
  // The anchor is made 0-based when the description is built, and the drawing later reads it from
  // button->Anchor.
  const TObjectPropertiesRef button = TObjectProperties::CreateIntf(anchor.Dec(), name);
  button->Line =
      TShapeLine::CreateIntf(true, TLineStyle::CreateIntfFill(TSolidFill::CreateIntf(TDrawingColor::FromSystem(kButtonFace))));
  button->TextBody.RichText = TDrawingRichString::FromRichString(text, GetDrawingWorkbook(), TDrawingAlignment::Center);
  button->TextProperties = std::make_unique<TObjectTextProperties>();
  button->TextProperties->LockText = true;
  button->TextProperties->HAlignment = 2;  // centred
  button->TextProperties->VAlignment = 1;  // centred
  button->TextProperties->TextRotation = 0;
  const TSheetAnchorSizes sizes(sheet);
  TEscherClientDataRecord* data = nullptr;
  TEscherDrawing& drawing = TEscherDrawing::Of(sheet.Drawing.get());
  // Adding 1 makes the drawing's 0-based index the 1-based one returned.
  const int32_t index = drawing.AddButton(button->Anchor, this, data, nullptr, button.get(), &sizes) + 1;
  if (macro != nullptr)
    SheetObjects(sheet).SetMacro(index - 1, u"", TEscherDrawing::ParseObjectFormula(this, activeSheet_ - 1, *macro));
  return index;
}

}  // namespace dzv
