/*
 * Keeps the XF lists' value caches in step with their records, passes style changes on to the cell
 * XFs, writes and sizes the BIFF8 XF section, and fits palette colours. Every change to a listed
 * XF goes through ModifyXF, which takes the XF out of the cache, clears its cached hash, changes
 * it and puts it back. SaveBiff8 and TotalSizeBiff8 follow the same layout and must change
 * together. One running checksum covers every written XF body in file order, and the XFCRC record
 * and the XFEXT records that follow it are written only when some XF needs XFEXT.
 */
#include "engine/core/XFRecordList.h"

#include <algorithm>
#include <array>

#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/EngineModule.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatGlobals.h"
#include "engine/core/FormatPools.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/XlsMessages.h"

namespace dzv {
namespace {

constexpr uint16_t kXFCrcId = 0x087C;

using TCrcTable = std::array<uint32_t, 256>;
// Created when XFCrcTableModule starts and released when it stops; CrcTable reads it through
// StartedObject with that module.
std::unique_ptr<TCrcTable> crcTable;

TCrcTable BuildCrcTable() {
  TCrcTable t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i << 24;
    for (int k = 0; k < 8; ++k) v = (v & 0x80000000u) ? (v << 1) ^ 0xAFu : v << 1;
    t[i] = v & 0xFFFF;
  }
  return t;
}

const TCrcTable& CrcTable() { return StartedObject(crcTable, XFCrcTableModule); }

// The checksum is fed the exact bytes just written, so placeholders count too and the value
// depends on write order.
void WriteXFBody(IDataStream& writer, const plat::TBytes& body, TXFCrc& crc) {
  writer.WriteRecordHeader(TXFRecord::kId, static_cast<uint16_t>(body.size()));
  writer.WriteBytes(body, static_cast<int32_t>(body.size()));
  crc.Update(body);
}

}  // namespace

TEngineModule XFCrcTableModule{"XF checksum table", [] { crcTable = std::make_unique<TCrcTable>(BuildCrcTable()); },
                               [] { crcTable.reset(); }};

void TXFCrc::Update(std::span<const uint8_t> bytes) {
  const auto& table = CrcTable();
  // Each byte is combined with the top byte of the running value to pick a table entry, which is
  // XORed with the value shifted left by 8.
  for (uint8_t b : bytes) crc_ = table[((crc_ >> 24) ^ b) & 0xFF] ^ (crc_ << 8);
}

TXFRecordList::TXFRecordList() = default;

bool TXFRecordList::FindXF(const TXFRecord& record, int32_t& index) const {
  index = cache_.Find(record);
  return index >= 0;
}

void TXFRecordList::OnInsert(TXFRecord* record, int32_t index) { cache_.Inserted(*this, record, index); }

void TXFRecordList::OnDelete(TXFRecord* record, int32_t index) { cache_.Deleted(*this, record, index); }

// The cache finds XFs by value, so an XF changed while still cached would be found under its old
// value. The hash is cleared before and after the action so that it is recomputed from the new
// fields.
void TXFRecordList::ModifyXF(int32_t index, const std::function<void(TXFRecord&)>& action) {
  TXFRecord* xf = GetItem(index);
  cache_.RemoveAndRefind(*this, xf, index, false);
  xf->CachedHash = 0;
  action(*xf);
  xf->CachedHash = 0;
  cache_.Set(xf, index);
}

void TXFRecordList::AddExt(const TxBaseRecord& xfExt, int32_t index, IFormatGlobals& globals) {
  ModifyXF(index, [&](TXFRecord& xf) { xf.ApplyXFExt(xfExt, globals); });
}

// Only cell XFs whose parent is styleXF are touched. A deleted style sends them to parent 0, the
// XF that EnsureNormalStyle names "Normal". With a null style and deleted false, they are only
// re-cached.
void TXFRecordList::UpdateChangedStyleInCellXF(int32_t styleXF, const TXFRecord* style, bool deleted) {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TXFRecord* xf = GetItem(i);
    if (!xf || xf->ParentIndex != styleXF) continue;
    ModifyXF(i, [&](TXFRecord& x) {
      if (deleted)
        x.ParentIndex = 0;
      else if (style)
        x.ApplyParentStyle(*style);
    });
  }
}

