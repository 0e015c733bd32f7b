#pragma once
// Writes the DrawingML parts of an .xlsx package from the workbook model:
// the drawing part of a sheet (every object placed by an absolute,
// one-cell or two-cell anchor with its client data), the colours and
// geometries of the objects, the relationships and media parts of the
// pictures they show, and the chart parts (with the drawings of their user
// shapes) that their graphic frames refer to. One writer serves one
// package: relationship numbers it hands out are unique in the whole
// package, numbers 1 to the count of stored pictures being kept for those
// pictures.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/ClientAnchor.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/EngineModule.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawing/ShapeGeom.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IBlip;
class IBlipFill;
class IColorWorkbook;
class IEffectProperties;
class IFillStyle;
class IGradientFill;
class ILineStyle;
class IPatternFill;
class IRowColSize;
class IShapeFill;
class IShapeLine;
class IThemeColorScheme;
class IThemeFontScheme;
class IThemeFormatScheme;
class TThemeFont;
class TThemeRecord;
class IWorkbookApi;
class TEffectStyle;
class TBlipTransformList;
class TChartDef;
class TChartShapePropsList;
class TXlsxChartSpace;
struct TXlsxChartAndUri;
class TEscherOPTRecord;
class TEscherRecord;
class TMsObj;
class TObjectProperties;
class TDrawingRichString;
class TDrawingTextParagraph;
class TTXO;
struct TBodyPr;
struct TDrawingHyperlink;
struct TDrawingParagraphProperties;
struct TDrawingTextProperties;
struct TThemeTextFont;
struct TXlsxWebExtAndUri;
struct TTxPr;
class TOpenXmlNamespaces;
class TOpenXmlWriter;
class TSheet;
struct TDrawingRelativeRect;
class TWorkbook;

// Trace code of what the drawing writer leaves out or writes in another
// form than asked.
inline constexpr int32_t kXlsxDrawingWriterTrace = 0x0702;

// The sheet and the number N of its drawing part, handed to the object
// writers.
struct TSheetDrawingContext {
  TSheet* Sheet = nullptr;
  int32_t DrawingNumber = 0;
};

// How the drawing writer measures rows and columns (the workbook object's
// size settings) and names the media parts of pictures carrying their own
// data (the package's part-name counter; none: "image" + the relationship
// number).
struct TXlsxDrawingWriterOptions {
  int32_t RowColSizePercent = 100;
  double RowColSizeFactor1 = 1;
  double RowColSizeFactor2 = 1;
  std::function<int32_t()> NextMediaNumber;
};

// Sets the writer's default element prefix for a block and restores the
// one before on leaving, also when an error passes.
class TXlsxPrefixScope {
 public:
  TXlsxPrefixScope(TOpenXmlWriter& writer, plat::UStringView prefix);
  ~TXlsxPrefixScope();
  TXlsxPrefixScope(const TXlsxPrefixScope&) = delete;
  TXlsxPrefixScope& operator=(const TXlsxPrefixScope&) = delete;

 private:
  TOpenXmlWriter& writer_;
  plat::UString saved_;
};

class TXlsxDrawingWriter {
 public:
  // Borrowed arguments outlive the writer; workbook may be none (a writer
  // over a memory stream for one geometry or colour).
  TXlsxDrawingWriter(TOpenXmlWriter& writer, TWorkbook* workbook, TXlsxDrawingWriterOptions options = {});
  ~TXlsxDrawingWriter();
  TXlsxDrawingWriter(const TXlsxDrawingWriter&) = delete;
  TXlsxDrawingWriter& operator=(const TXlsxDrawingWriter&) = delete;

  // The last relationship number handed out.
  int32_t RelIdCounter() const { return relIdCounter_; }
  // The pictures of the drawing store and the header picture store.
  int32_t StoredPictureCount() const { return drawingStoreCount_ + headerStoreCount_; }
  // Before every part: a picture is related once per part.
  void ClearLinkedIds();

