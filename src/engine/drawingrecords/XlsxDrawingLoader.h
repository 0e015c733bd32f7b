#pragma once
// The DrawingML reader of an .xlsx package: the worksheet drawing parts a
// sheet names, each anchored object read into a TObjectProperties with its
// cell anchor and handed to the sheet's drawing (or to the sheet's comments
// when it is a comment's box), the cell anchors of controls, pictures with
// their non-visual properties and picture fills, shape properties (fills,
// lines, transforms, effects, geometry) and colours. Every routine reads the
// element the reader stands on and ends past it.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DrawingColor.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawingrecords/RuleRecords.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IAnchorSheet;
class IWorkbookApi;
class TChartShapeProps;
class TChartShapePropsList;
class TEscherContainerRecord;
class TEscherDrawing;
class TBaseXlsxRecordLoader;
class TCommentLocator;
class TCoreChartDef;
class TControlProperties;
class TDzvChart;
class TEffectList;
class TEffectStyle;
class TLegacyInfo;
class TObjectProperties;
class TOpenXmlReader;
class TShapeProperties;
class TSheet;
class TWorkbookGlobals;
class TXlsxObjectExtension;
class TDrawingTextParagraph;
struct TBodyPr;
struct TDrawingParagraphProperties;
struct TDrawingTextProperties;
struct TDrawingTextRun;
struct TObjectTextProperties;
struct TTxPr;
struct TPendingStructRef;
class TThemeRecord;
class IThemeColorScheme;
class IThemeFontScheme;
class IThemeFormatScheme;

namespace xlsx_drawing_theme {
struct TThemeRead;
}  // namespace xlsx_drawing_theme

// The anchor elements of a drawing part, as the anchor's element kind
// (TClientAnchor::ExtraValue) keeps them.
inline constexpr int32_t kXlsxAbsoluteAnchor = 0;
inline constexpr int32_t kXlsxOneCellAnchor = 1;
inline constexpr int32_t kXlsxTwoCellAnchor = 2;

// The namespace of the Office 2010 drawing extensions (a14).
inline constexpr char16_t kDrawing2010Namespace[] = u"http://schemas.microsoft.com/office/drawing/2010/main";

// The graphic data of slicer, timeslicer and web extension frames.
inline constexpr char16_t kSlicer2010Namespace[] = u"http://schemas.microsoft.com/office/drawing/2010/slicer";
inline constexpr char16_t kSlicer2012Namespace[] = u"http://schemas.microsoft.com/office/drawing/2012/slicer";
inline constexpr char16_t kTimelineNamespace[] = u"http://schemas.microsoft.com/office/drawing/2012/timeslicer";
inline constexpr char16_t kWebExtensionNamespace[] =
    u"http://schemas.microsoft.com/office/webextensions/webextension/2010/11";

// The chart namespace of DrawingML, transitional and strict.
inline constexpr char16_t kChartNamespace[] = u"http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr char16_t kStrictChartNamespace[] = u"http://purl.oclc.org/ooxml/drawingml/chart";
inline bool IsChartNamespace(plat::UStringView uri) { return uri == kChartNamespace || uri == kStrictChartNamespace; }

// The extension kind of an object description that holds a chart space.
inline constexpr int32_t kXlsxChartExtensionKind = 1;

// Trace kind of a drawing element the reader leaves out.
inline constexpr int32_t kXlsxDrawingSkippedTrace = 0x2002;

class TXlsxDrawingLoader {
 public:
  // Nothing is owned. workbook gives row and column sizes, the palette,
  // formulas and the error options; recordLoader may be none.
  TXlsxDrawingLoader(TOpenXmlReader& reader, std::vector<TPendingStructRef>* pendingStructRefs,
                     TBaseXlsxRecordLoader* recordLoader, IWorkbookApi* workbook);
  ~TXlsxDrawingLoader();
  TXlsxDrawingLoader(const TXlsxDrawingLoader&) = delete;
  TXlsxDrawingLoader& operator=(const TXlsxDrawingLoader&) = delete;

