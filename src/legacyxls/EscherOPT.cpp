/*
 * Builds and maintains a shape property table: 6-byte entries (an id word and a value dword),
 * counted by the instance, followed by complex data whose lengths are the values of the entries
 * with the complex bit. Entries with the blip bit and without the complex bit hold a 1-based index
 * into the picture store. The record keeps the store entries it references, holds one reference on
 * each, records where each value sits, and registers with the drawing's blip list. On save, each
 * value is rewritten from its entry's current store position. Copying, replacing and destroying
 * keep the reference counts balanced.
 */
#include "legacyxls/EscherOPT.h"

#include <cstring>

#include "legacyxls/EscherAnchor.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/Ole2File.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {

namespace escheropt {

constexpr uint16_t BlipBit = 0x4000;
constexpr uint16_t ComplexBit = 0x8000;
// Strips both flag bits, leaving the property number.
constexpr uint16_t IdMask = 0x3FFF;
constexpr uint16_t ShapeNameProp = 0x0380;

struct TProp {
  uint16_t Id;
  uint32_t Value;
};

// A table of fixed properties followed by optional complex data.
std::unique_ptr<TEscherOPTRecord> Build(std::initializer_list<TProp> props, const plat::TBytes& complex,
                                        TEscherDwgGroupCache* g, TEscherDwgCache* d, TEscherContainerRecord* p) {
  const size_t n = props.size();
  // The instance holds the entry count, with version 3 in the low bits. The size is 6 bytes per
  // entry plus the complex bytes: 4 entries and a 12-byte name give 36.
  const size_t size = 6 * n + complex.size();
  auto r = std::make_unique<TEscherOPTRecord>(
      TEscherRecordHeader{static_cast<uint16_t>(n << 4 | 3), escher::Opt, static_cast<uint32_t>(size)}, g, d, p);
  size_t at = 0;
  for (const TProp& prop : props) {
    SetWord(r->Data, at, prop.Id);
    SetCardinal(r->Data, at + 2, prop.Value);
    at += 6;
  }
  // Complex bytes follow the last fixed entry directly.
  if (!complex.empty()) std::memcpy(r->Data.data() + at, complex.data(), complex.size());
  return r;
}

}  // namespace escheropt

TEscherOPTRecord::TEscherOPTRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                                   TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent),
      FShape(dynamic_cast<TEscherSpContainerRecord*>(aParent)) {
  // Only a property table whose parent is a shape container becomes that shape's Opt.
  if (FShape) FShape->Opt = this;
}

TEscherOPTRecord::~TEscherOPTRecord() {
  // References are released only while the drawing cache still exists.
  if (LiveCache()) ReleaseBlips();
  if (FShape && FShape->Opt == this) FShape->Opt = nullptr;
}

