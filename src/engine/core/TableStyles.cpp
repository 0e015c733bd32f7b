/*
 * Converts custom table styles between the API form, where each section holds its own format, and
 * the stored form, where each element refers to a differential format by index. ToTableStyle reads
 * formats out of the differential format list through DxfToTableFormat, and FromTableStyle writes
 * them into it through TableFormatToDxf, which reuses an equal entry when FindOrAdd finds one.
 * Equality and hashing of formats look only at values whose apply flag is on.
 * TXlsxTableStyleRecordList keeps the records in order, with a case-insensitive map from name to
 * position that each add, replace, rename or delete must keep in step.
 */
#include "engine/core/TableStyles.h"

#include "engine/core/DXFRecord.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"
#include "engine/core/StrUtils.h"
#include "engine/core/StringComparers.h"

namespace dzv {

namespace {

// CheckName raises core error 156 for names over this length.
constexpr int32_t kMaxTableStyleName = 255;

// The style word counts when bold, italic or strike-through is applied.
bool StyleCounts(const TTableApplyFont& a) { return a.FontStyle || a.StrikeOut; }

// A differential format's parts as a table element's format.
void DxfToTableFormat(const TDXFRecordList& dxfs, int32_t dxfId, TTableFormat& format) {
  // An index outside the list leaves format untouched.
  if (dxfId < 0 || dxfId >= dxfs.Count()) return;
  const TDXFRecord& dxf = *dxfs.GetItem(dxfId);
  // The font is taken only when the differential format tracks font changes and holds a font.
  if (dxf.ApplyFont.Tracking && !dxf.Font.IsEmpty()) {
    format.ApplyFont.Color = dxf.ApplyFont.Color;
    format.Font.Color = dxf.Font.Color;
    // Bold and italic fold into the single FontStyle flag; either mask bit sets it.
    format.ApplyFont.FontStyle = (dxf.ApplyFont.StyleMask & kBoldItalic) != 0;
    format.ApplyFont.StrikeOut = (dxf.ApplyFont.StyleMask & kStrikeOut) != 0;
    format.Font.Style = dxf.Font.Style;
    format.ApplyFont.Underline = dxf.ApplyFont.Underline;
    format.Font.Underline = static_cast<int32_t>(dxf.Font.Underline);
  }
  // Fill flags and pattern are copied whether or not any are set.
  format.ApplyFill = TTableApplyFill::Create(dxf.ApplyFill.Pattern, dxf.ApplyFill.FgColor, dxf.ApplyFill.BgColor);
  format.Fill = dxf.FillPattern.Copy();
  if (dxf.ApplyBorders.Tracking && !dxf.Borders.IsNull()) {
    TTableApplyBorders& a = format.ApplyBorders;
    a.Left = dxf.ApplyBorders.Left;
    a.Top = dxf.ApplyBorders.Top;
    a.Right = dxf.ApplyBorders.Right;
    a.Bottom = dxf.ApplyBorders.Bottom;
    format.Borders.Left = dxf.Borders.Left;
    format.Borders.Top = dxf.Borders.Top;
    format.Borders.Right = dxf.Borders.Right;
    format.Borders.Bottom = dxf.Borders.Bottom;
    // Vertical and horizontal lines come only from the outside borders; without them those flags
    // and lines keep their prior values.
    if (dxf.OutsideBorders) {
      a.Vertical = dxf.OutsideBorders->HasVertical;
      a.Horizontal = dxf.OutsideBorders->HasHorizontal;
      format.Borders.Vertical = dxf.OutsideBorders->Vertical;
      format.Borders.Horizontal = dxf.OutsideBorders->Horizontal;
    }
  }
}

// A table element's format as a differential format of the list: its index.
int32_t TableFormatToDxf(const TTableFormat& format, TDXFRecordList& dxfs) {
  auto dxf = std::make_unique<TDXFRecord>();
  if (format.HasFont()) {
    const TTableApplyFont& a = format.ApplyFont;
    // Only color, underline and style carry over from the table format; name, size and the other
    // arguments are fixed values.
    dxf->Font = TDzvFont::Create(u".", 0, format.Font.Color, TFontScheme::None, 0, 0,
                                 static_cast<TDzvUnderline>(format.Font.Underline), format.Font.Style);
    dxf->ApplyFont = TDzvApplyFont::CreateTracking();
    dxf->ApplyFont.Color = a.Color;
    // The single FontStyle flag sets every bit of kBoldItalic, so reading it back with
    // DxfToTableFormat gives FontStyle true again.
    if (a.FontStyle) dxf->ApplyFont.StyleMask |= kBoldItalic;
    if (a.StrikeOut) dxf->ApplyFont.StyleMask |= kStrikeOut;
    dxf->ApplyFont.Underline = a.Underline;
  }
  dxf->ApplyFill = TCondFmtApplyFill::Create(format.ApplyFill.Pattern, format.ApplyFill.FgColor,
                                             format.ApplyFill.BgColor);
  dxf->FillPattern = format.Fill.Copy();
  if (format.HasBorders()) {
    const TTableApplyBorders& a = format.ApplyBorders;
    dxf->ApplyBorders = TDzvApplyBorders::CreateTracking();
    dxf->Borders = TDzvBorders::Init();
    dxf->Borders.Left = format.Borders.Left;
    dxf->Borders.Right = format.Borders.Right;
    dxf->Borders.Top = format.Borders.Top;
    dxf->Borders.Bottom = format.Borders.Bottom;
    dxf->ApplyBorders.Left = a.Left;
    dxf->ApplyBorders.Right = a.Right;
    dxf->ApplyBorders.Top = a.Top;
    dxf->ApplyBorders.Bottom = a.Bottom;
    // Outside borders are always attached when any border is applied, carrying the vertical and
    // horizontal lines and flags.
    dxf->OutsideBorders = std::make_unique<TDzvOutsideBorders>();
    dxf->OutsideBorders->Vertical = format.Borders.Vertical;
    dxf->OutsideBorders->HasVertical = a.Vertical;
    dxf->OutsideBorders->Horizontal = format.Borders.Horizontal;
    dxf->OutsideBorders->HasHorizontal = a.Horizontal;
  }
  bool existed = false;
  // FindOrAdd gives the index of an equal existing entry or of the newly added one; whether it
  // existed is not used.
  return dxfs.FindOrAdd(std::move(dxf), existed);
}

}  // namespace

// Flag records.

int32_t TTableApplyFont::GetHashCode() const { return HashVarRecArray({Color, FontStyle, StrikeOut, Underline}); }
int32_t TTableApplyFill::GetHashCode() const { return HashVarRecArray({Pattern, FgColor, BgColor}); }
int32_t TTableApplyBorders::GetHashCode() const {
  return HashVarRecArray({Left, Top, Right, Bottom, Vertical, Horizontal});
}

// Element formats.

std::unique_ptr<TTableFormat> TTableFormat::Clone() const {
  // Fill goes through Copy() instead of being left as the member copy.
  auto copy = std::make_unique<TTableFormat>(*this);
  copy->Fill = Fill.Copy();
  return copy;
}

// Values are compared only where their apply flag is on, so two formats differing only in an
// unapplied color are equal; the fill and all apply flags are always compared.
bool TTableFormat::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TTableFormat*>(other);
  if (!o || !(ApplyFont == o->ApplyFont)) return false;
  if (ApplyFont.Color && !Font.Color.Equal(o->Font.Color)) return false;
  if (StyleCounts(ApplyFont) && Font.Style != o->Font.Style) return false;
  if (ApplyFont.Underline && Font.Underline != o->Font.Underline) return false;
  if (!(ApplyFill == o->ApplyFill) || !Fill.Equals(o->Fill)) return false;
  if (!(ApplyBorders == o->ApplyBorders)) return false;
  const TTableApplyBorders& a = ApplyBorders;
  const TTableBorders& b = Borders;
  const TTableBorders& ob = o->Borders;
  return (!a.Left || b.Left.Equals(ob.Left)) && (!a.Top || b.Top.Equals(ob.Top)) &&
         (!a.Right || b.Right.Equals(ob.Right)) && (!a.Bottom || b.Bottom.Equals(ob.Bottom)) &&
         (!a.Vertical || b.Vertical.Equals(ob.Vertical)) && (!a.Horizontal || b.Horizontal.Equals(ob.Horizontal));
}

