#pragma once
// XF records (BIFF8 id 0x00E0): the stored cell and style formats. An XF
// holds indexes only: its font (BIFF font index), its number format id and
// its entries in the border and fill pools.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/BaseRecord.h"
#include "engine/core/CellAlignment.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/KeptData.h"

namespace dzv {

class IFormatGlobals;
class TBiff8XFMap;
class TBorderList;
class TPatternList;
class TxBaseRecord;

class TXFRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x00E0;
  static constexpr uint16_t kXFExtId = 0x087D;
  static constexpr int32_t kBodySize = 20;
  static constexpr int32_t kStyleParent = 4095;

  TXFRecord();
  ~TXFRecord() override;
  TXFRecord(const TXFRecord& other);
  TXFRecord& operator=(const TXFRecord&) = delete;

  static std::unique_ptr<TXFRecord> CreateFromBiff8(std::span<const uint8_t> body, TBorderList& borders,
                                                    TPatternList& fills, TBiff8XFMap* map);
  static std::unique_ptr<TXFRecord> CreateFromBiff5(std::span<const uint8_t> body, TBorderList& borders,
                                                    TPatternList& fills, TBiff8XFMap* map);
  // The xlsx reader's constructor: a style XF gets parent 4095 and no quote prefix.
  static std::unique_ptr<TXFRecord> CreateFromParts(int32_t fontIndex, const TLinkedStyle& links, bool buttonStyle,
                                                    uint8_t indent, uint8_t readingOrder, uint8_t rotation,
                                                    bool lotus123Prefix, bool shrinkToFit, bool wrapText, bool hidden,
                                                    bool locked, TVDzvAlignment vAlignment,
                                                    THDzvAlignment hAlignment, int32_t parentIndex, bool isStyle,
                                                    int32_t borderIndex, int32_t patternIndex, int32_t formatIndex);
  static std::unique_ptr<TXFRecord> CreateFromDzvFormat(const TDzvFormat& format, bool createMissingParent,
                                                        IFormatGlobals& globals, bool useFont0);

  int32_t FontIndex = 0;
  int32_t BorderIndex = 0;
  int32_t PatternIndex = 0;
  int32_t FormatIndex = 0;
  bool Lotus123Prefix = false;
  bool ReservedBit = false;
  bool ButtonStyle = false;
  TLinkedStyle LinkedStyle;
  bool IsStyle = false;
  int32_t ParentIndex = 0;
  mutable int32_t CachedHash = 0;
  // Fill foreground and background, left, top, right, bottom, diagonal.
  std::array<TColorIndexCache, 7> ColorCaches;
  THDzvAlignment HAlignment = THDzvAlignment::General;
  TVDzvAlignment VAlignment = TVDzvAlignment::Bottom;
  uint8_t Rotation = 0;
  bool WrapText = false;
  uint8_t Indent = 0;
  bool JustifyLast = false;
  bool ShrinkToFit = false;
  uint8_t ReadingOrder = 0;
  bool Locked = true;
  bool Hidden = false;
  std::unique_ptr<IKeptData> KeptData;

  // Adds the style XF of a missing built-in style and names it; its style XF
  // index, or 0 for a name that is not built in.
  static int32_t CreateBuiltInParent(plat::UStringView name, IFormatGlobals& globals);

  // Values above 3 lose one; an index off the list gives 0.
  int32_t GetFontListIndex(int32_t fontCount) const;
  TDzvFormat ToDzvFormat(IFormatGlobals& globals) const;
  void ApplyParentStyle(const TXFRecord& style);
  // The entries the same border set and fill get in another workbook's pools.
  void MovePools(const TBorderList& oldBorders, TBorderList& newBorders, TPatternList& newFills,
                 const TPatternList& oldFills);
  bool TextWraps() const;
  bool IsMultiLine(THDzvAlignment alignment) const;

  // The 20-byte body; the map gives the parent's file index.
  plat::TBytes WriteBiff8Body(IFormatGlobals& globals, const std::vector<int32_t>* styleMap, bool isCellXF);
  bool NeedsXFExt(IFormatGlobals& globals) const;
  // Applies the properties of an XFEXT record. A property that cannot be read
  // is skipped and reported to the trace; the XF keeps what it had.
  void ApplyXFExt(const TxBaseRecord& xfExt, IFormatGlobals& globals);
  // The XFEXT record of this XF (header included), empty when none applies.
  plat::TBytes WriteXFExt(IFormatGlobals& globals, int32_t fileIndex) const;

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TXFRecord>(); }
  uint16_t GetId() const override { return kId; }
  // XFs are written by their list, which knows the file indexes: core error 0.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
  int32_t TotalSize() const override { return kBodySize + 4; }
  int32_t TotalSizeNoHeaders() const override { return kBodySize; }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

  // The placeholder XF written for a missing outline style.
  static plat::TBytes DefaultXFBody();
};

}  // namespace dzv
