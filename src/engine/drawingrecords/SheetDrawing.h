#pragma once
// The workbook's drawing groups and the sheets' drawings as record trees:
// loaded from their BIFF records (a sheet drawing with the OBJ and TXO
// records of its shapes), written back split into records as the format
// wants them, copied with their sheet; and the engine module that installs
// them in the record model.

#include <memory>
#include <optional>

#include "engine/biff8/SheetDrawings.h"
#include "engine/core/DrawingColor.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherLoader.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"

namespace dzv {

// Trace kind of a macro of an .xlsx drawing object that does not parse.
inline constexpr int32_t kXlsxMacroDroppedTrace = 0x2003;

class IAnchorSheet;
class TEngineModule;
class TEscherClientDataRecord;
class TEscherSpContainerRecord;
class TEscherSpgrContainerRecord;
class TEscherSpRecord;
class TMsObj;
class TParsedTokenList;

// What a new shape is made of (see TEscherDrawing::CreateShape).
struct TNewShape {
  // The group the shape goes into; none or the patriarch: a top-level
  // shape.
  TEscherContainerRecord* ParentGroup = nullptr;
  // Where the finished shape container is appended; none: the patriarch.
  TEscherContainerRecord* AppendTo = nullptr;
  int32_t ShapeType = 0;
  bool Connector = false;
  bool Group = false;
  // Degrees; turns the child anchor about its centre.
  double Rotation = 0;
  // The box inside the parent group (offset and extent in the group's
  // units), used when there is neither a header anchor nor a client anchor.
  TObjectFrame ChildFrame;
  // Header and footer pictures: their size; such shapes get no OBJ.
  std::optional<THeaderOrFooterAnchor> HeaderAnchor;
  // The anchor on the sheet; a null anchor gives a child anchor instead.
  TClientAnchor ClientAnchor = TClientAnchor::Null();
  // Whether the anchor's position is computed and kept (false for comment
  // boxes).
  bool RecomputeAnchor = true;
  const IAnchorSheet* Sheet = nullptr;
  // The property table (its parent must be the shape container) and the
  // object data, when the shape has any.
  std::unique_ptr<TEscherOPTRecord> Options;
  std::unique_ptr<TMsObj> Obj;
};

class TEscherDrawingGroup final : public TDrawingGroup {
 public:
  TEscherDrawingGroup(int32_t recordId, int32_t prefixSize);

  // The tree; mutable so that sizes can be counted by a save.
  mutable TEscherDrawingStream Stream;

  void LoadFromStream(std::unique_ptr<TxBaseRecord> first, TBaseRecordLoader& loader,
                      TWorkbookGlobals* globals) override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const override;
  int64_t TotalSize() const override;
  bool IsEmpty() const override { return Stream.Root() == nullptr; }

  // Makes sure the group has its container with the Dgg record, the blip
  // store, the workbook's default property table and the split menu
  // colours; what exists stays.
  void EnsureDwgGroup();
  // Every picture of the store gets its 1-based position as its index.
  void NumberBlips() const;
  TEscherBStoreRecord* GetBStore() const;
  // Frees the tree once no drawing is registered in the Dgg any more and no
  // drawing of this group holds a tree.
  void ClearIfEmpty();
  // Drawings of the group that hold a tree, which points into the group's.
  void DrawingAttached() { ++attached_; }
  void DrawingDetached() { --attached_; }

 private:
  int32_t attached_ = 0;
};

class IBlipFill;
class TLegacyInfo;
class TPartsAndRelationships;
class TRichString;
class TShapeProperties;

class TEscherDrawing final : public TDrawing {
 public:
  TEscherDrawing(TDrawingGroup* group, int32_t recordId, int32_t prefixSize);
  ~TEscherDrawing() override;

  void LoadFromStream(std::unique_ptr<TxBaseRecord> first, TBaseRecordLoader& loader, TWorkbookGlobals* globals,
                      bool chartSheet) override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const override;
  int64_t TotalSize() const override;
  // Every shape but the patriarch is one a save leaves out: the drawing is
  // not written.
  bool NothingToSave() const;
  bool IsEmpty() const override { return stream_->Root() == nullptr; }
  int32_t ObjectCount() const override;
  int32_t ImageCount() const override;
  void CopyFrom(const TDrawing& source, TSheetInfo* sheetInfo) override;
  void ArrangeCopySheet(const TSheetInfo& sheetInfo) override;