// Mirrors Equals: each value whose flag is off hashes as 0, so formats that compare equal hash
// alike.
int32_t TTableFormat::GetHashCode() const {
  const TTableApplyBorders& a = ApplyBorders;
  auto border = [](bool on, const TDzvOneBorder& line) { return on ? line.GetHashCode() : 0; };
  return HashCombineInts({ApplyFont.GetHashCode(), ApplyFont.Color ? Font.Color.GetHashCode() : 0,
                          StyleCounts(ApplyFont) ? static_cast<int32_t>(Font.Style) : 0,
                          ApplyFont.Underline ? Font.Underline : 0, ApplyFill.GetHashCode(), Fill.GetHashCode(),
                          a.GetHashCode(), border(a.Left, Borders.Left), border(a.Top, Borders.Top),
                          border(a.Right, Borders.Right), border(a.Bottom, Borders.Bottom),
                          border(a.Vertical, Borders.Vertical), border(a.Horizontal, Borders.Horizontal)});
}

std::unique_ptr<TCustomTableStyleSection> TCustomTableStyleSection::Clone() const {
  auto copy = std::make_unique<TCustomTableStyleSection>();
  // A section without a format clones to one without a format.
  copy->Format = Format ? Format->Clone() : nullptr;
  copy->StripeSize = StripeSize;
  return copy;
}

