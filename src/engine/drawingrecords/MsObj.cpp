/*
 * TMsObj wraps one legacy object record (Obj) together with what follows it in the stream: a chart
 * substream for object type 5, or a raw picture record for type 8, plus any continue record.
 * Loading, saving and size counting walk those parts in the same order, object record first. Most
 * accessors find a subrecord of Obj and read or write words at fixed offsets, doing nothing or
 * returning a neutral value when that subrecord is missing. Range, table and sheet edits go both
 * to the object record and to the chart definition. New objects are built from fixed byte bodies,
 * patched with a description's flags, and numbered from a counter the caller holds.
 */
#include "engine/drawingrecords/MsObj.h"

#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/biff8/Sheet.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokensToText.h"

namespace dzv {

namespace {

// Record id checked after a picture object's record to decide whether the next record is taken as
// its picture data.
constexpr int32_t kImDataId = 0x007F;

}  // namespace

TBaseClientData::~TBaseClientData() = default;

TMsObj::TMsObj() = default;
TMsObj::~TMsObj() = default;

// Without an object record the id reads as 0, and SetId does nothing.
int32_t TMsObj::GetId() const { return Obj ? Obj->GetObjectId() : 0; }

void TMsObj::SetId(int32_t id) {
  if (Obj) Obj->SetObjectId(id);
}

// Pre-increments the caller's counter: with lastId 5 the object gets id 6 and lastId ends as 6;
// the counter moves even when there is no object record to take the id.
void TMsObj::ArrangeId(int32_t& lastId) {
  ++lastId;
  SetId(lastId);
}

// Only these four parts are dropped; Extension, ExtensionListXml, LegacyShapeKey and the other
// fields keep their values.
void TMsObj::Clear() {
  Obj.reset();
  chart_.reset();
  PictureData.reset();
  Continue.reset();
}

void TMsObj::SetChart(std::unique_ptr<TDzvChart> chart) { chart_ = std::move(chart); }

void TMsObj::LoadFromStream(TBaseRecordLoader& loader, TWorkbookGlobals* globals,
                            std::unique_ptr<TxBaseRecord> record) {
  Clear();
  std::unique_ptr<TObjRecord> obj =
      TObjRecord::Create(record->Continue, loader.GetFunctionCache(), loader.GetNames(), record->Data);
  // -1 when the record has no Cmo subrecord, which matches neither branch below.
  const int32_t type = obj->FindRaw(ObjFt::Cmo) ? obj->GetObjectType() : -1;
  // A type 5 object must be followed directly by a BOF record; anything else is an invalid file.
  // The chart then reads its whole substream from the loader.
  if (type == 5) {
    if (loader.RecordId() != TBOFRecord::kId) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    std::unique_ptr<TBOFRecord> bof = loader.ReadBOF();
    if (!bof) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    auto chart = std::make_unique<TDzvChart>(globals, true);
    chart->LoadFromStream(loader, std::move(bof));
    chart_ = std::move(chart);
  } else if (type == 8 && loader.RecordId() == kImDataId) {
    PictureData = loader.ReadRawRecord();
  }
  Continue = std::move(obj->Continue);
  // When the object record brought no continue record, the one the chart detached while loading is
  // kept instead.
  if (chart_ && !Continue) Continue = std::move(chart_->DetachedContinue);
  Obj = std::move(obj);
}

// Wraps the plain save data in a TObjSaveData with only Save set.
void TMsObj::SaveToStream(IDataStream& writer, TSaveData* saveData) {
  TObjSaveData data;
  data.Save = saveData;
  SaveWith(writer, data);
}

// Writes the parts in the order LoadFromStream reads them: object record, picture data, chart
// substream; a missing object record is an invalid-file error.
void TMsObj::SaveWith(IDataStream& writer, const TObjSaveData& saveData) {
  if (!Obj) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  Obj->SaveWith(writer, saveData);
  if (PictureData) PictureData->SaveToStream(writer, saveData.Save, 0);
  if (chart_) chart_->SaveToStream(writer, saveData.Save);
}

// Counts the same parts SaveWith writes, so the two must change together.
int64_t TMsObj::TotalSize() const {
  if (!Obj) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  int64_t size = Obj->TotalSize();
  if (PictureData) size += PictureData->TotalSize();
  if (chart_) size += chart_->TotalSize(nullptr);
  return size;
}

std::unique_ptr<TMsObj> TMsObj::CopyTo(const TSheetInfo* sheetInfo) const {
  // An embedded object keeps its data in storage the copy cannot take; a
  // linked picture has none and copies.
  if (HasPictFormula() && GetRelationships() == nullptr && !IsLinkedPicture())
    DzvRaiseXlsError(27);
  auto copy = std::make_unique<TMsObj>();
  if (Obj) copy->Obj = Obj->CloneObj(sheetInfo);
  if (chart_) {
    // The chart's copy works on a copy of the context, so the caller's
    // state is what it was before.
    std::unique_ptr<TSheet> sheet;
    if (sheetInfo) {
      TSheetInfo state = *sheetInfo;
      sheet = chart_->Clone(&state, sheetInfo->DestGlobals);
    } else {
      sheet = chart_->Clone(nullptr, nullptr);
    }
    // If the clone is not a TDzvChart, the cast gives null and the copy ends up without a chart.
    copy->chart_.reset(dynamic_cast<TDzvChart*>(sheet.release()));
  }
  if (PictureData) copy->PictureData = CloneRecordAs(*PictureData, nullptr);
  if (Extension) copy->Extension = Extension->Clone();
  copy->ExtensionListXml = ExtensionListXml;
  copy->LegacyShapeKey = LegacyShapeKey;
  copy->KeptMacro = KeptMacro;
  return copy;
}

// Null without a chart; the edit methods below use it to skip the chart side.
TCoreChartDef* TMsObj::ChartDefinition() const { return chart_ ? chart_->ChartDef.get() : nullptr; }

// Each edit from here on goes to the object record's formulas and, when present, to the chart
// definition, so both keep pointing at the same cells after rows, columns, tables or sheets
// change.
void TMsObj::ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info) {
  if (Obj) Obj->ArrangeCopyRowsAndCols(rowOffset, colOffset, info);
  if (TCoreChartDef* def = ChartDefinition()) def->ArrangeCopyRange(rowOffset, colOffset, info);
}
void TMsObj::ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info,
                                      int32_t colCount) {
  if (Obj) Obj->ArrangeInsertRange(range, rowCount, info, colCount);
  if (TCoreChartDef* def = ChartDefinition()) def->ArrangeInsertRange(range, rowCount, colCount, info);
}
void TMsObj::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info, int32_t newCol) {
  if (Obj) Obj->ArrangeMoveRange(range, newRow, info, newCol);
  if (TCoreChartDef* def = ChartDefinition()) def->ArrangeMoveRange(range, newRow, newCol, info);
}
void TMsObj::ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) {
  if (Obj) Obj->RenameTable(oldName, newName);
  if (TCoreChartDef* def = ChartDefinition()) def->ArrangeRenameTable(oldName, newName);
}
// After a sheet copy the chart fixes its formulas itself rather than through its definition.
void TMsObj::ArrangeCopySheet(const TSheetInfo& info) {
  if (Obj) Obj->ArrangeCopySheet(info);
  if (chart_) chart_->FixFormulasAfterCopy(info);
}
void TMsObj::UpdateDeletedRanges(TCoreDeletedRanges& deleted) {
  if (Obj) Obj->UpdateDeletedRanges(deleted);
  if (TCoreChartDef* def = ChartDefinition()) def->MarkReferencedNames(deleted);
}
void TMsObj::PrepareSheetDelete() {
  if (TCoreChartDef* def = ChartDefinition()) def->ClearBoundsToExternalSheets();
}
bool TMsObj::HasExternalRefs() const {
  if (Obj && Obj->HasExternalRefs()) return true;
  const TCoreChartDef* def = ChartDefinition();
  return def != nullptr && def->HasExternRefs();
}
// True only for a chart definition that holds an xlsx chart space and reports itself empty.
bool TMsObj::HasXlsxChart() const {
  const TCoreChartDef* def = ChartDefinition();
  return def != nullptr && def->HasXlsxChartSpace() && def->IsEmpty();
}