  // A sheet of the model needs a drawing part: a chart sheet, a strict
  // package's sheet with comments, or a sheet one of whose anchored objects
  // is written (IsDrawingObjectWritten and CanWriteObject). A sheet whose
  // only objects are left out (charts of an .xls file) has none.
  bool NeedsDrawingPart(const TSheet& sheet) const;
  // The notes of the anchored objects of a sheet left out of the package,
  // for a sheet without a drawing part (WriteDrawingPart notes them
  // otherwise).
  void TraceObjectsLeftOut(const TSheet& sheet) const;
  // The part "/xl/drawings/drawing" + drawingNumber + ".xml" with the
  // sheet's objects (and, strict, its comment boxes), related from
  // sheetPartName with number relId.
  void WriteDrawingPart(int32_t relId, TSheet& sheet, plat::UStringView sheetPartName, int32_t drawingNumber);
  // After the drawing parts: the stored pictures they related to, each as
  // one media part "/xl/media/image" + its number.
  void WriteStoredPictures();
  // After the drawing parts: the kept parts of every web extension they
  // referred to, in the order of the references, each related from the
  // part holding its reference with the id written there.
  void WriteWebExtensionParts();
  // Marks a stored picture (of the header store with header) as shown and
  // answers its media part; empty for a position outside its store.
  plat::UString UseStoredPicture(bool header, int32_t position, plat::UStringView contentType);

  // Whether one object of a sheet (sheet type 0 worksheet, 1 chart sheet,
  // 2 dialog, 3 macro, 4 other) belongs in its drawing part.
  static bool IsDrawingObjectWritten(int32_t sheetType, const TMsObj* obj, const TEscherOPTRecord* opt, bool strict);

  // One object placed by its anchor (rows and columns 1-based; the kind
  // in ExtraValue: 0 absolute, 1 one-cell, 2 two-cell).
  void WriteAnchoredObject(const TClientAnchor& anchor, const TSheetDrawingContext& context, TEscherOPTRecord& opt);
  // The object inside an anchor, by its OBJ type: a group, a shape or
  // connector (controls, OLE pictures and comment boxes in choice mode, a
  // shape whose kept text has fields read from a file also as the Office
  // 2010 choice), or a picture. Nothing for an object IsDrawingObjectWritten
  // rejects or CanWriteObject does not know.
  void WriteObject(const TSheetDrawingContext& context, TEscherOPTRecord& opt);
  // False for what is not written yet (slicers, timeslicers, web
  // extensions, and groups holding one) and for an embedded chart without
  // a chart space (one of an .xls file).
  bool CanWriteObject(const TEscherOPTRecord& opt) const;

  // Graphic frames. The frame of an embedded object: its non-visual
  // properties, a zero transform and the graphic data (kept XML of an
  // extension, else the reference of its chart).
  void WriteGraphicFrame(const TSheetDrawingContext& context, TEscherOPTRecord& opt, TMsObj& obj);
  // A chart sheet whose chart has a chart space and frame properties.
  static bool CanWriteChartSheet(const TSheet& sheet);
  // The frame of a chart sheet's chart, from its frame properties.
  void WriteChartSheetGraphicFrame(const TSheetDrawingContext& context, const TChartDef& chart);
  // c:chart: queues the chart part (/xl/charts/chartN.xml, N counting the
  // charts of the package) and relates the current part to it.
  void WriteChartRef(const TSheetDrawingContext& context, const TXlsxChartSpace& space);
  const std::vector<TXlsxChartAndUri>& PendingCharts() const { return pendingCharts_; }
  // After the last drawing part: every queued chart part in queue order,
  // numbered by the relationship counter, with the drawing of its user
  // shapes when it has any.
  void WriteChartParts();
  // The part GetChartDrawingPartName(n): one anchor per user shape that
  // has a shape.
  void WriteChartDrawingPart(const TSheetDrawingContext& context, int32_t n, const TChartShapePropsList& list);
  // The xfrm element in the current default prefix (children "a"): with
  // opt its rotation (sign turned for one flip) and flips, and its child
  // anchor when it lies in a group; else groupCoords, else zeros; with
  // groupCoords also chOff and chExt.
  void WriteTransform(const TEscherOPTRecord* opt, const std::array<int64_t, 4>* groupCoords, bool pending);
  // cNvPr in the current default prefix; the Office 2010 compatibility
  // extension (spid "_x0000_s" + id) for a control or OLE object of a
  // package that is not strict; the hyperlinks; the kept extension XML.
  void WriteCNvPr(plat::UStringView name, plat::UStringView description, bool compatibility,
                  plat::UStringView extensionXml, const TDrawingHyperlink& hover, const TDrawingHyperlink& click,
                  plat::UStringView title, bool hidden, int64_t id);
  // An ActiveX control, form control, linked picture or OLE object: it sits
  // in the Office 2010 choice of its anchor (or group).
  static bool NeedsCompatibilityWrapper(const TMsObj& obj);