bool TCustomTableStyleSection::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TCustomTableStyleSection*>(other);
  return o && StripeSize == o->StripeSize && ObjEquals(Format.get(), o->Format.get());
}

int32_t TCustomTableStyleSection::GetHashCode() const {
  return HashCombineInts({StripeSize, Format ? Format->GetHashCode() : 0});
}

// The API form.

void TCustomTableStyle::CheckSectionIndex(int32_t index) {
  // Core error 5 carries the word "section", the index and the allowed range 0 to
  // kTableStyleSectionCount - 1.
  if (index < 0 || index >= kTableStyleSectionCount)
    DzvRaiseCoreError(5, {TVarRec(u"section"), TVarRec(index), TVarRec(0), TVarRec(kTableStyleSectionCount - 1)});
}

void TCustomTableStyle::InitSection(int32_t index) {
  CheckSectionIndex(index);
  // Replaces any section already at this index with a new one.
  sections_[static_cast<size_t>(index)] = std::make_unique<TCustomTableStyleSection>();
}

void TCustomTableStyle::ClearSection(int32_t index) {
  CheckSectionIndex(index);
  sections_[static_cast<size_t>(index)].reset();
}

TCustomTableStyleSection* TCustomTableStyle::GetSection(int32_t index) const {
  CheckSectionIndex(index);
  return sections_[static_cast<size_t>(index)].get();
}

std::shared_ptr<ICustomTableStyle> TCustomTableStyle::Clone() const {
  auto copy = std::make_shared<TCustomTableStyle>();
  copy->name_ = name_;
  copy->pivot_ = pivot_;
  copy->table_ = table_;
  for (size_t i = 0; i < sections_.size(); ++i)
    if (sections_[i]) copy->sections_[i] = sections_[i]->Clone();
  return copy;
}

bool TCustomTableStyle::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TCustomTableStyle*>(other);
  // Names compare ignoring case, matching the case-insensitive hash of GetHashCode.
  if (!o || !GetCaseInsensitiveComparer()->Equals(name_, o->name_) || pivot_ != o->pivot_ || table_ != o->table_) return false;
  for (size_t i = 0; i < sections_.size(); ++i)
    if (!ObjEquals(sections_[i].get(), o->sections_[i].get())) return false;
  return true;
}

int32_t TCustomTableStyle::GetHashCode() const {
  int32_t h = HashCombineInts({name_.empty() ? 0 : HashStringIgnoreCase(name_), pivot_ ? 1 : 0, table_ ? 1 : 0});
  for (const auto& section : sections_)
    if (section) h = HashCombine(h, section->GetHashCode());
  return h;
}

