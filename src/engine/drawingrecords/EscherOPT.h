#pragma once
// A shape's property table (FOPT): fill, line, text, picture and several
// hundred other properties by 14-bit id. The table is decoded once when the
// record is loaded; reads and writes go through the dictionary, and it is
// encoded again, in ascending id order, when the record is saved.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/ClientAnchor.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/MiscRecords.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeGeom.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/drawing/TxPr.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherRecord.h"
#include "platform/rtl/Stream.h"

namespace dzv {

class TEscherXlsxShapeRecord;

class IColorWorkbook;
class IDataStream;
class IRowColSize;
class TBaseImageProperties;
class TEffectStyle;
class TBlipTransformList;
class TEscherBSERecord;
class TEscherSpContainerRecord;
class TEscherBaseChildAnchorRecord;
class TEscherBStoreRecord;
class TMsObj;
class TPartsAndRelationships;
struct TCellAddressRange;
class TTXO;
struct TChildAnchor;
struct TClientAnchor;
struct THeaderOrFooterAnchor;
class IAnchorSheet;
class TEscherConnectorRuleRecord;

inline constexpr int32_t kEscherOPTId = 0xF00B;
// Bytes of one entry of a property table: its id and flags, then its value.
inline constexpr int32_t kEscherOPTEntrySize = 6;

enum class TEscherValueKind : int32_t { Empty = 0, Number = 1, BSE = 2, ComplexData = 3, EmptyBlip = 4 };
// "Empty", "Number", "BSE", "ComplexData", "EmptyBlip".
const char16_t* EscherValueKindName(TEscherValueKind kind);

// One property's value. A blip value points at its store entry; the entry's
// count says how many values do.
struct TEscherSubRecordValue {
  TEscherValueKind Kind = TEscherValueKind::Empty;
  uint32_t Value = 0;  // the number, or for complex data its fBid bit
  plat::TBytes Data;
  TEscherBSERecord* Blip = nullptr;

  static TEscherSubRecordValue CreateEmpty() { return {}; }
  static TEscherSubRecordValue CreateEmptyBlip();
  static TEscherSubRecordValue CreateNumber(uint32_t value);
  static TEscherSubRecordValue CreateBlip(TEscherBSERecord* blip);
  static TEscherSubRecordValue CreateComplex(plat::TBytes data, bool fBid);

  bool IsEmpty() const { return Kind == TEscherValueKind::Empty; }
  bool IsNumber() const { return Kind == TEscherValueKind::Number; }
  bool IsBlip() const { return Kind == TEscherValueKind::BSE; }
  bool IsComplex() const { return Kind == TEscherValueKind::ComplexData; }
  bool IsEmptyBlip() const { return Kind == TEscherValueKind::EmptyBlip; }
  // Core error 192 naming both kinds when the value is of another kind.
  uint32_t AsNumber() const;
  TEscherBSERecord* AsBlip() const;
  const plat::TBytes& AsComplexData() const;
  bool AsComplexFlag() const;

 private:
  void Expect(TEscherValueKind kind) const;
};

// 16.16 fixed point: floor(x * 65536) as a 32-bit two's-complement value.
uint32_t ToFixed(double x);

// The colour workbook behind a workbook API object, or none.
IColorWorkbook* ColorWorkbookOf(IWorkbookApi* workbook);

// The picture settings a new picture, ActiveX control or OLE object starts
// with (the picture description of the workbook API).
struct TNewPictureSettings {
  plat::UString FileName;
  int64_t TransparentColor = -1;  // none
  int32_t Brightness = 0;
  int32_t Contrast = 0x10000;
  int32_t Gamma = 0;
  bool PreferRelativeResize = true;
  bool LockAspectRatio = true;
  bool BiLevel = false;
  bool Grayscale = false;
  TCropArea CropArea{-1, -1, -1, -1};  // not set

  // The settings a picture description gives; the defaults without one.
  static TNewPictureSettings From(const TBaseImageProperties* properties);
};

// The arrow shapes whose adjust values DrawingML and the drawing records
// measure differently: the length of the arrow and its shorter side, in
// points.
struct TArrowMeasures {
  double Length = 0;
  double Side = 0;
};

class TEscherOPTRecord : public TEscherDataRecord {
 public:
  using TOptions = std::map<int32_t, TEscherSubRecordValue>;

