#pragma once
// The parts of an .xlsx sheet that the model does not read (drawings, VML
// drawings, comments, tables, background pictures, embedded objects and
// controls), kept as read with the sheet elements that name them and
// written back on save: the elements in their place with new relationship
// ids, the parts renamed by the writer's part naming.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/biff8/XlsxSaveTrace.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TFutureStorage;
class TOpenXmlReader;
class TOpenXmlWriter;
class TPartsAndRelationships;
class TSheet;
class TWorkbook;
struct TXlsxTable;

// Places of the kept sheet elements, in the order a sheet part holds them.
enum class TXlsxKeptElement : int32_t {
  Drawing = 0,
  LegacyDrawing,
  LegacyDrawingHF,
  DrawingHF,
  Picture,
  OleObjects,
  Controls,
  TableParts,
};

struct TXlsxKeptSheetParts {
  struct TElement {
    TXlsxKeptElement Place;
    plat::UString Xml;  // outer XML as read
  };
  std::vector<TElement> Elements;
  // The part trees of the sheet part's relationships, with their ids as read.
  std::vector<std::unique_ptr<TPartsAndRelationships>> Parts;

  // Children of a comments part other than the authors and the comments,
  // written back after the comments.
  std::unique_ptr<TFutureStorage> CommentsKept;

  TXlsxKeptSheetParts();
  ~TXlsxKeptSheetParts();
  bool Empty() const { return Elements.empty() && Parts.empty() && !CommentsKept; }
  // The tables of the table parts, read when first asked for; once read
  // they are what a save writes.
  mutable std::shared_ptr<std::vector<TXlsxTable>> Tables;
};

// The place of a sheet child kept with its parts; false for other names.
bool XlsxKeptElementPlace(plat::UStringView localName, TXlsxKeptElement& place);
// Keeps the element the reader stands on and moves past it; only the first
// element of a place is kept.
void ReadXlsxKeptSheetElement(TOpenXmlReader& reader, TSheet& sheet, TXlsxKeptElement place);
// With the sheet part current, after its elements: keeps the trees of its
// relationships that nothing reads. Hyperlinks and printer settings are
// read by the frame; pivot tables, slicers and timelines are read by
// their own readers.
void ReadXlsxKeptSheetParts(TOpenXmlReader& reader, TSheet& sheet);

// Takes the kept elements of a place out of the sheet, with the kept parts
// they name (once the model holds what they said).
void DropXlsxKeptSheetElements(TSheet& sheet, TXlsxKeptElement place);

// The sheet's kept background picture ("picture" and the image part it
// names) into its background record, when the image is of a known type;
// false when nothing was read.
bool ReadXlsxSheetBackground(TSheet& sheet);

// A kept relationship type in the conformance class of the package written.
plat::UString XlsxKeptRelationshipType(plat::UStringView type, bool strict);

// Any kept part or element on the sheet.
bool HasXlsxKeptSheetParts(const TSheet& sheet);
// The note of an .xls save, which has no records for the kept parts: what
// they are (tables by name) and the sheet; empty when nothing is kept.
plat::UString XlsxKeptSheetPartsNote(const TSheet& sheet, const plat::UString& sheetName);

// The tables of the sheet's kept table parts, in the order of the parts;
// parts that do not read as tables are passed over. Valid while the sheet
// keeps its parts.
const std::vector<TXlsxTable>& XlsxSheetTables(const TSheet& sheet);
// The same to change; null when the sheet keeps no parts.
std::vector<TXlsxTable>* EditXlsxSheetTables(TSheet& sheet);
// Takes the table at index out of the sheet with its part and the part's
// related parts.
void DeleteXlsxSheetTable(TSheet& sheet, size_t index);
// Adds a table to the sheet, with a part of its own, under a name free in
// the workbook (numbered when another table or a defined name holds it),
// which the workbook's table names then hold. Answers that name.
plat::UString AddXlsxSheetTable(TSheet& sheet, TXlsxTable table);
// After a package is read: the workbook's table names hold the name of
// every table of every sheet and its highest id; a table whose name an
// earlier table or a defined name holds takes a free one.
void RegisterXlsxBookTables(TWorkbook& book);
// The sheets' tables follow range operations and answer the names' checks.
void InstallXlsxSheetTables();
void UninstallXlsxSheetTables();


// Writes the kept elements and parts of the sheets of one package. Part
// names are counted per kind over the whole package, so no two sheets
// write the same name.
class TXlsxKeptSheetPartsWriter {
 public:
  explicit TXlsxKeptSheetPartsWriter(TOpenXmlWriter& writer);
  ~TXlsxKeptSheetPartsWriter();

  // The next number of a kind of part (prefix "/xl/media/image" and the
  // like), counted over the whole package with the kept parts' names.
  int32_t NextPartNumber(plat::UStringView prefix);
  // Numbers 1 to count of the prefix are taken (the stored pictures'
  // media parts).
  void ReserveNumbers(plat::UStringView prefix, int32_t count);
  // Inside the sheet part, after the breaks: the kept elements in their
  // order, their relationship ids numbered on from relCounter (the numbers
  // the sheet part used so far). Parts no element names number on after
  // them. An element naming an id without a kept part is left out and
  // traced. With writeOwn, the sheet writes the places it holds in its
  // model (legacy drawing, header and footer drawing, background picture,
  // embedded objects, controls): the function is called at each of these
  // places in order, given the last number used and answering the last one
  // it used; kept elements of those places and unnamed kept VML parts are
  // left out. With ownComments the kept comments parts are. Answers the
  // last number used.
  int32_t WriteElements(const TSheet& sheet, int32_t relCounter,
                        const std::function<int32_t(TXlsxKeptElement, int32_t)>& writeOwn = nullptr,
                        bool ownComments = false);
  // Kept part trees with the parts they refer to, related from sourcePart
  // under their ids as read.
  void WriteTrees(plat::UStringView sourcePart, const std::vector<std::unique_ptr<TPartsAndRelationships>>& trees);
  // After the sheet part is closed: the parts under the numbers
  // WriteElements gave them.
  void WriteParts(plat::UStringView sheetPart);
  // A kept part tree related from sourcePart under relId, named by its kind.
  void WriteTree(plat::UStringView relId, plat::UStringView sourcePart, const TPartsAndRelationships& parts);

 private:
  plat::UString PartName(const TPartsAndRelationships& parts, plat::UStringView sourcePart);
  // A table part's bytes written from the model, with an id no earlier
  // table of the package took.
  std::shared_ptr<const std::vector<uint8_t>> UniqueTable(const TPartsAndRelationships& parts);

  TOpenXmlWriter& w_;
  std::map<plat::UString, int32_t> counters_;
  // Ids of the tables written so far.
  std::set<int32_t> tableIds_;
  // The sheet WriteElements wrote, whose table parts WriteParts writes.
  const TSheet* sheet_ = nullptr;
  // The current sheet's parts with their new numbers, in writing order.
  std::vector<std::pair<const TPartsAndRelationships*, int32_t>> pending_;
};

}  // namespace dzv
