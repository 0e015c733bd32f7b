#pragma once
// The background picture of a sheet. In a BIFF8 file it is the BITMAP record:
// an 8-byte header and a device-independent bitmap, usually spread over
// CONTINUE records; from the API or an xlsx file it is an image file of any
// kind. The record keeps the picture in the form it came in and converts,
// through the engine's image hook, only when the other form is asked for.

#include <cstdint>
#include <memory>

#include "engine/core/BaseRecord.h"
#include "engine/core/XlsImgType.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TxBaseRecord;

class TBgPicRecord final : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x00E9;
  static constexpr uint16_t kContinueId = 0x003C;
  // Bytes of the body in the BITMAP record, and in each CONTINUE after it.
  static constexpr int32_t kFirstPart = 8220;
  static constexpr int32_t kContinuePart = 8212;
  static constexpr int32_t kHeaderSize = 8;

  // The BIFF8 body (header included) or the picture file.
  plat::TBytes PictureData;
  // The body to write, built on first need.
  mutable plat::TBytes Biff8Data;
  bool FromBiff8 = false;
  // Bytes placed in PictureData while reading, and the size the body's header
  // announced (8 + the bitmap's size).
  int64_t LoadedSize = 0;
  int64_t DeclaredSize = 0;
  TXlsImgType ImageType = TXlsImgType::Bmp;

  // A BITMAP record and its CONTINUE chain. Only the bytes the chain holds
  // are kept, at most the announced size; a chain shorter than announced
  // fails at save. A body under 8 bytes is message 4.
  static std::unique_ptr<TBgPicRecord> CreateFromBiff8(const TxBaseRecord& record);
  static std::unique_ptr<TBgPicRecord> Create(TXlsImgType type, plat::TBytes bytes);

  // The picture for the API and the xlsx writer: a bitmap read from BIFF8
  // (or given as BMP) as PNG through the image hook, any other unchanged.
  // Empty bytes when the hook cannot decode it.
  void GetPicture(TXlsImgType& type, plat::TBytes& bytes) const;

  // The BITMAP body: message 4 when the chain held fewer bytes than
  // announced; empty when the picture cannot be made a bitmap of at most 24
  // bits per pixel.
  const plat::TBytes& GetBiff8Data() const;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return kId; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override;
  int32_t TotalSizeNoHeaders() const override;

  // CONTINUE records a body of size bytes needs.
  static int32_t ContinueCount(int64_t size);

 private:
  void BuildBiff8Data() const;
  mutable bool built_ = false;
};

// A bitmap of 32 bits per pixel (at offset, after a file header when one
// starts there; no compression, or bit fields) as a bitmap with a 12-byte
// core header and 24 bits per pixel, alpha dropped. False when the bitmap is
// not of that kind or is damaged.
bool Dib32ToCore24(const plat::TBytes& bytes, size_t offset, plat::TBytes& core);

}  // namespace dzv