  // ---- Shapes, groups, comments, form controls, autofilter drop-downs
  // (ObjectAdders.cpp, ControlAdders.cpp). Anchors are 0-based; sheet gives
  // the row and column sizes, sheetIndex (0-based) the sheet formulas are
  // read for; parentGroup is a group container of the drawing, none for a
  // top-level object. xlsx: the description comes from an .xlsx file (macro
  // texts without "=", connector ends as .xlsx object ids). The caller's
  // description is never changed.

  // The picture a description shows: the picture fill of its fill, else
  // its own picture fill (a control's preview); none.
  static std::shared_ptr<IBlipFill> FillPictureOf(const TObjectProperties* properties);

  // An autoshape or connector (a connector gets its rule); its client data,
  // none when the description has no shape properties.
  TEscherClientDataRecord* AddShape(IWorkbookApi* workbook, const IAnchorSheet* sheet, bool xlsx,
                                    TEscherContainerRecord* parentGroup, const TObjectProperties* properties,
                                    int32_t sheetIndex);
  // A chart object; none without shape properties.
  TEscherClientDataRecord* AddChart(IWorkbookApi* workbook, const IAnchorSheet* sheet, std::unique_ptr<TDzvChart> chart,
                                    bool xlsx, TEscherContainerRecord* parentGroup,
                                    const TObjectProperties* properties, int32_t sheetIndex);
  // A group with its own shape, without members; the new group container.
  TEscherSpgrContainerRecord* AddGroup(IWorkbookApi* workbook, const IAnchorSheet* sheet, bool xlsx,
                                       TEscherContainerRecord* parentGroup, const TObjectProperties* properties,
                                       int32_t sheetIndex);
  // Whatever the description holds: a group with its members, a chart (an
  // embedded chart with a new identifier around a copy of its chart space;
  // left out without the chart layer), a picture, an autoshape; with
  // legacy, form controls joined with the sheet's legacy drawing. The client
  // data of an added autoshape or chart, none otherwise.
  TEscherClientDataRecord* AddObject(IWorkbookApi* workbook, const IAnchorSheet* sheet, TLegacyInfo* legacy,
                                     bool xlsx, TEscherContainerRecord* parentGroup,
                                     const TObjectProperties* properties, int32_t sheetIndex);
  // The rule of a connector shape (shape properties marked as connector):
  // which shapes and sites it joins. Nothing for other shapes.
  void AddConnectorRule(const TShapeProperties* shapeProperties, int64_t connectorShapeId, bool xlsx);
  // After connectors were added through the API: the rules point at the
  // shapes their ids name.
  void ResolveConnectorRules();
  // The box of a cell comment: hidden text box with an empty text; its
  // client data.
  TEscherClientDataRecord* AddComment(IWorkbookApi* workbook, const TObjectProperties* properties, bool xlsx,
                                      const IAnchorSheet* sheet);

