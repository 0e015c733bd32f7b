/*
 * Reads and writes NOTE records (a cell comment's position, flags, object id and author) and links
 * each note to its comment shape in the sheet's Escher drawing. A note finds its shape by object
 * id through the drawing's object cache and takes it only when its OBJ type is 25; the anchor,
 * text box and OPT record are then reached through that shape's container. A note on a copied
 * sheet has ShapeToCopy set until CopyShape copies the shape with the pending offsets and takes
 * the new object id, and DeleteShape leaves such notes alone. BindShape keeps a relative anchor
 * rectangle that RestorePosition puts back before GetAnchor returns the anchor.
 */
#include "engine/drawingrecords/NoteRecords.h"

#include <algorithm>

#include "engine/biff8/Sheet.h"
#include "engine/core/Biff8Strings.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {
// The fixed part of a NOTE body is four 16-bit fields (row, column, flags, object id) before the
// author string.
constexpr int32_t kFixedSize = 8;
// The object type of a comment's shape.
constexpr int32_t kCommentObjType = 25;
}  // namespace

// An empty author is saved as "a", and a longer name is cut to MaxCommentAuthorLen units; with a
// limit of L, a name of L+5 characters keeps its first L.
plat::UString NoteAuthorToSave(plat::UStringView author) {
  if (author.empty()) return u"a";
  const auto keep = std::min<size_t>(author.size(), DzvConsts::MaxCommentAuthorLen);
  return plat::UString(author.substr(0, keep));
}

// try_emplace gives a new name the current Count() as its index and appends it, while a repeated
// name keeps its first index and is not appended: adding "x", "y", "x" gives x at 0, y at 1 and a
// list of two.
void TNoteAuthorList::Add(const plat::UString& author) {
  if (index_.try_emplace(author, Count()).second) authors_.push_back(author);
}

// A name that was never added raises ERangeError instead of returning a sentinel.
int32_t TNoteAuthorList::IndexOf(const plat::UString& author) const {
  const auto found = index_.find(author);
  if (found == index_.end()) throw plat::ERangeError("Author not in the list");
  return found->second;
}

// Row and column come from the record's first two 16-bit fields; flags, object id and author come
// from the note that TBaseNoteRecord::Create parses.
TNoteData ReadNoteRecord(const TxBaseRecord& record) {
  const std::unique_ptr<TBaseNoteRecord> read = TBaseNoteRecord::Create(record);
  TNoteData note;
  note.Row = record.GetUInt16(0);
  note.Col = record.GetUInt16(2);
  note.Flags = read->Grbit;
  note.ObjId = read->IdObj;
  note.Author = read->Author;
  return note;
}