// ---------------------------------------------------------------------------
// Classification and flags

int32_t TMsObj::GetObjType() const { return Obj && Obj->FindRaw(ObjFt::Cmo) ? Obj->GetObjectType() : -1; }

// 0 without an object record or Cmo subrecord, as GetObjType gives -1 then.
int32_t TMsObj::GetCmoFlags() const { return Obj && Obj->FindRaw(ObjFt::Cmo) ? Obj->GetCmoFlags() : 0; }

// Types as in FormControlObjectType: 7 Button through 19 GBox count as form controls; a Drop (20)
// counts only when IsUIDropDown is false; every other type, -1 included, does not.
bool TMsObj::IsFormControl() const {
  switch (GetObjType()) {
    case 7: case 11: case 12: case 14: case 16: case 17: case 18: case 19:
      return true;
    case 20:
      return !IsUIDropDown();
    default:
      return false;
  }
}

bool TMsObj::IsControl() const { return Obj && Obj->IsControl(); }
// A control counts as ActiveX only when it has relationships.
bool TMsObj::IsActiveX() const { return IsControl() && GetRelationships() != nullptr; }
// An embedded object with relationships, or a DDE one without them.
bool TMsObj::IsOleObject() const {
  return Obj && Obj->IsEmbeddedObject() && (GetRelationships() != nullptr || Obj->IsDde());
}
bool TMsObj::IsLinkedPicture() const { return Obj && Obj->IsLinkedPicture(); }
// Needs both non-empty XML and a Kind other than 0.
bool TMsObj::HasGraphicXml() const { return Extension && !Extension->Xml.empty() && Extension->Kind != 0; }