  // A record from the file (decoded in AfterCreate), or a new empty one
  // when header is the default.
  TEscherOPTRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                   TEscherContainerRecord* parent);
  // A new empty table.
  TEscherOPTRecord(TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  ~TEscherOPTRecord() override;

  TOptions Options;
  std::vector<int32_t> BlipIds;
  std::optional<bool> PictureDefault;
  int64_t ImageIndex = 0;
  // One byte per gradient stop (255 opaque), set when a gradient is stored.
  plat::TBytes GradientAlphas;

  void InitOptions();

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;
  TEscherRecord* SetParent(TEscherContainerRecord* parent) override;
  void AfterCreate(IWorkbookApi* workbook) override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) override;
  // Takes bytes as the record's data and decodes them.
  void LoadFromBytes(const plat::TBytes& bytes);
  // The table as it is written; the arrow adjusts of a kept geometry are
  // converted with the sizes given (none: measured on the drawing's sheet
  // at zoom 100).
  plat::TBytes BuildData(IRowColSize* sizes = nullptr) const;

  // Reading.
  bool HasProperty(int32_t id) const { return Options.count(id) != 0; }
  int32_t GetInt(int32_t id, int32_t defaultValue) const;
  uint32_t GetUInt(int32_t id, uint32_t defaultValue) const;
  double GetFixed(int32_t id, double defaultValue) const;
  bool GetBool(int32_t id, uint32_t mask, std::optional<bool> defaultValue) const;
  bool GetBits(int32_t id, uint32_t mask) const;
  plat::UString GetString(int32_t id) const;
  plat::TBytes GetComplexBytes(int32_t id) const;
  // "Key not found in uDictionary" when absent.
  TEscherBSERecord* GetBlip(int32_t id) const;
  int64_t GetPropertySize(int32_t id) const;

  // Writing.
  void SetInt(int32_t id, int32_t value, std::optional<int32_t> defaultValue);
  void SetUInt(int32_t id, uint32_t value, std::optional<uint32_t> defaultValue);
  void SetIntNoDefault(int32_t id, int32_t value) { SetInt(id, value, std::nullopt); }
  void SetFixed(int32_t id, double x, std::optional<double> defaultValue);
  void SetBits(int32_t id, uint32_t bits, bool orWithCurrent, bool andWithCurrent);
  void SetString(int32_t id, const plat::UString& text);
  // Removes the property when bytes is none.
  void SetComplex(int32_t id, const plat::TBytes* bytes);
  void DeleteProperty(int32_t id);
  void DeletePropertyRange(int32_t first, int32_t last);

  // Pictures.
  bool HasBlip() const { return !BlipIds.empty(); }
  // The store entry of picture (equal entries shared) with one more
  // reference; returns its 0-based position.
  int32_t AddBlip(const plat::TBytes& picture, int32_t pictureType);
  void AddBlipProperty(int32_t id, const plat::TBytes& picture);
  void ReplaceBlip(TEscherBSERecord* entry);
  void ReplaceBlipFromData(const plat::TBytes& picture, int32_t pictureType);
  // -1 without pictures, else the 1-based store position; message 25 with
  // more than one.
  int32_t GetBlipIndex() const;
  int32_t GetImageType() const;
  void SaveBlipToStream(plat::TStream& stream) const;

  // Registration in the drawing's caches.
  void RegisterShapeId();
  plat::UString GetShapeName() const { return GetString(0x0380); }
  // The top row of the shape's client anchor; 0 without patriarch or anchor.
  int64_t GetSortKey() const;
  void SetImageIndex(int64_t index) { ImageIndex = index; }
  // The 1-based position among the drawing's pictures, renumbered first
  // when the list changed.
  int64_t GetImageIndex() const;