  TOpenXmlReader& Reader() const { return reader_; }
  IWorkbookApi* Workbook() const { return workbook_; }
  TBaseXlsxRecordLoader* RecordLoader() const { return recordLoader_; }

  // ---- Parts and anchors ----------------------------------------------------

  // The worksheet drawing part that relId of the current part targets, read
  // into sheet (sheetIndex 0-based). ids, comments and legacy may be none.
  void LoadDrawing(plat::UStringView relId, TSheet* sheet, TXlsxIdToShapeDictionary* ids,
                   const TCommentLocator* comments, TLegacyInfo* legacy, int32_t sheetIndex);
  // The objects of the sheet's legacy drawings that no drawing object took,
  // added alone with the control or OLE object entry of their shape number.
  void AddLegacyObjects(TSheet& sheet, TLegacyInfo& legacy, int32_t sheetIndex);
  // The shape a legacy shape keeps in a package of its own (the part of the
  // package's shapeXml relationship, else of its pictureXml one): each
  // anchor of its spreadsheet-drawing "anchor" element read into object;
  // of a chart-namespace "anchor" (a shape on a chart), the one anchor's
  // points become object's child anchor.
  void LoadShapeXml(TSheet* sheet, TWorkbookGlobals* globals, TObjectProperties& object);
  // The relSizeAnchor and absSizeAnchor children of the element at the
  // reader (of a chart's drawing part), each appended to list; its object
  // gets the anchor's points in chart units (a range error for one past
  // 32 bits). The objects themselves are not kept.
  // With a sheet (a chart sheet or the section of an embedded chart) each
  // anchor's object is added to the sheet's drawing (sheetIndex 0-based),
  // whose top group the anchor keeps.
  void ReadChartAnchors(TChartShapePropsList& list, TSheet* sheet = nullptr, int32_t sheetIndex = 0);
  // The chart drawing part relId of the current (chart) part targets: the
  // anchors of its userShapes root appended to list, their shapes added to
  // sheet's drawing when there is a sheet.
  void LoadChartUserShapes(TSheet* sheet, int32_t sheetIndex, TChartShapePropsList& list, plat::UStringView relId);
  // After the sheet's drawing parts: connector rules name the shapes their
  // .xlsx ids stand for.
  static void ResolveConnectorIds(TSheet& sheet, const TXlsxIdToShapeDictionary& ids);
  // One anchor element (start tag current) into object; with a sheet the
  // anchor is computed and set (0-based), else only read.
  void ReadObjProps(TSheet* sheet, TWorkbookGlobals* globals, TObjectProperties& object, int32_t anchorKind);
  // One object element (sp, grpSp, graphicFrame, cxnSp, pic) into object:
  // true; false, having read nothing, for any other element.
  bool ReadObject(TObjectProperties& object, TWorkbookGlobals* globals, TSheet* chartSheet);
  // The "anchor" of a control or OLE object's properties: its move-and-size
  // type and both markers; with a sheet the anchor is stored 1-based.
  void ReadControlAnchor(TSheet* sheet, TControlProperties& control);

  // ---- Pictures --------------------------------------------------------------

  void ReadPicture(TObjectProperties& object);
  // cNvPr: message 4 for an absent or negative id.
  void ReadNonVisualProps(TObjectProperties& object);
  // hlinkClick or hlinkHover; message 79 for one without a relationship
  // when the workbook's error options ask.
  void ReadHyperlink(TDrawingHyperlink& hyperlink);
  // A blipFill element: its picture fill, or none.
  TFillStyleRef ReadBlipFill();

  // ---- Shapes, groups, connectors and graphic frames --------------------------

  void ReadShape(TObjectProperties& object);
  // Message 4 past kMaxGroupDepth nested groups.
  void ReadGroup(TObjectProperties& object, TWorkbookGlobals* globals, TSheet* chartSheet);
  void ReadConnector(TObjectProperties& object);
  void ReadGraphicFrame(TObjectProperties& object, TWorkbookGlobals* globals, TSheet* chartSheet);
  // style: line, fill and font references (shapes, pictures, connectors).
  void ReadStyleRefs(TObjectProperties& object);
  static constexpr int32_t kMaxGroupDepth = 256;