// ---------------------------------------------------------------------------
// Form controls

bool TMsObj::IsFirstRadioButton() const {
  // Radio data: bit 0 of the word at offset 6 is what IsFirstRadioButton reports, and the word at
  // offset 4 is the next button's id; without that subrecord reads give false and 0 and writes do
  // nothing.
  const TxObjSubrecord* r = Raw(ObjFt::RboData);
  return r != nullptr && (r->GetWord(6) & 1) != 0;
}
void TMsObj::SetFirstRadioButton(bool value) {
  if (TxObjSubrecord* r = Raw(ObjFt::RboData)) r->SetBits(6, 1, value);
}
int32_t TMsObj::GetNextRadioButtonId() const {
  const TxObjSubrecord* r = Raw(ObjFt::RboData);
  return r ? r->GetWord(4) : 0;
}
void TMsObj::SetNextRadioButtonId(int32_t id) {
  if (TxObjSubrecord* r = Raw(ObjFt::RboData)) r->SetWord(4, static_cast<uint16_t>(id));
}

bool TMsObj::HasScrollBarData() const { return Raw(ObjFt::Sbs) != nullptr; }

TSpinProperties TMsObj::GetSpinProperties() const {
  const TxObjSubrecord* s = Raw(ObjFt::Sbs);
  // Without scroll data the result is Empty, which SetSpinProperties ignores, so reading and
  // writing back such an object changes nothing.
  if (s == nullptr) return TSpinProperties::Empty();
  TSpinProperties p = TSpinProperties::CreateDefault();
  // The words at offsets 10 to 20 hold min, max, increment, page, orientation and Dx in that
  // order; the current value at offset 8 is read by GetScrollValue instead.
  p.Min = s->GetWord(10);
  p.Max = s->GetWord(12);
  p.Incr = s->GetWord(14);
  p.Page = s->GetWord(16);
  p.Horizontal = s->GetWord(18) != 0;
  p.Dx = s->GetWord(20);
  return p;
}

void TMsObj::SetSpinProperties(const TSpinProperties& value) {
  TxObjSubrecord* s = Raw(ObjFt::Sbs);
  if (s == nullptr || value.IsEmpty()) return;
  // Values are cut to 16 bits, so -1 is stored as 65535.
  s->SetWord(14, static_cast<uint16_t>(value.Incr));
  s->SetWord(16, static_cast<uint16_t>(value.Page));
  s->SetWord(18, value.Horizontal ? 1 : 0);
  s->SetWord(20, static_cast<uint16_t>(value.Dx));
  const int32_t type = GetObjType();
  // Min and max are written only for spin (16) and scroll (17); a list or drop-down keeps the
  // range already in its record.
  if (type == 16 || type == 17) {
    s->SetWord(10, static_cast<uint16_t>(value.Min));
    s->SetWord(12, static_cast<uint16_t>(value.Max));
  }
}

// Not const because normalize lets NormalizeScrollBar rewrite the subrecord, told whether the
// object is a list (18) and given height, before the value at offset 8 is read.
int32_t TMsObj::GetScrollValue(bool normalize, double height) {
  TxObjSubrecord* s = Raw(ObjFt::Sbs);
  if (s == nullptr) return 0;
  if (normalize) s->NormalizeScrollBar(GetObjType() == 18, height);
  return s->GetWord(8);
}

void TMsObj::SetScrollValue(int32_t value) {
  if (TxObjSubrecord* s = Raw(ObjFt::Sbs)) s->SetWord(8, static_cast<uint16_t>(value));
}

