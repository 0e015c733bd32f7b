/*
 * Implements the atoms that carry an object's OBJ or text box TXO data beside the drawing records.
 * Each atom adds itself to the drawing's object cache when built and leaves it and the
 * option-button cache when destroyed. The loader step at the end reads the record that follows an
 * atom still waiting for data and passes it to AssignClientData. AssignData keeps the drawing's
 * highest object id current, so a copy can take the next free id. Saving writes the atom, then its
 * data as separate BIFF records, and tells the break list how many bytes the data took.
 */
#include "engine/drawingrecords/ClientDataRecords.h"

#include "engine/biff8/RecordLoader.h"
#include "engine/core/DataStream.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/BreakList.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/ObjRecord.h"
#include "engine/drawingrecords/RadioButtonCache.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {
// The BIFF id the loader demands after an atom that waits for OBJ data; text box atoms demand
// kTxoRecordId instead.
constexpr int32_t kObjRecordId = 0x005D;

// A null context, or one of another type, yields one shared default-constructed info, so the
// data's Arrange methods always receive a reference.
const TSheetInfo& InfoOf(TCoreSheetInfo* info) {
  static const TSheetInfo none;
  const auto* si = dynamic_cast<const TSheetInfo*>(info);
  return si != nullptr ? *si : none;
}
}  // namespace

TEscherClientDataRecord::TEscherClientDataRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                                                 TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherDataRecord(header, groupCache, dwgCache, parent) {
  Register();
}