  // Colours (the default prefix must be "a").
  void WriteColor(const TDrawingColor& color);
  static plat::UString GetSchemeColorName(int32_t value);
  static plat::UString GetThemeColorName(int32_t index);
  static plat::UString GetPresetColorName(int32_t id);
  static plat::UString GetSystemColorName(int32_t id);

  // Geometry: a preset ("rect" for none) or a custom geometry.
  void WriteGeometry(const TShapeGeomRef& geometry);
  void WriteGeometryFromShape(const TEscherOPTRecord& opt);

  // Fills (the default prefix must be "a"). Nothing for no fill; a fill
  // that is not visible is written as a:noFill. A kind outside 0..5 raises
  // the internal error.
  void WriteFill(const IFillStyle* fill, bool visible);
  // The attributes and children of a picture fill, for a:blipFill and for
  // the blip fill of a picture.
  void WriteBlipFillContent(const IBlipFill& fill);
  // A relative rectangle element; each side written only when not 0.
  void WriteRelativeRect(plat::UStringView name, const TDrawingRelativeRect& rect);

  // Lines: a:ln (WriteLine) or the same content under another element
  // (the hidden line of the Office 2010 extension). Nothing for no line.
  // The element is opened pending unless atOnce is set. A line that is not
  // visible holds only a:noFill.
  void WriteLine(const ILineStyle* line, bool visible, bool atOnce);
  void WriteLineElement(const ILineStyle* line, bool visible, bool atOnce, plat::UStringView namespaceUri,
                        plat::UStringView prefix, plat::UStringView name);

  // Effects: with onlyWhenSet, a style without effect properties writes
  // none; the style's kept 3-D scene and shape follow. An effect DAG is
  // written as kept; other effects (also none) as a:effectLst.
  void WriteEffectStyle(const TEffectStyle* style, bool onlyWhenSet);
  void WriteEffects(const IEffectProperties* effects);

  // spPr (prefix "a") of an object of the drawing object model: its fill,
  // line and effect style, then the extension list. No transform and no
  // geometry.
  void WriteObjectShapeProperties(const TObjectProperties& object);
  // What spPr holds (fill, line, effects, extension list) in the "a"
  // prefix, for an spPr of another prefix (a chart's c:spPr).
  void WriteShapePropertiesChildren(const TObjectProperties& object);
  // The extension list of spPr, written only when the shadow is obscured,
  // the fill is switched off but is no no-fill, or the line is switched
  // off: the obscured shadow, the hidden fill and the hidden line.
  void WriteShapePropertiesExtensions(bool shadowObscured, const IShapeFill* fill, const IShapeLine* line);
  // A hyperlink element (hlinkClick, hlinkMouseOver) of the "a" prefix;
  // nothing without a target. The target gets a relationship of the
  // current part, external unless it begins with "#".
  void WriteHyperlink(plat::UStringView name, const TDrawingHyperlink& hyperlink);

