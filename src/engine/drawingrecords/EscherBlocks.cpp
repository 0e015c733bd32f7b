// The property tables new drawing objects start with: one fixed block of
// properties per kind of object, decoded into a new table, and for the
// objects that show a picture the picture's store entry and settings.

#include <span>

#include "engine/core/ByteRoutines.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/EscherOPT.h"

namespace dzv {

namespace {

// One property of a block, six bytes once encoded: the 16-bit word, then the 32-bit value.
struct TBlockEntry {
  uint16_t Word;  // property id, 0x4000 for a picture reference
  // Written as given, except for picture references and, when a picture is given, the shape flags.
  uint32_t Value;
};

// Every entry with this word gets the picture reference counted from 1 instead of its Value, which
// is 0 in each block; only the picture, ActiveX and OLE object blocks hold one.
constexpr uint16_t kPib = 0x4104;
// Only the OLE object block holds this word, so shapeBools changes no other block.
constexpr uint16_t kShapeBoolsProp = 0x033F;

// Three entries with the reference first; CreateFromDataImg decodes it with the picture added to
// the store.
constexpr TBlockEntry kPictureBlock[] = {{kPib, 0}, {0x01BF, 0x00010000}, {0x03BF, 0x00080000}};
// Nine entries and no picture reference; this and the other blocks without one are decoded exactly
// as listed.
constexpr TBlockEntry kCommentBlock[] = {{0x0080, 0},          {0x00BF, 0x00080008}, {0x0158, 0},
                                         {0x0181, 0x08000050}, {0x0183, 0x08000050}, {0x01BF, 0x00110010},
                                         {0x0201, 0},          {0x023F, 0x00030003}, {0x03BF, 0x000A0002}};
constexpr TBlockEntry kAutoShapeBlock[] = {{0x00BF, 0x00080008}, {0x01BF, 0x00110010}};
constexpr TBlockEntry kGroupBlock[] = {{0x0004, 0}, {0x007F, 0x00040004}, {0x03BF, 0}};
constexpr TBlockEntry kDrawingGroupBlock[] = {{0x00BF, 0x00080008}, {0x0181, 0x08000009}, {0x01C0, 0x08000040}};
constexpr TBlockEntry kAutoFilterBlock[] = {
    {0x007F, 0x01040104}, {0x00BF, 0x00080008}, {0x01FF, 0x00080000}, {0x03BF, 0x00020000}};
constexpr TBlockEntry kCheckBoxBlock[] = {{0x007F, 0x01000100}, {0x0080, 0},          {0x0085, 1},
                                          {0x008B, 2},          {0x00BF, 0x001A0008}, {0x017F, 0x00290029},
                                          {0x0181, 0x08000041}, {0x01BF, 0x00100000}, {0x01C0, 0x08000040},
                                          {0x01FF, 0x00080000}};
constexpr TBlockEntry kButtonBlock[] = {{0x007F, 0x01000100}, {0x0080, 0},          {0x0085, 1},
                                        {0x008B, 2},          {0x00BF, 0x001A0008}, {0x0181, 0x08000043},
                                        {0x0183, 0x08000043}, {0x01BF, 0x00110011}, {0x01C0, 0x08000040},
                                        {0x03BF, 0x00080008}};
constexpr TBlockEntry kGroupBoxBlock[] = {{0x007F, 0x01000100}, {0x0080, 0},          {0x0085, 1},
                                          {0x008B, 2},          {0x00BF, 0x001A0008}, {0x01BF, 0x00100000},
                                          {0x01C0, 0x08000040}, {0x01FF, 0x00080008}};
constexpr TBlockEntry kComboBoxBlock[] = {
    {0x007F, 0x01000100}, {0x0085, 1}, {0x00BF, 0x00080008}, {0x01C0, 0x08000040}, {0x01FF, 0x00080000}};
constexpr TBlockEntry kListBoxBlock[] = {
    {0x007F, 0x01000100}, {0x00BF, 0x00080008}, {0x01C0, 0x08000040}, {0x01FF, 0x00080000}};
constexpr TBlockEntry kLabelBlock[] = {{0x007F, 0x01000100}, {0x0080, 0},          {0x0085, 1},
                                       {0x008B, 2},          {0x00BF, 0x001A0008}, {0x0181, 0x08000041},
                                       {0x01BF, 0x00100000}, {0x01C0, 0x08000040}, {0x01FF, 0x00080000}};
constexpr TBlockEntry kSpinnerBlock[] = {{0x007F, 0x01040104}, {0x00BF, 0x00080008}, {0x01C0, 0x08000040}};
constexpr TBlockEntry kChartBlock[] = {{0x007F, 0x01040104}, {0x00BF, 0x00080008}, {0x0181, 0x0800004E},
                                       {0x01BF, 0x00100010}, {0x03BF, 0x00020000}};
// The reference is the second entry; CreateFromDataActiveX decodes the block with its picture.
constexpr TBlockEntry kActiveXBlock[] = {{0x00BF, 0x00080008}, {kPib, 0},           {0x010B, 1},
                                         {0x0181, 0x08000009}, {0x0183, 0x08000009}, {0x01FF, 0x00080000}};
// The one block out of id order: the line flags come before the line colour.
constexpr TBlockEntry kOleObjectBlock[] = {{0x00BF, 0x00080008}, {kPib, 0},           {0x010B, 1},
                                           {0x0181, 0x08000041}, {0x0183, 0x08000041}, {0x01FF, 0x00080008},
                                           {0x01C0, 0x08000040}, {kShapeBoolsProp, 0x00100010}};

// A table decoded from block; the picture reference takes pibValue and the
// shape flags (when the block has them) shapeBools.
std::unique_ptr<TEscherOPTRecord> MakeFromBlock(std::span<const TBlockEntry> block, TEscherDwgGroupCache* groupCache,
                                                TEscherDwgCache* dwgCache, TEscherContainerRecord* parent,
                                                const plat::TBytes* picture = nullptr, int32_t pictureType = 0,
                                                uint32_t shapeBools = 0x00100010) {
  // Example: the picture block has n = 3, so the header is made with 3 and a data size of 18
  // bytes, and the buffer below holds 18 bytes.
  const int32_t n = static_cast<int32_t>(block.size());
  auto record = std::make_unique<TEscherOPTRecord>(TEscherRecordHeader::Make(3, n, kEscherOPTId, 6LL * n), groupCache,
                                                   dwgCache, parent);
  // Stays 0 without a picture, so a reference entry decoded without one holds 0.
  uint32_t pib = 0;
  if (picture != nullptr) {
    // AddBlip puts the picture in the store and returns its position there counted from 0; the
    // reference counts from 1, so position 4 gives 5.
    const int32_t index = record->AddBlip(*picture, pictureType);
    pib = static_cast<uint32_t>(index) + 1;
    // The table's load below counts its reference.
    static_cast<TEscherBSERecord*>(groupCache->BStore->ContainedRecords[index])->HandOverToLoad();
  }
  // Entry i fills bytes 6i to 6i + 5: the word at 6i, the value at 6i + 2; the third entry of the
  // picture block starts at 12, its value at 14.
  plat::TBytes bytes(static_cast<size_t>(6 * n));
  for (int32_t i = 0; i < n; ++i) {
    const TBlockEntry& e = block[static_cast<size_t>(i)];
    uint32_t value = e.Value;
    if (e.Word == kPib) value = pib;
    // Without a picture the block's own value stays, so shapeBools is ignored for tables made with
    // none.
    if (e.Word == kShapeBoolsProp && picture != nullptr) value = shapeBools;
    BytesSetUInt16(bytes, 6LL * i, e.Word);
    BytesSetUInt32(bytes, 6LL * i + 2, value);
  }
  // The properties are filled by decoding the bytes built above rather than by setters.
  record->LoadFromBytes(bytes);
  return record;
}

}  // namespace

// Null gives default-constructed settings. PreferRelativeResize takes the properties'
// PreferRelativeSize.
TNewPictureSettings TNewPictureSettings::From(const TBaseImageProperties* p) {
  TNewPictureSettings s;
  if (p == nullptr) return s;
  s.FileName = p->FileName;
  s.TransparentColor = p->TransparentColor;
  s.Brightness = p->Brightness;
  s.Contrast = p->Contrast;
  s.Gamma = p->Gamma;
  s.PreferRelativeResize = p->PreferRelativeSize;
  s.LockAspectRatio = p->LockAspectRatio;
  s.BiLevel = p->BiLevel;
  s.Grayscale = p->Grayscale;
  s.CropArea = p->CropArea;
  return s;
}

// Marks the table with PictureDefault and writes the file name, shape name, transparent colour,
// brightness, contrast, gamma and crop area unconditionally.
void TEscherOPTRecord::ApplyPictureSettings(const TNewPictureSettings& settings, const plat::UString& shapeName) {
  PictureDefault = true;
  SetPictureFileName(settings.FileName);
  SetShapeName(shapeName);
  SetTransparentColor(settings.TransparentColor);
  SetBrightness(settings.Brightness);
  SetContrast(settings.Contrast);
  SetGamma(settings.Gamma);
  // The two resize flags are written only when off, BiLevel and Grayscale only when on; otherwise
  // the table keeps what its block decoded.
  if (!settings.PreferRelativeResize) SetPreferRelativeResize(false);
  if (!settings.LockAspectRatio) SetLockAspectRatio(false);
  if (settings.BiLevel) SetBiLevel(true);
  if (settings.Grayscale) SetGrayscale(true);
  SetCropArea(settings.CropArea);
  // Set after the setters, so the loaded size the table records covers the properties they added.
  LoadedDataSize = TotalDataSize;
}

// The picture block is decoded with the picture added to the store, then the settings are applied
// under shapeName.
std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataImg(const plat::TBytes& picture, int32_t pictureType,
                                                                      const TNewPictureSettings& settings,
                                                                      TEscherContainerRecord* parent,
                                                                      TEscherDwgCache* dwgCache,
                                                                      TEscherDwgGroupCache* groupCache,
                                                                      const plat::UString& shapeName) {
  auto r = MakeFromBlock(kPictureBlock, groupCache, dwgCache, parent, &picture, pictureType);
  r->ApplyPictureSettings(settings, shapeName);
  return r;
}

// The same steps with the ActiveX block, which holds no shape flags, so shapeBools plays no part.
std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataActiveX(
    const plat::TBytes& picture, int32_t pictureType, const TNewPictureSettings& settings,
    TEscherContainerRecord* parent, TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache,
    const plat::UString& shapeName) {
  auto r = MakeFromBlock(kActiveXBlock, groupCache, dwgCache, parent, &picture, pictureType);
  r->ApplyPictureSettings(settings, shapeName);
  return r;
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataOleObject(
    const plat::TBytes& picture, int32_t pictureType, const TNewPictureSettings& settings,
    TEscherContainerRecord* parent, TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache, bool oleIcon,
    const plat::UString& shapeName) {
  // oleIcon picks the shape-flag value: the block's own value when set, 0 when not; the picture
  // and settings go as for pictures.
  auto r = MakeFromBlock(kOleObjectBlock, groupCache, dwgCache, parent, &picture, pictureType,
                         oleIcon ? 0x00100010u : 0u);
  r->ApplyPictureSettings(settings, shapeName);
  return r;
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataNote(TEscherDwgGroupCache* groupCache,
                                                                       TEscherDwgCache* dwgCache,
                                                                       TEscherContainerRecord* parent) {
  // Comment, shape, group and drawing-group tables are decoded from their blocks alone, with no
  // picture; none of these blocks holds a picture reference.
  return MakeFromBlock(kCommentBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataShape(TEscherDwgGroupCache* groupCache,
                                                                        TEscherDwgCache* dwgCache,
                                                                        TEscherContainerRecord* parent) {
  return MakeFromBlock(kAutoShapeBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::GroupCreateFromData(TEscherDwgGroupCache* groupCache,
                                                                        TEscherDwgCache* dwgCache,
                                                                        TEscherContainerRecord* parent) {
  return MakeFromBlock(kGroupBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateDrawingGroupDefaults(TEscherDwgGroupCache* groupCache,
                                                                               TEscherDwgCache* dwgCache,
                                                                               TEscherContainerRecord* parent) {
  return MakeFromBlock(kDrawingGroupBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataAutoFilter(TEscherDwgGroupCache* groupCache,
                                                                             TEscherDwgCache* dwgCache,
                                                                             TEscherContainerRecord* parent) {
  // The auto-filter, control and chart tables below are decoded the same way, from blocks without
  // a picture reference.
  return MakeFromBlock(kAutoFilterBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataCheckBox(TEscherDwgGroupCache* groupCache,
                                                                           TEscherDwgCache* dwgCache,
                                                                           TEscherContainerRecord* parent) {
  return MakeFromBlock(kCheckBoxBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataButton(TEscherDwgGroupCache* groupCache,
                                                                         TEscherDwgCache* dwgCache,
                                                                         TEscherContainerRecord* parent) {
  return MakeFromBlock(kButtonBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataGroupBox(TEscherDwgGroupCache* groupCache,
                                                                           TEscherDwgCache* dwgCache,
                                                                           TEscherContainerRecord* parent) {
  return MakeFromBlock(kGroupBoxBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataComboBox(TEscherDwgGroupCache* groupCache,
                                                                           TEscherDwgCache* dwgCache,
                                                                           TEscherContainerRecord* parent) {
  return MakeFromBlock(kComboBoxBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataListBox(TEscherDwgGroupCache* groupCache,
                                                                          TEscherDwgCache* dwgCache,
                                                                          TEscherContainerRecord* parent) {
  return MakeFromBlock(kListBoxBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataLabel(TEscherDwgGroupCache* groupCache,
                                                                        TEscherDwgCache* dwgCache,
                                                                        TEscherContainerRecord* parent) {
  return MakeFromBlock(kLabelBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataSpinOrScroll(TEscherDwgGroupCache* groupCache,
                                                                               TEscherDwgCache* dwgCache,
                                                                               TEscherContainerRecord* parent) {
  return MakeFromBlock(kSpinnerBlock, groupCache, dwgCache, parent);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromDataChart(TEscherDwgGroupCache* groupCache,
                                                                        TEscherDwgCache* dwgCache,
                                                                        TEscherContainerRecord* parent) {
  return MakeFromBlock(kChartBlock, groupCache, dwgCache, parent);
}

}  // namespace dzv
