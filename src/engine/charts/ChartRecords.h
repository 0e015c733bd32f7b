#pragma once
// The typed records of a BIFF8 chart substream: one class for each record
// kind the chart API reads, with accessors over the record body (offsets
// from the body's start; a field past the body's end raises the engine's
// range error), the few fixes made when a record is read, and the remapping
// of font and number format indexes when a chart is copied into another
// workbook. Every other record of the substream stays a plain chart record
// kept as bytes. The chart record factory makes these classes by id.

#include <cstdint>
#include <memory>

#include "engine/charts/ChartCoreRecords.h"
#include "engine/charts/ChartRelativeRectangle.h"
#include "engine/core/DzvFont.h"
#include "engine/core/RichString.h"

namespace dzv {

class IChartFrameOptions;
class IChartPlotArea;
class IDataLabel;
class IFormulaCellList;
class IFillStyle;
class IShapeFill;
class IShapeLine;
class IWorkbookApi;
class TChartFillOptions;
class TChartLineOptions;
class TChartSeriesFillOptions;
class TChartSeriesLineOptions;
class TChartSeriesMarkerOptions;
class TChartTextOptions;
class TEscherOPTRecord;
class TLegendEntryOptions;
class TObjectProperties;
struct TChartPlotAreaPosition;

inline constexpr int32_t kChartStartBlockId = 0x0852;
inline constexpr int32_t kChartEndBlockId = 0x0853;
inline constexpr int32_t kChartDataLabExtContentsId = 0x086B;
inline constexpr int32_t kChartCrtLayout12Id = 0x089D;
inline constexpr int32_t kChartCrtMlFrtId = 0x089E;
inline constexpr int32_t kChartShapePropsStreamId = 0x08A4;
inline constexpr int32_t kChartCrtLayout12AId = 0x08A7;
inline constexpr int32_t kChartLineFormatId = 0x1007;
inline constexpr int32_t kChartMarkerFormatId = 0x1009;
inline constexpr int32_t kChartAreaFormatId = 0x100A;
inline constexpr int32_t kChartPieFormatId = 0x100B;
inline constexpr int32_t kChartAttachedLabelId = 0x100C;
inline constexpr int32_t kChartSeriesTextId = 0x100D;
inline constexpr int32_t kChartChartFormatId = 0x1014;
inline constexpr int32_t kChartLegendId = 0x1015;
inline constexpr int32_t kChartBarId = 0x1017;
inline constexpr int32_t kChartLineId = 0x1018;
inline constexpr int32_t kChartPieId = 0x1019;
inline constexpr int32_t kChartAreaId = 0x101A;
inline constexpr int32_t kChartScatterId = 0x101B;
inline constexpr int32_t kChartChartLineId = 0x101C;
inline constexpr int32_t kChartAxisId = 0x101D;
inline constexpr int32_t kChartTickId = 0x101E;
inline constexpr int32_t kChartValueRangeId = 0x101F;
inline constexpr int32_t kChartCatSerRangeId = 0x1020;
inline constexpr int32_t kChartAxisLineFormatId = 0x1021;
inline constexpr int32_t kChartDefaultTextId = 0x1024;
inline constexpr int32_t kChartFontXId = 0x1026;
inline constexpr int32_t kChartFrameId = 0x1032;
inline constexpr int32_t kChartPlotAreaId = 0x1035;
inline constexpr int32_t kChart3DId = 0x103A;
inline constexpr int32_t kChartDropBarId = 0x103D;
inline constexpr int32_t kChartRadarId = 0x103E;
inline constexpr int32_t kChartSurfaceId = 0x103F;
inline constexpr int32_t kChartAxisParentId = 0x1041;
inline constexpr int32_t kChartLegendXnId = 0x1043;
inline constexpr int32_t kChartShtPropsId = 0x1044;
inline constexpr int32_t kChartSerToCrtId = 0x1045;
inline constexpr int32_t kChartIFmtId = 0x104E;
inline constexpr int32_t kChartPosId = 0x104F;
inline constexpr int32_t kChartALRunsId = 0x1050;
inline constexpr int32_t kChartSerAuxErrBarId = 0x105B;
inline constexpr int32_t kChartSerFmtId = 0x105D;
inline constexpr int32_t kChartAxcExtId = 0x1062;
inline constexpr int32_t kChartPlotGrowthId = 0x1064;
inline constexpr int32_t kChartGelFrameId = 0x1066;

// The record's own class for ShallowClone, over a chart record base.
template <typename T, typename Base = TxChartBaseRecord>
class TChartRecordOf : public Base {
 public:
  using Base::Base;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<T>(this->Id, this->Data); }
};

