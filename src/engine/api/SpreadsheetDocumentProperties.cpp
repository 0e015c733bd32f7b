// Document properties and linked files (slots 229 to 235, 237 is in
// DzvSpreadsheet.cpp, 584 and 585): the standard properties held in memory
// (core and extended sets, from an xlsx file or set here) ahead of those of
// the property streams kept from an opened compound file, the custom
// properties, and the file names of the external workbooks.

#include <algorithm>
#include <array>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/WorkbookOwners.h"
#include "engine/biff8/References.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FileProps.h"
#include "engine/containers/OleProperties.h"
#include "engine/containers/Ole2File.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace spreadsheet_document_properties {
namespace {

// Added to ids from the document summary stream to keep them apart from summary ids; for example,
// id 14 there becomes 0x1000D, the Manager entry of kFields.
constexpr int32_t kDocumentSummaryBase = 0xFFFF;
constexpr int32_t kParamIndex = 23;  // "Index"
// Stream names of the kept compound file, whose first character is 0x05.
constexpr char16_t kSummaryStream[] = u"\x05" u"SummaryInformation";
constexpr char16_t kDocumentSummaryStream[] = u"\x05" u"DocumentSummaryInformation";

// A standard property and where the workbook holds it in memory.
struct TPropertyField {
  // The id in the same numbering as kDocumentSummaryBase gives; each entry sets exactly one of
  // Core and Extended.
  int32_t Id;
  plat::UString TCoreFileProps::*Core;
  plat::UString TExtendedFileProps::*Extended;
};

// In the order slot 230 lists them.
constexpr std::array<TPropertyField, 17> kFields = {{
    {0x10001, &TCoreFileProps::Category, nullptr},
    {0x1001A, &TCoreFileProps::ContentStatus, nullptr},
    {4, &TCoreFileProps::Creator, nullptr},
    {8, &TCoreFileProps::LastModifiedBy, nullptr},
    {6, &TCoreFileProps::Description, nullptr},
    {5, &TCoreFileProps::Keywords, nullptr},
    {9, &TCoreFileProps::Revision, nullptr},
    {0x1001C, &TCoreFileProps::Version, nullptr},
    {3, &TCoreFileProps::Subject, nullptr},
    {2, &TCoreFileProps::Title, nullptr},
    {12, &TCoreFileProps::Created, nullptr},
    {13, &TCoreFileProps::Modified, nullptr},
    {11, &TCoreFileProps::LastPrinted, nullptr},
    {18, &TCoreFileProps::Application, nullptr},
    {0x1000D, nullptr, &TExtendedFileProps::Manager},
    {0x1000E, nullptr, &TExtendedFileProps::Company},
    {7, nullptr, &TExtendedFileProps::Template},
}};

// Returns nullptr for an id outside the table, such as any id of a custom property.
const TPropertyField* FindField(int32_t id) {
  for (const TPropertyField& field : kFields)
    if (field.Id == id) return &field;
  return nullptr;
}

// The ids slot 230 may be restricted to.
bool IsUsualId(int32_t id) {
  // Ids 9, 11, 13 and 18 are in kFields but are not counted as usual.
  return (id >= 2 && id <= 8) || id == 12 || id == 0x10001 || id == 0x1000D || id == 0x1000E || id == 0x1001A ||
         id == 0x1001C;
}

// One section of a property stream of the kept compound file; empty when
// the stream is missing or cannot be read.
TOle2Properties LoadKeptSection(const plat::TBytes& container, bool documentSummary, int32_t section) {
  TOle2Properties properties;
  if (container.empty()) return properties;
  try {
    plat::TMemoryStream stream(container);
    TOle2File ole(stream);
    if (ole.SelectStream(documentSummary ? kDocumentSummaryStream : kSummaryStream, true))
      properties.Load(ole, documentSummary, section);
  } catch (const plat::Exception&) {
    // Any plat::Exception while reading yields the same empty set as a missing stream.
    properties = TOle2Properties();
  }
  return properties;
}

}  // namespace
}  // namespace spreadsheet_document_properties

namespace sdp = spreadsheet_document_properties;

TExtendedFileProps& TDzvSpreadsheet::ExtendedFileProps() {
  // Created from the owners on first use and kept from then on.
  if (!fileProps_->ExtendedProps) fileProps_->ExtendedProps = GetExtendedFileProps(*owners_);
  return *fileProps_->ExtendedProps;
}

plat::UString TDzvSpreadsheet::GetFilePropertyText(int32_t id) {
  if (const sdp::TPropertyField* field = sdp::FindField(id)) {
    // An in-memory set wins even when its field is empty; the kept streams are read only when the
    // set holding that field does not exist, or for ids outside the table.
    if (field->Core && fileProps_->CoreProps) return (*fileProps_->CoreProps).*field->Core;
    if (field->Extended && fileProps_->ExtendedProps) return (*fileProps_->ExtendedProps).*field->Extended;
  }
  return GetDocumentProperty(id);
}

std::vector<int32_t> TDzvSpreadsheet::GetUsedPropertyIds(bool onlyUsual) {
  std::vector<int32_t> ids;
  auto add = [&](int32_t id) {
    if (!onlyUsual || sdp::IsUsualId(id)) ids.push_back(id);
  };
  const TCoreFileProps* core = fileProps_->CoreProps.get();
  const TExtendedFileProps* extended = fileProps_->ExtendedProps.get();
  // Once either in-memory set exists, only they are listed, in kFields order, and the kept streams
  // are ignored.
  if (core || extended) {
    for (const sdp::TPropertyField& field : sdp::kFields) {
      // A core field counts as unused when only the extended set exists, and the other way round.
      const plat::UString* text = field.Core ? (core ? &(core->*field.Core) : nullptr)
                                             : (extended ? &(extended->*field.Extended) : nullptr);
      if (text && !text->empty()) add(field.Id);
    }
    return ids;
  }
  // Section 0 of the summary stream first, then of the document summary stream, whose ids are
  // shifted by kDocumentSummaryBase.
  for (const bool documentSummary : {false, true}) {
    const TOle2Properties set = sdp::LoadKeptSection(keptContainer_, documentSummary, 0);
    for (const auto& [id, value] : set.Properties())
      if (!set.GetPropertyText(id).empty()) add(documentSummary ? id + sdp::kDocumentSummaryBase : id);
  }
  return ids;
}

