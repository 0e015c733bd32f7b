/*
 * Converts between external link parts and the workbook's reference entries. ReadXlsxExternalLink
 * turns each child of an externalLink root into an entry through ReadExternalBook, ReadDdeLink or
 * ReadOleLink. Children it does not recognise are kept as raw XML on the entry read just before
 * them. WriteXlsxExternalLinks goes the other way through WriteExternalBook or WriteLink, choosing
 * by whether the entry has link text, and then writes the kept XML. The workbook part's
 * externalReference ids and the link parts' relationships share the numbering sheetCount + 4 +
 * entry index, so both writers must be given the same sheet count.
 */
#include "engine/xlsx/XlsxExternalLinks.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/biff8/CellRecords.h"
#include "engine/biff8/ExternNames.h"
#include "engine/biff8/RKNumbers.h"
#include "engine/biff8/References.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/NumberText.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxShared.h"

namespace dzv {

namespace {

constexpr char16_t kExternalLinkType[] =
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml";
// Relationship type used in place of the external link path type when a book's path is "#REF!", so
// that a missing path survives a read and write.
constexpr char16_t kPathMissingRelType[] =
    u"http://schemas.microsoft.com/office/2006/relationships/xlExternalLinkPath/xlPathMissing";
// Path given to a book whose relationship target yields an empty path; WriteExternalBook compares
// against it to choose the missing-path relationship.
constexpr char16_t kMissingPath[] = u"#REF!";
// Splits an entry's DDE/OLE link text: the part before it is the service or program id, the part
// after it is the topic or OLE target.
constexpr char16_t kLinkSeparator = u'\x03';
// Options of an external name.
constexpr uint16_t kAdvise = 0x0002;
constexpr uint16_t kPreferPicture = 0x0004;
constexpr uint16_t kOle = 0x0008;
constexpr uint16_t kIcon = 0x8000;

// Value of one hexadecimal digit, or -1 for any other character; ExternalLinkTargetToPath uses
// this to leave a "%" that is not followed by two digits as written.
int32_t HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Names of the sheetName children in document order, so index i is the sheet that sheetId i refers
// to; other children are skipped.
std::vector<plat::UString> ReadSheetNames(TOpenXmlReader& reader) {
  std::vector<plat::UString> names;
  ReadChildren(reader, [&] {
    if (reader.GetTagName() == u"sheetName") names.push_back(reader.GetAttribute(u"val"));
    reader.SkipTag();
  });
  return names;
}

// The cell record of a cached value by its type; null for a type that
// keeps nothing ("s", "inlineStr", others). An empty text is a blank.
TCellRecord* CachedValue(plat::UStringView type, const plat::UString& text, bool dates1904) {
  // The empty check comes first so that a cell without a v child, which is how a blank value is
  // written, reads back as a blank instead of failing to parse as a number.
  if (text.empty()) return type == u"inlineStr" ? nullptr : TBlankRecord::Shared();
  // Numbers that fit RK form are stored as RK records, the rest as full doubles.
  auto number = [](double value) -> TCellRecord* {
    uint32_t rk = 0;
    if (TryNumberToRK(value, rk)) return new TRKRecord(rk);
    return new TNumberRecord(value);
  };
  if (type.empty() || type == u"n") {
    double value = 0;
    // Parsing uses the invariant settings, so "1.5" reads the same in any locale; text that does
    // not parse raises core error 1 with the text.
    if (!plat::TryStrToFloat(text, GetInvariantFormatSettings().Active(), value)) DzvRaiseCoreError(1, {TVarRec(text)});
    return number(value);
  }
  if (type == u"b") {
    if (text == u"1" || text == u"true") return TBoolErrRecord::FromBoolean(true).release();
    if (text == u"0" || text == u"false") return TBoolErrRecord::FromBoolean(false).release();
    DzvRaiseCoreError(1, {TVarRec(text)});
  }
  // Date text becomes a serial number in the workbook's date system and is stored as a plain
  // number.
  if (type == u"d") return number(IsoTextToSerial(text, dates1904));
  if (type == u"e") return TBoolErrRecord::FromError(static_cast<uint8_t>(FormulaErrorFromText(text, true))).release();
  if (type == u"str") return new TxLabelRecord(text);
  return nullptr;
}

// The cached sheets of sheetDataSet; a sheet the entry does not have is
// skipped.
void ReadSheetDataSet(TOpenXmlReader& reader, TSupBookRecord& book, bool dates1904) {
  ReadChildren(reader, [&] {
    // A missing sheetId gives -1, which fails the range check, so the element is skipped.
    const int32_t sheet = reader.GetAttributeAsInt(u"sheetId", -1);
    if (reader.GetTagName() != u"sheetData" || sheet < 0 || sheet >= book.GetSheetCount()) return reader.SkipTag();
    TExternalSheetData* data = book.GetSheetData(sheet);
    if (data == nullptr) return reader.SkipTag();
    ReadChildren(reader, [&] {
      if (reader.GetTagName() != u"row") return reader.SkipTag();
      // Rows are 1-based in the part. A row without r becomes -1, and its cells are still read but
      // are dropped at the bounds check.
      const int32_t row = reader.GetAttributeAsInt(u"r", 0) - 1;
      int32_t col = -1;
      ReadChildren(reader, [&] {
        if (reader.GetTagName() != u"cell") return reader.SkipTag();
        const plat::UString ref = plat::Trim(reader.GetAttribute(u"r"));
        // A cell without r takes the column after the previous cell of this row, starting at 0; a
        // cell with r takes its reference's column less one.
        if (ref.empty()) {
          ++col;
        } else {
          col = TCellAddress::CreateFromText(ref).Col - 1;
        }
        const plat::UString type = reader.GetAttribute(u"t");
        plat::UString value;
        // The value is read before the bounds check, so the reader has always moved past the
        // cell's children when the lambda returns.
        ReadChildren(reader, [&] {
          if (reader.GetTagName() == u"v")
            value = reader.ReadElementText();
          else
            reader.SkipTag();
        });
        // Out-of-range cells are dropped silently rather than raising.
        if (row < 0 || row > kMaxXlsxRow || col < 0 || col > kMaxXlsxCol) return;
        if (TCellRecord* record = CachedValue(type, value, dates1904)) data->AddCell(row, col, record);
      });
    });
  });
}

std::unique_ptr<TSupBookRecord> ReadExternalBook(TOpenXmlReader& reader, bool dates1904) {
  const plat::UString relId = reader.GetRelAttribute(u"id");
  plat::UString path = ExternalLinkTargetToPath(reader.GetRelationshipTarget(relId));
  // An empty target is stored as "#REF!", which the writer turns back into a path-missing
  // relationship.
  if (path.empty()) path = kMissingPath;
  std::unique_ptr<TSupBookRecord> book = TSupBookRecord::CreateExternal(path, plat::UString());
  // Defined names are collected here and added only after all children are read, so they follow
  // the sheet names whatever the child order.
  std::vector<std::unique_ptr<TExternNameRecord>> names;
  ReadChildren(reader, [&] {
    const plat::UStringView tag = reader.GetTagName();
    if (tag == u"sheetNames") {
      book->AddSheetNames(ReadSheetNames(reader));
    } else if (tag == u"definedNames") {
      ReadChildren(reader, [&] {
        if (reader.GetTagName() == u"definedName") {
          const int32_t sheet = reader.GetAttributeAsInt(u"sheetId", -1);
          const plat::UString name = reader.GetAttribute(u"name");
          // The scope is sheetId + 1, and a missing or negative sheetId gives 0. For example,
          // sheetId 2 gives scope 3, which WriteExternalBook writes back as sheetId 2. Names that
          // are empty are dropped.
          if (!name.empty()) names.push_back(TExternNameRecord::CreateExternalName(std::max(sheet + 1, 0), name));
        }
        // Moves past the child whether or not it was used.
        reader.SkipTag();
      });
    } else if (tag == u"sheetDataSet") {
      // After sheetNames in the part: the sheets are known.
      ReadSheetDataSet(reader, *book, dates1904);
    } else {
      reader.SkipTag();
    }
  });
  for (auto& name : names) book->AddExternName(std::move(name));
  return book;
}

// The items of a DDE or OLE link.
template <typename F>
void ReadItems(TOpenXmlReader& reader, plat::UStringView list, plat::UStringView item, F&& add) {
  // Only children named list are entered. Each item with a non-empty name calls add while the
  // reader still stands on the item, so add can read the item's attributes.
  ReadChildren(reader, [&] {
    if (reader.GetTagName() != list) {
      reader.SkipTag();
      return;
    }
    ReadChildren(reader, [&] {
      if (reader.GetTagName() == item && !reader.GetAttribute(u"name").empty()) add();
      reader.SkipTag();
    });
  });
}

std::unique_ptr<TSupBookRecord> ReadDdeLink(TOpenXmlReader& reader) {
  std::unique_ptr<TSupBookRecord> link =
      TSupBookRecord::CreateDdeOle(reader.GetAttribute(u"ddeService"), reader.GetAttribute(u"ddeTopic"));
  ReadItems(reader, u"ddeItems", u"ddeItem", [&] {
    link->AddExternName(TExternNameRecord::CreateDdeItem(
        reader.GetAttribute(u"name"), reader.GetAttributeAsBool(u"ole", false),
        reader.GetAttributeAsBool(u"advise", false), reader.GetAttributeAsBool(u"preferPic", false)));
  });
  return link;
}

std::unique_ptr<TSupBookRecord> ReadOleLink(TOpenXmlReader& reader) {
  // An OLE link's second half is the path of its relationship target, and its first half is the
  // program id.
  const plat::UString path = ExternalLinkTargetToPath(reader.GetRelationshipTarget(reader.GetRelAttribute(u"id")));
  std::unique_ptr<TSupBookRecord> link = TSupBookRecord::CreateDdeOle(reader.GetAttribute(u"progId"), path);
  ReadItems(reader, u"oleItems", u"oleItem", [&] {
    link->AddExternName(TExternNameRecord::CreateOleItem(
        reader.GetAttribute(u"name"), reader.GetAttributeAsBool(u"icon", false),
        reader.GetAttributeAsBool(u"advise", false), reader.GetAttributeAsBool(u"preferPic", false)));
  });
  return link;
}

void WriteOptionFlag(TOpenXmlWriter& writer, plat::UStringView name, uint16_t options, uint16_t flag) {
  // A flag is written only when set, so an absent attribute reads back as false.
  if (options & flag) writer.WriteAttribute(name, u"1");
}

// The cached values: one sheetData per cached sheet of the entry that has
// cells, each cell with its reference, type and value.
void WriteSheetDataSet(TOpenXmlWriter& writer, const TSupBookRecord& book) {
  // With no sheet data at all, nothing is written, not even an empty sheetDataSet.
  if (!book.SheetData) return;
  writer.WriteStartElement2(u"sheetDataSet", true);
  // The loop is bounded by both the cached sheets and the sheet names, so every sheetId written is
  // a valid index into the names on reading.
  for (int32_t sheet = 0; sheet < book.SheetData->Count() && sheet < book.GetSheetCount(); ++sheet) {
    const TExternalSheetData* data = book.SheetData->Item(sheet);
    if (data == nullptr || data->Count() == 0) continue;
    writer.WriteStartElement2(u"sheetData", false);
    writer.WriteAttributeInt(u"sheetId", sheet);
    int32_t row = -1;
    // Cells arrive sorted, and a change of row closes the previous row element. For cells A1, B1
    // and A2, row 1 opens, takes two cells, and closes when A2 opens row 2.
    for (const auto& [at, record] : data->SortedCells()) {
      if (at.Row != row) {
        if (row >= 0) writer.WriteEndElement();
        row = at.Row;
        writer.WriteStartElement2(u"row", false);
        writer.WriteAttributeInt(u"r", row + 1);
      }
      TCellValue value;
      record->GetValue(nullptr, value);
      writer.WriteStartElement2(u"cell", false);
      writer.WriteAttribute(u"r", CellA1(at.Row, at.Col));
      if (value.IsBoolean()) {
        writer.WriteAttribute(u"t", u"b");
        writer.WriteElementString(u"v", value.GetAsBoolean() ? u"1" : u"0");
      } else if (value.IsError()) {
        writer.WriteAttribute(u"t", u"e");
        writer.WriteElementString(u"v", FormulaErrorText(value.GetAsError()));
      } else if (value.IsString()) {
        writer.WriteAttribute(u"t", u"str");
        writer.WriteElementString(u"v", value.GetAsString());
      } else if (value.IsNumber() || value.IsDateTime()) {
        writer.WriteElementNumber(u"v", value.GetAsNumber());
      }
      writer.WriteEndElement();
    }
    // Closes the last row, if any cell was written.
    if (row >= 0) writer.WriteEndElement();
    writer.WriteEndElement();
  }
  writer.WriteEndElement();
}

void WriteExternalBook(TOpenXmlWriter& writer, const TSupBookRecord& book) {
  writer.WriteStartElement2(u"externalBook", false);
  const plat::UString path = book.GetFileName();
  // The book's path is relationship 1 of the link part.
  const plat::UString relId = writer.GetRelId(1);
  // The "#REF!" path goes out with the path-missing type instead of being turned into a file
  // target.
  if (path == kMissingPath)
    writer.AddRelationship(kMissingPath, 1, relId, kPathMissingRelType);
  else
    writer.AddRelationship(ExternalLinkPathToTarget(path), 1, relId,
                           writer.Namespaces()[TOfficeNamespace::RelExternalLinkPath]);
  writer.WriteRelIdAttribute(u"id", 1);
  const int32_t sheets = book.GetSheetCount();
  if (sheets > 0) {
    writer.WriteStartElement2(u"sheetNames", false);
    for (int32_t i = 0; i < sheets; ++i) {
      writer.WriteStartElement2(u"sheetName", false);
      writer.WriteAttribute(u"val", book.GetSheetName(i, nullptr));
      writer.WriteEndElement();
    }
    writer.WriteEndElement();
  }
  if (book.ExternNames.Count() > 0) {
    writer.WriteStartElement2(u"definedNames", false);
    for (int32_t i = 0; i < book.ExternNames.Count(); ++i) {
      const TExternNameRecord& name = *book.ExternNames[i];
      writer.WriteStartElement2(u"definedName", false);
      writer.WriteAttribute(u"name", name.GetName());
      // Scope 0 means workbook-wide and writes no sheetId; scope n writes sheetId n - 1.
      if (name.GetSheetScope() > 0) writer.WriteAttributeInt(u"sheetId", name.GetSheetScope() - 1);
      writer.WriteEndElement();
    }
    writer.WriteEndElement();
  }
  WriteSheetDataSet(writer, book);
  writer.WriteEndElement();
}

void WriteLink(TOpenXmlWriter& writer, const TSupBookRecord& link, const plat::UString& text) {
  // An entry without items writes nothing, which leaves the part's root element empty.
  if (link.ExternNames.Count() == 0) return;
  // Without the separator, the whole text goes before and the part after is empty.
  const size_t separator = text.find(kLinkSeparator);
  const plat::UString before = text.substr(0, separator);
  const plat::UString after = separator == plat::UString::npos ? plat::UString() : text.substr(separator + 1);
  // The kind follows the first item: a DDE item makes a ddeLink, and anything else makes an
  // oleLink.
  if (link.ExternNames[0]->IsDdeItem()) {
    writer.WriteStartElement2(u"ddeLink", false);
    writer.WriteAttribute(u"ddeService", before);
    writer.WriteAttribute(u"ddeTopic", after);
    writer.WriteStartElement2(u"ddeItems", false);
    for (int32_t i = 0; i < link.ExternNames.Count(); ++i) {
      const TExternNameRecord& item = *link.ExternNames[i];
      writer.WriteStartElement2(u"ddeItem", false);
      writer.WriteAttribute(u"name", item.GetName());
      WriteOptionFlag(writer, u"ole", item.GetOptions(), kOle);
      WriteOptionFlag(writer, u"advise", item.GetOptions(), kAdvise);
      WriteOptionFlag(writer, u"preferPic", item.GetOptions(), kPreferPicture);
      writer.WriteEndElement();
    }
  } else {
    writer.WriteStartElement2(u"oleLink", false);
    // The OLE target goes out as stored, without passing through ExternalLinkPathToTarget.
    writer.AddRelationship(after, 1, writer.GetRelId(1), writer.Namespaces()[TOfficeNamespace::RelOleObject]);
    writer.WriteRelIdAttribute(u"id", 1);
    writer.WriteAttribute(u"progId", before);
    writer.WriteStartElement2(u"oleItems", false);
    for (int32_t i = 0; i < link.ExternNames.Count(); ++i) {
      const TExternNameRecord& item = *link.ExternNames[i];
      writer.WriteStartElement2(u"oleItem", false);
      writer.WriteAttribute(u"name", item.GetName());
      WriteOptionFlag(writer, u"icon", item.GetOptions(), kIcon);
      WriteOptionFlag(writer, u"advise", item.GetOptions(), kAdvise);
      WriteOptionFlag(writer, u"preferPic", item.GetOptions(), kPreferPicture);
      writer.WriteEndElement();
    }
  }
  // Closes the items list, then the link element.
  writer.WriteEndElement();
  writer.WriteEndElement();
}

}  // namespace

plat::UString ExternalLinkTargetToPath(plat::UStringView target) {
  constexpr plat::UStringView kFilePrefix = u"file:///";
  if (target.substr(0, kFilePrefix.size()) == kFilePrefix) target.remove_prefix(kFilePrefix.size());
  plat::UString path;
  for (size_t i = 0; i < target.size(); ++i) {
    if (target[i] == u'%' && i + 2 < target.size() && HexValue(target[i + 1]) >= 0 &&
        HexValue(target[i + 2]) >= 0) {
      path.push_back(static_cast<char16_t>(HexValue(target[i + 1]) * 16 + HexValue(target[i + 2])));
      i += 2;
    } else {
      path.push_back(target[i]);
    }
  }
  return path;
}

plat::UString ExternalLinkPathToTarget(plat::UStringView path) {
  const bool absolute = path.substr(0, 2) == u"\\\\" || (path.size() > 1 && path[1] == u':');
  plat::UString target = absolute ? u"file:///" : u"";
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char16_t c : path) {
    if (c == u' ' || c == u'#' || c == u'%' || c == u'^' || c == u'`' || c == u'{' || c == u'}') {
      target.push_back(u'%');
      // Every escaped character is below 0x80, so its two nibbles index kHex directly; a space,
      // 0x20, gives "%20".
      target.push_back(static_cast<char16_t>(kHex[c >> 4]));
      target.push_back(static_cast<char16_t>(kHex[c & 15]));
    } else if (c == u'\\' && !absolute) {
      target.push_back(u'/');
    } else {
      target.push_back(c);
    }
  }
  return target;
}