  // A form control of an .xlsx sheet's legacy drawing (anchor 1-based),
  // picked by the object type of its shape properties.
  void AddFormControl(IWorkbookApi* workbook, TEscherContainerRecord* parentGroup,
                      const TPartsAndRelationships* relationships, const TObjectProperties* properties,
                      const IAnchorSheet* sheet, int32_t sheetIndex);
  // The API's form controls: each returns the new object's index (the
  // object count less one) and gives its client data in clientData. text:
  // the caption; properties may be none.
  int32_t AddCheckBox(const TClientAnchor& anchor, const TRichString& text, TEscherClientDataRecord*& clientData,
                      TEscherContainerRecord* parentGroup, const plat::UString& name,
                      const TObjectProperties* properties, const IAnchorSheet* sheet, IWorkbookApi* workbook,
                      int32_t initialState);
  int32_t AddRadioButton(const TClientAnchor& anchor, const TRichString& text, TEscherClientDataRecord*& clientData,
                         TEscherContainerRecord* parentGroup, const plat::UString& name,
                         const TObjectProperties* properties, const IAnchorSheet* sheet, IWorkbookApi* workbook,
                         int32_t initialState);
  int32_t AddGroupBox(const TClientAnchor& anchor, const TRichString& text, TEscherClientDataRecord*& clientData,
                      TEscherContainerRecord* parentGroup, const plat::UString& name,
                      const TObjectProperties* properties, const IAnchorSheet* sheet, IWorkbookApi* workbook);
  int32_t AddLabel(const TClientAnchor& anchor, const TRichString& text, TEscherClientDataRecord*& clientData,
                   TEscherContainerRecord* parentGroup, const plat::UString& name,
                   const TObjectProperties* properties, const IAnchorSheet* sheet, IWorkbookApi* workbook);
  int32_t AddComboBox(const TClientAnchor& anchor, TEscherClientDataRecord*& clientData,
                      TEscherContainerRecord* parentGroup, const plat::UString& name,
                      const TObjectProperties* properties, const IAnchorSheet* sheet, IWorkbookApi* workbook);
  int32_t AddScrollBar(const TClientAnchor& anchor, TEscherClientDataRecord*& clientData,
                       TEscherContainerRecord* parentGroup, const plat::UString& name,
                       const TObjectProperties* properties, const IAnchorSheet* sheet, IWorkbookApi* workbook);
  int32_t AddSpinner(const TClientAnchor& anchor, TEscherClientDataRecord*& clientData,
                     TEscherContainerRecord* parentGroup, const plat::UString& name,
                     const TObjectProperties* properties, const IAnchorSheet* sheet, IWorkbookApi* workbook);
  int32_t AddListBox(const TClientAnchor& anchor, TEscherClientDataRecord*& clientData,
                     TEscherContainerRecord* parentGroup, int32_t selectionType, const plat::UString& name,
                     const TObjectProperties* properties, const IAnchorSheet* sheet, IWorkbookApi* workbook);
  // The caption is the description's text.
  int32_t AddButton(const TClientAnchor& anchor, IWorkbookApi* workbook, TEscherClientDataRecord*& clientData,
                    TEscherContainerRecord* parentGroup, const TObjectProperties* properties,
                    const IAnchorSheet* sheet);
  // An ActiveX control or an OLE object showing the description's picture
  // fill as its preview.
  int32_t AddActiveX(const TClientAnchor& anchor, IWorkbookApi* workbook, TEscherContainerRecord* parentGroup,
                     std::unique_ptr<TParsedTokenList> linkedCell, std::unique_ptr<TParsedTokenList> listFill,
                     const TPartsAndRelationships* relationships, const TObjectProperties* properties,
                     const IAnchorSheet* sheet);
  int32_t AddOleObject(const TClientAnchor& anchor, IWorkbookApi* workbook, TEscherContainerRecord* parentGroup,
                       std::unique_ptr<TParsedTokenList> linkedCell, std::unique_ptr<TParsedTokenList> listFill,
                       const TPartsAndRelationships* relationships, const TObjectProperties* properties,
                       const IAnchorSheet* sheet);

  void AddAutoFilterButtons(int32_t row, const std::vector<TColumnSpan>& spans, const TSheet& sheet) override;
  void RemoveAutoFilter() override;
  int32_t AddShapeObject(IWorkbookApi* workbook, const TSheet& sheet, int32_t sheetIndex,
                         const TShapeProperties* shape) override;

  TEscherDrawingStream& Stream() const { return *stream_; }
  // The group of the Escher drawing layer, or none.
  TEscherDrawingGroup* EscherGroup() const;
  // Frees the tree, unregistering the drawing from its group.
  void Clear();
  // The Escher drawing a record-model drawing is; xls message 20 for none
  // and for a drawing that only keeps its records.
  static TEscherDrawing& Of(TDrawing* drawing);
  static const TEscherDrawing& Of(const TDrawing* drawing);
  // The pictures, objects, controls and texts of the drawing as the
  // workbook sees them; with the sheet's notes, a deleted comment shape
  // takes its note along.
  TSheetDrawingObjects Objects(TNoteList* notes = nullptr) const {
    return TSheetDrawingObjects(stream_->DwgCache(), notes);
  }

  // ---- Objects following range changes (DrawingRangeOps.cpp) -------------
  // Object n is the object of the n-th anchor of the anchor cache.