// Body readers the record classes share.
uint8_t ChartByteAt(const TxBaseRecord& record, int32_t pos);
double ChartDoubleAt(const TxBaseRecord& record, int32_t pos);
// The last child of the record with the id (a record of that class), or
// null.
TxBaseRecord* LastChartChild(const TChartBaseRecord& record, int32_t id);
TxBaseRecord* FirstChartChild(const TChartBaseRecord& record, int32_t id);

class TStartBlockRecord final : public TChartRecordOf<TStartBlockRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetObjectKind() const { return GetUInt16(4); }
};

class TEndBlockRecord final : public TChartRecordOf<TEndBlockRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetObjectKind() const { return GetUInt16(4); }
};

class TBeginRecord final : public TChartRecordOf<TBeginRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
};

class TEndRecord final : public TChartRecordOf<TEndRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
};

// DATALABEXTCONTENTS: which parts a data label shows (Excel 2007 on).
class TChartDataLabExtContentsRecord final : public TChartRecordOf<TChartDataLabExtContentsRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  // All false for a body of 12 bytes or less.
  bool ShowSeriesName() const { return Flag(0x1); }
  bool ShowCategoryName() const { return Flag(0x2); }
  bool ShowValue() const { return Flag(0x4); }
  bool ShowPercent() const { return Flag(0x8); }
  bool ShowBubbleSize() const { return Flag(0x10); }
  // Empty for a body of 16 bytes or less.
  plat::UString GetSeparator() const;

 private:
  bool Flag(uint16_t bit) const { return DataSize() > 12 && (GetUInt16(12) & bit) != 0; }
};

// CRTMLFRT: tokens of settings newer chart versions keep (chart style,
// marker kinds, legend overlay). Records of the workbook globals and of
// worksheets stay kept records; the tests below also read those.
class TChartCrtMlFrtRecord final : public TChartRecordOf<TChartCrtMlFrtRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  // The chart style (value at 24 + 100) of a body of 29 bytes or more whose
  // values at 18 and 22 are 2 and 3; current otherwise.
  static int32_t GetChartStyle(const TxBaseRecord& record, int32_t current);
  // The marker type a body of exactly 30 bytes holds (values 19 and 34 at 18
  // and 22, the kind at 24); current otherwise.
  static int32_t GetMarkerType(const TxBaseRecord& record, int32_t current);
  // -1 when the record is no legend overlay token, else 0 or 1. A record
  // that passes the first two tests but is shorter than 25 bytes raises the
  // range error.
  static int32_t GetLegendOverlay(const TxBaseRecord& record);
};

// CRTLAYOUT12: a manual layout of a label, legend or the plot area.
class TChartCrtLayout12Record final : public TChartRecordOf<TChartCrtLayout12Record> {
 public:
  using TChartRecordOf::TChartRecordOf;
  // The checksum at 12 against (x xor y xor moved), sign-extended from 16
  // bits.
  bool MatchesPosition(int32_t x, int32_t y, bool moved) const;
  // False only when both the x and the y mode are set.
  bool IsAutomatic() const { return !(GetMode(18) != 0 && GetMode(20) != 0); }
  TChartRelativeRectangle GetPosition() const;
  TChartRelativeRectangle GetRectangle() const;
  // 1 factor, 2 edge, any other value 0.
  int32_t GetMode(int32_t pos) const;
};