  // ---- Text bodies -----------------------------------------------------------

  // txBody (or a chart element's text properties) into txPr; with
  // textProperties, the body's anchoring and the first paragraph's
  // alignment as text-box alignment codes. An empty element changes nothing.
  void ReadTextBody(TTxPr& txPr, TObjectTextProperties* textProperties);
  // rPr, defRPr or endParaRPr: replaces properties.
  void ReadRunProps(TDrawingTextProperties& properties);

  // ---- Shape properties ------------------------------------------------------

  void ReadShapeProps(TObjectProperties& object);
  void ReadTransform(TObjectProperties& object);
  // The fill element at the reader: its style (none for one that gives
  // none) and true; false, having read nothing, for any other element.
  bool ReadFill(TFillStyleRef& fill);
  TLineStyleRef ReadLineStyle();
  // None for an empty effectLst.
  std::unique_ptr<TEffectList> ReadEffectList();
  // effectLst, effectDag, scene3d or sp3d into style (made when absent):
  // true; false, having read nothing, otherwise.
  bool ReadEffectElement(std::unique_ptr<TEffectStyle>& style);

  // ---- Themes ----------------------------------------------------------------

  // A theme part into record: with fromPackage the part the current part's
  // theme relationship names (none: the record stays as it was), else the
  // stream at the reader. The theme and the kept lists change only once the
  // part has been read; a part without a theme root changes nothing.
  void ReadTheme(TThemeRecord& record, bool fromPackage);

  // ---- Colours ---------------------------------------------------------------

  // The colour element at the reader (the colour's parent); found is false
  // for an empty element.
  TDrawingColor ReadColor(bool& found);
  TDrawingColor ReadColorChild();
  static TThemeColor ReadThemeColorName(plat::UStringView text);
  static TThemeColor ReadThemeColorNameClamped(plat::UStringView text);
  // The children of the colour element at the reader as transforms.
  TColorTransformList ReadColorTransforms();

 private:
  struct TMarker {
    int32_t Row = 0, Col = 0;
    int64_t RowOff = 0, ColOff = 0;
  };
  struct TAnchorRead {
    TMarker From, To;
    int64_t X = 0, Y = 0, Cx = 0, Cy = 0;
  };

  void ReadWorksheetDrawing(TSheet* sheet, TXlsxIdToShapeDictionary* ids, const TCommentLocator* comments,
                            TLegacyInfo* legacy, int32_t sheetIndex);
  void ReadAnchoredObject(TSheet* sheet, TXlsxIdToShapeDictionary* ids, const TCommentLocator* comments,
                          TLegacyInfo* legacy, int32_t sheetIndex, int32_t anchorKind);
  // object (a group with its members) into the drawing, under parentGroup
  // or at the top; what is added joins ids.
  void AddDrawingObject(TEscherDrawing& drawing, const IAnchorSheet& sizes, TLegacyInfo* legacy,
                        TEscherContainerRecord* parentGroup, TObjectProperties& object,
                        TXlsxIdToShapeDictionary* ids, int32_t sheetIndex);
  // A chart part read while its object is not yet placed: the section made
  // for an embedded chart (it holds the shapes drawn on the chart) and the
  // structured references of the chart's formulas, which join the
  // package's only when the chart is kept.
  // The object being read holds the chart space without owning it.
  struct TPendingChart {
    std::unique_ptr<TXlsxObjectExtension> ChartSpace;
    std::unique_ptr<TDzvChart> Chart;
    std::vector<TPendingStructRef> StructRefs;
  };
  // The pending chart whose chart space object holds; none when there is
  // none.
  TPendingChart* FindPendingChart(const TObjectProperties& object);
  // The chart definition of a pending chart's space, made for object; its
  // structured references join the package's once the definition is made.
  std::unique_ptr<TCoreChartDef> KeepPendingChart(TPendingChart& pending, TWorkbookGlobals* globals,
                                                  TObjectProperties& object);
  // graphicData of a chart: the chart space the chart part reader made, or
  // none (the frame is then left out).
  std::shared_ptr<TXlsxObjectExtension> ReadChartGraphic();
  TMarker ReadMarker();
  void ReadChartAnchor(TChartShapeProps& anchor, TObjectProperties& object, TWorkbookGlobals* globals);
  // from or to of a chart anchor: the numbers of its x and y.
  void ReadChartPoint(double& x, double& y);
  void ReadClientData(TObjectProperties& object);
  void SetAnchor(TSheet& sheet, TObjectProperties& object, int32_t anchorKind, int32_t anchorType,
                 const TAnchorRead& read);
  void OnSkippedElement(plat::UStringView localName);