// The selected index is trailing word 2 of the list data; 0 without list data.
int32_t TMsObj::GetSelectedIndex() const {
  const TLbsDataSubrecord* l = Obj ? Obj->FindListData() : nullptr;
  return l ? l->GetTrailingWord(2) : 0;
}
void TMsObj::SetSelectedIndex(int32_t index) {
  if (TLbsDataSubrecord* l = Obj ? Obj->FindListData() : nullptr) l->SetTrailingWord(2, static_cast<uint16_t>(index));
}
int32_t TMsObj::GetSelectionType() const {
  const TLbsDataSubrecord* l = Obj ? Obj->FindListData() : nullptr;
  // The selection type sits in bits 4 and 5 of trailing word 4: a word of 0x0020 gives (0x20 >> 4)
  // & 3 = 2, the number FormControlSelectionType gives for "extend".
  return l ? (l->GetTrailingWord(4) >> 4) & 3 : 0;
}
void TMsObj::SetSelectionType(int32_t value) {
  TLbsDataSubrecord* l = Obj ? Obj->FindListData() : nullptr;
  if (l == nullptr) return;
  // Only bits 0 and 1 of value are used: 3 sets both 0x10 and 0x20, 4 clears both; the rest of the
  // word is kept.
  l->SetTrailingBits(4, 0x10, (value & 1) != 0);
  l->SetTrailingBits(4, 0x20, (value & 2) != 0);
}
// Returns a copy; empty without list data.
std::vector<bool> TMsObj::GetSelection() const {
  const TLbsDataSubrecord* l = Obj ? Obj->FindListData() : nullptr;
  return l ? l->Selection : std::vector<bool>();
}
void TMsObj::SetSelection(const std::vector<bool>& selection) {
  if (TLbsDataSubrecord* l = Obj ? Obj->FindListData() : nullptr) l->Selection = selection;
}

std::unique_ptr<TComboBoxProperties> TMsObj::GetComboBoxProperties() const {
  const TLbsDataSubrecord* l = Obj ? Obj->FindListData() : nullptr;
  if (l == nullptr) return nullptr;
  auto p = std::make_unique<TComboBoxProperties>();
  p->SelectionType = GetSelectionType();
  // Drop lines (trailing word 10) are read only for drop-downs (20); other list objects keep the
  // default.
  if (GetObjType() == 20) p->DropLines = l->GetTrailingWord(10);
  return p;
}

void TMsObj::SetComboBoxProperties(const TComboBoxProperties* value) {
  if (value == nullptr) return;
  if (TLbsDataSubrecord* l = Obj ? Obj->FindListData() : nullptr) {
    // DropLines is written only for type 20. Selected and MultiSelection are passed on even
    // without list data, where those setters do nothing.
    if (GetObjType() == 20) l->SetTrailingWord(10, static_cast<uint16_t>(value->DropLines));
    SetSelectionType(value->SelectionType);
  }
  SetSelectedIndex(value->Selected);
  SetSelection(value->MultiSelection);
}

// ---------------------------------------------------------------------------
// Formulas

int32_t TMsObj::GetCellLinkKind() const {
  // The formula that holds the cell link: a picture (8) uses PictFmla; spin, scroll, list and drop
  // (16, 17, 18, 20) use SbsFmla; every other type uses CblsFmla.
  switch (GetObjType()) {
    case 8: return ObjFt::PictFmla;
    case 16: case 17: case 18: case 20: return ObjFt::SbsFmla;
    default: return ObjFt::CblsFmla;
  }
}

TCellAddress TMsObj::GetCellLinkAddress(IWorkbookApi* workbook) const {
  const TFmlaObjSubrecord* f = Obj ? Obj->FindFormula(GetCellLinkKind()) : nullptr;
  return f ? f->GetCellRef(workbook) : TCellAddress();
}

TCellAddressRange TMsObj::GetFormulaRange(IWorkbookApi* workbook, int32_t kind) const {
  const TFmlaObjSubrecord* f = Obj ? Obj->FindFormula(kind) : nullptr;
  return f ? f->GetRange(workbook) : TCellAddressRange::Empty();
}

TCellAddressRange TMsObj::GetInputRange(IWorkbookApi* workbook) const {
  return GetFormulaRange(workbook, ObjFt::LbsData);
}

namespace {
// A null or empty token list gives an empty string rather than formula text.
plat::UString TextOf(const TParsedTokenList* tokens, IFormulaCellList* cells) {
  if (tokens == nullptr || tokens->Count() == 0) return {};
  return dzv::GetFormulaText(*tokens, 0, 0, 0, cells);
}
}  // namespace

plat::UString TMsObj::GetFormulaText(int32_t kind, IFormulaCellList* cells) const {
  const TFmlaObjSubrecord* f = Obj ? Obj->FindFormula(kind) : nullptr;
  return f ? TextOf(&f->GetTokens(), cells) : plat::UString();
}