  // Text. The text body (txBody in the current default prefix) of a shape:
  // its kept text, or with field (a text-linked shape or a comment box) or
  // without kept text the text of its text box; nothing when that is
  // needed and there is no text box. With choice, paragraphs kept as XML
  // are written back as they stand.
  void WriteTextBody(TTXO* textBox, const TEscherOPTRecord& opt, bool choice, bool field);
  // A chart text element (name in the current default prefix: "rich",
  // "txPr"); nothing for a text with no body, no list style and no text.
  void WriteTextProperties(plat::UStringView name, const TTxPr& text, bool rawParagraphs,
                           bool defaultRunProperties);
  // Every paragraph, or one empty a:p for none. With rawParagraphs a
  // paragraph's kept XML stands for its runs; with defaultRunProperties
  // every a:pPr holds an a:defRPr, even an empty one.
  void WriteParagraphs(const TDrawingRichString& text, bool rawParagraphs, bool defaultRunProperties);
  // The first paragraph as a field of the linked text ("TxLink"), the
  // others as ordinary paragraphs after it.
  void WriteFieldParagraph(const TDrawingRichString& text);
  // a:pPr, pending: each attribute away from the paragraph defaults, then
  // the default run properties.
  void WriteParagraphProperties(const TDrawingParagraphProperties& properties, bool defaultRunProperties);
  // a:rPr, a:defRPr or a:endParaRPr, pending unless asked otherwise.
  void WriteRunProperties(plat::UStringView name, const TDrawingTextProperties& properties, bool pending);
  // The shape's kept text has a paragraph kept as XML (a field read from a
  // file).
  static bool HasFieldText(const TEscherOPTRecord& opt);

  // Theme. The theme manager part of a theme package (related from the
  // package root with number 1).
  void WriteThemeManager();
  // The theme part of the workbook's theme record, or of record: with
  // standalone "/theme/theme/theme1.xml" related from the theme manager,
  // else "/xl/theme/theme1.xml" related from the workbook part, with
  // number relNumber (-1: the workbook's sheet count + 3). The kept
  // elements of the record go back to their places; every style list
  // holds at least three entries. A theme without its schemes raises the
  // internal error.
  void WriteTheme(bool standalone, int32_t relNumber = -1);
  void WriteTheme(const TThemeRecord& record, bool standalone, int32_t relNumber);

  // Relates the current part to a picture: a stored one by its blip-store
  // position imageNumber, or (imageNumber -1) one carrying its own data,
  // which gets a media part of its own. relId -1 takes the image number.
  // With embed, writes r:embed.
  void WriteImageReference(plat::UStringView contentType, int32_t relId, bool embed, const plat::TBytes* data,
                           int32_t imageNumber);

 private:
  struct TStoredPicture {
    int32_t Number = 0;
    TXlsImgType Type = TXlsImgType::Unknown;
    plat::UString ContentType;
  };