// CRTLAYOUT12A: the manual layout of the plot area.
class TChartCrtLayout12ARecord final : public TChartRecordOf<TChartCrtLayout12ARecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  TChartRelativeRectangle GetRectangle() const;
  bool IsInnerTarget() const { return (ChartByteAt(*this, 16) & 0x1) != 0; }
  bool IsAutomatic() const { return GetUInt32(26) == 0; }
  bool MatchesCorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    return GetInt16(18) == x1 && GetInt16(20) == y1 && GetInt16(22) == x2 && GetInt16(24) == y2;
  }
};

// SHAPEPROPSSTREAM: DrawingML shape properties of a chart element, parsed
// once on first use. Copies share what was parsed.
class TChartShapePropsStreamRecord final : public TxChartBaseRecord {
 public:
  using TxChartBaseRecord::TxChartBaseRecord;
  ~TChartShapePropsStreamRecord() override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;

  // The parsed fill and line, none when the XML gives none.
  std::shared_ptr<IShapeFill> GetFill() const;
  std::shared_ptr<IShapeLine> GetLine() const;
  // Null for a body of 24 bytes or less.
  const TObjectProperties* GetObjectProperties() const;
  bool IsAutomaticFill() const;
  bool IsAutomaticLine() const;
  int32_t GetObjectContext() const;
  // 0 gives 1 (the series), 1 gives 2 (a marker), others 0.
  int32_t GetSeriesContext() const;
  // 0 to 3 give 1 to 4, others 0.
  int32_t GetContextKind() const;

 private:
  struct TParsed;
  const TParsed& Parsed() const;
  mutable std::shared_ptr<TParsed> parsed_;
};

// DATAFORMAT: the format of a series (xi 0xFFFF) or of one of its points.
class TChartDataFormatRecord final : public TChartRecordOf<TChartDataFormatRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  // 0xFFFF (the whole series) gives -1.
  int32_t GetPointIndex() const { return GetUInt16(0) == 0xFFFF ? -1 : GetUInt16(0); }
  int32_t GetPlotOrder() const { return GetUInt16(2); }
  void SetPlotOrder(int32_t value) { SetUInt16(2, static_cast<uint16_t>(value)); }
  int32_t GetSeriesIndex() const { return GetUInt16(4); }
};

// LINEFORMAT. On load the automatic colour flag and colour index 77 are
// made to agree.
class TChartLineFormatRecord final : public TChartRecordOf<TChartLineFormatRecord> {
 public:
  TChartLineFormatRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord);
  TChartLineFormatRecord(int32_t id, plat::TBytes data);
  uint32_t GetRgb() const { return GetUInt32(0); }
  int32_t GetPattern() const { return GetUInt16(4); }
  int32_t GetWeight() const { return GetInt16(6); }
  bool IsAutomatic() const { return (GetUInt16(8) & 0x1) != 0; }
  bool IsAxisOn() const { return (GetUInt16(8) & 0x4) != 0; }
  bool IsAutomaticColor() const { return (GetUInt16(8) & 0x8) != 0; }
  int32_t GetColorIndex() const { return GetUInt16(10); }

  // The line in the chart API's terms: dashing from the pattern, width from
  // the weight, the colour solid; no line for the pattern "none".
  std::shared_ptr<IShapeLine> ToShapeLine() const;
  std::unique_ptr<TChartLineOptions> ToLineOptions() const;
  // With AutomaticLine from fAuto.
  std::unique_ptr<TChartSeriesLineOptions> ToSeriesLineOptions() const;

 private:
  void Normalize();
};