  // The shape the table belongs to.
  TEscherSpContainerRecord* ShapeContainer() const;
  // The shape's OBJ and TXO data, or none.
  TMsObj* GetMsObj() const;
  TTXO* GetTXO() const;
  bool IsOleIcon() const;
  bool IsDde() const;
  bool IsAutoLoad() const;
  bool IsActiveX() const;
  bool IsFormControl() const;
  bool IsOleObject() const;
  bool IsControl() const { return IsActiveX() || IsFormControl(); }
  // The parts kept with the OBJ data's picture formula, or none.
  TPartsAndRelationships* GetObjectParts() const;
  // The cells a picture linked to cells shows; empty for anything else.
  TCellAddressRange GetLinkedPictureRange(IWorkbookApi* workbook) const;
  int64_t GetShapeId() const;
  int32_t GetShapeType() const;
  void SetShapeType(int32_t shapeType);
  bool IsConnector() const;
  // The shape's anchor, and its child anchor as fractions of groupCoords
  // (the enclosing group's rectangle, left, top, right, bottom); a group's
  // own shape hands its rectangle on in groupCoords for its members.
  void GetAnchors(std::vector<int64_t>& groupCoords, TClientAnchor& anchor, TChildAnchor& childAnchor) const;
  void SetAnchor(const TClientAnchor& anchor, const IAnchorSheet* sheet);
  // The size kept by the anchor of a header or footer picture; all zero
  // without one.
  void GetHeaderAnchor(THeaderOrFooterAnchor& anchor) const;
  void SetHeaderAnchor(const THeaderOrFooterAnchor& anchor);
  // The connector rule of the shape, or none.
  TEscherConnectorRuleRecord* GetConnectorRule() const;
  // Fractions of the group's rectangle; sets nothing for an empty group.
  static void ChildAnchorFromGroup(const std::vector<int64_t>& groupCoords, const TEscherBaseChildAnchorRecord& childAnchor,
                                   TChildAnchor& result);

  // Colours.
  TDrawingColor DecodeEscherColor(uint32_t value, IWorkbookApi* workbook, int32_t depth, bool whiteDefault) const;
  TDrawingColor EscherToDrawingColor(uint32_t value, IWorkbookApi* workbook, int32_t depth, bool whiteDefault,
                                     double opacity) const;
  TDrawingColor GetColor(int32_t id, uint32_t defaultValue, int32_t depth, bool whiteDefault,
                         IWorkbookApi* workbook, double opacity) const;
  static uint32_t DrawingColorToEscher(IWorkbookApi* workbook, TSystemColor defaultSystemColor,
                                       const TDrawingColor& color);
  void SetColor(IWorkbookApi* workbook, int32_t id, const TDrawingColor& color, TSystemColor defaultSystemColor);

  // Fills.
  TShapeFillRef GetFill(IWorkbookApi* workbook, bool filledDefault, bool force) const;
  // The fill an xlsx writer gives the shape: the one last set or read from a
  // package, or none when the table only has its properties.
  TShapeFillRef GetFillForXlsx(IWorkbookApi* workbook) const;
  bool GetFilled(std::optional<bool> defaultValue) const { return GetBool(0x01BF, 0x0010, defaultValue); }
  void SetFill(IWorkbookApi* workbook, const TShapeFillRef& fill, bool filled, TSystemColor defaultSystemColor);
  void SetFlagWithDefault(bool flag, int32_t id, int32_t bit);
  std::unique_ptr<TBlipTransformList> GetBlipTransforms() const;
  void SetBlipTransforms(IWorkbookApi* workbook, const TBlipTransformList* list);

  // Lines. The shadow selector picks shadowHighlight above 1.
  TShapeLineRef GetLine(IWorkbookApi* workbook, bool hasLine, bool force, int32_t shadowSelector,
                        bool useShadowColor, bool lineDefault) const;
  TShapeLineRef GetLineForced(IWorkbookApi* workbook) const { return GetLine(workbook, false, true, 0, false, true); }
  void SetLine(IWorkbookApi* workbook, const TShapeLineRef& line, TSystemColor defaultSystemColor);
  TShapeLineRef GetLineForXlsx(IWorkbookApi* workbook) const;