  // Angles of 0 up to (not including) 360 degrees, as DrawingML's positive
  // fixed angles: others wrap, and what rounds to a whole turn is 0.
  static double WrapAngle(double degrees);
  int32_t NextRelId() { return ++relIdCounter_; }
  bool Strict() const;
  int32_t SheetType(const TSheet& sheet) const;
  void WriteObjects(const TSheetDrawingContext& context);
  void WriteComments(const TSheetDrawingContext& context);
  void WriteAnchor(const TClientAnchor& anchor, const TSheetDrawingContext& context, TEscherOPTRecord& opt,
                   int32_t kind);
  // The absoluteAnchor element, opened, with its position and size.
  void WriteAbsoluteAnchorStart(const TClientAnchor& anchor, IRowColSize& sizes);
  void WriteChartSheetAnchor(const TSheetDrawingContext& context);
  void WriteUserShapeAnchor(const TSheetDrawingContext& context, const TChartShapePropsList& list, int32_t index);
  // a:graphic and a:graphicData of a frame, with content inside.
  void WriteGraphic(plat::UStringView uri, const std::function<void()>& content);
  // xdr:cNvGraphicFramePr holding a:graphicFrameLocks, with the aspect lock
  // only when set.
  void WriteGraphicFrameLocks(bool noChangeAspect);
  void WriteMarker(plat::UStringView name, int32_t col, int64_t colOffset, int32_t row, int64_t rowOffset);
  void WriteClientData(const TMsObj* obj);
  void WritePicture(const TSheetDrawingContext& context, TEscherOPTRecord& opt, TMsObj& obj);
  void WriteShapeWithAlternates(const TSheetDrawingContext& context, TEscherOPTRecord& opt, TMsObj& obj);
  void WriteShape(const TSheetDrawingContext& context, TEscherOPTRecord& opt, TMsObj& obj, bool choice);
  void WriteGroup(const TSheetDrawingContext& context, TEscherOPTRecord& opt);
  void WriteObjectCNvPr(const TEscherOPTRecord& opt, const TMsObj& obj);
  void WriteEscherShapeProperties(const TEscherOPTRecord& opt);
  // xdr:style: the line, fill, effect and font references a shape read
  // from a package keeps; nothing unless it has all four.
  void WriteShapeStyle(const TEscherOPTRecord& opt);
  plat::UString MacroText(const TSheetDrawingContext& context, const TMsObj& obj) const;
  // The chart space of an embedded chart object; none for another object
  // or a chart of an .xls file.
  static const TXlsxChartSpace* EmbeddedChartSpace(const TMsObj& obj);
  // The options of a group container's child: its own, or a nested group's.
  static const TEscherOPTRecord* GroupChildOptions(const TEscherRecord* record);
  void WriteBlipTransforms(const TBlipTransformList* transforms);
  void WriteColorTransforms(const TDrawingColor& color);
  void WriteGradient(const IGradientFill& fill);
  void WritePattern(const IPatternFill& fill);
  void WriteBlip(const IBlip& blip);
  void WriteParagraph(const TDrawingTextParagraph& paragraph, bool rawParagraphs, bool defaultRunProperties);
  void WriteShapeBodyProperties(const TBodyPr& body, const TEscherOPTRecord& opt, int32_t verticalAlignment);
  void WriteTextFont(plat::UStringView name, const TThemeTextFont& font);
  void WriteKeptThemeXml(const TThemeRecord& record, int32_t slot);
  void WriteThemeColorScheme(const TThemeRecord& record, const IThemeColorScheme& scheme);
  void WriteThemeFontScheme(const TThemeRecord& record, const IThemeFontScheme& scheme);
  void WriteThemeFont(const TThemeRecord& record, const IThemeFontScheme& scheme, plat::UStringView name,
                      const TThemeFont& font);
  void WriteThemeFormatScheme(const IThemeFormatScheme& scheme);
  void Trace(const plat::UString& text) const;
  // An object NeedsDrawingPart counts: anchored, written, not a comment box.
  bool WritesAnchoredObject(const TSheet& sheet, const TEscherOPTRecord& opt) const;
  // The note of one object left out, naming it, its sheet and the cell its
  // anchor (1-based) starts at.
  void TraceObjectLeftOut(const TSheet& sheet, const TClientAnchor& anchor, const TEscherOPTRecord& opt) const;
  plat::UString SheetNameOf(const TSheet& sheet) const;

  TOpenXmlWriter& w_;
  TWorkbook* workbook_;
  TXlsxDrawingWriterOptions options_;
  int32_t relIdCounter_ = 0;
  int32_t drawingStoreCount_ = 0;
  int32_t headerStoreCount_ = 0;
  std::set<int32_t> linkedImageIds_;
  // Stored pictures some part related to, by their number.
  std::map<int32_t, TStoredPicture> usedStoredPictures_;
  std::vector<TXlsxChartAndUri> pendingCharts_;
  std::shared_ptr<IRowColSize> sizes_;

  // Slicer, timeslicer and web extension frames (XlsxDrawingWriterExtensionFrames.h)
  // and the web extensions their references queued.
  friend struct TXlsxDrawingFrames;
  std::vector<TXlsxWebExtAndUri> pendingWebExtensions_;
};

// "/xl/drawings/chartdrawing" + n + ".xml": the drawing of the user shapes
// of the chart part whose relationship number is n.
plat::UString GetChartDrawingPartName(int32_t n);

// The geometry as the text of a "shapeGeom" element in the DrawingML main
// namespace (prefix "a") holding what a drawing part holds for it.
plat::UString ShapeGeomXml(const TShapeGeomRef& geometry);

// Installs the drawing writer behind the sheet writer's hook and the
// geometry text of shape descriptions.
void InstallXlsxDrawingWriter();
void UninstallXlsxDrawingWriter();
// Installs the writer of the theme packages of .xls THEME records.
void InstallXlsxThemeWriter();
void UninstallXlsxThemeWriter();
extern TEngineModule XlsxDrawingWriterModule;

}  // namespace dzv
