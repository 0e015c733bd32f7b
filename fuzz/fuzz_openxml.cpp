// The OpenXML reader over a package: the main part, styles and shared
// strings, every sheet through its relationship, each tag's dispatch name,
// attribute values in the reader's conversions, kept XML and kept part
// trees, at both file-format levels so AlternateContent takes both roads.
// fuzz-seeds: tests/data/xlsx

#include "FuzzInput.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "platform/rtl/Exception.h"

namespace {

// Reads tags up to the end of the current part. Because the budget is decremented before it is
// tested, at most 99999 tags are handled.
void Walk(dzv::TOpenXmlReader& reader) {
  int32_t budget = 100000;
  while (reader.NextTag() && --budget > 0) {
    // End tags carry no attributes worth reading, so they are passed over.
    if (reader.IsEndTag()) continue;
    (void)reader.GetTagName();
    // A malformed attribute throws. The exception is caught per tag, so the walk goes on with the
    // next one.
    try {
      (void)reader.GetAttributeAsPercent(u"val", 0);
      (void)reader.GetAttributeAsCoordinate(u"x", 0);
      (void)reader.GetAttributeAsRangeList(u"sqref", false);
      (void)reader.GetAttributeAsBool(u"b", false);
    } catch (const plat::Exception&) {
    }
    if (reader.GetLocalName() == u"extLst") {
      dzv::TFutureStorageRecord kept(reader.ReadOuterXml());
      (void)kept;
    }
  }
}

// The same stream serves both format levels, so it is rewound before each read.
void ReadPackage(plat::TMemoryStream& stream, dzv::TSpreadsheetFormat level) {
  stream.SetPosition(0);
  bool strict = false;
  auto reader = dzv::TOpenXmlReader::CreateForPackage(stream, strict, true, false, 0, u"fuzz.xlsx", nullptr, true);
  if (reader->IsNotPackage()) return;
  reader->PushFileFormat(level);
  bool macros = false, isTemplate = false;
  reader->SelectMainPart(macros, isTemplate);
  std::vector<plat::UString> sheets;
  // This first pass over the main part collects each sheet's relationship id. It also reads the
  // parts behind every oleObject.
  while (reader->NextTag()) {
    if (!reader->IsEndTag() && reader->GetLocalName() == u"sheet") sheets.push_back(reader->GetRelAttribute(u"id"));
    if (!reader->IsEndTag() && reader->GetLocalName() == u"oleObject") {
      try {
        (void)reader->ReadPartsAndRelationships(reader->GetRelAttribute(u"id"));
      } catch (const plat::Exception&) {
      }
    }
  }
  reader->SelectStylesPart();
  Walk(*reader);
  reader->SelectSharedStringsPart();
  Walk(*reader);
  // The main part is selected again before each sheet, so each id is looked up from it. If the
  // sheet throws, PopPart is not reached.
  for (const plat::UString& id : sheets) {
    reader->SelectMainPart(macros, isTemplate);
    try {
      reader->SelectPartByRelId(id, reader->Namespaces()[dzv::TOfficeNamespace::SpreadsheetMain]);
      Walk(*reader);
      reader->PopPart();
    } catch (const plat::Exception&) {
    }
  }
  (void)reader->GetRelatedPartsExcept(reader->MainDocumentPath(), u"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  // Each level is read in its own try, so a failure at the first still lets the second run.
  for (auto level : {dzv::TSpreadsheetFormat::v2007, dzv::TSpreadsheetFormat::v2013}) {
    try {
      ReadPackage(stream, level);
    } catch (const plat::Exception&) {
    }
  }
  return 0;
}