class TChartAreaFormatRecord final : public TChartRecordOf<TChartAreaFormatRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  uint32_t GetForeColor() const { return GetUInt32(0); }
  int32_t GetPattern() const { return GetUInt16(8); }
  bool IsAutomatic() const { return (GetUInt16(10) & 0x1) != 0; }
  bool InvertIfNegative() const { return (GetUInt16(10) & 0x2) != 0; }
  // A solid fill of the foreground colour; no fill for pattern 0.
  std::unique_ptr<TChartFillOptions> ToFillOptions() const;
  std::unique_ptr<TChartSeriesFillOptions> ToSeriesFillOptions() const;
};

class TChartMarkerFormatRecord final : public TChartRecordOf<TChartMarkerFormatRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  uint32_t GetForeColor() const { return GetUInt32(0) & 0xFFFFFF; }
  uint32_t GetBackColor() const { return GetUInt32(4) & 0xFFFFFF; }
  int32_t GetMarkerKind() const { return GetUInt16(8); }
  bool IsAutomatic() const { return (GetUInt16(10) & 0x1) != 0; }
  bool NoInterior() const { return (GetUInt16(10) & 0x10) != 0; }
  bool NoBorder() const { return (GetUInt16(10) & 0x20) != 0; }
  int32_t GetSize() const { return static_cast<int32_t>(GetUInt32(16)); }
  // A solid line of the foreground colour, 12700 EMU wide.
  std::unique_ptr<TChartLineOptions> GetBorder() const;
  std::unique_ptr<TChartSeriesMarkerOptions> ToMarkerOptions() const;
};

class TChartPieFormatRecord final : public TChartRecordOf<TChartPieFormatRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetExplosion() const { return GetUInt16(0); }
};

class TChartAttachedLabelRecord final : public TChartRecordOf<TChartAttachedLabelRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
};

// SERIESTEXT: the literal text of a series link (id 0, then a string with an
// 8-bit character count).
class TChartSeriesTextRecord final : public TChartRecordOf<TChartSeriesTextRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  // More than 255 characters: xls message 15.
  static std::unique_ptr<TChartSeriesTextRecord> Create(const plat::UString& text);
  plat::UString GetText() const;
};

// CHARTFORMAT. On load the reserved bytes are zeroed and the flags keep
// only fVaried.
class TChartChartFormatRecord final : public TChartRecordOf<TChartChartFormatRecord> {
 public:
  TChartChartFormatRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord);
  TChartChartFormatRecord(int32_t id, plat::TBytes data);
  bool IsVaried() const { return (GetUInt16(16) & 0x1) != 0; }
  int32_t GetDrawingOrder() const { return GetUInt16(18); }

 private:
  void Normalize();
};

// LEGEND: the legend box in 1/4000 of the chart area and its placement.
class TChartLegendRecord final : public TChartRecordOf<TChartLegendRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetX() const { return static_cast<int32_t>(GetUInt32(0)); }
  int32_t GetY() const { return static_cast<int32_t>(GetUInt32(4)); }
  int32_t GetDx() const { return static_cast<int32_t>(GetUInt32(8)); }
  int32_t GetDy() const { return static_cast<int32_t>(GetUInt32(12)); }
  int32_t GetLegendType() const { return ChartByteAt(*this, 16); }
  // The last CRTLAYOUT12 child, looked up once.
  TChartCrtLayout12Record* FindLayout() const;
  // 7 (placed freely) or the placement code.
  int32_t GetPlacement() const;
  bool GetOverlay() const;
  TChartRelativeRectangle GetRectangle() const;
  // The layout's rectangle; empty without one.
  TNullableChartRelativeRectangle GetLayout() const;

 private:
  mutable TChartCrtLayout12Record* layout_ = nullptr;
  mutable bool layoutFound_ = false;
};

// The chart-type records: BAR, LINE, PIE, AREA, SCATTER, RADAR, SURFACE.
class TChartFormatBaseRecord : public TxChartBaseRecord {
 public:
  using TxChartBaseRecord::TxChartBaseRecord;
};