TEscherClientDataRecord::TEscherClientDataRecord(int32_t id, TEscherDwgGroupCache* groupCache,
                                                 TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherDataRecord(0, id, plat::TBytes(), groupCache, dwgCache, parent) {
  Register();
}

TEscherClientDataRecord::~TEscherClientDataRecord() {
  // Only an atom that registered leaves the caches, and only while CacheAlive reports them still
  // in place.
  if (registered_ && CacheAlive() && DwgCache != nullptr) {
    if (DwgCache->ObjCache) DwgCache->ObjCache->Remove(this);
    if (DwgCache->RadioButtonCache) DwgCache->RadioButtonCache->Remove(this);
  }
}

void TEscherClientDataRecord::Register() {
  // Runs at most once per atom, so the call CopyTo makes on a copy adds it to ObjCache only if it
  // has not been added yet; without a drawing cache the atom stays unregistered.
  if (registered_ || DwgCache == nullptr) return;
  if (DwgCache->ObjCache) DwgCache->ObjCache->Add(this);
  registered_ = true;
}

TMsObj* TEscherClientDataRecord::Obj() const { return dynamic_cast<TMsObj*>(ClientData.get()); }

void TEscherClientDataRecord::AssignData(std::unique_ptr<TBaseClientData> data, bool fromCopy) {
  ClientData = std::move(data);
  if (!ClientData) return;
  // Keeps MaxObjId at the largest id attached so far: loaded ids 3 and 7 leave it at 7.
  if (DwgCache != nullptr && ClientData->GetId() > DwgCache->MaxObjId) DwgCache->MaxObjId = ClientData->GetId();
  // Only OBJ data (kind 2) on a registered atom joins the option-button groups.
  if (ClientData->GetClientDataKind() == 2 && DwgCache != nullptr && DwgCache->RadioButtonCache && registered_)
    DwgCache->RadioButtonCache->Add(this, fromCopy);
}

void TEscherClientDataRecord::AssignClientData(std::unique_ptr<TDudoZovObject> clientData, bool flag) {
  auto* data = dynamic_cast<TBaseClientData*>(clientData.get());
  // The type is checked before ownership is released, so on a mismatch clientData still owns the
  // object when the error is raised.
  if (data == nullptr) DzvRaiseXlsError(XlsMsg::InternalError);
  clientData.release();
  AssignData(std::unique_ptr<TBaseClientData>(data), flag);
}

std::unique_ptr<TEscherRecord> TEscherClientDataRecord::Clone() const {
  return CloneAs<TEscherClientDataRecord>();
}

std::unique_ptr<TEscherRecord> TEscherClientDataRecord::CopyTo(int32_t rowOffset, int32_t colOffset,
                                                               TCoreSheetInfo* copyContext,
                                                               TEscherDwgGroupCache* groupCache,
                                                               TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy =
      TEscherDataRecord::CopyTo(rowOffset, colOffset, copyContext, groupCache, dwgCache);
  // The base CopyTo is taken to build a record of this same type.
  auto* cd = static_cast<TEscherClientDataRecord*>(copy.get());
  cd->Register();
  if (ClientData) {
    const TSheetInfo& info = InfoOf(copyContext);
    std::unique_ptr<TBaseClientData> data = ClientData->Clone(&info);
    // The cloned id is set to 0 before AssignData so it cannot raise MaxObjId; ArrangeId then
    // takes the next id and the raised value is written back. With MaxObjId 7 the copy gets 8 and
    // MaxObjId becomes 8; without a target cache the count starts at 0.
    data->SetId(0);
    cd->AssignData(std::move(data), true);
    int32_t maxId = dwgCache != nullptr ? dwgCache->MaxObjId : 0;
    cd->ClientData->ArrangeId(maxId);
    if (dwgCache != nullptr) dwgCache->MaxObjId = maxId;
    // Formula references are shifted by the copy offsets only after the id is settled.
    cd->ClientData->ArrangeCopyRowsAndCols(rowOffset, colOffset, info);
  }
  return copy;
}

bool TEscherClientDataRecord::CheckClientData(int32_t& kind) const {
  kind = ExpectedKind();
  // The atom waits only after its own record was loaded and while no data is attached; kind tells
  // the loader which record to expect.
  return Loaded() && !ClientData;
}

bool TEscherClientDataRecord::WaitingClientData() const {
  // No data counts as waiting; once data exists it decides, as an embedded chart may still expect
  // its substream.
  return ClientData ? ClientData->WaitingClientData() : true;
}

void TEscherClientDataRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) {
  TEscherDataRecord::SaveToStream(writer, saveData, breaks);
  // The atom's own bytes go out first; an atom with no data attached cannot be saved.
  if (!ClientData) DzvRaiseXlsError(EscherMsg::ErrEscherNotLoaded);
  const int64_t before = writer.GetPosition();
  TMsObj* obj = Obj();
  if (obj != nullptr && obj->GetObjType() == 18) {
    // A list box is saved with its height in points.
    TObjSaveData data;
    data.Save = saveData;
    auto* sp = dynamic_cast<TEscherSpContainerRecord*>(Parent);
    auto* anchor = sp != nullptr ? dynamic_cast<TEscherImageAnchorRecord*>(sp->ClientAnchor) : nullptr;
    const IAnchorSheet* sheet = DwgCache != nullptr ? DwgCache->Sheet : nullptr;
    // Absolute anchors, missing anchors or a missing sheet leave HasListBoxHeight false.
    if (anchor != nullptr && sheet != nullptr && !anchor->Absolute) {
      // RowOffset gives the far edge measured from Row1's top; removing Dy1 × height(Row1) leaves
      // the height in units of 1/255 row height. Heights are in 1/20 point, so dividing by 255 and
      // 20 gives points. Example: a 300-unit row with Row1 = Row2, Dy1 = 0 and Dy2 = 255 gives 255
      // × 300 = 76,500, and 76,500 / 255 / 20 = 15 points.
      const int64_t units = AnchorWalk::RowOffset(*sheet, anchor->Row1, anchor->Dy2, anchor->Row2) -
                            static_cast<int64_t>(anchor->Dy1) * sheet->RowHeight(anchor->Row1);
      data.HasListBoxHeight = true;
      data.ListBoxHeight = static_cast<double>(units) / 255.0 / 20.0;
    }
    obj->SaveWith(writer, data);
  } else {
    ClientData->SaveToStream(writer, saveData);
  }
  // The byte count the data wrote, whatever the branch, is handed to breaks.AddToStartPos.
  breaks.AddToStartPos(writer.GetPosition() - before);
}