  // The whole table as the drawing model's option list.
  TShapeOptionListRef GetShapeOptions() const;

  // What the DrawingML reader found for the shape; types 1000 to 4094 name
  // presets of their own, and the geometry and options are left alone for
  // pictures and shapes without a primitive.
  void SetXlsxShape(int32_t shapeType, const TShapeFillRef& fill, const TChildAnchor& childAnchor,
                    const IShapeOptionList* options, const TShapeEffectsRef& effectRef, const TShapeFontRef& fontRef,
                    const TShapeGeomRef& geometry, const TShapeLineRef& line);
  int32_t GetXlsxShapeType() const { return xlsxShapeType_; }
  const TChildAnchor& GetXlsxChildAnchor() const { return xlsxChildAnchor_; }
  bool HasXlsxGeometry() const { return geometry_ != nullptr; }
  void SetXlsxGeometry(const TShapeGeomRef& geometry) { geometry_ = geometry; }
  // The kept geometry, made again from its preset with the kept guides.
  TShapeGeomRef GetShapeGeom() const;
  // The kept geometry, or one made from the preset of the shape type with
  // the table's adjust values.
  TShapeGeomRef GetGeometryForXlsx(IWorkbookApi* workbook) const;
  int64_t GetXlsxAdjustValue(IWorkbookApi* workbook, int32_t propertyId, const plat::UString& guideName,
                             int64_t value) const;
  void SetFontRef(const TShapeFontRef& reference) { fontRef_ = reference ? reference->Clone() : nullptr; }
  TShapeFontRef GetFontRef(IWorkbookApi* workbook) const;
  void SetEffectRef(const TShapeEffectsRef& reference) { effectRef_ = reference ? reference->CloneIntf() : nullptr; }
  TShapeEffectsRef GetEffectRef(IWorkbookApi* workbook) const;
  void SetEffectStyle(const TEffectStyle* style);
  const TEffectStyle* GetEffectStyle() const { return effectStyle_.get(); }

  // Arrow adjusts.
  static bool IsArrowShapeType(int32_t shapeType);
  bool HasArrowAdjusts() const;
  // The arrow measured on its anchor with sizes; zero without an anchor or
  // sizes.
  TArrowMeasures GetArrowMeasures(IRowColSize* sizes) const;
  // The head and shaft adjusts as written (property id and value each).
  void ConvertArrowAdjusts(const TArrowMeasures& m, int32_t& headId, int32_t& head, int32_t& shaftId,
                           int32_t& shaft) const;
  int64_t ArrowHeadToXlsx(const TArrowMeasures& m, int32_t a) const;

  // Text.
  TTxPr GetTxPr(IWorkbookApi* workbook) const;
  void SetBodyPr(const TBodyPr& body);
  void SetTextRichString(const TDrawingRichString& text) {
    if (keptText_ || !(text == TDrawingRichString())) KeptText().TxPr.RichText = text;
  }
  void SetListStyleXml(const plat::UString& xml) { KeptText().TxPr.ListStyleXml = xml; }
  plat::UString GetXlsxShapeText(IWorkbookApi* workbook) const;
  void SetXlsxShapeText(const plat::UString& text) { xlsxShapeText_ = text; }
  bool HasTextInsets() const { return !GetBool(0x00BF, 0x0008, false); }

  // Hyperlinks.
  void SetHyperlinkProperty(int32_t id, const TDrawingHyperlink& hyperlink);
  void SetShapeHyperlink(const TDrawingHyperlink& hyperlink) { SetHyperlinkProperty(0x0382, hyperlink); }
  TDrawingHyperlink GetShapeHyperlink() const;
  void SetHoverHyperlink(const TDrawingHyperlink& hyperlink) { KeptText().Hover = hyperlink; }
  const TDrawingHyperlink& GetHoverHyperlink() const;
  void SetXlsxHyperlinkText(const plat::UString& text);
  // The tertiary property table of the shape's container, or none.
  TEscherXlsxShapeRecord* KeptXlsxShapeRecord() const;

