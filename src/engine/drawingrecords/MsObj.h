#pragma once
// The object data of a shape: its OBJ record with what the workbook keeps
// beside it (the embedded chart of a chart object, the IMDATA record of an
// old picture, the DrawingML-only data of objects read from .xlsx), and
// every object property the OBJ record stores, as the drawing and the
// workbook API read and change them. Also the builders of the OBJ records
// of new objects.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drawing/ObjectProperties.h"
#include "engine/drawingrecords/ClientData.h"
#include "engine/drawingrecords/ObjRecord.h"

namespace dzv {

class IFormulaCellList;
class IWorkbookApi;
class TCoreChartDef;
class TObjRecord;

class TMsObj final : public TBaseClientData {
 public:
  TMsObj();
  ~TMsObj() override;

  std::unique_ptr<TContinueRecord> Continue;
  std::unique_ptr<TObjRecord> Obj;
  std::unique_ptr<TxBaseRecord> PictureData;
  std::unique_ptr<TXlsxObjectExtension> Extension;
  plat::UString ExtensionListXml;
  plat::UString OleProgId;
  plat::UString OleLink;
  plat::UString OleUpdate;
  // Of objects read from an .xlsx legacy drawing: the key of the VML shape
  // (U+0000, "s" and its number), so a save gives the shape its number
  // back, and a macro text that names no defined name of the workbook (a
  // VBA procedure), written back as it was read.
  plat::UString LegacyShapeKey;
  plat::UString KeptMacro;

