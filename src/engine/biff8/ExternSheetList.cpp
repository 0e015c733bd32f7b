/*
 * Keeps the 3-D sheet targets met while loading older formats, and the raw EXTERNSHEET texts of
 * one-sheet documents. AddLocal and AddExtern reuse a matching entry's position or append a new
 * entry. Entries are never removed, so positions handed to formulas stay valid until RegisterAll
 * turns each entry into a reference through its own Register. The in-file list answers add-in,
 * self-reference, file and sheet questions by index, giving false or empty text when the index is
 * off the list.
 */
#include "engine/biff8/ExternSheetList.h"

#include "engine/biff8/References.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

bool TExternSheetLocalEntry::MatchesLocal(int32_t firstSheet, int32_t lastSheet) const {
  return FirstSheet == firstSheet && LastSheet == lastSheet;
}

int32_t TExternSheetLocalEntry::Register(int32_t sheetCount, TReferences& references) const {
  return references.GetLocalExternSheetRange(sheetCount, FirstSheet, LastSheet);
}

bool TExternSheetExternEntry::MatchesExtern(plat::UStringView fileName, plat::UStringView firstSheet,
                                            plat::UStringView lastSheet) const {
  return plat::SameText(FileName, fileName) && plat::SameText(FirstSheet, firstSheet) &&
         plat::SameText(LastSheet, lastSheet);
}

int32_t TExternSheetExternEntry::Register(int32_t, TReferences& references) const {
  return references.GetExternalExternSheet(FileName, FirstSheet, LastSheet);
}

int32_t TExternSheetList::AddLocal(int32_t firstSheet, int32_t lastSheet) {
  // A linear search, so a repeated target gets the position it had the first time.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->MatchesLocal(firstSheet, lastSheet)) return static_cast<int32_t>(i);
  items_.push_back(std::make_unique<TExternSheetLocalEntry>(firstSheet, lastSheet));
  return Count() - 1;
}

int32_t TExternSheetList::AddExtern(const plat::UString& fileName, const plat::UString& firstSheet,
                                    const plat::UString& lastSheet) {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->MatchesExtern(fileName, firstSheet, lastSheet)) return static_cast<int32_t>(i);
  items_.push_back(std::make_unique<TExternSheetExternEntry>(fileName, firstSheet, lastSheet));
  return Count() - 1;
}

const TExternSheetEntry& TExternSheetList::Items(int32_t position) const {
  if (position < 0 || position >= Count()) RaiseIndexOutOfBounds();
  return *items_[static_cast<size_t>(position)];
}

void TExternSheetList::RegisterAll(int32_t sheetCount, TReferences& references, bool checkPositions) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const int32_t index = items_[static_cast<size_t>(i)]->Register(sheetCount, references);
    if (checkPositions && index != i) DzvRaiseXlsError(XlsMsg::InternalError);
  }
}

bool TExternSheetInFileEntry::IsAddIn() const {
  // An add-in text starts with the code character 0x01 followed by a colon.
  return Text.size() >= 2 && Text[0] == 0x01 && Text[1] == u':';
}

bool TExternSheetInFileEntry::IsSelfReference() const {
  // Only a text of exactly one character, 0x02 or 0x00, is a self reference; longer texts never
  // are.
  return Text.size() == 1 && (Text[0] == 0x02 || Text[0] == 0x00);
}

plat::UString TExternSheetInFileEntry::FileName() const {
  if (Text.empty()) return plat::UString();
  // A first character above 9 is taken as part of the name rather than a leading code, so the text
  // is returned whole.
  if (Text[0] > 9) return Text;
  return Text.substr(1);
}

plat::UString TExternSheetInFileEntry::SheetName() const {
  // Example: text 0x01 then C:\dir\Book.xls gives the file name C:\dir\Book.xls. Cutting after the
  // last backslash, slash or colon leaves Book.xls, and cutting at the last dot leaves Book. Texts
  // under two characters, self references among them, give empty.
  if (Text.size() < 2) return plat::UString();
  plat::UString name = FileName();
  const size_t slash = name.find_last_of(u"\\/:");
  if (slash != plat::UString::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != plat::UString::npos) name.erase(dot);
  return name;
}

const TExternSheetInFileEntry* TExternSheetInFileList::Find(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

bool TExternSheetInFileList::IsAddIn(int32_t index) const {
  const auto* e = Find(index);
  return e && e->IsAddIn();
}

bool TExternSheetInFileList::IsSelfReference(int32_t index) const {
  const auto* e = Find(index);
  return e && e->IsSelfReference();
}

plat::UString TExternSheetInFileList::FileName(int32_t index) const {
  const auto* e = Find(index);
  return e ? e->FileName() : plat::UString();
}

plat::UString TExternSheetInFileList::SheetName(int32_t index) const {
  const auto* e = Find(index);
  return e ? e->SheetName() : plat::UString();
}

}  // namespace dzv