  // Names and flags.
  void SetShapeName(const plat::UString& name);
  plat::UString GetDescription() const;
  plat::UString GetPictureFileName() const { return GetString(0x0105); }
  void SetPictureFileName(const plat::UString& name) { SetString(0x0105, name); }
  bool IsVisible() const { return !GetBits(0x03BF, 0x00020002); }
  void SetVisible(bool visible);
  bool GetPreferRelativeResize() const { return GetBool(0x033F, 0x0010, PictureDefault.value_or(false)); }
  void SetPreferRelativeResize(bool value);
  bool GetLockAspectRatio() const { return GetBool(0x007F, 0x0080, PictureDefault.value_or(false)); }
  void SetLockAspectRatio(bool value);
  bool GetGrayscale() const { return GetBits(0x013F, 0x00040004); }
  void SetGrayscale(bool value);
  bool GetBiLevel() const { return GetBits(0x013F, 0x00020002); }
  void SetBiLevel(bool value);
  bool HasLine() const { return GetBits(0x01FF, 0x00080008); }
  int32_t GetBlackWhiteMode() const { return GetInt(0x0304, 0); }
  double GetRotation() const { return GetFixed(0x0004, 0); }

  // Picture settings.
  int64_t GetTransparentColor() const;
  void SetTransparentColor(int64_t color) { SetUInt(0x0107, static_cast<uint32_t>(color), 0xFFFFFFFFu); }
  int32_t GetContrast() const { return GetInt(0x0108, 0x10000); }
  void SetContrast(int32_t value) { SetInt(0x0108, value, 0x10000); }
  int32_t GetBrightness() const { return GetInt(0x0109, 0); }
  void SetBrightness(int32_t value) { SetInt(0x0109, value, 0); }
  int32_t GetGamma() const { return GetInt(0x010A, 0); }
  void SetGamma(int32_t value) { SetInt(0x010A, value, 0); }
  TCropArea GetCropArea() const;
  void SetCropArea(const TCropArea& crop);