// The stored form.

void TXlsxTableStyleRecord::SetElement(int32_t type, int32_t dxfId, int32_t size) {
  // A negative format index or an unknown type is ignored without raising.
  if (dxfId < 0 || type < 0 || type >= kTableStyleSectionCount) return;
  auto& slot = elements_[static_cast<size_t>(type)];
  // A type already set keeps its first element and count_ is not raised, so count_ always equals
  // the number of set slots.
  if (slot) return;
  slot = std::make_unique<TXlsxTableStyleElementRecord>(TXlsxTableStyleElementRecord{type, size, dxfId});
  ++count_;
}

const TXlsxTableStyleElementRecord* TXlsxTableStyleRecord::GetElement(int32_t type) const {
  // Unlike SetElement, an out-of-range type raises here.
  TCustomTableStyle::CheckSectionIndex(type);
  return elements_[static_cast<size_t>(type)].get();
}

std::shared_ptr<ICustomTableStyle> TXlsxTableStyleRecord::ToTableStyle(const TDXFRecordList& dxfs) const {
  auto style = std::make_shared<TCustomTableStyle>();
  style->SetName(Name);
  style->SetPivot(Pivot);
  style->SetTable(Table);
  // Each set element becomes a section of its type, with the format built from its differential
  // format and its stripe size.
  for (const auto& element : elements_) {
    if (!element) continue;
    style->InitSection(element->Type);
    TCustomTableStyleSection& section = *style->GetSection(element->Type);
    DxfToTableFormat(dxfs, element->DxfId, *section.Format);
    section.StripeSize = element->Size;
  }
  return style;
}

std::unique_ptr<TXlsxTableStyleRecord> TXlsxTableStyleRecord::FromTableStyle(const ICustomTableStyle& style,
                                                                           TDXFRecordList& dxfs) {
  auto record = std::make_unique<TXlsxTableStyleRecord>();
  record->Name = style.GetName();
  record->Pivot = style.GetPivot();
  record->Table = style.GetTable();
  for (int32_t i = 0; i < kTableStyleSectionCount; ++i) {
    const TCustomTableStyleSection* section = style.GetSection(i);
    // Sections without a format are left out; each kept one may add an entry to dxfs.
    if (!section || !section->Format) continue;
    record->elements_[static_cast<size_t>(i)] = std::make_unique<TXlsxTableStyleElementRecord>(
        TXlsxTableStyleElementRecord{i, section->StripeSize, TableFormatToDxf(*section->Format, dxfs)});
    ++record->count_;
  }
  return record;
}

// Rename uses this to swap in a renamed record instead of changing Name in place.
std::unique_ptr<TXlsxTableStyleRecord> TXlsxTableStyleRecord::CopyWithName(plat::UStringView name) const {
  auto copy = std::make_unique<TXlsxTableStyleRecord>();
  copy->Name = plat::UString(name);
  copy->Pivot = Pivot;
  copy->Table = Table;
  for (size_t i = 0; i < elements_.size(); ++i)
    if (elements_[i]) copy->elements_[i] = std::make_unique<TXlsxTableStyleElementRecord>(*elements_[i]);
  copy->count_ = count_;
  return copy;
}

// Name lookups ignore case.
TXlsxTableStyleRecordList::TXlsxTableStyleRecordList() : names_(GetCaseInsensitiveComparer()) {}

void TXlsxTableStyleRecordList::CheckName(plat::UStringView name) {
  if (name.empty()) DzvRaiseCoreError(200);
  if (static_cast<int32_t>(name.size()) > kMaxTableStyleName) DzvRaiseCoreError(156, {TVarRec(kMaxTableStyleName)});
}

void TXlsxTableStyleRecordList::Add(std::unique_ptr<TXlsxTableStyleRecord> record) {
  // GetCount() is taken before the push, so the mapped index is the record's new position.
  names_.Add(record->Name, GetCount());
  items_.push_back(std::move(record));
}