// Controls and OLE objects keep their link and list-fill formulas inside the picture formula;
// listFill picks which, and no picture formula gives empty text.
plat::UString TMsObj::GetControlFormulaText(bool listFill, IFormulaCellList* cells) const {
  const TPicFmlaObjSubrecord* pic = Obj ? Obj->FindPicFormula() : nullptr;
  if (pic == nullptr) return {};
  return TextOf(listFill ? pic->GetListFillTokens() : pic->GetLinkedCellTokens(), cells);
}

plat::UString TMsObj::GetCellLink(IFormulaCellList* cells) const {
  // Objects without a picture formula, and linked pictures, read the formula of GetCellLinkKind; a
  // control reads the linked-cell tokens of its picture formula; any other object with a picture
  // formula has no cell link and gives empty text.
  if (!HasPictFormula() || IsLinkedPicture()) return GetFormulaText(GetCellLinkKind(), cells);
  if (IsControl()) return GetControlFormulaText(false, cells);
  return {};
}

// Controls read the list-fill tokens of their picture formula; all other objects the LbsData
// formula.
plat::UString TMsObj::GetInputRangeText(IFormulaCellList* cells) const {
  if (IsControl()) return GetControlFormulaText(true, cells);
  return GetFormulaText(ObjFt::LbsData, cells);
}

// Null or empty tokens mean "remove".
void TMsObj::SetFormulaTokens(int32_t kind, std::unique_ptr<TParsedTokenList> tokens, bool listFill) {
  if (!Obj) return;
  TPicFmlaObjSubrecord* pic = Obj->FindPicFormula();
  const bool hasTokens = tokens && tokens->Count() > 0;
  // For PictFmla the tokens go into the control's linked-cell or list-fill slot when that slot
  // exists; removing clears only that slot; tokens with no slot fall through and replace the whole
  // PictFmla formula.
  if (kind == ObjFt::PictFmla) {
    TObjFormula* control = pic ? (listFill ? pic->ListFill.get() : pic->LinkedCell.get()) : nullptr;
    if (hasTokens && control != nullptr) return control->SetTokens(std::move(tokens));
    if (!hasTokens) {
      if (pic) pic->ClearControlFormula(listFill);
      return;
    }
  }
  if (hasTokens) return Obj->SetFormula(kind, std::move(tokens));
  // MoveFormulaTo with no target just deletes the formula of this kind.
  MoveFormulaTo(kind, nullptr);
}

void TMsObj::SetMacro(std::unique_ptr<TParsedTokenList> tokens) {
  SetFormulaTokens(ObjFt::Macro, std::move(tokens), false);
}

void TMsObj::MoveFormulaTo(int32_t kind, TMsObj* other) {
  if (!Obj) return;
  TFmlaObjSubrecord* f = Obj->FindFormula(kind);
  // The tokens are handed to other under the same kind before this object's formula is removed, so
  // other ends up owning them.
  if (other != nullptr && f != nullptr) other->SetFormulaTokens(kind, f->HandOverTokens(), false);
  Obj->RemoveFormula(kind);
}

void TMsObj::SetCellLink(IWorkbookApi* workbook, const TCellAddress& address,
                         std::unique_ptr<TParsedTokenList> tokens) {
  // Given tokens are used as they are; otherwise a non-null address becomes one reference token,
  // 1-based in TCellAddress and 0-based in the token: row 3, column 2 becomes row 2, column 1. A
  // null address with no tokens removes the link.
  if (!tokens && address.IsNotNull()) {
    std::vector<TTokenPtr> list;
    if (address.Sheet.empty()) {
      list.push_back(MakeToken<TRefToken>(0x24, address.Row - 1, address.Col - 1, address.RowAbsolute,
                                          address.ColAbsolute));
    } else {
      // A sheet name makes a 3D reference with the workbook's extern-sheet index; without a
      // workbook the index is 0.
      const int32_t externSheet = workbook ? workbook->GetExternSheetIndex(address.Sheet) : 0;
      list.push_back(MakeToken<TRef3dToken>(0x3A, externSheet, address.Row - 1, address.Col - 1,
                                            address.RowAbsolute, address.ColAbsolute));
    }
    tokens = std::make_unique<TParsedTokenList>(std::move(list));
  }
  SetFormulaTokens(GetCellLinkKind(), std::move(tokens), false);
}

