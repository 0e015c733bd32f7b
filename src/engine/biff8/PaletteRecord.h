#pragma once
// PALETTE (0x0092): the 56 colours of BIFF8 palette indexes 8 to 63, with
// each entry's opaque colour and Lab value for nearest-colour searches, and
// the process-wide default palette that workbooks without a PALETTE read.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/LabColor.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/UIColor.h"

namespace dzv {

class TPaletteRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x0092;
  static constexpr int32_t kColorCount = 56;
  static constexpr int32_t kBodySize = 2 + 4 * kColorCount;

  // A body shorter than 226 bytes or with fewer than 56 colours is completed
  // from the default palette.
  TPaletteRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord);
  TPaletteRecord(int32_t id, plat::TBytes data);
  TPaletteRecord(const TPaletteRecord& other);

  // A new record holding the default colours.
  static std::unique_ptr<TPaletteRecord> CreateDefault();
  // The shared default palette; read only.
  static const TPaletteRecord& Default();

  std::unique_ptr<TBaseRecord> ShallowClone() const override;

  // Entry 0..55, else message 31.
  TUIColor GetColor(int32_t index) const;
  uint32_t GetRawColor(int32_t index) const;
  TLabColor GetLabColor(int32_t index) const;
  // Entry 0..55, else message 1.
  void SetColor(int32_t index, TUIColor color);
  bool ContainsColor(TUIColor color) const;
  bool IsDefault() const;
  uint32_t ChangeCount() const { return changeCount_; }

 private:
  void Complete();
  void Index();
  static int32_t CheckRead(int32_t index);
  static uint32_t Key(TUIColor color) { return color.ToArgb() | 0xFF000000u; }

  std::array<TUIColor, kColorCount> colors_{};
  std::array<TLabColor, kColorCount> labs_{};
  // Colour -> number of entries holding it.
  std::unordered_map<uint32_t, int32_t> colorIndex_;
  uint32_t changeCount_ = 0;
};

}  // namespace dzv