void TXFRecordList::EnsureDefaultXF(IFormatGlobals& globals) {
  // Only an empty list gets one. It is built from the standard format, with a missing parent
  // created and font 0 used.
  if (Count() == 0) Add(TXFRecord::CreateFromDzvFormat(TDzvFormat::CreateStandard(), true, globals, true));
}

void TXFRecordList::EnsureNormalStyle(IFormatGlobals& globals) {
  if (!globals.StyleList().HasStyle(u"Normal")) globals.StyleList().SetStyleXF(u"Normal", 0);
}

// Canonicalise gives the pool entry that holds the same value; an XF already on its entries is
// skipped so the cache is not touched. For example, if border entries 3 and 7 are equal and 7 maps
// to 3, an XF with border 7 moves to 3.
void TXFRecordList::MakeXFsUnique(IFormatGlobals& globals) {
  for (int32_t i = 0; i < Count(); ++i) {
    const TXFRecord* xf = GetItem(i);
    if (!xf) continue;
    const int32_t border = globals.Borders().Canonicalise(xf->BorderIndex);
    const int32_t fill = globals.Patterns().Canonicalise(xf->PatternIndex);
    if (border == xf->BorderIndex && fill == xf->PatternIndex) continue;
    ModifyXF(i, [&](TXFRecord& x) {
      x.BorderIndex = border;
      x.PatternIndex = fill;
    });
  }
}

int32_t TXFRecordList::SetStyleFormat(const TDzvFormat& format, plat::UStringView name, IFormatGlobals& globals) {
  TDzvFormat styleFormat = format.Clone();
  styleFormat.IsStyle = true;
  TXFRecordList& styles = globals.StyleXFs();
  std::unique_ptr<TXFRecord> xf = TXFRecord::CreateFromDzvFormat(styleFormat, false, globals, false);
  const int32_t known = globals.StyleList().GetStyleIndex(name);
  // An unknown name, or a name whose index falls off the style list, appends a new style XF and
  // names it.
  if (known < 0 || known >= styles.Count()) {
    const int32_t index = styles.Add(std::move(xf));
    globals.StyleList().SetStyleXF(name, index);
    return index;
  }
  // The pointer is taken before the move. The list then owns the same object, so cell XFs are
  // updated from the XF that now sits at the known index.
  const TXFRecord* style = xf.get();
  styles.SetItem(known, std::move(xf));
  globals.CellXFs().UpdateChangedStyleInCellXF(known, style, false);
  return known;
}

// Reads the same offsets that SaveBiff8 writes: the count at 14 and the CRC at 16.
std::unique_ptr<TXFCRCRecord> TXFCRCRecord::CreateFromBytes(std::span<const uint8_t> body) {
  auto r = std::make_unique<TXFCRCRecord>();
  r->Count = BytesGetUInt16(body, 14);
  r->Crc = static_cast<uint32_t>(BytesGetUInt32(body, 16));
  return r;
}

std::unique_ptr<TBaseRecord> TXFCRCRecord::Clone(TSheetInfo* /*sheetInfo*/) const { DzvRaiseCoreError(0); }
void TXFCRCRecord::SaveToStream(IDataStream& /*writer*/, TSaveData* /*saveData*/, int32_t /*row*/) {
  DzvRaiseCoreError(0);
}
int32_t TXFCRCRecord::TotalSize() const { DzvRaiseCoreError(0); }
int32_t TXFCRCRecord::TotalSizeNoHeaders() const { DzvRaiseCoreError(0); }

bool TXFRecordList::NeedsXFExt(IFormatGlobals& globals) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItem(i) && GetItem(i)->NeedsXFExt(globals)) return true;
  return false;
}

// Odd slots are rows and even slots are columns; the digit is (slot - 1) / 2 + 1. Slot 1 gives
// "RowLevel_1", slot 2 "ColLevel_1", slot 14 "ColLevel_7".
plat::UString TXFRecordList::OutlineSlotName(int32_t slot) {
  const plat::UString prefix = slot % 2 == 1 ? u"RowLevel_" : u"ColLevel_";
  return prefix + static_cast<char16_t>(u'0' + (slot - 1) / 2 + 1);
}