int32_t TXlsxTableStyleRecordList::IndexOf(plat::UStringView name) const {
  const int32_t* index = names_.Find(plat::UString(name));
  return index ? *index : -1;
}

const TXlsxTableStyleRecord* TXlsxTableStyleRecordList::TryGetValue(plat::UStringView name) const {
  const int32_t index = IndexOf(name);
  return index < 0 ? nullptr : items_[static_cast<size_t>(index)].get();
}

std::shared_ptr<ICustomTableStyle> TXlsxTableStyleRecordList::GetStyle(plat::UStringView name,
                                                                      const TDXFRecordList& dxfs) const {
  const TXlsxTableStyleRecord* record = TryGetValue(name);
  return record ? record->ToTableStyle(dxfs) : nullptr;
}

std::shared_ptr<ICustomTableStyle> TXlsxTableStyleRecordList::GetStyleAt(int32_t index,
                                                                        const TDXFRecordList& dxfs) const {
  return GetItem(index).ToTableStyle(dxfs);
}

const TXlsxTableStyleRecord& TXlsxTableStyleRecordList::GetItem(int32_t index) const {
  if (index < 0 || index >= GetCount()) RaiseIndexOutOfBounds();
  return *items_[static_cast<size_t>(index)];
}

TXlsxTableStyleRecord& TXlsxTableStyleRecordList::EditItem(int32_t index) {
  if (index < 0 || index >= GetCount()) RaiseIndexOutOfBounds();
  return *items_[static_cast<size_t>(index)];
}

void TXlsxTableStyleRecordList::SetStyle(const ICustomTableStyle& style, TDXFRecordList& dxfs) {
  const plat::UString name = style.GetName();
  CheckName(name);
  std::unique_ptr<TXlsxTableStyleRecord> record = TXlsxTableStyleRecord::FromTableStyle(style, dxfs);
  // FromTableStyle has already run, so dxfs may have grown even when the name is found here.
  const int32_t index = IndexOf(name);
  if (index < 0) {
    Add(std::move(record));
    return;
  }
  // Replaced in place and filed under the name as now written.
  items_[static_cast<size_t>(index)] = std::move(record);
  // Removing and re-adding files the entry under the spelling just given; replacing "Red" with a
  // style named "RED" keys it as "RED".
  names_.Remove(name);
  names_.Add(name, index);
}

void TXlsxTableStyleRecordList::Rename(plat::UStringView oldName, plat::UStringView newName) {
  CheckName(newName);
  const int32_t index = IndexOf(oldName);
  if (index < 0) DzvRaiseCoreError(201, {TVarRec(oldName)});
  // The check ignores case and includes the old name itself, so renaming "Red" to "RED" raises
  // error 202.
  if (IndexOf(newName) >= 0) DzvRaiseCoreError(202, {TVarRec(newName)});
  items_[static_cast<size_t>(index)] = items_[static_cast<size_t>(index)]->CopyWithName(newName);
  // The map entry moves to the new name at the same position; no other position changes.
  names_.Remove(plat::UString(oldName));
  names_.Add(plat::UString(newName), index);
}

void TXlsxTableStyleRecordList::Delete(plat::UStringView name) {
  const int32_t index = IndexOf(name);
  if (index < 0) DzvRaiseCoreError(201, {TVarRec(name)});
  DeleteAt(index);
}

void TXlsxTableStyleRecordList::DeleteAt(int32_t index) {
  if (index < 0 || index >= GetCount()) RaiseIndexOutOfBounds();
  // Erasing shifts every later record down one place, so the whole map is rebuilt: deleting index
  // 1 of 3 moves the last record to index 1.
  items_.erase(items_.begin() + index);
  Reindex();
}

void TXlsxTableStyleRecordList::Reindex() {
  names_.Clear();
  for (int32_t i = 0; i < GetCount(); ++i) names_.Add(items_[static_cast<size_t>(i)]->Name, i);
}

void TXlsxTableStyleRecordList::Clear() {
  // Both the records and the name map are emptied together, keeping them in step.
  items_.clear();
  names_.Clear();
}

}  // namespace dzv