class TChartBarRecord final : public TChartRecordOf<TChartBarRecord, TChartFormatBaseRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetOverlap() const { return GetInt16(0); }
  int32_t GetGap() const { return GetInt16(2); }
  bool IsTransposed() const { return (GetUInt16(4) & 0x1) != 0; }
  bool IsStacked() const { return (GetUInt16(4) & 0x2) != 0; }
  bool Is100() const { return (GetUInt16(4) & 0x4) != 0; }
  bool HasShadow() const { return (GetUInt16(4) & 0x8) != 0; }
};

class TChartLineRecord final : public TChartRecordOf<TChartLineRecord, TChartFormatBaseRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  bool IsStacked() const { return (GetUInt16(0) & 0x1) != 0; }
  bool Is100() const { return (GetUInt16(0) & 0x2) != 0; }
  bool HasShadow() const { return (GetUInt16(0) & 0x4) != 0; }
};

class TChartAreaRecord final : public TChartRecordOf<TChartAreaRecord, TChartFormatBaseRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  bool IsStacked() const { return (GetUInt16(0) & 0x1) != 0; }
  bool Is100() const { return (GetUInt16(0) & 0x2) != 0; }
  bool HasShadow() const { return (GetUInt16(0) & 0x4) != 0; }
};

class TChartPieRecord final : public TChartRecordOf<TChartPieRecord, TChartFormatBaseRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetFirstSliceAngle() const { return GetUInt16(0); }
  int32_t GetDonutHoleSize() const { return GetUInt16(2); }
  bool HasShadow() const { return (GetUInt16(4) & 0x1) != 0; }
  bool ShowsLeaderLines() const { return (GetUInt16(4) & 0x2) != 0; }
};

class TChartScatterRecord final : public TChartRecordOf<TChartScatterRecord, TChartFormatBaseRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetBubbleSizeRatio() const { return GetUInt16(0); }
  int32_t GetBubbleSizeType() const { return GetUInt16(2); }
  bool IsBubble() const { return (GetUInt16(4) & 0x1) != 0; }
  bool ShowsNegativeBubbles() const { return (GetUInt16(4) & 0x2) != 0; }
  bool HasShadow() const { return (GetUInt16(4) & 0x4) != 0; }
};

class TChartRadarRecord final : public TChartRecordOf<TChartRadarRecord, TChartFormatBaseRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
};

class TChartSurfaceRecord final : public TChartRecordOf<TChartSurfaceRecord, TChartFormatBaseRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
};

class TChartChartLineRecord final : public TChartRecordOf<TChartChartLineRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  bool IsDropLines() const { return GetUInt16(0) == 0; }
  bool IsHighLowLines() const { return GetUInt16(0) == 1; }
  bool IsSeriesLines() const { return GetUInt16(0) == 2; }
};

class TChartAxisRecord final : public TChartRecordOf<TChartAxisRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  // 0 category, 1 value, 2 series.
  int32_t GetAxisType() const { return GetUInt16(0); }
};

class TChartTickRecord final : public TChartRecordOf<TChartTickRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetMajorMark() const { return ChartByteAt(*this, 0); }
  int32_t GetMinorMark() const { return ChartByteAt(*this, 1); }
  int32_t GetLabelPosition() const { return ChartByteAt(*this, 2); }
  int32_t GetBackgroundMode() const { return ChartByteAt(*this, 3); }
  uint32_t GetRgb() const { return GetUInt32(4); }
  int32_t GetRotation() const { return GetUInt16(28); }
};

class TChartValueRangeRecord final : public TChartRecordOf<TChartValueRangeRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  double GetMin() const { return ChartDoubleAt(*this, 0); }
  double GetMax() const { return ChartDoubleAt(*this, 8); }
  double GetMajor() const { return ChartDoubleAt(*this, 16); }
  double GetMinor() const { return ChartDoubleAt(*this, 24); }
  double GetCross() const { return ChartDoubleAt(*this, 32); }
  int32_t GetFlags() const { return GetUInt16(40); }
  bool IsLogScale() const { return (GetUInt16(40) & 0x20) != 0; }
};

