#pragma once
// Named cell styles: STYLE (0x0293) and STYLEEXT (0x0892) records, the 54
// built-in styles with their formats, and the workbook's style list, which
// maps names (ignoring case) to style XF indexes.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/BaseRecordList.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/KeptData.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

class TBiff8XFMap;
class TDzvEncoding;
class TXFRecordList;

inline constexpr int32_t kBuiltInStyleCount = 54;

// Empty: core error 155; over 255 characters: 156. Without raising both give "".
plat::UString ValidateStyleName(plat::UStringView name, bool raise);
// Ids 1 and 2 take the level; 54..255 are "INTERNAL__" and the id; others raise ERangeError.
plat::UString BuiltInStyleName(int32_t id, int32_t level);
// The built-in id of a name (trimmed, any case), with the outline level of ids 1 and 2; -1 for others.
int32_t ParseBuiltInStyleName(plat::UStringView name, int32_t& level);
inline int32_t ParseBuiltInStyleName(plat::UStringView name) {
  int32_t level;
  return ParseBuiltInStyleName(name, level);
}
int32_t BuiltInStyleCategory(int32_t id);
// The format of a built-in style; TDzvFormat::Null for a negative id.
TDzvFormat BuiltInStyleFormat(int32_t id);

// A STYLEEXT record as read.
class TStyleExRecord : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0892;
  using TxBaseRecord::TxBaseRecord;
  bool IsBuiltIn() const { return Flags() & 1; }
  bool Hidden() const { return Flags() & 2; }
  bool Custom() const { return Flags() & 4; }
  int32_t Category() const { return Byte(13); }
  int32_t BuiltInId() const { return Byte(14); }
  int32_t Level() const { return Byte(15) == 0xFF ? -1 : Byte(15); }
  // The built-in name for a built-in style, else the stored one.
  plat::UString Name() const;
  // The property list after the name; empty unless it holds 1..6999 bytes.
  plat::TBytes XFProps() const;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TStyleExRecord>(Id, Data); }

 private:
  uint8_t Flags() const { return Byte(12); }
  uint8_t Byte(int32_t pos) const;
};

class TStyleRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0293;

  static std::unique_ptr<TStyleRecord> CreateFromBytes(std::span<const uint8_t> body, const TDzvEncoding* encoding,
                                                       const TBiff8XFMap* map);
  static std::unique_ptr<TStyleRecord> CreateBuiltIn(int32_t id, int32_t styleXF, int32_t level);
  static std::unique_ptr<TStyleRecord> CreateUser(plat::UStringView name, int32_t styleXF);
  static std::unique_ptr<TStyleRecord> CreateGeneral(plat::UStringView name, int32_t styleXF, int32_t id, bool hidden,
                                                     bool custom, int32_t level);

  plat::UString Name;
  int32_t Category = 0;
  int32_t StyleXF = 0;
  int32_t BuiltInId = -1;
  int32_t Level = -1;
  bool Hidden = false;
  bool Custom = false;
  plat::TBytes XFProps;  // empty: none
  bool NotSaved = false;
  std::unique_ptr<IKeptData> KeptData;

  // Only a STYLEEXT whose name matches exactly, case included.
  void ApplyStyleExt(const TStyleExRecord& ext);
  bool WritesStyleExt() const { return BuiltInId > 9 || !XFProps.empty(); }
  // The STYLE record (and its STYLEEXT) for the style XF's file index.
  plat::TBytes WriteRecords(int32_t fileIndex) const;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TStyleRecord>(); }
  uint16_t GetId() const override { return kId; }
  // Takes the file index from the save data's style map.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override { return NotSaved ? 0 : TotalSizeNoHeaders() + 4; }
  int32_t TotalSizeNoHeaders() const override;
  int32_t CompareTo(const TBaseRecord* other) const override;
};

class TStyleRecordList : public TBaseRecordList<TStyleRecord> {
 public:
  TStyleRecordList();

  TStyleRecord* TryGetStyle(plat::UStringView name) const;
  bool HasStyle(plat::UStringView name) const { return TryGetStyle(name) != nullptr; }
  // -1 for an invalid or unknown name.
  int32_t GetStyleIndex(plat::UStringView name) const;
  // Core error 157 outside the list.
  plat::UString GetStyleName(int32_t position) const;
  int32_t GetStyleXFAt(int32_t position) const;
  plat::UString GetStyleNameOfXF(int32_t styleXF) const;
  TStyleRecord* NormalStyle() const { return normal_; }
  void SetStyleXF(plat::UStringView name, int32_t styleXF);
  void RenameStyle(plat::UStringView oldName, plat::UStringView newName);
  void DeleteStyle(plat::UStringView name, TXFRecordList& cellXFs);
  void ApplyStyleEx(const TStyleExRecord& ext);
  void EnsureOutlineStyles();
  // Adds a record read from a file at its sorted place.
  void AddSorted(std::unique_ptr<TStyleRecord> record);

 protected:
  void OnInsert(TStyleRecord* record, int32_t index) override;
  void OnDelete(TStyleRecord* record, int32_t index) override;

 private:
  int32_t SortedPosition(plat::UStringView name) const;
  TuDictionary<plat::UString, TStyleRecord*> byName_;
  TStyleRecord* normal_ = nullptr;
};

}  // namespace dzv