// Worked case: three styles, with style 2 named "RowLevel_1". Style 0 goes to file index 0 and
// style 2 to 1; slots 2 to 14 get 13 placeholders; cell XF 0 is 15; style 1 gets 16, so
// MaxStyleFileIndex is 16 and cell XF 1 is 17.
TXFSectionMap TXFRecordList::SaveBiff8(IDataStream& writer, TXFRecordList& styles, TXFRecordList& cells,
                                       IFormatGlobals& globals) {
  TXFSectionMap map;
  const int32_t total = styles.Count() + cells.Count();
  CheckBiff8XF(total);
  map.StyleFileIndex.assign(static_cast<size_t>(styles.Count()), -1);
  TXFCrc crc;
  std::vector<std::pair<int32_t, plat::TBytes>> bodies;  // style XF index (or -1) and body, in file order
  if (styles.Count() > 0) {
    // An empty body here marks a style XF whose body is written later from the list.
    map.StyleFileIndex[0] = 0;
    bodies.emplace_back(0, plat::TBytes());
  }
  for (int32_t slot = 1; slot <= 14; ++slot) {
    const int32_t s = globals.StyleList().GetStyleIndex(OutlineSlotName(slot));
    if (s > 0 && s < styles.Count()) {
      // Index 0 is taken above and s is above 0, so an index already set can only come from an
      // earlier slot naming the same style XF.
      if (map.StyleFileIndex[static_cast<size_t>(s)] >= 0) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      map.StyleFileIndex[static_cast<size_t>(s)] = slot;
      bodies.emplace_back(s, plat::TBytes());
    } else {
      // A slot with no style of its name still needs a record, so that later file indexes stay
      // fixed.
      bodies.emplace_back(-1, TXFRecord::DefaultXFBody());
      ++map.Placeholders;
    }
  }
  // Index 15 is kept for cell XF 0.
  int32_t next = 16;
  for (int32_t s = 1; s < styles.Count(); ++s)
    if (map.StyleFileIndex[static_cast<size_t>(s)] < 0) map.StyleFileIndex[static_cast<size_t>(s)] = next++;
  // The maximum starts at 15, so with no styles beyond the slots, cell XF n is at 15 + n.
  for (int32_t v : map.StyleFileIndex) map.MaxStyleFileIndex = std::max(map.MaxStyleFileIndex, v);

  // Style XF 0 and the outline slots, then cell XF 0, the other styles and the other cells.
  for (auto& [s, body] : bodies)
    WriteXFBody(writer, s >= 0 ? styles.GetItem(s)->WriteBiff8Body(globals, &map.StyleFileIndex, false) : body, crc);
  if (cells.Count() > 0) WriteXFBody(writer, cells.GetItem(0)->WriteBiff8Body(globals, &map.StyleFileIndex, true), crc);
  // Sorting by file index makes the records follow the numbering given at 293.
  std::vector<int32_t> rest;
  for (int32_t s = 1; s < styles.Count(); ++s)
    if (map.StyleFileIndex[static_cast<size_t>(s)] >= 16) rest.push_back(s);
  std::sort(rest.begin(), rest.end(), [&](int32_t a, int32_t b) {
    return map.StyleFileIndex[static_cast<size_t>(a)] < map.StyleFileIndex[static_cast<size_t>(b)];
  });
  for (int32_t s : rest) WriteXFBody(writer, styles.GetItem(s)->WriteBiff8Body(globals, &map.StyleFileIndex, false), crc);
  for (int32_t c = 1; c < cells.Count(); ++c)
    WriteXFBody(writer, cells.GetItem(c)->WriteBiff8Body(globals, &map.StyleFileIndex, true), crc);

  // The count covers every XF record written, placeholders included. Each XFEXT record carries the
  // file index worked out above, not the list index.
  if (styles.NeedsXFExt(globals) || cells.NeedsXFExt(globals)) {
    plat::TBytes body(20);
    BytesSetUInt16(body, 0, kXFCrcId);
    BytesSetUInt16(body, 14, static_cast<uint32_t>(total + map.Placeholders));
    BytesSetUInt32(body, 16, crc.Value());
    writer.WriteRecordHeader(kXFCrcId, 20);
    writer.WriteBytes(body, 20);
    const auto ext = [&](const TXFRecord& xf, int32_t fileIndex) {
      const plat::TBytes r = xf.WriteXFExt(globals, fileIndex);
      if (!r.empty()) WriteRecordBytes(writer, r);
    };
    for (int32_t s = 0; s < styles.Count(); ++s) ext(*styles.GetItem(s), map.StyleFileIndex[static_cast<size_t>(s)]);
    for (int32_t c = 0; c < cells.Count(); ++c) ext(*cells.GetItem(c), map.CellFileIndex(c));
  }
  return map;
}