class TChartCatSerRangeRecord final : public TChartRecordOf<TChartCatSerRangeRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetCross() const { return GetUInt16(0); }
  int32_t GetLabelFrequency() const { return GetUInt16(2); }
  int32_t GetMarkFrequency() const { return GetUInt16(4); }
  bool IsBetween() const { return (GetUInt16(6) & 0x1) != 0; }
  bool IsMaxCross() const { return (GetUInt16(6) & 0x2) != 0; }
  bool IsReversed() const { return (GetUInt16(6) & 0x4) != 0; }
};

class TChartAxisLineFormatRecord final : public TChartRecordOf<TChartAxisLineFormatRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  // 0 axis line, 1 major gridlines, 2 minor gridlines, 3 walls or floor.
  int32_t GetLineId() const { return GetUInt16(0); }
};

class TChartDefaultTextRecord final : public TChartRecordOf<TChartDefaultTextRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetTextId() const { return GetUInt16(0); }
};

// TEXT: a chart text (title, axis title, data label, legend text).
class TChartTextRecord final : public TChartRecordOf<TChartTextRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetHAlign() const { return ChartByteAt(*this, 0); }
  int32_t GetVAlign() const { return ChartByteAt(*this, 1); }
  int32_t GetBackgroundMode() const { return ChartByteAt(*this, 2); }
  uint32_t GetRgb() const { return GetUInt32(4); }
  // Clamped to 0 .. 4000.
  int32_t GetX() const;
  int32_t GetY() const;
  int32_t GetFlags() const { return GetUInt16(24); }
  // dlp and 0xF.
  int32_t GetLabelPositionCode() const { return GetUInt16(28) & 0xF; }
  int32_t GetRotation() const { return ChartByteAt(*this, 30); }
  // wLinkVar1 of the last OBJECTLINK child, -1 without one.
  int32_t GetLinkedSeries() const;
  TChartCrtLayout12Record* FindLayout() const;
  class TChartObjectLinkRecord* FindObjectLink() const;
  // Alignment, background, colour and rotation.
  std::unique_ptr<TChartTextOptions> ToTextOptions() const;
  // Also the label position (the last POS child's offset, else the clamped
  // absolute position) and the layout of a CRTLAYOUT12 child whose checksum
  // matches (an automatic one sets automaticLayout instead).
  std::unique_ptr<TChartTextOptions> ToTextOptions(TXlsChartLabelPosition& position,
                                                   TNullableChartRelativeRectangle& layout,
                                                   bool& automaticLayout) const;
  // With the font of each FONTX child in turn.
  std::unique_ptr<TChartTextOptions> ToTextOptionsWithFont(IWorkbookApi* workbook) const;
  // New label options from the TEXT flags, set into label.
  void ApplyLabelFlags(IDataLabel& label) const;
  // The text as a data label or title: options, position and layout, then
  // its children in order (what the label shows, font, link, frame, runs,
  // and the text or formula of its link).
  std::shared_ptr<IDataLabel> ToDataLabel(IWorkbookApi* workbook, IFormulaCellList* cells, bool plotHidden,
                                          bool wantValues, bool wantFormula, int32_t sheet) const;
};

class TChartFontXRecord final : public TChartRecordOf<TChartFontXRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetFontIndex() const { return GetUInt16(0); }
  // The workbook font at the index (font 0 for one past the list), scale 1.
  static TDzvFont GetFont(IWorkbookApi* workbook, int32_t index);
  std::unique_ptr<TChartBaseRecord> CloneWithCache(TChartCache& cache, TSheetInfo* sheetInfo) const override;
};

class TChartObjectLinkRecord final : public TChartRecordOf<TChartObjectLinkRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetLinkObject() const { return GetUInt16(0); }
  int32_t GetLinkVar1() const { return GetUInt16(2); }
  int32_t GetLinkVar2() const { return GetInt16(4); }
};