  // The tables new objects start with; none is added to parent's children.
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataImg(const plat::TBytes& picture, int32_t pictureType,
                                                             const TNewPictureSettings& settings,
                                                             TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                                                             TEscherDwgGroupCache* groupCache,
                                                             const plat::UString& shapeName);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataNote(TEscherDwgGroupCache* groupCache,
                                                              TEscherDwgCache* dwgCache,
                                                              TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataShape(TEscherDwgGroupCache* groupCache,
                                                               TEscherDwgCache* dwgCache,
                                                               TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> GroupCreateFromData(TEscherDwgGroupCache* groupCache,
                                                               TEscherDwgCache* dwgCache,
                                                               TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateDrawingGroupDefaults(TEscherDwgGroupCache* groupCache,
                                                                      TEscherDwgCache* dwgCache,
                                                                      TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataAutoFilter(TEscherDwgGroupCache* groupCache,
                                                                    TEscherDwgCache* dwgCache,
                                                                    TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataCheckBox(TEscherDwgGroupCache* groupCache,
                                                                  TEscherDwgCache* dwgCache,
                                                                  TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataButton(TEscherDwgGroupCache* groupCache,
                                                                TEscherDwgCache* dwgCache,
                                                                TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataGroupBox(TEscherDwgGroupCache* groupCache,
                                                                  TEscherDwgCache* dwgCache,
                                                                  TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataComboBox(TEscherDwgGroupCache* groupCache,
                                                                  TEscherDwgCache* dwgCache,
                                                                  TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataListBox(TEscherDwgGroupCache* groupCache,
                                                                 TEscherDwgCache* dwgCache,
                                                                 TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataLabel(TEscherDwgGroupCache* groupCache,
                                                               TEscherDwgCache* dwgCache,
                                                               TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataSpinOrScroll(TEscherDwgGroupCache* groupCache,
                                                                      TEscherDwgCache* dwgCache,
                                                                      TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataChart(TEscherDwgGroupCache* groupCache,
                                                               TEscherDwgCache* dwgCache,
                                                               TEscherContainerRecord* parent);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataActiveX(const plat::TBytes& picture, int32_t pictureType,
                                                                 const TNewPictureSettings& settings,
                                                                 TEscherContainerRecord* parent,
                                                                 TEscherDwgCache* dwgCache,
                                                                 TEscherDwgGroupCache* groupCache,
                                                                 const plat::UString& shapeName);
  static std::unique_ptr<TEscherOPTRecord> CreateFromDataOleObject(const plat::TBytes& picture, int32_t pictureType,
                                                                   const TNewPictureSettings& settings,
                                                                   TEscherContainerRecord* parent,
                                                                   TEscherDwgCache* dwgCache,
                                                                   TEscherDwgGroupCache* groupCache, bool oleIcon,
                                                                   const plat::UString& shapeName);

 private:
  TShapeFillRef cachedFill_;
  // DrawingML objects kept for shapes that come from or go to xlsx files.
  TShapeLineRef line_;
  TShapeGeomRef geometry_;
  TShapeFontRef fontRef_;
  TShapeEffectsRef effectRef_;
  int32_t xlsxShapeType_ = 0;
  std::unique_ptr<TEffectStyle> effectStyle_;
  TChildAnchor xlsxChildAnchor_;
  plat::UString xlsxShapeText_;
  // The DrawingML text properties and hyperlinks, made when one is set (most
  // shapes have none, and there may be very many shapes).
  struct TKeptText {
    TTxPr TxPr;
    TDrawingHyperlink Click;
    TDrawingHyperlink Hover;
  };
  std::unique_ptr<TKeptText> keptText_;
  TKeptText& KeptText();
  std::unique_ptr<TBlipTransformList> blipTransforms_;
  int64_t registeredId_ = -1;

  void Decode();
  void Store(int32_t id, TEscherSubRecordValue value);
  void AddSize(int64_t bytes, int32_t entries);
  void ReleaseBlips();
  void Register();
  void JoinPictureList();
  bool ObjSays(bool (TMsObj::*question)() const) const;
  void LeaveCaches();
  TEscherBSERecord* BlipAtPosition(uint32_t position) const;
  TEscherBStoreRecord* RequireStore() const;

  TDrawingColor DecodeSystemColor(uint32_t value, IWorkbookApi* workbook, int32_t depth) const;
  TShapeFillRef GetSolidFill(IWorkbookApi* workbook, bool filledDefault) const;
  TShapeFillRef GetPatternFill(IWorkbookApi* workbook, bool filledDefault) const;
  TShapeFillRef GetPictureFill(IWorkbookApi* workbook, bool filledDefault, int32_t fillType) const;
  TShapeFillRef GetGradientFill(IWorkbookApi* workbook, bool filledDefault, int32_t fillType) const;
  void SetFillOpacity(const TDrawingColor& color, bool first);
  void SetGradientFill(const IGradientFill& gradient, IWorkbookApi* workbook, TSystemColor defaultSystemColor);
  void SetBlipFill(const IBlipFill& fill);
  IRowColSize* SheetSizesForSave(std::shared_ptr<IRowColSize>& own) const;
  void CopyKeptObjects(TEscherOPTRecord& to) const;
  void ApplyPictureSettings(const TNewPictureSettings& settings, const plat::UString& shapeName);
};

// The drawing's property tables of pictures, in picture order.
class TEscherOPTCache final : public TEscherOPTCacheOf<TEscherOPTRecord> {};
// The drawing's property tables by shape name and shape id.
class TEscherOptByNameCache final : public TEscherOptByNameCacheOf<TEscherOPTRecord> {};

// The sizing of complex data while decoding: arrays by their header.
int64_t GetComplexPropertySize(int32_t id, uint32_t op, const plat::TBytes& data, int64_t complexPos);

// Shade colours of gradient stops: the array written to fillShadeColors.
plat::TBytes GradientStopsToShadeColors(const std::vector<TDrawingGradientStop>& stops, IWorkbookApi* workbook,
                                        TSystemColor defaultSystemColor);
plat::TBytes GradientStopAlphas(const std::vector<TDrawingGradientStop>& stops);

}  // namespace dzv
