#pragma once
// The workbook's picture store: the blip store container of the drawing
// group and its entries, each one picture with the count of property tables
// that show it. Equal pictures are one entry, found by size and MD5 digest;
// pictures become entries (JPEG, PNG and device-independent bitmaps) and
// come back out as files.

#include <array>
#include <cstdint>
#include <memory>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/EscherRecords.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {

// A write-only stream whose digest is the MD5 of what was written.
class TMd5Stream : public plat::TStream {
 public:
  TMd5Stream();
  ~TMd5Stream() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Only the position (bytes written since the last digest) can be asked.
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  // The digest of the bytes written; the stream then starts over.
  std::array<uint8_t, 16> GetDigest();

 private:
  void Restart();
  struct TState;
  std::unique_ptr<TState> FState;
  int64_t FWritten = 0;
};

class TEscherBSERecord : public TEscherDataRecord {
 public:
  using TEscherDataRecord::TEscherDataRecord;
  // Position in the store from 1, given when the store is saved.
  int32_t BStorePos = 0;

  void AddRef();
  // Allowed on null; an entry whose count reaches 0 leaves the store and is freed.
  static void Release(TEscherBSERecord* aBSE);
  uint32_t References() const;
  // The picture type of the entry.
  TXlsImgTypes ImgType() const;
  // By size, then digest.
  int CompareRec(const TEscherRecord& aRecord) const override;
  void CopyFromData(const uint8_t (&BSEHeader)[36], const uint8_t (&BlipHeader)[8], const plat::TBytes& BlipData);
  // Writes the picture as a file (a bitmap with its file header) and
  // reports its type.
  void SaveGraphicToStream(plat::TStream& aData, TXlsImgTypes& aDataType) const;
  LEGACYXLS_ESCHER_RECREATE(TEscherBSERecord)
};

class TEscherBStoreRecord : public TEscherContainerRecord {
 public:
  TEscherBStoreRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                      TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
  ~TEscherBStoreRecord() override;
  int32_t EntryCount() const { return FContainedRecords.Count(); }
  TEscherBSERecord* Entry(int32_t aBlipPos) const;  // from 1
  void AddRef(int32_t BlipPos);
  void Release(int32_t BlipPos);
  // Sorts the entries so that equal pictures can be found (after a load).
  void SortEntries() { FContainedRecords.Sort(); }
  // The entry equal to aBSE when there is one (aBSE is then freed), else
  // aBSE inserted at its sorted place.
  TEscherBSERecord* ShareOrInsert(std::unique_ptr<TEscherBSERecord> aBSE);
  void SaveToStream(TOle2File& DataStream, TBreakList& BreakList) override;
  LEGACYXLS_ESCHER_RECREATE(TEscherBStoreRecord)
};

// A new entry for the picture bytes, not yet in the store (its parent is
// the store when there is one). Metafiles and unknown types are refused with
// "Inserting metafile pictures is not supported".
std::unique_ptr<TEscherBSERecord> ConvertGraphicToBSE(const plat::TBytes& Data, TXlsImgTypes DataType,
                                                      TEscherDwgGroupCache* aDwgGroupCache,
                                                      TEscherDwgCache* aDwgCache);

}  // namespace legacyxls
