// The text, hyperlink, name, flag and picture accessors of a property
// table: the DrawingML text properties kept for xlsx shapes and the text
// properties they map to, hyperlinks stored as HLINK record bodies, the
// shape's name and description, visibility and locks, and the picture
// settings (transparent colour, brightness, contrast, gamma, crop, grey and
// black-and-white).

#include <algorithm>
#include <span>

#include "engine/biff8/HLinks.h"
#include "engine/core/CellRange.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/EscherShared.h"
#include "engine/drawingrecords/XlsxShapeRecord.h"

namespace dzv {

namespace {

// Property ids of this table. The crop ids run top, bottom, left, right one after another, so the
// span from kCropTop to kCropRight given to DeletePropertyRange in SetCropArea holds exactly the
// four crop properties.
constexpr int32_t kTextLeft = 0x0081, kTextTop = 0x0082, kTextRight = 0x0083, kTextBottom = 0x0084,
                  kWrapText = 0x0085, kAnchorText = 0x0087, kTextBools = 0x00BF, kCropTop = 0x0100,
                  kCropBottom = 0x0101, kCropLeft = 0x0102, kCropRight = 0x0103,
                  kName = 0x0380, kDescription = 0x0381, kGroupBools = 0x03BF,
                  kShapeBools = 0x033F, kProtectionBools = 0x007F, kBlipBools = 0x013F;

// Out-of-range values saturate instead of wrapping: an inset of 3000000000 becomes 2147483647.
int32_t ToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---------------------------------------------------------------------------
// Text

TEscherOPTRecord::TKeptText& TEscherOPTRecord::KeptText() {
  // The kept text is made on first write only; the getters test keptText_ instead, so reading
  // never allocates it.
  if (!keptText_) keptText_ = std::make_unique<TKeptText>();
  return *keptText_;
}

// Callers get a clone, so changing it leaves the stored properties alone; with no kept text they
// get a fresh default. The workbook is not used.
TTxPr TEscherOPTRecord::GetTxPr(IWorkbookApi*) const { return keptText_ ? keptText_->TxPr.Clone() : TTxPr().Clone(); }

void TEscherOPTRecord::SetBodyPr(const TBodyPr& body) {
  KeptText().TxPr.BodyPr = body;
  // The body is always kept for xlsx, but only a body with a value is mapped onto the text
  // properties.
  if (!body.HasValue) return;
  SetInt(kTextLeft, ToInt32(body.LeftInset), 91440);
  SetInt(kTextTop, ToInt32(body.TopInset), 45720);
  SetInt(kTextRight, ToInt32(body.RightInset), 91440);
  SetInt(kTextBottom, ToInt32(body.BottomInset), 45720);
  // Top and any other anchor give 0, Center 1 and Bottom 2; AnchorCtr adds 3, so a centred bottom
  // anchor gives 5.
  int32_t anchor = body.Anchor == TBodyAnchor::Center ? 1 : (body.Anchor == TBodyAnchor::Bottom ? 2 : 0);
  if (body.AnchorCtr) anchor += 3;
  SetInt(kAnchorText, anchor, 0);
  // A complement mask with false, true is the form this file uses to turn a flag off, as in the
  // false branches of SetGrayscale and SetBiLevel.
  SetBits(kTextBools, ~0x00080008u, false, true);
  if (body.AutoFit)
    SetBits(kTextBools, 0x00020002u, true, false);
  else
    SetBits(kTextBools, ~0x00020002u, false, true);
  // Only a body without wrapping writes kWrapText; a wrapping body leaves any existing value
  // unchanged.
  if (!body.Wrap) SetInt(kWrapText, 2, 0);
}

plat::UString TEscherOPTRecord::GetXlsxShapeText(IWorkbookApi* workbook) const {
  // A cached text wins; otherwise the text comes from the xlsx shape record among the parent's
  // children, or is empty when there is none.
  if (!xlsxShapeText_.empty()) return xlsxShapeText_;
  TEscherXlsxShapeRecord* kept = KeptXlsxShapeRecord();
  return kept != nullptr ? kept->GetTextProperties(workbook).RichText.GetText() : plat::UString();
}

// ---------------------------------------------------------------------------
// Hyperlinks

void TEscherOPTRecord::SetHyperlinkProperty(int32_t id, const TDrawingHyperlink& hyperlink) {
  // Only the shape's own hyperlink goes into the kept text. The kept text is not created just to
  // store a default link, so clearing a link on a table without kept text allocates nothing.
  if (id == kHyperlink && (keptText_ || !(hyperlink == TDrawingHyperlink()))) KeptText().Click = hyperlink;
  // An empty link removes the property, and for the shape's own link it also clears the tooltip.
  if (hyperlink.IsEmpty()) {
    DeleteProperty(id);
    if (id == kHyperlink) SetXlsxHyperlinkText({});
    return;
  }
  const std::unique_ptr<THLinkRecord> record =
      THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(0, 0, 0, 0), hyperlink.ToHyperLink());
  // The property keeps only the body bytes of the HLINK record, as a complex value.
  const plat::TBytes body = record->GetBodyBytes();
  SetComplex(id, &body);
  if (id == kHyperlink) SetXlsxHyperlinkText(hyperlink.Tooltip);
}

const TDrawingHyperlink& TEscherOPTRecord::GetHoverHyperlink() const {
  // The static default lets a reference be returned when there is no kept text.
  static const TDrawingHyperlink kNone;
  return keptText_ ? keptText_->Hover : kNone;
}

TDrawingHyperlink TEscherOPTRecord::GetShapeHyperlink() const {
  // A link kept for xlsx takes precedence over the one stored in the property.
  if (keptText_ && !keptText_->Click.IsEmpty()) return keptText_->Click;
  auto it = Options.find(kHyperlink);
  if (it == Options.end() || !it->second.IsComplex()) return TDrawingHyperlink::Empty();
  // Eight zero bytes go in front of the stored body, which SetHyperlinkProperty saved without
  // them, before it is read as a HLINK record.
  plat::TBytes body(8, 0);
  body.insert(body.end(), it->second.Data.begin(), it->second.Data.end());
  const std::unique_ptr<THLinkRecord> record =
      THLinkRecord::CreateHLinkRecord(THLinkRecord::kId, std::span<const uint8_t>(body));
  return TDrawingHyperlink::FromHyperLink(record->GetHyperLink());
}

// The tooltip of a shape's hyperlink lives in the shape's tertiary table,
// made after this table when the shape has none; a table without a parent
// has no shape to keep it for.
void TEscherOPTRecord::SetXlsxHyperlinkText(const plat::UString& text) {
  if (Parent == nullptr) return;
  // An existing record takes the tooltip even when it is empty; a new record is inserted right
  // after this table only for a non-empty tooltip.
  if (TEscherXlsxShapeRecord* kept = KeptXlsxShapeRecord()) {
    kept->SetTooltip(text);
    return;
  }
  if (text.empty()) return;
  const int32_t at = Parent->ContainedRecords.IndexOf(this);
  Parent->ContainedRecords.Insert(at + 1,
                                  TEscherXlsxShapeRecord::CreateWithTooltip(text, DwgGroupCache, DwgCache, Parent));
}

TEscherXlsxShapeRecord* TEscherOPTRecord::KeptXlsxShapeRecord() const {
  return Parent != nullptr ? FindXlsxShapeRecord(*Parent) : nullptr;
}

// ---------------------------------------------------------------------------
// Names and flags

void TEscherOPTRecord::SetShapeName(const plat::UString& name) {
  // An unchanged name returns early. Otherwise the table leaves the name cache under its old name
  // before the string changes and rejoins it under the new one.
  if (name == GetShapeName()) return;
  TEscherOptByNameCache* cache = DwgCache != nullptr ? DwgCache->OptByNameCache.get() : nullptr;
  if (cache != nullptr) cache->RemoveByName(this);
  SetString(kName, name);
  if (cache != nullptr) cache->AddByName(this);
}

plat::UString TEscherOPTRecord::GetDescription() const {
  plat::UString text = GetString(kDescription);
  return text.empty() ? GetString(0x0105) : text;
}

void TEscherOPTRecord::SetVisible(bool visible) {
  if (visible)
    SetBits(kGroupBools, ~0x0002u, false, true);
  else
    SetBits(kGroupBools, 0x00020002u, true, false);
}

void TEscherOPTRecord::SetPreferRelativeResize(bool value) {
  if (value) {
    SetBits(kShapeBools, 0x00100010u, true, false);
  } else {
    // Turning the flag off clears both bits of the mask, then sets only 0x00100000 again.
    SetBits(kShapeBools, ~0x00100010u, false, true);
    SetBits(kShapeBools, 0x00100000u, true, false);
  }
}

void TEscherOPTRecord::SetLockAspectRatio(bool value) {
  if (value) {
    SetBits(kProtectionBools, 0x00800080u, true, false);
  } else {
    // This mask is the complement of 0x00800080; afterwards 0x00800000 alone is set again, as in
    // SetPreferRelativeResize.
    SetBits(kProtectionBools, 0xFF7FFF7Fu, false, true);
    SetBits(kProtectionBools, 0x00800000u, true, false);
  }
}

void TEscherOPTRecord::SetGrayscale(bool value) {
  if (value)
    SetBits(kBlipBools, 0x00040004u, true, false);
  else
    SetBits(kBlipBools, ~0x00040004u, false, true);
}

void TEscherOPTRecord::SetBiLevel(bool value) {
  if (value)
    SetBits(kBlipBools, 0x00020002u, true, false);
  else
    SetBits(kBlipBools, ~0x00020002u, false, true);
}

// ---------------------------------------------------------------------------
// Picture settings

int64_t TEscherOPTRecord::GetTransparentColor() const {
  const uint32_t c = GetUInt(kPictureTransparent, 0xFFFFFFFFu);
  // The return type is 64-bit, so every 32-bit colour value and -1 (no colour) can both be
  // returned.
  return c == 0xFFFFFFFFu ? -1 : static_cast<int64_t>(c);
}

TCropArea TEscherOPTRecord::GetCropArea() const {
  // Missing crop properties read as 0.
  return TCropArea::Create(GetInt(kCropTop, 0), GetInt(kCropBottom, 0), GetInt(kCropLeft, 0), GetInt(kCropRight, 0));
}

void TEscherOPTRecord::SetCropArea(const TCropArea& crop) {
  // A null crop removes all four properties; any other crop writes all four, zeros included.
  if (crop.IsNull()) {
    DeletePropertyRange(kCropTop, kCropRight);
    return;
  }
  SetInt(kCropTop, crop.CropFromTop, 0);
  SetInt(kCropBottom, crop.CropFromBottom, 0);
  SetInt(kCropLeft, crop.CropFromLeft, 0);
  SetInt(kCropRight, crop.CropFromRight, 0);
}

}  // namespace dzv