void ReadXlsxExternalLink(TOpenXmlReader& reader, TReferences& references, plat::UStringView relId,
                          bool dates1904) {
  // The part is found by relationship id from the main part, and every externalLink root in it is
  // read.
  reader.SelectMainRelatedPartById(relId);
  while (reader.NextTag()) {
    if (reader.IsEndTag()) continue;
    if (reader.GetTagName() != u"externalLink") {
      reader.SkipTag();
      continue;
    }
    // The entry that later unrecognised children attach to; it is reset for each root.
    TSupBookRecord* last = nullptr;
    ReadChildren(reader, [&] {
      const plat::UStringView tag = reader.GetTagName();
      std::unique_ptr<TSupBookRecord> entry;
      if (tag == u"externalBook") {
        entry = ReadExternalBook(reader, dates1904);
      } else if (tag == u"ddeLink") {
        entry = ReadDdeLink(reader);
      } else if (tag == u"oleLink") {
        entry = ReadOleLink(reader);
      } else {
        // Kept with the entry read last (before any: dropped); what names
        // other parts by relationship id cannot be written back.
        const plat::UString xml = reader.ReadOuterXml();
        if (last != nullptr && xml.find(u"/relationships\"") == plat::UString::npos)
          last->AddKeptPart(std::make_unique<TFutureStorageRecord>(xml));
      }
      if (entry) {
        // last points at the object handed to the references, so later kept XML attaches to it.
        last = entry.get();
        references.AddSupBook(std::move(entry));
      }
    });
  }
}