class TChartFrameRecord final : public TChartRecordOf<TChartFrameRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  bool IsAutoSize() const { return (GetUInt16(2) & 0x1) != 0; }
  // The frame's children applied in order to an empty frame; a shape
  // property line without a style has the line when defaultHasLine is set.
  std::shared_ptr<IChartFrameOptions> ToFrameOptions(IWorkbookApi* workbook, bool defaultHasLine) const;
};

class TChartPlotAreaRecord final : public TChartRecordOf<TChartPlotAreaRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
};

class TChart3DRecord final : public TChartRecordOf<TChart3DRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetRotation() const { return GetUInt16(0); }
  int32_t GetElevation() const { return GetInt16(2); }
  int32_t GetDistance() const { return GetUInt16(4); }
  int32_t GetHeight() const { return GetUInt16(6); }
  int32_t GetDepth() const { return GetUInt16(8); }
  int32_t GetFlags() const { return GetUInt16(12); }
};

class TChartDropBarRecord final : public TChartRecordOf<TChartDropBarRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetGap() const { return GetUInt16(0); }
};

// AXISPARENT: an axis group with its rectangle in 1/4000 of the chart area.
class TChartAxisParentRecord final : public TChartRecordOf<TChartAxisParentRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetAxisGroup() const { return GetUInt16(0); }
  int32_t GetX() const { return GetInt16(2); }
  int32_t GetY() const { return GetInt16(6); }
  int32_t GetDx() const { return GetInt16(10); }
  int32_t GetDy() const { return GetInt16(14); }
  TChartRelativeRectangle GetRectangle() const;
  // The plot area of the axis group: the frame right after its last
  // PLOTAREA child; none without one.
  std::shared_ptr<IChartPlotArea> ToPlotArea(IWorkbookApi* workbook, const TChartPlotAreaPosition& position,
                                             bool hasLayoutRecord) const;
};

class TChartLegendXnRecord final : public TChartRecordOf<TChartLegendXnRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  // iss as a signed value: 0xFFFF is -1.
  int32_t GetEntryIndex() const { return GetInt16(0); }
  bool IsDeleted() const { return (GetUInt16(2) & 0x1) != 0; }
  bool HasLabel() const { return (GetUInt16(2) & 0x2) != 0; }
  std::unique_ptr<TLegendEntryOptions> ToLegendEntry(IWorkbookApi* workbook) const;
};

class TChartShtPropsRecord final : public TChartRecordOf<TChartShtPropsRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  // fPlotVisOnly clear.
  bool PlotsHiddenCells() const { return (GetUInt16(0) & 0x2) == 0; }
  // fAlwaysAutoPlotArea clear.
  bool PlotAreaNotAlwaysAutomatic() const { return (GetUInt16(0) & 0x10) == 0; }
  // 0 gaps, 1 zero, 2 interpolated.
  int32_t GetEmptyCellsMode() const { return ChartByteAt(*this, 2); }
};

class TChartSerParentRecord final : public TChartRecordOf<TChartSerParentRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetParentSeries() const { return GetUInt16(0); }
};

// IFMT: the number format of an axis; the index follows the format into
// another workbook.
class TChartIFmtRecord final : public TChartRecordOf<TChartIFmtRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetFormatIndex() const { return GetUInt16(0); }
  std::unique_ptr<TChartBaseRecord> CloneWithCache(TChartCache& cache, TSheetInfo* sheetInfo) const override;
  // The index of the source's format string in the destination's list
  // (added when missing); the index itself when the lists are the same or
  // either is missing.
  static int32_t RemapFormat(int32_t index, TWorkbookGlobals* source, TWorkbookGlobals* dest);
};