  void ReadNonVisualPicProps(TObjectProperties& object);
  void ReadNonVisualExtensions(TObjectProperties& object);
  void ReadPicLocksExtensions(TObjectProperties& object);
  TFillStyleRef ReadBlipFillElement();
  TBlipRef ReadBlip();
  // The object's shape properties with an option list, made when absent.
  static TShapeProperties& ShapePropertiesOf(TObjectProperties& object);
  // nvSpPr or nvGrpSpPr: the cNvPr among its children.
  void ReadNonVisualOf(TObjectProperties& object);
  TBodyPr ReadBodyProps(TObjectTextProperties* textProperties);
  TDrawingTextParagraph ReadParagraph();
  TDrawingParagraphProperties ReadParagraphProps();
  // r or fld; br (lineBreak) has a line feed for its text.
  TDrawingTextRun ReadRun(bool lineBreak);
  // The graphicData a graphic element holds that the drawing keeps, or none.
  std::shared_ptr<TXlsxObjectExtension> ReadGraphic();
  // graphicData of a web extension: its part with the parts that part
  // references, or none without a webextensionref.
  std::unique_ptr<TXlsxObjectExtension> ReadWebExtension();

  void ReadPresetGeometry(TObjectProperties& object);
  void ReadShapePropsExtensions(TObjectProperties& object);
  void SetLine(TObjectProperties& object, TLineStyleRef style, bool hasLine);
  TFillStyleRef ReadGradientFill();
  TFillStyleRef ReadPatternFill();
  TDrawingColor ReadColorElement(int32_t token);

  void ReadThemeElement(xlsx_drawing_theme::TThemeRead& read);
  void ReadThemeElements(xlsx_drawing_theme::TThemeRead& read);
  void ReadColorScheme(IThemeColorScheme& scheme, xlsx_drawing_theme::TThemeRead& read);
  void ReadFontScheme(IThemeFontScheme& scheme, xlsx_drawing_theme::TThemeRead& read);
  void ReadFormatScheme(IThemeFormatScheme& scheme);

  TOpenXmlReader& reader_;
  std::vector<TPendingStructRef>* pendingStructRefs_;
  TBaseXlsxRecordLoader* recordLoader_;
  IWorkbookApi* workbook_;
  // The object whose anchor is being read, for the skipped-element handler.
  TObjectProperties* current_ = nullptr;
  // Set when the object element of the anchor being read (or of the group
  // member being read) was left out.
  bool objectSkipped_ = false;
  // Set when the anchor being computed does not fit the sheet's units.
  bool anchorOutOfRange_ = false;
  int32_t groupDepth_ = 0;
  // The graphic frame being read: the workbook globals and the chart sheet
  // it belongs to (none for a worksheet).
  TWorkbookGlobals* frameGlobals_ = nullptr;
  TSheet* frameChartSheet_ = nullptr;
  // Chart parts being read (a frame inside one is left out).
  int32_t chartDepth_ = 0;
  // Set while an anchored object of a sheet's drawing part is read: only
  // then is a chart part read.
  bool inAnchoredObject_ = false;
  // The sections made for embedded charts while their chart parts were read
  // (they hold the shapes drawn on the charts), until their objects are
  // added.
  std::vector<TPendingChart> pendingCharts_;
};

// Installs the loader as the sheet reader's DrawingML reader (the drawing
// records' module does, at start-up) and takes it away.
void InstallXlsxDrawingReader();
void UninstallXlsxDrawingReader();
// Installs the theme part reader of the xlsx theme codec, and takes it away.
void InstallXlsxThemeReader();
void UninstallXlsxThemeReader();

}  // namespace dzv