void TMsObj::SetInputRange(IWorkbookApi* workbook, const TCellAddressRange& range, bool forControl,
                           std::unique_ptr<TParsedTokenList> tokens) {
  if (!tokens && !range.IsEmpty()) {
    const TCellAddress& a = range.TopLeft;
    const TCellAddress& b = range.BottomRight;
    // Both corners must be on the same sheet; otherwise error 87 is raised with the two sheet
    // names.
    if (a.Sheet != b.Sheet) DzvRaiseXlsError(87, {TVarRec(a.Sheet), TVarRec(b.Sheet)});
    std::vector<TTokenPtr> list;
    if (a.Sheet.empty()) {
      // Example: A1:B4 on the current sheet gives an area token over rows 0 to 3 and columns 0 to
      // 1, each corner keeping its own absolute flags.
      list.push_back(MakeToken<TAreaToken>(0x25, a.Row - 1, a.Col - 1, b.Row - 1, b.Col - 1, a.RowAbsolute,
                                           a.ColAbsolute, b.RowAbsolute, b.ColAbsolute));
    } else {
      const int32_t externSheet = workbook ? workbook->GetExternSheetIndex(a.Sheet) : 0;
      list.push_back(MakeToken<TArea3dToken>(0x3B, externSheet, a.Row - 1, a.Col - 1, b.Row - 1, b.Col - 1,
                                             a.RowAbsolute, a.ColAbsolute, b.RowAbsolute, b.ColAbsolute));
    }
    tokens = std::make_unique<TParsedTokenList>(std::move(list));
  }
  // Controls store the range as the list-fill tokens of the picture formula; other objects under
  // LbsData.
  SetFormulaTokens(forControl ? ObjFt::PictFmla : ObjFt::LbsData, std::move(tokens), true);
}

// ---------------------------------------------------------------------------
// New objects