void TDzvSpreadsheet::SetFilePropertyText(int32_t id, const plat::UString& text) {
  CheckActiveSheet();
  // Both sets are created before the id is looked up, so even an unknown id leaves them in place
  // and later reads take only the in-memory values.
  TCoreFileProps& core = CoreFileProps();
  TExtendedFileProps& extended = ExtendedFileProps();
  const sdp::TPropertyField* field = sdp::FindField(id);
  if (!field) return;
  if (field->Core)
    core.*field->Core = text;
  else
    extended.*field->Extended = text;
  // These four ids also raise their flag in the core set, marking that the value was given here.
  if (id == 8) core.LastModifiedBySet = true;
  if (id == 12) core.CreatedSet = true;
  if (id == 13) core.ModifiedSet = true;
  if (id == 18) core.ApplicationSet = true;
}

// The user-defined properties of the kept file's document summary stream
// (its second section), once: a dictionary and at least one value besides.
void TDzvSpreadsheet::LoadCustomProperties() {
  // Runs once: a set created earlier, including by SetCustomProperty, stops the kept stream from
  // ever being read.
  if (fileProps_->CustomProps) return;
  const TOle2Properties set = sdp::LoadKeptSection(keptContainer_, true, 1);
  // Property 0 holds the name dictionary; without it and at least one value there is nothing to
  // name.
  if (set.Properties().size() < 2 || !set.Properties().contains(0)) return;
  auto custom = std::make_unique<TCustomFileProps>();
  for (const TOleProperty& entry : set.GetValues(0)) {
    // Only named entries with a non-empty name and an id that fits int32_t are taken.
    if (!entry.IsName || entry.String.empty() || entry.Id < 0 || entry.Id > INT32_MAX) continue;
    const auto found = set.Properties().find(static_cast<int32_t>(entry.Id));
    if (found == set.Properties().end() || found->second.Values.empty()) continue;
    plat::UString text;
    const int32_t type = OleValueToText(found->second, text);
    if (type == 5) continue;
    custom->Add(entry.String, {}, text, type, {}, static_cast<int32_t>(entry.Id));
  }
  fileProps_->CustomProps = std::move(custom);
}

TDocumentCustomProperty TDzvSpreadsheet::GetCustomProperty(const plat::UString& name) {
  LoadCustomProperties();
  TDocumentCustomProperty property;
  if (!fileProps_->CustomProps || !fileProps_->CustomProps->TryGetByName(name, property))
    return TDocumentCustomProperty::Empty();
  return property;
}

void TDzvSpreadsheet::SetCustomProperty(const plat::UString& name, int32_t type, const plat::UString& value,
                                        int32_t propertyId) {
  // No LoadCustomProperties here, so setting a property first means the kept custom properties are
  // never loaded.
  if (!fileProps_->CustomProps) fileProps_->CustomProps = std::make_unique<TCustomFileProps>();
  fileProps_->CustomProps->SetProperty(name, type, propertyId, value);
}

std::vector<plat::UString> TDzvSpreadsheet::GetCustomPropertyNames() {
  LoadCustomProperties();
  return fileProps_->CustomProps ? fileProps_->CustomProps->GetNames() : std::vector<plat::UString>();
}

void TDzvSpreadsheet::RemoveDocumentProperties() {
  CheckActiveSheet();
  fileProps_->Clear();
  // The two property streams are also cut from the kept container, so their old values cannot be
  // read again.
  if (!keptContainer_.empty())
    keptContainer_ = KeptContainerWithout(keptContainer_, {sdp::kSummaryStream, sdp::kDocumentSummaryStream});
}

// ---- linked files ----

namespace spreadsheet_document_properties {
namespace {

// The external book at a 1-based position counted without the entry of the
// workbook itself.
TSupBookRecord& LinkedBook(TReferences& references, int32_t index) {
  int32_t self = -1;
  for (int32_t i = 0; i < references.SupBooks.Count(); ++i)
    if (references.SupBooks[i]->IsLocal()) {
      self = i;
      break;
    }
  // The local book is skipped; for books [A, self, B], index 1 gives position 0 (A) and index 2
  // gives position 2 (B); without a local book, index - 1 is used.
  const int32_t position = self >= 0 && index - 1 >= self ? index : index - 1;
  return *references.SupBooks[position];
}

}  // namespace
}  // namespace spreadsheet_document_properties

plat::UString TDzvSpreadsheet::GetLinkedFileName(int32_t index) {
  // 1-based index checked against the linked file count before the book is looked up.
  CheckParameterRange(index, 1, GetLinkedFileCount(), sdp::kParamIndex);
  return sdp::LinkedBook(model_->Globals->References, index).GetFileName();
}

void TDzvSpreadsheet::SetLinkedFileName(int32_t index, const plat::UString& fileName) {
  CheckParameterRange(index, 1, GetLinkedFileCount(), sdp::kParamIndex);
  sdp::LinkedBook(model_->Globals->References, index).SetFileName(fileName);
}

}  // namespace dzv