bool IsWrittenExternalLink(const TReferences& references, int32_t index) {
  const TSupBookRecord& entry = *references.SupBooks[index];
  return !entry.IsLocal() && !entry.IsAddIn() && entry.IsExternalLink();
}

void WriteXlsxExternalReferences(TOpenXmlWriter& writer, const TReferences& references, int32_t sheetCount) {
  writer.WriteStartElement2(u"externalReferences", true);
  for (int32_t i = 0; i < references.SupBooks.Count(); ++i) {
    if (!IsWrittenExternalLink(references, i)) continue;
    writer.WriteStartElement2(u"externalReference", false);
    // Index i counts every entry, skipped ones included, so the id matches the relationship that
    // WriteXlsxExternalLinks adds for the same entry.
    writer.WriteRelIdAttribute(u"id", sheetCount + 4 + i);
    writer.WriteEndElement();
  }
  writer.WriteEndElement();
}

void WriteXlsxExternalLinks(TOpenXmlWriter& writer, const TReferences& references, int32_t sheetCount) {
  for (int32_t i = 0; i < references.SupBooks.Count(); ++i) {
    if (!IsWrittenExternalLink(references, i)) continue;
    const TSupBookRecord& entry = *references.SupBooks[i];
    // The part number is the entry's index plus one, so skipped entries leave gaps in the
    // numbering.
    writer.CreatePart(u"/xl/externalLinks/externalLink" + plat::IntToStr(i + 1) + u".xml", kExternalLinkType);
    writer.AddPartRelationship(u"/xl/workbook.xml", writer.Namespaces()[TOfficeNamespace::RelExternalLink],
                               sheetCount + 4 + i);
    writer.WriteStartMainDocument(u"externalLink", true);
    // Empty link text marks a workbook entry; any other text marks a DDE or OLE link.
    const plat::UString link = entry.GetDdeOleLink();
    if (link.empty())
      WriteExternalBook(writer, entry);
    else
      WriteLink(writer, entry, link);
    // Kept children go after the entry element, where they were read. Only records that hold raw
    // XML are written.
    for (int32_t k = 0; k < entry.KeptParts.Count(); ++k)
      if (const auto* kept = dynamic_cast<const TFutureStorageRecord*>(entry.KeptParts[k]))
        writer.WriteRaw(kept->Text());
    writer.WriteEndDocument();
  }
}

}  // namespace dzv