namespace {

// Reads pairs of uppercase hex digits and skips every other character, spaces and lowercase
// letters included; "0A 1" gives the single byte 0x0A, since a trailing lone digit is dropped.
plat::TBytes Hex(const char* text) {
  plat::TBytes out;
  int high = -1;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

// ftCmo of a new object: type, id 1, flags, reserved zeros.
plat::TBytes Body(uint16_t ot, uint16_t flags, const char* rest) {
  plat::TBytes b = Hex("15 00 12 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  // The object type goes into the word at offset 4 and the flags into the word at offset 8 of the
  // fixed head; rest is appended after the head.
  BytesSetUInt16(b, 4, ot);
  BytesSetUInt16(b, 8, flags);
  const plat::TBytes tail = Hex(rest);
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

constexpr const char* kPicture = "07 00 02 00 FF FF 08 00 02 00 01 00 00 00 00 00";
constexpr const char* kScroll =
    "0C 00 14 00 00 00 00 00 00 00 00 00 64 00 01 00 01 00 00 00 10 00 01 00 00 00 00 00";
constexpr const char* kListScroll = "0C 00 14 00 00 00 00 00 00 00 00 00 00 00 01 00 01 00 00 00 10 00 01 00 ";

}  // namespace

const plat::TBytes& ObjTemplateBody(TObjTemplate kind) {
  // Built once on the first call and shared afterwards. The list order must follow TObjTemplate's
  // values, since kind is the index; a value past the last entry makes at() throw
  // std::out_of_range.
  static const std::vector<plat::TBytes> bodies = [] {
    std::vector<plat::TBytes> b;
    b.push_back(Body(0x0008, 0x6011, kPicture));
    b.push_back(Body(0x001E, 0x6011, "00 00 00 00"));
    b.push_back(Body(0x0005, 0x4011, "00 00 00 00"));
    b.push_back(Body(0x0000, 0x6011, "06 00 02 00 00 00 00 00 00 00"));
    b.push_back(Body(0x0019, 0x4011,
                     "0D 00 16 00 00 12 23 8C 6C 50 8B 4D A8 C5 7B 64 FF A8 C5 A3 00 00 10 00 00 00 00 00 00 00"));
    b.push_back(Body(0x0014, 0x2101,
                     "0C 00 14 00 00 00 00 00 00 00 00 00 64 00 01 00 0A 00 00 00 10 00 01 00 "
                     "13 00 EE 1F 00 00 00 00 04 00 01 03 00 00 02 00 08 00 6C 00 00 00 00 00"));
    b.push_back(Body(0x000B, 0x0011,
                     "0A 00 0C 00 00 00 00 00 00 00 00 00 00 00 00 00 12 00 08 00 00 00 00 00 00 00 03 00 "
                     "00 00 00 00"));
    b.push_back(Body(0x000C, 0x0011,
                     "0A 00 0C 00 00 00 00 00 00 00 00 00 00 00 00 00 0B 00 06 00 00 00 00 00 00 00 "
                     "12 00 08 00 00 00 00 00 00 00 03 00 11 00 04 00 00 00 00 00 00 00 00 00"));
    b.push_back(Body(0x0013, 0x0011, "0F 00 06 00 00 00 00 00 00 00 00 00 00 00"));
    b.push_back(Body(0x0007, 0x4001, "00 00 00 00"));
    b.push_back(Body(0x0014, 0x0011,
                     (std::string(kListScroll) +
                      "13 00 EE 1F 00 00 00 00 00 00 08 00 00 00 00 00 08 00 00 00 00 00 00 00")
                         .c_str()));
    b.push_back(Body(0x0012, 0x0011, (std::string(kListScroll) + "13 00 EE 1F 00 00 00 00 00 00 08 00 00 00").c_str()));
    b.push_back(Body(0x000E, 0x0011, "00 00 00 00"));
    b.push_back(Body(0x0010, 0x0011, kScroll));
    b.push_back(Body(0x0011, 0x0011, kScroll));
    b.push_back(Body(0x0008, 0x2015, "07 00 02 00 02 00 08 00 02 00 31 00 00 00 00 00"));
    b.push_back(Body(0x0008, 0x6011, kPicture));
    b.push_back(Body(0x0008, 0x6011, "07 00 02 00 FF FF 08 00 02 00 00 00 00 00 00 00"));
    return b;
  }();
  return bodies.at(static_cast<size_t>(kind));
}

// The body is copied, so the shared template bytes are never changed.
std::unique_ptr<TMsObj> TMsObj::CreateFromTemplate(int32_t& lastId, std::span<const uint8_t> body,
                                                   const TObjectProperties* properties, bool fillAndLine) {
  plat::TBytes bytes(body.begin(), body.end());
  if (properties != nullptr) {
    // Sets or clears the mask bits of one byte of the copy: with byte 8 at 0x11 and Lock false,
    // 0x01 is cleared and the byte becomes 0x10.
    auto set = [&](int32_t offset, uint8_t mask, bool on) {
      bytes.at(static_cast<size_t>(offset)) =
          static_cast<uint8_t>(on ? bytes[static_cast<size_t>(offset)] | mask : bytes[static_cast<size_t>(offset)] & ~mask);
    };
    set(8, 0x01, properties->Lock);
    set(8, 0x04, properties->DefaultSize);
    set(8, 0x08, properties->Published);
    set(8, 0x10, properties->Print);
    set(8, 0x80, properties->Disabled);
    // Only the shape, chart, group and comment creators pass fillAndLine through; the others pass
    // false, leaving byte 9 as in the template.
    if (fillAndLine) {
      set(9, 0x20, properties->AutoFill);
      set(9, 0x40, properties->AutoLine);
    }
  }
  auto obj = std::make_unique<TMsObj>();
  std::unique_ptr<TContinueRecord> none;
  // The new record gets no continue record and no function cache or names.
  obj->Obj = TObjRecord::Create(none, nullptr, nullptr, bytes);
  if (properties != nullptr) obj->Obj->SetAutoPict(properties->AutoPict);
  // The id is assigned last, from the caller's counter, so objects made from one counter get
  // different ids.
  obj->ArrangeId(lastId);
  return obj;
}

namespace {
std::unique_ptr<TMsObj> FromTemplate(int32_t& lastId, TObjTemplate kind, const TObjectProperties* properties,
                                     bool fillAndLine) {
  return TMsObj::CreateFromTemplate(lastId, ObjTemplateBody(kind), properties, fillAndLine);
}
}  // namespace

std::unique_ptr<TMsObj> TMsObj::CreateImage(int32_t& lastId, const TObjectProperties* properties) {
  return FromTemplate(lastId, TObjTemplate::Picture, properties, false);
}
std::unique_ptr<TMsObj> TMsObj::CreateShape(int32_t& lastId, const TObjectProperties* properties, bool fillAndLine) {
  return FromTemplate(lastId, TObjTemplate::Shape, properties, fillAndLine);
}
std::unique_ptr<TMsObj> TMsObj::CreateChart(int32_t& lastId, TObjectProperties* properties, bool fillAndLine,
                                            std::unique_ptr<TDzvChart> chart) {
  std::unique_ptr<TMsObj> obj = FromTemplate(lastId, TObjTemplate::Chart, properties, fillAndLine);
  obj->SetChart(std::move(chart));
  // The description's extension is dropped once the chart is attached, which is why properties is
  // not const here.
  if (properties != nullptr) properties->Extension.reset();
  return obj;
}
std::unique_ptr<TMsObj> TMsObj::CreateGroup(int32_t& lastId, const TObjectProperties* properties, bool fillAndLine) {
  return FromTemplate(lastId, TObjTemplate::Group, properties, fillAndLine);
}
std::unique_ptr<TMsObj> TMsObj::CreateComment(int32_t& lastId, const TObjectProperties* properties,
                                              bool fillAndLine) {
  return FromTemplate(lastId, TObjTemplate::Comment, properties, fillAndLine);
}
std::unique_ptr<TMsObj> TMsObj::CreateAutoFilter(int32_t& lastId) {
  return FromTemplate(lastId, TObjTemplate::AutoFilter, nullptr, false);
}
std::unique_ptr<TMsObj> TMsObj::CreateCheckBox(int32_t& lastId, const TObjectProperties* properties) {
  return FromTemplate(lastId, TObjTemplate::CheckBox, properties, false);
}
std::unique_ptr<TMsObj> TMsObj::CreateRadioButton(int32_t& lastId, const TObjectProperties* properties) {
  return FromTemplate(lastId, TObjTemplate::RadioButton, properties, false);
}
std::unique_ptr<TMsObj> TMsObj::CreateGroupBox(int32_t& lastId, const TObjectProperties* properties) {
  return FromTemplate(lastId, TObjTemplate::GroupBox, properties, false);
}
std::unique_ptr<TMsObj> TMsObj::CreateButton(int32_t& lastId, const TObjectProperties* properties) {
  return FromTemplate(lastId, TObjTemplate::Button, properties, false);
}
std::unique_ptr<TMsObj> TMsObj::CreateComboBox(int32_t& lastId, const TObjectProperties* properties) {
  return FromTemplate(lastId, TObjTemplate::ComboBox, properties, false);
}
std::unique_ptr<TMsObj> TMsObj::CreateListBox(int32_t& lastId, const TObjectProperties* properties) {
  return FromTemplate(lastId, TObjTemplate::ListBox, properties, false);
}
std::unique_ptr<TMsObj> TMsObj::CreateLabel(int32_t& lastId, const TObjectProperties* properties) {
  return FromTemplate(lastId, TObjTemplate::Label, properties, false);
}
std::unique_ptr<TMsObj> TMsObj::CreateSpinner(int32_t& lastId, const TObjectProperties* properties) {
  return FromTemplate(lastId, TObjTemplate::Spinner, properties, false);
}
std::unique_ptr<TMsObj> TMsObj::CreateScrollBar(int32_t& lastId, const TObjectProperties* properties) {
  return FromTemplate(lastId, TObjTemplate::ScrollBar, properties, false);
}

std::unique_ptr<TMsObj> TMsObj::CreateActiveX(int32_t& lastId, const TObjectProperties* properties,
                                              const plat::UString& className,
                                              const TPartsAndRelationships* relationships,
                                              std::unique_ptr<TObjFormula> linkedCell,
                                              std::unique_ptr<TObjFormula> listFill) {
  // Adds a picture formula holding the class name and relationships; the linked-cell and list-fill
  // formulas move into it.
  std::unique_ptr<TMsObj> obj = FromTemplate(lastId, TObjTemplate::ActiveX, properties, false);
  obj->Obj->AddControlPictFormula(className, relationships, std::move(linkedCell), std::move(listFill));
  return obj;
}

std::unique_ptr<TMsObj> TMsObj::CreateOleObject(int32_t& lastId, const TObjectProperties* properties,
                                                const TPartsAndRelationships* relationships,
                                                std::unique_ptr<TObjFormula> linkedCell,
                                                std::unique_ptr<TObjFormula> listFill) {
  std::unique_ptr<TMsObj> obj = FromTemplate(lastId, TObjTemplate::OleObject, properties, false);
  // Without a description the program id stays empty and the icon, DDE and auto-load settings keep
  // the template's values.
  plat::UString progId;
  if (properties != nullptr) {
    obj->Obj->SetIcon(properties->OleIcon);
    obj->Obj->SetDde(properties->OleDde);
    obj->Obj->SetAutoLoad(properties->OleAutoLoad);
    progId = properties->OleProgId;
    obj->OleProgId = properties->OleProgId;
    obj->OleLink = properties->OleLink;
    obj->OleUpdate = properties->OleUpdate;
  }
  obj->Obj->AddControlPictFormula(progId, relationships, std::move(linkedCell), std::move(listFill));
  return obj;
}

std::unique_ptr<TMsObj> TMsObj::CreateLinkedPicture(int32_t& lastId, const TObjectProperties* properties,
                                                    std::unique_ptr<TObjFormula> formula) {
  std::unique_ptr<TMsObj> obj = FromTemplate(lastId, TObjTemplate::LinkedPicture, properties, false);
  // The formula is moved into the new object's record.
  obj->Obj->AddLinkedPictureFormula(std::move(formula));
  return obj;
}

}  // namespace dzv