  // Client data.
  int32_t GetId() const override;
  void SetId(int32_t id) override;
  std::unique_ptr<TBaseClientData> Clone(const TSheetInfo* sheetInfo) const override { return CopyTo(sheetInfo); }
  // A copy; an object whose picture formula has no package relationships
  // (an embedded OLE object) is xls message 27, a linked picture copies.
  std::unique_ptr<TMsObj> CopyTo(const TSheetInfo* sheetInfo) const;
  void ArrangeId(int32_t& lastId) override;
  void Clear() override;
  // A chart object reads the chart substream that follows (message 4
  // without it); a picture takes an IMDATA record that follows.
  void LoadFromStream(TBaseRecordLoader& loader, TWorkbookGlobals* globals,
                      std::unique_ptr<TxBaseRecord> record) override;
  // The OBJ record, the picture data, the chart; message 4 without an OBJ
  // record.
  void SaveToStream(IDataStream& writer, TSaveData* saveData) override;
  void SaveWith(IDataStream& writer, const TObjSaveData& saveData);
  int64_t TotalSize() const override;
  void ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info) override;
  void ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info,
                                int32_t colCount) override;
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info, int32_t newCol) override;
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) override;
  void ArrangeCopySheet(const TSheetInfo& info) override;
  void UpdateChart() override {}
  void UpdateDeletedRanges(TCoreDeletedRanges& deleted) override;
  int32_t GetClientDataKind() const override { return 2; }
  TDzvChart* GetChart() const override { return chart_.get(); }
  // The embedded chart's series formulas count too.
  bool HasExternalRefs() const;
  // Sheets are about to go: the chart's formulas drop bounds that name
  // other sheets.
  void PrepareSheetDelete() override;
  bool HasXlsxChart() const override;
  void SetChart(std::unique_ptr<TDzvChart> chart);

  // Classification.
  bool IsFormControl() const;
  bool IsControl() const;
  bool IsActiveX() const;
  bool IsOleObject() const;
  bool IsLinkedPicture() const;
  bool HasGraphicXml() const;
  bool IsWebExtension() const { return Extension && Extension->Kind == 5; }
  bool IsActiveXOrFormControl() const { return IsActiveX() || IsFormControl(); }
  bool IsControlOrOleObject() const { return IsActiveXOrFormControl() || IsOleObject(); }
  bool IsControlOleOrLinkedPicture() const { return IsControlOrOleObject() || IsLinkedPicture(); }

  // Flags (without an OBJ record: type -1, flags 0).
  int32_t GetObjType() const;
  int32_t GetCmoFlags() const;
  bool IsLocked() const { return (GetCmoFlags() & 0x0001) != 0; }
  bool IsDefaultSize() const { return (GetCmoFlags() & 0x0004) != 0; }
  bool IsPublished() const { return (GetCmoFlags() & 0x0008) != 0; }
  bool IsPrinted() const { return (GetCmoFlags() & 0x0010) != 0 && !HasGraphicXml(); }
  bool IsDisabled() const { return (GetCmoFlags() & 0x0080) != 0; }
  bool IsAutoFill() const { return (GetCmoFlags() & 0x2000) != 0; }
  bool IsAutoLine() const { return (GetCmoFlags() & 0x4000) != 0; }
  bool IsAutoPict() const { return !Obj || Obj->IsAutoPict(); }
  bool HasPictFormula() const { return Obj && Obj->FindPicFormula() != nullptr; }
  bool IsIcon() const { return Obj && Obj->IsIcon(); }
  bool IsDde() const { return Obj && Obj->IsDde(); }
  bool IsAutoLoad() const { return Obj && Obj->IsAutoLoad(); }
  bool IsAutoFilter() const { return Obj && Obj->IsAutoFilter(); }
  bool IsUIDropDown() const { return Obj && Obj->IsUIDropDown(); }

  // Form controls.
  int32_t GetCheckBoxState() const { return Obj ? Obj->GetCheckBoxState() : 2; }
  bool SetCheckBoxState(int32_t state) { return Obj && Obj->SetCheckBoxState(state); }
  bool Is3D() const { return !Obj || Obj->Is3D(); }
  void Set3D(bool value) {
    if (Obj) Obj->Set3D(value);
  }
  bool IsFirstRadioButton() const;
  void SetFirstRadioButton(bool value);
  int32_t GetNextRadioButtonId() const;
  void SetNextRadioButtonId(int32_t id);
  bool HasScrollBarData() const;
  TSpinProperties GetSpinProperties() const;
  void SetSpinProperties(const TSpinProperties& value);
  int32_t GetScrollValue(bool normalize, double height);
  void SetScrollValue(int32_t value);
  int32_t GetSelectedIndex() const;
  void SetSelectedIndex(int32_t index);
  int32_t GetSelectionType() const;
  void SetSelectionType(int32_t value);
  std::vector<bool> GetSelection() const;
  void SetSelection(const std::vector<bool>& selection);
  std::unique_ptr<TComboBoxProperties> GetComboBoxProperties() const;
  void SetComboBoxProperties(const TComboBoxProperties* value);

  // Formulas.
  int32_t GetCellLinkKind() const;
  TCellAddress GetCellLinkAddress(IWorkbookApi* workbook) const;
  TCellAddressRange GetInputRange(IWorkbookApi* workbook) const;
  TCellAddressRange GetFormulaRange(IWorkbookApi* workbook, int32_t kind) const;
  // Formula texts as the sheet's cells show formulas ("=" in front); empty
  // for a missing sub-record or an empty formula.
  plat::UString GetFormulaText(int32_t kind, IFormulaCellList* cells) const;
  plat::UString GetMacro(IFormulaCellList* cells) const { return GetFormulaText(ObjFt::Macro, cells); }
  plat::UString GetControlFormulaText(bool listFill, IFormulaCellList* cells) const;
  plat::UString GetCellLink(IFormulaCellList* cells) const;
  plat::UString GetInputRangeText(IFormulaCellList* cells) const;
  void SetFormulaTokens(int32_t kind, std::unique_ptr<TParsedTokenList> tokens, bool listFill);
  // Without tokens, a reference to the address (a 3-D one when it names a
  // sheet); an empty address removes the link.
  void SetCellLink(IWorkbookApi* workbook, const TCellAddress& address, std::unique_ptr<TParsedTokenList> tokens);
  // Both corners must name the same sheet, else xls message 87.
  void SetInputRange(IWorkbookApi* workbook, const TCellAddressRange& range, bool forControl,
                     std::unique_ptr<TParsedTokenList> tokens);
  void SetMacro(std::unique_ptr<TParsedTokenList> tokens);
  void MoveFormulaTo(int32_t kind, TMsObj* other);
  TPartsAndRelationships* GetRelationships() const { return Obj ? Obj->GetRelationships() : nullptr; }

  // New objects: the OBJ record of a kind of object from its fixed body,
  // its flags from the properties (which may be absent), and the next
  // object id from the counter.
  static std::unique_ptr<TMsObj> CreateFromTemplate(int32_t& lastId, std::span<const uint8_t> body,
                                                    const TObjectProperties* properties, bool fillAndLine);
  static std::unique_ptr<TMsObj> CreateImage(int32_t& lastId, const TObjectProperties* properties);
  static std::unique_ptr<TMsObj> CreateShape(int32_t& lastId, const TObjectProperties* properties, bool fillAndLine);
  static std::unique_ptr<TMsObj> CreateChart(int32_t& lastId, TObjectProperties* properties, bool fillAndLine,
                                             std::unique_ptr<TDzvChart> chart);
  static std::unique_ptr<TMsObj> CreateGroup(int32_t& lastId, const TObjectProperties* properties, bool fillAndLine);
  static std::unique_ptr<TMsObj> CreateComment(int32_t& lastId, const TObjectProperties* properties,
                                               bool fillAndLine);
  static std::unique_ptr<TMsObj> CreateAutoFilter(int32_t& lastId);
  static std::unique_ptr<TMsObj> CreateCheckBox(int32_t& lastId, const TObjectProperties* properties);
  static std::unique_ptr<TMsObj> CreateRadioButton(int32_t& lastId, const TObjectProperties* properties);
  static std::unique_ptr<TMsObj> CreateGroupBox(int32_t& lastId, const TObjectProperties* properties);
  static std::unique_ptr<TMsObj> CreateButton(int32_t& lastId, const TObjectProperties* properties);
  static std::unique_ptr<TMsObj> CreateComboBox(int32_t& lastId, const TObjectProperties* properties);
  static std::unique_ptr<TMsObj> CreateListBox(int32_t& lastId, const TObjectProperties* properties);
  static std::unique_ptr<TMsObj> CreateLabel(int32_t& lastId, const TObjectProperties* properties);
  static std::unique_ptr<TMsObj> CreateSpinner(int32_t& lastId, const TObjectProperties* properties);
  static std::unique_ptr<TMsObj> CreateScrollBar(int32_t& lastId, const TObjectProperties* properties);
  static std::unique_ptr<TMsObj> CreateActiveX(int32_t& lastId, const TObjectProperties* properties,
                                               const plat::UString& className,
                                               const TPartsAndRelationships* relationships,
                                               std::unique_ptr<TObjFormula> linkedCell,
                                               std::unique_ptr<TObjFormula> listFill);
  static std::unique_ptr<TMsObj> CreateOleObject(int32_t& lastId, const TObjectProperties* properties,
                                                 const TPartsAndRelationships* relationships,
                                                 std::unique_ptr<TObjFormula> linkedCell,
                                                 std::unique_ptr<TObjFormula> listFill);
  static std::unique_ptr<TMsObj> CreateLinkedPicture(int32_t& lastId, const TObjectProperties* properties,
                                                     std::unique_ptr<TObjFormula> formula);

 private:
  // The embedded chart's definition, or null.
  TCoreChartDef* ChartDefinition() const;
  TxObjSubrecord* Raw(int32_t ft) const { return Obj ? Obj->FindRaw(ft) : nullptr; }
  std::unique_ptr<TDzvChart> chart_;
};

// The fixed OBJ bodies of new objects, by kind.
enum class TObjTemplate : int32_t {
  Picture,
  Shape,
  Chart,
  Group,
  Comment,
  AutoFilter,
  CheckBox,
  RadioButton,
  GroupBox,
  Button,
  ComboBox,
  ListBox,
  Label,
  Spinner,
  ScrollBar,
  ActiveX,
  OleObject,
  LinkedPicture,
};
inline constexpr int32_t kObjTemplateCount = 18;
const plat::TBytes& ObjTemplateBody(TObjTemplate kind);

}  // namespace dzv
