#pragma once
// The workbook's theme as a record of the workbook globals: the theme and,
// for BIFF8, the bytes of the THEME record and its CONTINUEFRT records (a
// theme version alone, or a whole theme package), with the theme XML the
// reader keeps without interpreting it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/core/BaseRecord.h"
#include "engine/core/KeptData.h"
#include "engine/core/Theme.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TContinueRecord;
class TThemeRecord;

// Theme parts in and out of the record: the xlsx theme reader reads them, the
// drawing writer writes them.
class IThemeCodec {
 public:
  virtual ~IThemeCodec() = default;
  // A theme package (the zip after the THEME record's 16-byte header).
  virtual void ReadThemePackage(const uint8_t* data, size_t size, TThemeRecord& record) = 0;
  // The XML of a standard theme part.
  virtual void ReadThemePart(const plat::TBytes& xml, TThemeRecord& record) = 0;
  // The theme as a package: the theme manager part and the theme part.
  virtual plat::TBytes WriteThemePackage(const TThemeRecord& record, int32_t relIdPrefixMode) = 0;
};

inline constexpr uint16_t kThemeRecordId = 0x0896;
inline constexpr uint16_t kContinueFrtRecordId = 0x087F;

class TThemeRecord : public TBaseRecord {
 public:
  static constexpr int32_t kPreservedPartCount = 6;
  // Body bytes of the THEME record and of each CONTINUEFRT after its header.
  static constexpr int32_t kFirstRecordBytes = 8223;
  static constexpr int32_t kFrtHeaderSize = 12;
  static constexpr int32_t kContinueBytes = 8211;

  // A new default theme and no stored bytes.
  TThemeRecord();
  ~TThemeRecord() override;

  // The BIFF8 reader's entry: a copy of a standard theme when the body names
  // one, else the body kept with the continuations joined and any package
  // read into the theme. Takes the chain over.
  static std::unique_ptr<TThemeRecord> LoadFromBiff8OrStandard(const plat::TBytes& body,
                                                                std::unique_ptr<TContinueRecord>& chain,
                                                                IThemeCodec& codec);
  static std::unique_ptr<TThemeRecord> CreateFromBiff8(const plat::TBytes& body,
                                                        std::unique_ptr<TContinueRecord>& chain,
                                                        IThemeCodec& codec);
  // True and a deep copy of the standard theme of that version.
  static bool TryGetStandardTheme(int32_t version, std::unique_ptr<TThemeRecord>& record);

  // Before a BIFF8 save: builds the bytes when there are none, the 16-byte
  // form for the default Office theme, else a package written by the codec.
  void PrepareForSave(IThemeCodec& codec, int32_t relIdPrefixMode);
  // Theme version 0 and no stored bytes: the next save rebuilds them.
  void Reset();

  const TThemeRef& GetTheme() const { return theme_; }
  void SetTheme(TThemeRef theme) { theme_ = std::move(theme); }
  const plat::TBytes& StoredBytes() const { return bytes_; }
  // The theme part of the xlsx package the theme was read from, written back
  // unchanged by the xlsx writer; Reset drops it.
  const plat::TBytes& XlsxPart() const { return xlsxPart_; }
  void SetXlsxPart(plat::TBytes xml) { xlsxPart_ = std::move(xml); }
  // The fmtScheme element of the part as read, which the theme part written
  // for a changed theme carries in place of the standard one; Reset keeps it.
  const plat::UString& FormatSchemeXml() const { return formatSchemeXml_; }
  void SetFormatSchemeXml(plat::UString xml) { formatSchemeXml_ = std::move(xml); }

  // Slots 1 to 4, and 5 or 6 by the owner among the theme's two element
  // parts (another owner raises xls error 0). The xlsx reader adds kept
  // elements to the slot through AddFutureStorage.
  std::unique_ptr<IKeptData>& PreservedPart(int32_t slot);
  std::unique_ptr<IKeptData>& PreservedPartOf(const void* owner);
  const IKeptData* GetPreservedPart(int32_t slot) const;

  // The 32-bit value at offset 12, or 0 for fewer than 16 bytes.
  static int32_t ThemeVersionOf(const plat::TBytes& bytes);
  int32_t ContinuationCount() const;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  // Shares the theme; bytes and kept parts are copied.
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return kThemeRecordId; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override;
  int32_t TotalSizeNoHeaders() const override { return static_cast<int32_t>(bytes_.size()); }

 private:
  void LoadFromBiff8(std::unique_ptr<TContinueRecord>& chain, IThemeCodec& codec);
  void JoinContinuations(std::unique_ptr<TContinueRecord>& chain);

  std::array<std::unique_ptr<IKeptData>, kPreservedPartCount> preserved_;
  plat::TBytes bytes_;
  TThemeRef theme_;
  plat::TBytes xlsxPart_;
  plat::UString formatSchemeXml_;
};

// The standard themes by version, read through the codec on first use (or
// again after ResetStandardThemes). Lookups hand out deep copies.
void EnsureStandardThemes(IThemeCodec& codec);
void ResetStandardThemes();

// The standard theme parts, "theme2010.xml" to "theme2019.xml", by kind 2 to
// 5; empty for other kinds.
plat::UString StandardThemeFileName(int32_t kind);
const plat::TBytes& StandardThemeXml(int32_t kind);

}  // namespace dzv