plat::TBytes NoteRecordBody(const TNoteData& note) {
  const TExcelString author(2, NoteAuthorToSave(note.Author), false);
  // The body is zero-filled, so the single byte after the author string stays 0.
  plat::TBytes body(kFixedSize + author.TotalSize() + 1, 0);
  // Writes little-endian, so 0x0123 becomes the bytes 0x23 then 0x01.
  const auto put16 = [&](int32_t pos, int32_t value) {
    body[pos] = static_cast<uint8_t>(value & 0xFF);
    body[pos + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  };
  put16(0, note.Row);
  put16(2, note.Col);
  put16(4, note.Flags);
  put16(6, note.ObjId);
  author.CopyToBytes(body, kFixedSize);
  return body;
}

// Notes come out in the list's ForEach order.
std::vector<TNoteData> NotesOf(const TNoteList& list) {
  std::vector<TNoteData> out;
  list.ForEach([&](int32_t row, int32_t col, const TBaseNoteRecord& note) {
    out.push_back(TNoteData{row, col, note.Grbit, note.IdObj, note.Author});
  });
  return out;
}

// Authors are added as GetAuthorForSave gives them, so the indexes match the saved text, and
// repeated authors share one index.
TNoteAuthorList BuildAuthorList(const TNoteList& list) {
  TNoteAuthorList authors;
  list.ForEach([&](int32_t, int32_t, const TBaseNoteRecord& note) { authors.Add(note.GetAuthorForSave()); });
  return authors;
}

// The index counts notes in ForEach order, and only that note changes; a negative or too-large
// index raises once the walk ends.
void SetNoteAuthor(TNoteList& list, int32_t index, plat::UStringView author) {
  int32_t seen = 0;
  bool set = false;
  list.ForEach([&](int32_t, int32_t, TBaseNoteRecord& note) {
    if (seen++ != index) return;
    note.Author = plat::UString(author);
    set = true;
  });
  if (!set) throw plat::ERangeError("Note index out of range");
}

namespace {

// Only an Escher drawing with an object cache can resolve an id; any other drawing gives null.
TEscherClientDataRecord* ClientDataOf(const TDrawing& drawing, int32_t objId) {
  const auto* escher = dynamic_cast<const TEscherDrawing*>(&drawing);
  if (escher == nullptr || !escher->Stream().DwgCache().ObjCache) return nullptr;
  return escher->Stream().DwgCache().ObjCache->FindById(objId);
}

std::unique_ptr<TBaseNoteRecord> CreateNote() { return std::make_unique<TNoteRecord>(); }

}  // namespace

// Sets CreateNote as the factory of TBaseNoteRecord; UninstallNoteRecords clears it again.
void InstallNoteRecords() { TBaseNoteRecord::SetFactory(&CreateNote); }
void UninstallNoteRecords() { TBaseNoteRecord::SetFactory(nullptr); }

TNoteRecord::TNoteRecord() = default;
TNoteRecord::~TNoteRecord() = default;

// Client data found by id whose object is not a comment (type other than 25) is rejected, so an id
// that names another kind of shape gives null.
TEscherClientDataRecord* TNoteRecord::FindShape(const TDrawing& drawing) const {
  TEscherClientDataRecord* data = ClientDataOf(drawing, IdObj);
  const auto* obj = data != nullptr ? dynamic_cast<const TMsObj*>(data->ClientData.get()) : nullptr;
  return obj != nullptr && obj->GetObjType() == kCommentObjType ? data : nullptr;
}

TEscherImageAnchorRecord* TNoteRecord::FindAnchor(const TDrawing& drawing) const {
  TEscherClientDataRecord* data = FindShape(drawing);
  const auto* shape = data != nullptr ? dynamic_cast<const TEscherSpContainerRecord*>(data->Parent) : nullptr;
  return shape != nullptr ? dynamic_cast<TEscherImageAnchorRecord*>(shape->ClientAnchor) : nullptr;
}

// Returns the first text box in the shape's container that carries client data.
TEscherClientTextBoxRecord* TNoteRecord::GetClientTextBox(const TDrawing& drawing) const {
  const TEscherClientDataRecord* data = FindShape(drawing);
  if (data == nullptr || data->Parent == nullptr) return nullptr;
  const TEscherContainerRecord& shape = *data->Parent;
  for (int32_t i = 0; i < shape.ContainedRecords.Count(); ++i)
    if (auto* box = dynamic_cast<TEscherClientTextBoxRecord*>(shape.ContainedRecords[i]); box && box->ClientData)
      return box;
  return nullptr;
}

TEscherOPTRecord* TNoteRecord::GetOPT(const TDrawing& drawing) const {
  const TEscherClientDataRecord* data = FindShape(drawing);
  const auto* shape = data != nullptr ? dynamic_cast<const TEscherSpContainerRecord*>(data->Parent) : nullptr;
  return shape != nullptr ? dynamic_cast<TEscherOPTRecord*>(shape->OPT) : nullptr;
}

TClientAnchor TNoteRecord::GetAnchor(TDrawing& drawing, const TSheet& sheet, int32_t row, int32_t col) {
  const TEscherImageAnchorRecord* anchor = FindAnchor(drawing);
  if (anchor == nullptr) return TClientAnchor();
  // A kept relative rectangle is put back on the anchor before the anchor is read, so the result
  // follows the current row and column sizes.
  RestorePosition(drawing, sheet, row, col);
  return anchor->GetAnchor();
}

void TNoteRecord::SetText(const TDrawing& drawing, const TRichString& text, IWorkbookApi* workbook) {
  // Does nothing when the comment shape has no client text box.
  if (GetClientTextBox(drawing) == nullptr) return;
  TRichString copy = text;
  TSheetDrawingObjects::SetTextInContainer(FindShape(drawing)->Parent, copy, nullptr, workbook);
}

void TNoteRecord::BindShape(TDrawing& drawing, const TSheet& sheet, int32_t row, int32_t col) {
  // A copied sheet's note names the shape its drawing copied.
  ShapeToCopy = false;
  // Cleared first so that a note with an absolute anchor, or with no anchor at all, keeps no
  // position.
  KeptPosition.reset();
  TEscherImageAnchorRecord* anchor = FindAnchor(drawing);
  if (anchor == nullptr) return;
  anchor->NoteAnchor = true;
  if (anchor->Absolute) return;
  const TSheetAnchorSizes sizes(sheet);
  // The rectangle is measured from the cell at row and column with the sheet's current sizes.
  KeptPosition = std::make_unique<TAbsoluteAnchorRect>(anchor->GetRelativeRect(sizes, row, col));
}

void TNoteRecord::RestorePosition(TDrawing& drawing, const TSheet& sheet, int32_t row, int32_t col) {
  if (!KeptPosition) return;
  TEscherImageAnchorRecord* anchor = FindAnchor(drawing);
  if (anchor == nullptr) return;
  const TSheetAnchorSizes sizes(sheet);
  // Writes the kept rectangle back using the sheet's current sizes, so rows or columns resized
  // since BindShape move the anchor and the rectangle stays the same.
  anchor->SetRelativeRect(*KeptPosition, sizes, row, col);
}

namespace {

// The top-level record of data's shape among the drawing's shapes; message
// 20 when it is not there.
TEscherRecord* RootInDrawing(TEscherClientDataRecord& data) {
  TEscherSpgrContainerRecord* patriarch = data.Patriarch();
  TEscherRecord* root = data.FindRoot();
  // The root must be a direct child of the patriarch, must not be the patriarch itself, and must
  // be in its record list.
  if (patriarch == nullptr || root == nullptr || root == static_cast<TEscherRecord*>(patriarch) ||
      root->Parent != patriarch || patriarch->ContainedRecords.IndexOf(root) < 0)
    DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  return root;
}

}  // namespace

void TNoteRecord::DeleteShape(TDrawing& drawing) {
  // A copy waiting for its shape names its source's shape.
  if (ShapeToCopy) return;
  TEscherClientDataRecord* data = FindShape(drawing);
  if (data == nullptr) return;
  TEscherRecord* root = RootInDrawing(*data);
  // Removing the top-level record takes the client data, the text box and the anchor with it.
  data->Patriarch()->ContainedRecords.Remove(root);
}

void TNoteRecord::CopyShape(TDrawing& drawing, TSheetInfo* sheetInfo) {
  if (!ShapeToCopy) return;
  TEscherClientDataRecord* data = FindShape(drawing);
  // A note without a shape (a damaged file) is copied as it is.
  if (data == nullptr) {
    ShapeToCopy = false;
    return;
  }
  // Called only for its check: it raises when the shape is not a top-level shape of the drawing.
  RootInDrawing(*data);
  // Each shape copy gets a stamp of its own, so the links of an earlier
  // copy are not taken for this one's.
  if (sheetInfo != nullptr) sheetInfo->NextSourceObjectNumber();
  // The shape is copied with the pending offsets, and the note takes the object id of the copy.
  auto* copied = dynamic_cast<TEscherClientDataRecord*>(data->CopyDwg(CopyRowOffset, CopyColOffset, sheetInfo));
  if (copied == nullptr || !copied->ClientData) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  IdObj = copied->ClientData->GetId();
  ShapeToCopy = false;
  // The offsets are reset so that a later copy does not apply them again.
  CopyRowOffset = CopyColOffset = 0;
}

TRichString TNoteRecord::GetRichText(const TDrawing& drawing) const {
  const TEscherClientTextBoxRecord* box = GetClientTextBox(drawing);
  // A note without a text box gives an empty rich string.
  return box != nullptr ? box->Txo().Text : TRichString();
}

std::unique_ptr<TBaseRecord> TNoteRecord::ShallowClone() const {
  auto copy = std::make_unique<TNoteRecord>();
  CopyFieldsTo(*copy);
  // The kept rectangle is cloned, so each note owns its own.
  if (KeptPosition) copy->KeptPosition = KeptPosition->Clone();
  return copy;
}

// Uses the same lookup as ClientDataOf but skips the comment-type check and returns plain text;
// any missing step gives an empty string.
plat::UString NoteText(const TDrawing& drawing, int32_t objId) {
  const auto* escher = dynamic_cast<const TEscherDrawing*>(&drawing);
  if (escher == nullptr || !escher->Stream().DwgCache().ObjCache) return {};
  const TEscherClientDataRecord* data = escher->Stream().DwgCache().ObjCache->FindById(objId);
  if (data == nullptr || data->Parent == nullptr) return {};
  // The comment's text is in the text box beside the object data.
  const TEscherContainerRecord& shape = *data->Parent;
  for (int32_t i = 0; i < shape.ContainedRecords.Count(); ++i) {
    const auto* box = dynamic_cast<const TEscherClientTextBoxRecord*>(shape.ContainedRecords[i]);
    if (box != nullptr && box->ClientData) return box->Txo().Text.GetValue();
  }
  return {};
}

}  // namespace dzv