  void InsertAndCopyRange(bool forced, const TXlsCellRange& source, TSheetInfo& sheetInfo, int32_t copyMode,
                          int32_t colCopies, int32_t rowCopies, int32_t destCol, int32_t destRow,
                          int32_t insertMode) override;
  void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, TSheetInfo& sheetInfo,
                          int32_t colCount) override;
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, TSheetInfo& sheetInfo, int32_t colCount) override;
  void MoveRange(const TXlsCellRange& range, int32_t newRow, TSheetInfo& sheetInfo, int32_t newCol) override;
  void ClearRange(const TXlsCellRange& range) override;
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, TSheetInfo& sheetInfo, int32_t newCol) override;
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) override;
  void PrepareSheetDelete() override;
  void UpdateDeletedRanges(TCoreDeletedRanges& deleted) override;
  // Core error 0 for an object whose shape container holds no shape atom.
  void CopyObjectsInRange(bool forced, const TXlsCellRange& range, std::vector<int32_t>* indexes,
                          TExcelObjectList* report) override;
  void CopyObjectsFromOtherSheet(bool forced, int32_t rowOffset, TSheetInfo& sheetInfo, const TXlsCellRange& range,
                                 const TDrawing& source, int32_t colOffset) override;
  void SaveObjectCoords(const TSheet& sheet) override;
  void RestoreObjectCoords(const TSheet& sheet) override;
  void UpdateRadioButtons(IWorkbookApi* workbook, int32_t sheetIndex) override;

  // ---- Adding objects (DrawingAdders.cpp) --------------------------------
  // Every adder gives the object a new shape id from the drawing's Dg
  // record; the drawing and its group get their trees on the first object.

  // The group has its Dgg container and the drawing its tree.
  void EnsureDrawing();
  // The smallest tree: the Dg container, a Dg record registered in the
  // group's Dgg and the patriarch with its own group shape (the drawing's
  // first shape id). "DrawingGroup can't be null" without a group.
  void CreateEmptyDrawing();
  // A new shape or group container whose parent is parent, or the
  // patriarch; not yet among its parent's children (CreateShape or the
  // caller appends it). Makes the drawing first when there is none.
  std::unique_ptr<TEscherSpContainerRecord> NewShapeContainer(TEscherContainerRecord* parent);
  std::unique_ptr<TEscherSpgrContainerRecord> NewGroupContainer(TEscherContainerRecord* parent);
  // While one lives, the next shape the drawing makes takes the id a file
  // gave the object it is read from (an .xlsx drawing part's object id, the
  // number of a legacy shape), when that id lies in a cluster of the
  // drawing and no shape has it: a package saved and read again keeps its
  // ids. Every other shape gets the next id, as without it.
  class TKeptShapeId {
   public:
    TKeptShapeId(TEscherDrawing& drawing, int64_t id) : drawing_(drawing), saved_(drawing.keptShapeId_) {
      drawing.keptShapeId_ = id;
    }
    ~TKeptShapeId() { drawing_.keptShapeId_ = saved_; }
    TKeptShapeId(const TKeptShapeId&) = delete;
    TKeptShapeId& operator=(const TKeptShapeId&) = delete;

   private:
    TEscherDrawing& drawing_;
    int64_t saved_;
  };

  // Fills container with the shape atom (next shape id, or the kept one of
  // a living TKeptShapeId; flags group, child,
  // connector, has-anchor, has-shape-type), the property table, the anchor
  // and, when there is an OBJ, its client-data atom; registers the table by
  // name and shape id; appends container where shape says. Returns the
  // client-data atom, none without OBJ.
  TEscherClientDataRecord* CreateShape(std::unique_ptr<TEscherSpContainerRecord> container, TNewShape shape);
  // A top-level shape with a client anchor.
  TEscherClientDataRecord* CreateShapeWithAnchor(std::unique_ptr<TEscherSpContainerRecord> container,
                                                 int32_t shapeType, std::unique_ptr<TMsObj> obj,
                                                 std::unique_ptr<TEscherOPTRecord> options, const IAnchorSheet* sheet,
                                                 const TClientAnchor& anchor);
  // The shape atom and property table of a shape container.
  static TEscherSpRecord* ShapeRecordOf(const TEscherContainerRecord& container);
  static TEscherOPTRecord* OptionsOf(const TEscherContainerRecord& container);

  // Writes the description into options: the name, alternative text
  // (897) and title; the first adjust value 10800 dropped for the shapes
  // that keep it at its default; fit-to-text, aspect-ratio lock and text
  // flow; with a workbook the fill (and with line, the line) from the
  // given default system colours; effects, scene, both hyperlinks, text
  // body, xlsx shape data, the hidden flag, geometry and style references.
  // Works on a copy: the caller's description keeps its fill, line and
  // hyperlinks, so the same description can be added again.
  void ApplyObjectProperties(IWorkbookApi* workbook, const IAnchorSheet* sheet, const TObjectProperties* properties,
                             bool line, TSystemColor lineBase, TSystemColor fillBase, TEscherOPTRecord& options);
  // The shape's flips, its integer options as integer properties, its
  // picture options as pictures of the store, and a connector style from the
  // shape type when the options set none.
  void ApplyShapeOptions(const TShapeProperties* shapeProperties, TEscherOPTRecord& options,
                         TEscherContainerRecord& container);
  static void SetFlips(TEscherContainerRecord& container, bool flipH, bool flipV);
  // The macro text of the description as the OBJ's macro formula; xlsx
  // texts come without the equals sign, "[0]!" (this workbook) is dropped,
  // and one that does not parse leaves the object without macro (traced).
  void ApplyMacro(IWorkbookApi* workbook, int32_t sheetIndex, const TBaseImageProperties* properties, bool xlsx,
                  TMsObj* obj);
  // The text parsed as a formula of sheetIndex (0-based) with "=" put in
  // front; none for an empty text. Parse errors pass on.
  static std::unique_ptr<TParsedTokenList> ParseObjectFormula(IWorkbookApi* workbook, int32_t sheetIndex,
                                                              const plat::UString& text);
  // Degrees from the rotation option (4); 0 without options or without it.
  static double GetRotation(const IShapeOptionList* options);
  // Kept DrawingML content the records cannot hold goes with the OBJ (a
  // copy: the description keeps its own); slicer, table slicer and
  // timeline stand-ins get a white fill and the default line. Returns the
  // fixed text of a stand-in, to be set once the shape is made (empty for
  // other shapes).
  plat::UString ApplySpecialShape(IWorkbookApi* workbook, const TImageProperties* properties, TMsObj* obj,
                                  TEscherOPTRecord& options);

  // Adds a picture: empty bytes become the placeholder bitmap, the bytes
  // are normalised (types the records cannot hold become PNG; core error 47
  // when they cannot be read) and stored once in the group's picture store
  // (equal pictures share one entry). header: a header or footer picture
  // (THeaderOrFooterImageProperties give its size; no OBJ). orientation:
  // the JPEG orientation (0..7) the picture is turned by. formula: the
  // cells of a linked picture. Returns the new shape container.
  TEscherSpContainerRecord* AddPicture(IWorkbookApi* workbook, const plat::TBytes& picture, int32_t imageType,
                                       int32_t orientation, bool xlsx, TEscherContainerRecord* parentGroup,
                                       int32_t sheetIndex, const IAnchorSheet* sheet, const plat::UString& name,
                                       bool header, const TBaseImageProperties* properties,
                                       std::unique_ptr<TParsedTokenList> formula = nullptr);
  // A picture from a description whose fill holds one (crop from the
  // fill's source rectangle, type from the bytes or the content type); none
  // when it has no picture fill.
  TEscherSpContainerRecord* AddImageFromProperties(IWorkbookApi* workbook, const IAnchorSheet* sheet,
                                                   std::unique_ptr<TParsedTokenList> formula, bool xlsx,
                                                   TEscherContainerRecord* parentGroup,
                                                   const TObjectProperties* properties, int32_t sheetIndex);

  // The record model's entry points (see TDrawing).
  int32_t AddImage(IWorkbookApi* workbook, const TSheet* sheet, int32_t sheetIndex, const plat::TBytes& picture,
                   int32_t imageType, const TImageProperties& properties) override;
  void SetHeaderFooterImage(int32_t section, int32_t position, const THeaderOrFooterImageProperties& properties,
                            const plat::TBytes& picture, int32_t imageType) override;

 private:
  std::unique_ptr<TEscherDrawingStream> stream_;
  bool attached_ = false;
  // The id for the next shape made (see TKeptShapeId); 0 for none.
  int64_t keptShapeId_ = 0;
  void Attach();
  // What an autoshape and a chart object share; a chart when chartObject is
  // set (chart is its chart, which may be none).
  TEscherClientDataRecord* AddShapeOrChart(IWorkbookApi* workbook, const IAnchorSheet* sheet, bool chartObject,
                                           std::unique_ptr<TDzvChart> chart, bool xlsx,
                                           TEscherContainerRecord* parentGroup, const TObjectProperties* properties,
                                           int32_t sheetIndex);
};

// The drawing groups and drawings of the record model.
extern TEngineModule DrawingRecordsModule;

}  // namespace dzv
