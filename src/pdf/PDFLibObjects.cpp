/*
 * Gives each object its number and per-class index when it is listed, and derives its resource
 * name and reference text from them. Also keeps page resource lists free of duplicates.
 */
#include "pdf/PDFLibObjects.h"

#include <algorithm>

namespace pdf {

std::string TDvxGeneralPDFLibObject::RefNameNotEscaped() const {
  std::string base = RefNameBase();
  return base.empty() ? base : base + std::to_string(FClassIndex);
}

std::string TDvxGeneralPDFLibObject::RefName() const { return "/" + RefNameNotEscaped(); }

std::string TDvxGeneralPDFLibObject::ReferenceText() const {
  std::string ref = std::to_string(FNumber) + " 0 R";
  return RefNameBase().empty() ? ref : RefName() + " " + ref;
}

void TDvxGeneralPDFLibXRefObjects::Add(std::unique_ptr<TDvxGeneralPDFLibObject> AObject) {
  auto entry = std::make_unique<TDvxGeneralPDFLibXRefObject>();
  if (AObject) {
    AObject->FNumber = static_cast<int32_t>(FItems.size());
    // typeid of the dereferenced object counts by dynamic class, so two fonts get indices 0 and 1
    // even with an image listed between them.
    AObject->FClassIndex = FClassCounts[std::type_index(typeid(*AObject))]++;
    AObject->FXRefObject = entry.get();
    entry->XRefObject = std::move(AObject);
  } else {
    // A null object still takes an index as a free entry, so the next object's number is one
    // higher.
    entry->XRefType = 'f';
  }
  FItems.push_back(std::move(entry));
}

void TDvxGeneralPDFLibXRefObjects::Clear() {
  FItems.clear();
  FClassCounts.clear();
}

void TDvxGeneralPDFLibPage::AddUnique(std::vector<TDvxGeneralPDFLibObject*>& list, TDvxGeneralPDFLibObject* obj) {
  if (obj && std::find(list.begin(), list.end(), obj) == list.end()) list.push_back(obj);
}

}  // namespace pdf
