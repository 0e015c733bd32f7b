#pragma once
// The OBJ record of a drawing object: its sub-records in their canonical
// order, with accessors for the fixed-layout ones (common object data,
// picture flags, check box, radio button, scroll bar and list settings) and
// the operations on the formula sub-records.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/BaseRecord.h"
#include "engine/drawingrecords/ObjSubrecords.h"

namespace dzv {

class TContinueRecord;
class TCoreDeletedRanges;

class TObjRecord final : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x005D;

  TObjRecord();
  ~TObjRecord() override;
  // Reads a body. The record takes over the CONTINUE chain (the caller's
  // variable is emptied). cache and names may be absent for the engine's
  // own bodies. A sub-record running past the body raises ERangeError; a
  // repeated formula sub-record is an "Assertion failure" (a repeated raw
  // one is kept after the first).
  static std::unique_ptr<TObjRecord> Create(std::unique_ptr<TContinueRecord>& continueRecord, TFunctionCache* cache,
                                            IFormulaNameList* names, std::span<const uint8_t> body);
  static std::unique_ptr<TObjRecord> CreateEmpty() { return std::make_unique<TObjRecord>(); }

  std::vector<std::unique_ptr<TObjSubrecord>> Subrecords;
  std::unique_ptr<TContinueRecord> Continue;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return kId; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  // The same with a list box's height for its page size.
  void SaveWith(IDataStream& writer, const TObjSaveData& saveData);
  int32_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
  int32_t TotalSizeNoHeaders() const override;
  std::unique_ptr<TObjRecord> CloneObj(const TSheetInfo* sheetInfo) const;

  // Order value of a kind in the record; -1 for kinds outside the table.
  static int32_t OrderOf(int32_t ft);
  TObjSubrecord* FindSubrecord(int32_t ft) const;
  TxObjSubrecord* FindRaw(int32_t ft) const { return dynamic_cast<TxObjSubrecord*>(FindSubrecord(ft)); }
  TFmlaObjSubrecord* FindFormula(int32_t ft) const { return dynamic_cast<TFmlaObjSubrecord*>(FindSubrecord(ft)); }
  TPicFmlaObjSubrecord* FindPicFormula() const {
    return dynamic_cast<TPicFmlaObjSubrecord*>(FindSubrecord(ObjFt::PictFmla));
  }
  TLbsDataSubrecord* FindListData() const { return dynamic_cast<TLbsDataSubrecord*>(FindSubrecord(ObjFt::LbsData)); }
  // Inserts by the canonical order; a kind already present is an
  // "Assertion failure".
  void AddSubrecord(std::unique_ptr<TObjSubrecord> sub);

  // Common object data (ftCmo, which the record must have: without it
  // ERangeError). The record holds the low 16 bits of the id; a sheet of
  // more objects keeps the rest beside it (an .xls save refuses such ids).
  int32_t GetObjectId() const;
  void SetObjectId(int32_t id);
  int32_t GetObjectType() const;
  int32_t GetCmoFlags() const;
  void SetCmoFlags(int32_t flags);

  // Picture flags (ftPioGrbit).
  bool GetPictureFlag(uint16_t mask) const;
  void SetPictureFlag(uint16_t mask, bool on);
  bool IsIcon() const { return GetPictureFlag(0x0008); }
  void SetIcon(bool on) { SetPictureFlag(0x0008, on); }
  bool IsDde() const { return GetPictureFlag(0x0002); }
  void SetDde(bool on) { SetPictureFlag(0x0002, on); }
  bool IsAutoLoad() const { return GetPictureFlag(0x0200); }
  void SetAutoLoad(bool on) { SetPictureFlag(0x0200, on); }
  void SetAutoPict(bool on) { SetPictureFlag(0x0001, on); }
  bool IsAutoPict() const;
  bool IsControl() const;
  bool IsEmbeddedObject() const;
  bool IsLinkedPicture() const;

  // 0 unchecked, 1 checked, 2 mixed (and 2 without check box data).
  int32_t GetCheckBoxState() const;
  // Whether the stored value changed.
  bool SetCheckBoxState(int32_t state);
  bool Is3D() const;
  void Set3D(bool value);

  // Formula sub-records.
  void SetFormula(int32_t ft, std::unique_ptr<TParsedTokenList> tokens);
  void RemoveFormula(int32_t ft);
  void ClearControlFormula(bool listFill);
  void SetControlFormula(std::unique_ptr<TParsedTokenList> tokens, bool listFill);
  void AddControlPictFormula(const plat::UString& className, const TPartsAndRelationships* relationships,
                             std::unique_ptr<TObjFormula> linkedCell, std::unique_ptr<TObjFormula> listFill);
  void AddLinkedPictureFormula(std::unique_ptr<TObjFormula> formula);
  TPartsAndRelationships* GetRelationships() const;
  bool IsAutoFilter() const;
  bool IsUIDropDown() const;

  bool HasExternalRefs() const;
  void ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset, const TSheetInfo& info);
  void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info, int32_t colCount);
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info, int32_t newCol);
  void RenameTable(const plat::UString& oldName, const plat::UString& newName);
  void ArrangeCopySheet(const TSheetInfo& info);
  void UpdateDeletedRanges(TCoreDeletedRanges& deleted);

 private:
  void Insert(std::unique_ptr<TObjSubrecord> sub, bool allowRepeat);
  TxObjSubrecord& Cmo() const;
  // The sub-record inserted last (while reading: the one read before).
  const TObjSubrecord* lastInserted_ = nullptr;
  // The object id above the 16 bits ftCmo holds.
  int32_t highObjectId_ = 0;
};

}  // namespace dzv