void TEscherOPTRecord::ReleaseBlips() {
  std::vector<TEscherBSERecord*> blips;
  // Both vectors are emptied before any Release runs, so the record keeps no pointer to a released
  // entry.
  blips.swap(BlipPtr);
  BlipPos.clear();
  for (TEscherBSERecord* b : blips) TEscherBSERecord::Release(b);
  // Leaves the blip list only if it held a picture, since it joined only on its first one.
  if (!blips.empty())
    if (TEscherDwgCache* c = LiveCache(); c && c->Blip) c->Blip->Remove(this);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataImg(const plat::TBytes& aPict,
                                                                      TXlsImgTypes aPicType, plat::UStringView PicName,
                                                                      TEscherDwgGroupCache* aDwgGroupCache,
                                                                      TEscherDwgCache* aDwgCache,
                                                                      TEscherContainerRecord* aParent) {
  // The name is stored as UTF-16 with a terminating zero, 2 bytes per character plus 2. The limit
  // keeps that size within 32 bits; for example, a 5-character name gives 12 bytes, which becomes
  // the complex entry's value.
  if (PicName.size() > 0x3FFFFFF0u) RaiseXls(msg::ErrLogicalError);
  plat::TBytes name(2 * PicName.size() + 2, 0);
  for (size_t i = 0; i < PicName.size(); ++i) SetWord(name, 2 * i, static_cast<uint16_t>(PicName[i]));
  auto r = escheropt::Build({{0x4104, 0},
                             {0xC105, static_cast<uint32_t>(name.size())},
                             {0x01BF, 0x00010000},
                             {0x03BF, 0x00080000}},
                            name, aDwgGroupCache, aDwgCache, aParent);
  // The first entry has the blip bit and holds 0 until the store index is known. Blip values are
  // 1-based, so index 0 is written as 1.
  const int32_t at = r->AddBlip(aPict, aPicType);
  SetCardinal(r->Data, 2, static_cast<uint32_t>(at + 1));
  // The reference AddBlip counted is the table's from here on.
  TEscherBSERecord* bse = r->DwgGroupCache->BStore->Entry(at + 1);
  // With a blip list, AfterCreate re-reads the table, records the entry and its offset, and joins
  // the list. Otherwise the pointer and offset 2 are recorded here. Either way, the single AddRef
  // from AddBlip is the one held.
  if (r->DwgCache && r->DwgCache->Blip) {
    r->AfterCreate();
  } else {
    r->BlipPtr.push_back(bse);
    r->BlipPos.push_back(2);
  }
  r->MarkLoaded();
  return r;
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::GroupCreateFromData(TEscherDwgGroupCache* aDwgGroupCache,
                                                                        TEscherDwgCache* aDwgCache,
                                                                        TEscherContainerRecord* aParent) {
  auto r = escheropt::Build({{0x00BF, 0x00080008}, {0x0181, 0x08000009}, {0x01C0, 0x08000040}}, {}, aDwgGroupCache,
                            aDwgCache, aParent);
  r->AfterCreate();
  r->MarkLoaded();
  return r;
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataNote(TEscherDwgGroupCache* aDwgGroupCache,
                                                                       TEscherDwgCache* aDwgCache,
                                                                       TEscherContainerRecord* aParent) {
  auto r = escheropt::Build({{0x0080, 0},
                             {0x00BF, 0x00080008},
                             {0x0158, 0},
                             {0x0181, 0x08000050},
                             {0x0183, 0x08000050},
                             {0x01BF, 0x00110010},
                             {0x0201, 0},
                             {0x023F, 0x00030003},
                             {0x03BF, 0x000A0002}},
                            {}, aDwgGroupCache, aDwgCache, aParent);
  r->AfterCreate();
  r->MarkLoaded();
  return r;
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataAutoFilter(TEscherDwgGroupCache* aDwgGroupCache,
                                                                             TEscherDwgCache* aDwgCache,
                                                                             TEscherContainerRecord* aParent) {
  auto r = escheropt::Build({{0x007F, 0x01040104}, {0x00BF, 0x00080008}, {0x01FF, 0x00080000}, {0x03BF, 0x00020000}},
                            {}, aDwgGroupCache, aDwgCache, aParent);
  r->AfterCreate();
  r->MarkLoaded();
  return r;
}

void TEscherOPTRecord::AfterCreate() {
  // Without a blip list, nothing is collected, and the shape name is not read either.
  if (!DwgCache || !DwgCache->Blip) return;
  const uint32_t n = Instance();
  // Complex data starts after the fixed entries. complexOfs advances by each complex entry's value
  // to find where the next complex block starts.
  const uint64_t entriesEnd = 6ull * n;
  uint64_t complexOfs = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = 6 * static_cast<size_t>(i);
    if (at + 6 > static_cast<size_t>(TotalDataSize)) RaiseXls(msg::ErrLoadingEscher);
    const uint16_t id = GetWord(Data, at);
    const uint32_t value = GetCardinal(Data, at + 2);
    if ((id & escheropt::BlipBit) && !(id & escheropt::ComplexBit)) {
      TEscherBStoreRecord* store = DwgGroupCache ? DwgGroupCache->BStore : nullptr;
      // A blip value must be a valid 1-based store index; 0 or anything past the entry count makes
      // the file invalid.
      if (!store || value < 1 || value > static_cast<uint32_t>(store->EntryCount())) RaiseXls(msg::ErrExcelInvalid);
      // The count stored in the entry already holds this reference.
      BlipPtr.push_back(store->Entry(static_cast<int32_t>(value)));
      BlipPos.push_back(static_cast<uint32_t>(at + 2));
      // The record joins the blip list once, on its first picture.
      if (BlipPtr.size() == 1) DwgCache->Blip->Add(this);
    }
    if ((id & escheropt::IdMask) == escheropt::ShapeNameProp && value >= 2) {
      const uint64_t from = entriesEnd + complexOfs;
      if (from + value <= static_cast<uint64_t>(TotalDataSize)) {
        // The value counts bytes including the terminating zero, so 12 gives 5 characters. A name
        // reaching past the data is skipped.
        const size_t chars = value / 2 - 1;
        FShapeName.resize(chars);
        for (size_t c = 0; c < chars; ++c) FShapeName[c] = static_cast<char16_t>(GetWord(Data, from + 2 * c));
      }
    }
    if (id & escheropt::ComplexBit) complexOfs += value;
  }
}

int32_t TEscherOPTRecord::AddBlip(const plat::TBytes& aPict, TXlsImgTypes aPicType) {
  TEscherBStoreRecord* store = DwgGroupCache ? DwgGroupCache->BStore : nullptr;
  if (!store) RaiseAssertion(u"BStore can't be nil", u"EscherRecords");
  // An identical picture already in the store can be shared instead of added. The AddRef counts
  // this record's reference, and the 0-based position in the store is returned.
  TEscherBSERecord* bse = store->ShareOrInsert(ConvertGraphicToBSE(aPict, aPicType, DwgGroupCache, DwgCache));
  bse->AddRef();
  return store->FContainedRecords.IndexOf(bse);
}

void TEscherOPTRecord::SaveToStream(TOle2File& DataStream, TBreakList& BreakList) {
  if (BlipPtr.size() != BlipPos.size()) RaiseXls(msg::ErrLogicalError);
  // Values are rewritten from each entry's current store position, so saved indexes follow the
  // store as it is at save time.
  for (size_t i = 0; i < BlipPtr.size(); ++i) SetCardinal(Data, BlipPos[i], static_cast<uint32_t>(BlipPtr[i]->BStorePos));
  TEscherDataRecord::SaveToStream(DataStream, BreakList);
}

std::unique_ptr<TEscherRecord> TEscherOPTRecord::DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs,
                                                          int32_t ColOfs, IAnchorSheet* dSheet) {
  std::unique_ptr<TEscherRecord> copy = TEscherDataRecord::DoCopyTo(NewDwgCache, RowOfs, ColOfs, dSheet);
  auto* opt = static_cast<TEscherOPTRecord*>(copy.get());
  // The copy links to its own parent shape, not the source's.
  opt->FShape = dynamic_cast<TEscherSpContainerRecord*>(opt->FParent);
  if (opt->FShape) opt->FShape->Opt = opt;
  opt->BlipPtr = BlipPtr;
  opt->BlipPos = BlipPos;
  opt->FShapeName = FShapeName;
  // The copy shares the same store entries and holds one more reference on each. It joins the new
  // drawing's blip list only when the source took part in one too.
  for (TEscherBSERecord* b : opt->BlipPtr) b->AddRef();
  if (DwgCache && DwgCache->Blip && !opt->BlipPtr.empty() && NewDwgCache && NewDwgCache->Blip)
    NewDwgCache->Blip->Add(opt);
  return copy;
}

TEscherClientAnchorRecord* TEscherOPTRecord::Anchor() const {
  if (!Patriarch()) return nullptr;
  // The anchor belongs to the outermost shape container reached by FindRoot; there is none without
  // a patriarch.
  auto* root = dynamic_cast<TEscherSpContainerRecord*>(const_cast<TEscherOPTRecord*>(this)->FindRoot());
  return root ? root->ClientAnchor : nullptr;
}

int32_t TEscherOPTRecord::Row() const { return GetAnchor().Row1; }
int32_t TEscherOPTRecord::Col() const { return GetAnchor().Col1; }

TClientAnchor TEscherOPTRecord::GetAnchor() const {
  TEscherClientAnchorRecord* a = Anchor();
  // Without an anchor, the default TClientAnchor is returned.
  return a ? a->GetAnchor() : TClientAnchor{};
}

void TEscherOPTRecord::SetAnchor(const TClientAnchor& aAnchor, IAnchorSheet* sSheet) {
  if (TEscherClientAnchorRecord* a = Anchor()) a->SetAnchor(aAnchor, sSheet);
}

void TEscherOPTRecord::GetImageFromStream(plat::TStream& Data, TXlsImgTypes& DataType) const {
  // The image operations need exactly one picture reference.
  if (BlipPtr.size() != 1) RaiseXls(msg::ErrProcessingEscher);
  BlipPtr.front()->SaveGraphicToStream(Data, DataType);
}

void TEscherOPTRecord::ChangeRef(TEscherBSERecord* aBSE) {
  if (BlipPtr.size() != 1) RaiseXls(msg::ErrProcessingEscher);
  // Giving the same entry leaves the counts untouched. Otherwise the new entry gains a reference
  // before the old one is released.
  if (aBSE == BlipPtr.front()) return;
  aBSE->AddRef();
  TEscherBSERecord* old = BlipPtr.front();
  BlipPtr.front() = aBSE;
  TEscherBSERecord::Release(old);
}

void TEscherOPTRecord::ReplaceImg(const plat::TBytes& Data, TXlsImgTypes DataType) {
  if (BlipPtr.size() != 1) RaiseXls(msg::ErrProcessingEscher);
  TEscherBStoreRecord* store = DwgGroupCache ? DwgGroupCache->BStore : nullptr;
  if (!store) RaiseAssertion(u"BStore can't be nil", u"EscherRecords");
  // The picture is shared or inserted first, and ChangeRef then takes this record's reference on
  // it.
  ChangeRef(store->ShareOrInsert(ConvertGraphicToBSE(Data, DataType, DwgGroupCache, DwgCache)));
}

}  // namespace legacyxls