int64_t TXFRecordList::TotalSizeBiff8(TXFRecordList& styles, TXFRecordList& cells, IFormatGlobals& globals) {
  // Each XF record is a 4-byte header plus a 20-byte body, and each placeholder adds another 24.
  int64_t n = 24LL * (styles.Count() + cells.Count());
  for (int32_t slot = 1; slot <= 14; ++slot) {
    const int32_t s = globals.StyleList().GetStyleIndex(OutlineSlotName(slot));
    if (!(s > 0 && s < styles.Count())) n += 24;
  }
  if (styles.NeedsXFExt(globals) || cells.NeedsXFExt(globals)) {
    // This adds the 24-byte XFCRC record. File index 0 is passed because only the XFEXT sizes are
    // needed here.
    n += 24;
    for (TXFRecordList* list : {&styles, &cells})
      for (int32_t i = 0; i < list->Count(); ++i) n += static_cast<int64_t>(list->GetItem(i)->WriteXFExt(globals, 0).size());
  }
  return n;
}

void TXFRecordList::MarkUsedColors(IFormatGlobals& globals, std::vector<bool>& paletteUsed,
                                   TUsedColorDictionary* used) const {
  IColorWorkbook* wb = globals.ColorWorkbook();
  // Automatic colours are skipped. Every other colour is added with its ARGB value resolved
  // through the workbook, and an indexed colour also marks palette position GetIndex() - 1 when
  // that is in range.
  const auto mark = [&](const TExcelColor& c) {
    if (c.ColorType == TColorType::Automatic) return;
    const bool palette = c.ColorType == TColorType::Indexed;
    if (used) used->Add(c.ToColor(wb).Argb, palette);
    if (palette) {
      const int32_t p = c.GetIndex() - 1;
      if (p >= 0 && static_cast<size_t>(p) < paletteUsed.size()) paletteUsed[static_cast<size_t>(p)] = true;
    }
  };
  const TFontRecordList& fonts = globals.Fonts();
  for (int32_t i = 0; i < Count(); ++i) {
    const TXFRecord* xf = GetItem(i);
    if (!xf) continue;
    const TDzvBorders b = globals.Borders().GetItem(xf->BorderIndex);
    // Only borders with a line style count.
    for (const TDzvOneBorder* l : {&b.Left, &b.Right, &b.Top, &b.Bottom, &b.Diagonal})
      if (l->Style != TDzvBorderStyle::None) mark(l->Color);
    const TDzvFillPattern f = globals.Patterns().GetItem(xf->PatternIndex);
    if (const auto g = f.GetGradient()) {
      const auto stops = g->GetStops();
      // Only the first gradient stop is marked.
      if (!stops.empty()) mark(stops[0].Color);
    } else if (f.Pattern != TDzvPatternStyle::None && static_cast<int32_t>(f.Pattern) != 0) {
      mark(f.FgColor);
      // A solid fill shows only its foreground, so its background is not marked.
      if (f.Pattern != TDzvPatternStyle::Solid) mark(f.BgColor);
    }
    if (fonts.Count() > 0)
      if (const TFontRecord* font = fonts.GetItem(xf->GetFontListIndex(fonts.Count()))) mark(font->Color);
  }
}

void TXFRecordList::FitPaletteColors(int32_t paletteSize, IFormatGlobals& globals) {
  // Both lists of the workbook are scanned, whichever list this is called on.
  std::vector<bool> used(static_cast<size_t>(std::max(paletteSize, 0)), false);
  TUsedColorDictionary colors;
  globals.StyleXFs().MarkUsedColors(globals, used, &colors);
  globals.CellXFs().MarkUsedColors(globals, used, &colors);
  const std::vector<uint32_t> keys = colors.GetKeys();
  size_t next = 0;
  // Positions start at 3, and SetPaletteColor takes p + 1. With used[4] false, the first collected
  // colour goes to palette colour 5. Filling stops when the colours or the positions run out.
  for (int32_t p = 3; p < paletteSize && next < keys.size(); ++p)
    if (!used[static_cast<size_t>(p)]) globals.SetPaletteColor(p + 1, TUIColor::FromArgb(keys[next++]));
}

}  // namespace dzv
