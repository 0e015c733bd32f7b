#pragma once
// The client-data atoms of a sheet drawing: each owns the object data that
// follows it in the file as BIFF records of their own (the OBJ record after
// a client-data atom, the TXO record after a client text box), and the step
// of the drawing's loader that reads that data.

#include <cstdint>
#include <memory>

#include "engine/core/RichString.h"
#include "engine/drawingrecords/ClientData.h"
#include "engine/drawingrecords/EscherRecord.h"

namespace dzv {

class TBaseRecordLoader;
class TMsObj;
class TTXO;
class TWorkbookGlobals;

inline constexpr int32_t kEscherClientTextboxId = 0xF00D;
inline constexpr int32_t kEscherClientDataId = 0xF011;

class TEscherClientDataRecord : public TEscherDataRecord {
 public:
  // From a file; registers in the drawing's object cache.
  TEscherClientDataRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                          TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  // A new, empty atom of type id.
  TEscherClientDataRecord(int32_t id, TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                          TEscherContainerRecord* parent);
  ~TEscherClientDataRecord() override;

  std::unique_ptr<TBaseClientData> ClientData;

  // Stores the data; raises the drawing's highest object id; OBJ data joins
  // the option-button groups (fromCopy: it came from a copy).
  void AssignData(std::unique_ptr<TBaseClientData> data, bool fromCopy);

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;
  void AssignClientData(std::unique_ptr<TDudoZovObject> clientData, bool flag) override;
  bool CheckClientData(int32_t& kind) const override;
  bool WaitingClientData() const override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) override;
  void SplitRecords(TEscherSplitPass& pass, TBreakList& breaks) override;
  TEscherRecord* ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount, bool forced,
                                          TCoreSheetInfo* sheetInfo, int32_t colCount) override;
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t rowOffset, TCoreSheetInfo* sheetInfo,
                        int32_t colOffset) override;
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) override;

  int32_t GetObjId() const { return ClientData ? ClientData->GetId() : 0; }
  // The OBJ data, or none.
  TMsObj* Obj() const;
  // Option-button links of OBJ data; false or 0 without it.
  bool IsFirstRadioButton() const;
  void SetFirstRadioButton(bool value);
  int32_t GetNextRadioId() const;
  void SetNextRadioId(int32_t id);

 protected:
  // The kind of data the atom expects: 2 OBJ, 1 TXO.
  virtual int32_t ExpectedKind() const { return 2; }

 private:
  void Register();
  bool registered_ = false;
};

class TEscherClientTextBoxRecord final : public TEscherClientDataRecord {
 public:
  using TEscherClientDataRecord::TEscherClientDataRecord;
  // A new, empty text box atom.
  TEscherClientTextBoxRecord(TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                             TEscherContainerRecord* parent)
      : TEscherClientDataRecord(kEscherClientTextboxId, groupCache, dwgCache, parent) {}
  std::unique_ptr<TEscherRecord> Clone() const override;

  // The text box data; message 4 when the atom holds other data.
  TTXO& Txo() const;
  TRichString GetText(IWorkbookApi* workbook) const;
  void SetText(const TRichString& text, IWorkbookApi* workbook);
  plat::UString GetFormulaText() const;

 protected:
  int32_t ExpectedKind() const override { return 1; }
};

// The loader's client-data step: while root waits for object data, the
// next BIFF record must be the OBJ (or, after a text box, the TXO) record,
// else xls message 30. Returns whether data was read.
bool LoadClientData(TEscherContainerRecord& root, TBaseRecordLoader& loader, TWorkbookGlobals* globals);

}  // namespace dzv