class TChartPosRecord final : public TChartRecordOf<TChartPosRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetX1() const { return GetInt16(4); }
  int32_t GetY1() const { return GetInt16(8); }
  int32_t GetX2() const { return GetInt16(12); }
  int32_t GetY2() const { return GetInt16(16); }
  TChartRelativeRectangle GetRectangle() const;
  // An offset of x1, y1.
  TXlsChartLabelPosition GetLabelPosition() const;
};

// ALRUNS: rich text runs of a chart text.
class TChartALRunsRecord final : public TChartRecordOf<TChartALRunsRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetRunCount() const { return GetUInt16(0); }
  int32_t GetRunStart(int32_t run) const { return GetUInt16(2 + 4 * run); }
  int32_t GetRunFont(int32_t run) const { return GetUInt16(4 + 4 * run); }
  // One run per entry: its first character and the workbook font.
  TRTFRunArray GetRuns(IWorkbookApi* workbook) const;
  std::unique_ptr<TChartBaseRecord> CloneWithCache(TChartCache& cache, TSheetInfo* sheetInfo) const override;
};

class TChartSerAuxErrBarRecord final : public TChartRecordOf<TChartSerAuxErrBarRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetBarKind() const { return ChartByteAt(*this, 0); }
  bool IsXBar() const { return GetBarKind() == 1 || GetBarKind() == 2; }
  bool IsPlus() const { return GetBarKind() == 1 || GetBarKind() == 3; }
  bool IsMinus() const { return GetBarKind() == 2 || GetBarKind() == 4; }
  int32_t GetSource() const { return ChartByteAt(*this, 1); }
  bool HasEndCaps() const { return ChartByteAt(*this, 2) != 0; }
  double GetValue() const { return ChartDoubleAt(*this, 4); }
};

class TChartSerFmtRecord final : public TChartRecordOf<TChartSerFmtRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  bool IsSmoothed() const { return (GetUInt16(0) & 0x1) != 0; }
  bool Is3DBubbles() const { return (GetUInt16(0) & 0x2) != 0; }
  bool HasShadow() const { return (GetUInt16(0) & 0x4) != 0; }
};

class TChartAxcExtRecord final : public TChartRecordOf<TChartAxcExtRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  int32_t GetCatMin() const { return GetUInt16(0); }
  int32_t GetCatMax() const { return GetUInt16(2); }
  int32_t GetCatMajor() const { return GetUInt16(4); }
  int32_t GetMajorUnit() const { return GetUInt16(6); }
  int32_t GetCatMinor() const { return GetUInt16(8); }
  int32_t GetMinorUnit() const { return GetUInt16(10); }
  int32_t GetBaseUnit() const { return GetUInt16(12); }
  int32_t GetCrossDate() const { return GetUInt16(14); }
  int32_t GetFlags() const { return GetUInt16(16); }
};

class TChartPlotGrowthRecord final : public TChartRecordOf<TChartPlotGrowthRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  // 16.16 fixed point.
  double GetDxGrowth() const { return static_cast<int32_t>(GetUInt32(0)) / 65536.0; }
  double GetDyGrowth() const { return static_cast<int32_t>(GetUInt32(4)) / 65536.0; }
};

// GELFRAME: an Escher property table, which may run on in the records that
// follow it.
class TChartGelFrameRecord final : public TChartRecordOf<TChartGelFrameRecord> {
 public:
  using TChartRecordOf::TChartRecordOf;
  // The table read from this record's body and, while it is incomplete, the
  // bodies of the records after index in parent (index moves past the
  // records taken). Running out of records, or meeting a record that is not
  // a plain one: xls message 20.
  static std::unique_ptr<TEscherOPTRecord> ReadOPT(const TChartRecordList& parent, int32_t& index);
  // The table's fill.
  static std::shared_ptr<IShapeFill> FillOf(const TEscherOPTRecord& table, IWorkbookApi* workbook);
};

// The Excel 97 chart records above, registered with the factory.
void RegisterChartRecords();

}  // namespace dzv