void TEscherClientDataRecord::SplitRecords(TEscherSplitPass& pass, TBreakList& breaks) {
  TEscherDataRecord::SplitRecords(pass, breaks);
  if (!ClientData) return;
  // The data's size counts toward RealSize, and NextDwg is set to kDrawingRecordId once the data's
  // records end.
  pass.RealSize += ClientData->TotalSize();
  pass.NextDwg = kDrawingRecordId;
}

TEscherRecord* TEscherClientDataRecord::ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount,
                                                                 bool, TCoreSheetInfo* sheetInfo, int32_t colCount) {
  if (ClientData) ClientData->ArrangeInsertRowsAndCols(range, rowCount, InfoOf(sheetInfo), colCount);
  // The atom always stays in place; only its data follows the inserted rows and columns.
  return this;
}

void TEscherClientDataRecord::ArrangeMoveRange(const TXlsCellRange& range, int32_t rowOffset,
                                               TCoreSheetInfo* sheetInfo, int32_t colOffset) {
  if (ClientData) ClientData->ArrangeMoveRange(range, rowOffset, InfoOf(sheetInfo), colOffset);
}

void TEscherClientDataRecord::ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) {
  if (ClientData) ClientData->ArrangeRenameTable(oldName, newName);
}

bool TEscherClientDataRecord::IsFirstRadioButton() const {
  TMsObj* o = Obj();
  return o != nullptr && o->IsFirstRadioButton();
}
void TEscherClientDataRecord::SetFirstRadioButton(bool value) {
  if (TMsObj* o = Obj()) o->SetFirstRadioButton(value);
}
int32_t TEscherClientDataRecord::GetNextRadioId() const {
  TMsObj* o = Obj();
  return o != nullptr ? o->GetNextRadioButtonId() : 0;
}
void TEscherClientDataRecord::SetNextRadioId(int32_t id) {
  if (TMsObj* o = Obj()) o->SetNextRadioButtonId(id);
}

// ---------------------------------------------------------------------------
// TEscherClientTextBoxRecord

std::unique_ptr<TEscherRecord> TEscherClientTextBoxRecord::Clone() const {
  return CloneAs<TEscherClientTextBoxRecord>();
}

TTXO& TEscherClientTextBoxRecord::Txo() const {
  // GetText, SetText and GetFormulaText all go through here, so they raise too when no data is
  // attached yet.
  auto* txo = dynamic_cast<TTXO*>(ClientData.get());
  if (txo == nullptr) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  return *txo;
}

TRichString TEscherClientTextBoxRecord::GetText(IWorkbookApi* workbook) const { return Txo().GetRichText(workbook); }

void TEscherClientTextBoxRecord::SetText(const TRichString& text, IWorkbookApi* workbook) {
  Txo().Text = text;
  // Each run's font is passed to AddFont; without a workbook the text is stored unchanged.
  if (workbook != nullptr)
    for (int32_t i = 0; i < text.GetRunCount(); ++i) workbook->AddFont(text.GetRun(i).Font);
}

plat::UString TEscherClientTextBoxRecord::GetFormulaText() const { return Txo().GetFormulaText(); }

// ---------------------------------------------------------------------------

bool LoadClientData(TEscherContainerRecord& root, TBaseRecordLoader& loader, TWorkbookGlobals* globals) {
  int32_t kind = 0;
  // Returns false without reading when root waits for nothing; otherwise the current record must
  // be the TXO for kind 1 and the OBJ for any other kind.
  if (!root.CheckClientData(kind)) return false;
  const int32_t expected = kind == 1 ? kTxoRecordId : kObjRecordId;
  if (loader.RecordId() != expected) DzvRaiseXlsError(EscherMsg::ErrUnsupportedDrawing);
  std::unique_ptr<TxBaseRecord> record = loader.ReadRawRecord();
  if (!record) DzvRaiseXlsError(EscherMsg::ErrUnsupportedDrawing);
  std::unique_ptr<TBaseClientData> data;
  // The record id is already tied to kind above, so kind alone picks the data type; the data takes
  // ownership of the raw record.
  if (kind == 1)
    data = std::make_unique<TTXO>();
  else
    data = std::make_unique<TMsObj>();
  data->LoadFromStream(loader, globals, std::move(record));
  root.AssignClientData(std::move(data), false);
  return true;
}

}  // namespace dzv
