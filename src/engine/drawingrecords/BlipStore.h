#pragma once
// The blip store of a workbook's drawing group: one FBSE record per picture,
// each holding the picture's blip record, shared by every shape that shows
// the picture and counted by its references.

#include <cstdint>
#include <memory>

#include "engine/core/XlsImgType.h"
#include "engine/drawingrecords/EscherRecord.h"
#include "platform/rtl/Stream.h"

namespace dzv {

inline constexpr int32_t kEscherBStoreId = 0xF001;
inline constexpr int32_t kEscherBSEId = 0xF007;
inline constexpr int32_t kBSEHeaderSize = 36;


// Blip codes of a picture type.
struct TBlipKind {
  uint8_t BtWin32;
  int32_t RecordId;
  int32_t Instance;           // written
  int32_t TwoUidInstance;     // read: a second identifier follows the first
  int32_t TwoUidInstanceAlt;  // a second such instance (JPEG), else -1
};
const TBlipKind& BlipKindOf(int32_t imageType);

// The 22-byte placeable header of a WMF.
struct TWmfHeader {
  int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint16_t Inch = 96;
  // The 22 bytes, the checksum the XOR of the ten words before it.
  plat::TBytes Bytes() const;
};

// Writes the metafile whose metafile header begins at start: a placeable
// header first when asked, then the metafile, inflated when it is
// compressed. Bytes too short for the header raise ERangeError.
void WriteBlipMetafile(const plat::TBytes& data, int64_t start, plat::TStream& stream, bool placeable);

class TEscherBSERecord;

// BStoreContainer: its children are the FBSE records.
class TEscherBStoreRecord : public TEscherContainerRecord {
 public:
  TEscherBStoreRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                      TEscherContainerRecord* parent);
  ~TEscherBStoreRecord() override;

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;

  int32_t GetBlipCount() const { return ContainedRecords.Count(); }
  void AssignBlipIndexes();
  // Shares a picture: an equal FBSE in the store is used (and blip freed),
  // else blip goes in; the record used gains a reference. Returns its
  // 0-based position.
  int32_t AddBlip(std::unique_ptr<TEscherBSERecord> blip);

 private:
  void Register();
};

// FBSE: one picture of the store.
class TEscherBSERecord : public TEscherDataRecord {
 public:
  TEscherBSERecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                   TEscherContainerRecord* parent);

  int32_t BlipIndex = 0;

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;
  int32_t CompareRec(const TEscherRecord* other) const override;

  // A property table takes the entry: one reference and one holder more.
  void AddRef();
  // A holder gives the entry back: one reference less; when no reference
  // and no holder remain, the record leaves the store and is freed. An
  // entry is never freed while a property table still holds it.
  void Release();
  uint32_t References() const;
  // A shape read from a file points at the entry. The count read with the
  // entry already holds the file's shapes; where it holds fewer than point
  // at it (a damaged file, or tables that took the entry before), it is
  // raised to the holders, so that freeing those shapes one by one cannot
  // free the picture while a shape still shows it.
  void NoteLoadedReference();
  // Gives back the reference a new table took only to keep the entry in the
  // store until the table's own properties load (which count it again);
  // frees nothing.
  void HandOverToLoad();
  // A holder freed with its whole drawing: the count stays as it is.
  void ForgetHolder() {
    if (holders_ > 0) --holders_;
  }
  // The property tables that hold the entry now.
  uint32_t Holders() const { return holders_; }
  // Fills a record made with room for the 36-byte prefix, the blip header
  // and the picture; any other size is message 0.
  void CopyFromData(const plat::TBytes& prefix, const plat::TBytes& blipHeader, const plat::TBytes& picture);
  // Writes the picture as a file of its own; returns its type.
  TXlsImgType SaveGraphicToStream(plat::TStream& stream) const;
  TXlsImgType GetImageType() const;

 private:
  uint32_t holders_ = 0;
};

}  // namespace dzv
