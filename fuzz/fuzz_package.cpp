// The package reader: content types and relationships, then the document
// part and every internal part it relates to, each read as XML.
// fuzz-seeds: tests/data/numfmt

#include "FuzzInput.h"
#include "engine/containers/PackageReader.h"
#include "engine/containers/XmlReader.h"
#include "platform/rtl/Exception.h"

namespace {

void ReadPart(dzv::TPackageReader& package, plat::UStringView name) {
  try {
    auto part = package.GetPart(name);
    dzv::TXmlReader xml(part->GetStream());
    while (xml.NextTag()) {
    }
  } catch (const plat::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  try {
    dzv::TPackageReader package(stream);
    plat::UString root = package.GetRootTarget(
        u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");
    if (root.empty()) root = u"/xl/workbook.xml";
    ReadPart(package, root);
    const plat::UString folder = root.substr(0, root.rfind(u'/') + 1);
    for (const auto& relationship : package.GetPartRelationships(root).Items())
      if (relationship.TargetMode == 0)
        ReadPart(package, relationship.Target.starts_with(u'/') ? relationship.Target : folder + relationship.Target);
  } catch (const plat::Exception&) {
  }
  return 0;
}
