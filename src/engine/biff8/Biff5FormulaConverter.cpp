/*
 * Rewrites formula token streams between the legacy BIFF2–5 layout and the BIFF8 one.
 * ConvertLegacy walks legacy tokens with TTokenWalk: it copies tokens whose size is the same in
 * both forms and replaces, widens or drops the rest. Meanwhile TArrayData converts the array
 * constants stored after the tokens into extraData_. ConvertToPxl walks a BIFF8 stream the other
 * way with the same walker, narrowing cell and sheet fields. Each call refills chunks_ and
 * extraData_; TotalSize then gives the size the caller's buffer needs, and WriteTo copies the
 * chunks and then the extra data into it.
 */
#include "engine/biff8/Biff5FormulaConverter.h"

#include <optional>

#include "engine/biff8/ExternSheetList.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/References.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

// Reference-class operand ids; BaseId folds the other classes onto these.
constexpr uint8_t kPtgArray = 0x20, kPtgName = 0x23, kPtgRef = 0x24, kPtgArea = 0x25, kPtgRefErr = 0x2A,
                  kPtgAreaErr = 0x2B, kPtgRefN = 0x2C, kPtgAreaN = 0x2D, kPtgNameX = 0x39, kPtgRef3d = 0x3A,
                  kPtgArea3d = 0x3B, kPtgRefErr3d = 0x3C, kPtgAreaErr3d = 0x3D;
// Option bits of the attribute token 0x19.
constexpr uint8_t kAttrIf = 0x02, kAttrChoose = 0x04, kAttrSkip = 0x08, kAttrSpace = 0x40;

// The read position, the first byte not yet emitted, and the output chunks.
class TTokenWalk {
 public:
  // pos_ reads ahead while pending_ stays at the first byte not yet emitted. A run of copied
  // tokens therefore becomes one chunk, emitted only when a token is dropped or replaced, or at
  // Finish.
  TTokenWalk(const plat::TBytes& src, size_t start, size_t end, std::vector<plat::TBytes>& chunks)
      : src_(src), end_(end), chunks_(chunks), pos_(start), pending_(start) {
    // start and end must lie inside src, so every later read stays within it.
    if (start > end || end > src.size()) RaiseIndexOutOfBounds();
  }
  bool AtEnd() const { return pos_ >= end_; }
  void Need(size_t count) const {
    // Written as a subtraction so that pos_ + count cannot overflow; pos_ never passes end_,
    // because every move calls Need first.
    if (count > end_ - pos_) RaiseIndexOutOfBounds();
  }
  uint8_t U8(size_t offset) const {
    Need(offset + 1);
    return src_[pos_ + offset];
  }
  uint16_t U16(size_t offset) const {
    Need(offset + 2);
    return static_cast<uint16_t>(src_[pos_ + offset] | (src_[pos_ + offset + 1] << 8));
  }
  void EmitPending() {
    if (pos_ > pending_) chunks_.emplace_back(src_.begin() + pending_, src_.begin() + pos_);
    pending_ = pos_;
  }
  void Copy(size_t size) {
    Need(size);
    pos_ += size;
  }
  // Copies the token and appends a zero byte that widens its last field.
  void CopyWidened(size_t size) {
    Copy(size);
    // The copied token is emitted first so that the zero byte lands right after it.
    EmitPending();
    chunks_.push_back(plat::TBytes{0});
  }
  void Drop(size_t size) {
    Need(size);
    EmitPending();
    pos_ += size;
    pending_ = pos_;
  }
  // Replaces a whole token of sourceSize bytes by the id and body given.
  void Replace(size_t sourceSize, uint8_t id, plat::TBytes body) {
    Need(sourceSize);
    EmitPending();
    // The id is put in front, so callers pass only the operand bytes.
    body.insert(body.begin(), id);
    chunks_.push_back(std::move(body));
    pos_ += sourceSize;
    pending_ = pos_;
  }
  void Finish() {
    // The clamp keeps the last slice inside the token range.
    pos_ = std::min(pos_, end_);
    EmitPending();
  }
  size_t Position() const { return pos_; }
  const uint8_t* Ptr(size_t offset) const {
    Need(offset);
    return src_.data() + pos_ + offset;
  }

 private:
  const plat::TBytes& src_;
  size_t end_;
  std::vector<plat::TBytes>& chunks_;
  size_t pos_;
  size_t pending_;
};

// Text written as characters of a BIFF8 string: 8-bit when every character
// fits in a byte, else UTF-16. Returns the option byte.
uint8_t PutChars(plat::TBytes& out, const plat::UString& text) {
  bool wide = false;
  // One character above 0xFF makes the whole string UTF-16. For example, "abc" takes 3 bytes with
  // option 0, but adding one such character makes 8 bytes with option 1.
  for (char16_t c : text) wide = wide || c > 0xFF;
  for (char16_t c : text) {
    if (wide)
      PutU16(out, c);
    else
      out.push_back(static_cast<uint8_t>(c));
  }
  return wide ? 1 : 0;
}

plat::UString DecodeBytes(const TDzvEncoding& encoding, const uint8_t* data, size_t size) {
  return encoding.GetString(plat::TBytes(data, data + size));
}

// Folds an operand id to its reference class; offset receives the class shift.
uint8_t BaseId(uint8_t id, uint8_t& classOffset) {
  // For example, 0x44 and 0x64 both fold to 0x24, with offsets 0x20 and 0x40; 0x24 itself gives
  // offset 0.
  const uint8_t base = static_cast<uint8_t>((id & 0x1F) | 0x20);
  classOffset = static_cast<uint8_t>(id - base);
  return base;
}

// A legacy row field (14-bit row, column-relative bit 14, row-relative bit
// 15) and column byte become the BIFF8 row and column fields.
// offsets: the cell of a shared formula, whose relative row is a signed
// 14-bit offset; it becomes the signed 16-bit offset of the BIFF8 form.
void PutLegacyCell(plat::TBytes& row, plat::TBytes& col, uint16_t rowField, uint8_t column, bool lastRow,
                   bool offsets) {
  uint32_t r = rowField & 0x3FFFu;
  // A relative row with bit 13 set is negative, so its sign is extended: field 0xBFFE
  // (row-relative, row 0x3FFE) becomes 0xFFFE, which is -2.
  if (offsets && (rowField & 0x8000u) && (r & 0x2000u)) r |= 0xC000u;
  // The last row of an area at the legacy maximum 0x3FFF becomes 0xFFFF.
  if (lastRow && r == 0x3FFF) r = 0xFFFF;
  PutU16(row, r);
  // The two relative bits move from the top of the row field to the top of the column field.
  PutU16(col, column | (rowField & 0xC000u));
}

plat::TBytes LegacyRef(const TTokenWalk& w, size_t at, bool offsets) {
  plat::TBytes row, col;
  // The legacy layout is a row field at at and a column byte at at+2; the output is the row then
  // the column, 4 bytes.
  PutLegacyCell(row, col, w.U16(at), w.U8(at + 2), false, offsets);
  row.insert(row.end(), col.begin(), col.end());
  return row;
}

plat::TBytes LegacyArea(const TTokenWalk& w, size_t at, bool offsets) {
  plat::TBytes first, last, col1, col2;
  // The legacy layout is two row fields and then two column bytes; the output is both rows and
  // then both columns, 8 bytes.
  PutLegacyCell(first, col1, w.U16(at), w.U8(at + 4), false, offsets);
  PutLegacyCell(last, col2, w.U16(at + 2), w.U8(at + 5), true, offsets);
  first.insert(first.end(), last.begin(), last.end());
  first.insert(first.end(), col1.begin(), col1.end());
  first.insert(first.end(), col2.begin(), col2.end());
  return first;
}

// Operators, parentheses, missing arguments and constants: the same size in
// every form. False for other ids.
bool CopyConstant(TTokenWalk& w, uint8_t id) {
  size_t size = 0;
  // Each size includes the id byte.
  if (id >= 0x03 && id <= 0x16)
    size = 1;
  else if (id == 0x1C || id == 0x1D)
    size = 2;
  else if (id == 0x1E)
    size = 3;
  else if (id == 0x1F)
    size = 9;
  if (size == 0) return false;
  w.Copy(size);
  return true;
}

int32_t CheckVersion(int32_t version) {
  // Guards every size that depends on the version; any version outside 2..5 is an internal error.
  if (version < 2 || version > 5) DzvRaiseXlsError(XlsMsg::InternalError);
  return version;
}

// Size of a BIFF8 short string starting at offset of the walk (count byte,
// option byte, characters, rich runs, phonetic data).
size_t ShortStringSize(const TTokenWalk& w, size_t at) {
  const size_t count = w.U8(at);
  const uint8_t options = w.U8(at + 1);
  size_t size = 2;
  size_t runs = 0, phonetic = 0;
  // Option bit 0x08 adds a 16-bit count of 4-byte rich runs.
  if (options & 0x08) {
    runs = w.U16(at + size);
    size += 2;
  }
  // Option bit 0x04 adds a 32-bit size of phonetic data.
  if (options & 0x04) {
    phonetic = static_cast<size_t>(w.U16(at + size)) | (static_cast<size_t>(w.U16(at + size + 2)) << 16);
    size += 4;
  }
  // For example, count 5 with option 0x01 and no runs or phonetic data gives 2 + 10 = 12 bytes.
  size += count * ((options & 0x01) ? 2 : 1) + runs * 4 + phonetic;
  // Checks that the whole string lies inside the walk before the caller copies it.
  w.Need(at + size);
  return size;
}

// The array constants after the tokens, converted one per PtgArray.
class TArrayData {
 public:
  // Reads from start (the end of the tokens) onward with its own bounds checks, independent of the
  // token walker.
  TArrayData(const plat::TBytes& src, size_t start, const TDzvEncoding& encoding)
      : src_(src), pos_(start), encoding_(encoding) {}

  // Converts the next constant into out; a value type it cannot hold is returned.
  std::optional<int32_t> ConvertNext(plat::TBytes& out) {
    // A column byte of 0 stands for 256 columns.
    const uint32_t columns = Byte() == 0 ? 256u : src_[pos_ - 1];
    const uint32_t rows = Word();
    // An array with no rows is reported under the PtgArray id.
    if (rows == 0) return kPtgArray;
    // Both counts are stored less one: 3 columns and 2 rows become 0x02 and 0x0001, followed by 6
    // values.
    out.push_back(static_cast<uint8_t>(columns - 1));
    PutU16(out, rows - 1);
    const uint64_t values = static_cast<uint64_t>(columns) * rows;
    for (uint64_t i = 0; i < values; ++i) {
      const uint8_t type = Byte();
      out.push_back(type);
      // These value types keep their 8 data bytes unchanged.
      if (type == 0 || type == 1 || type == 4 || type == 16) {
        Need(8);
        out.insert(out.end(), src_.begin() + pos_, src_.begin() + pos_ + 8);
        pos_ += 8;
      } else if (type == 2) {
        // A legacy string is a length byte followed by code-page bytes; it becomes a 16-bit
        // character count, an option byte and the characters.
        const size_t length = Byte();
        Need(length);
        const plat::UString text = DecodeBytes(encoding_, src_.data() + pos_, length);
        pos_ += length;
        PutU16(out, static_cast<uint32_t>(text.size()));
        const size_t optionAt = out.size();
        // The option byte is reserved before the characters and filled in once PutChars knows
        // their width.
        out.push_back(0);
        out[optionAt] = PutChars(out, text);
      } else {
        // Any other value type stops the conversion and is returned to the caller.
        return type;
      }
    }
    return std::nullopt;
  }
  // Whatever follows the last converted array is kept as it is.
  void AppendRest(plat::TBytes& out) const { out.insert(out.end(), src_.begin() + pos_, src_.end()); }

 private:
  void Need(size_t count) const {
    if (count > src_.size() - pos_) RaiseIndexOutOfBounds();
  }
  uint8_t Byte() {
    Need(1);
    return src_[pos_++];
  }
  uint16_t Word() {
    Need(2);
    const uint16_t v = static_cast<uint16_t>(src_[pos_] | (src_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  const plat::TBytes& src_;
  size_t pos_;
  const TDzvEncoding& encoding_;
};

// The settings fixed for one ConvertLegacy call; StringMode 1 selects decoding of legacy byte
// strings in token 0x17.
struct TLegacyContext {
  bool IsName;
  int32_t Version;
  const TDzvEncoding& Encoding;
  int32_t StringMode;
  const TExternSheetInFileList* InFile;
  TExternSheetList* ExternSheets;
};

TExternSheetList& RequireList(TExternSheetList* list) {
  if (!list) DzvRaiseXlsError(XlsMsg::InternalError);
  return *list;
}

// The extern index of a 3-D token made from a 2-D operand under sheet prefix f.
int32_t ExternIndexFor(const TLegacyContext& c, int32_t f) {
  TExternSheetList& list = RequireList(c.ExternSheets);
  // A prefix naming another file gets an extern entry for that file and sheet. A self reference,
  // no prefix (f < 0) or a missing in-file list all give a local entry for sheet 0.
  if (c.InFile && f >= 0 && !c.InFile->IsSelfReference(f)) {
    const plat::UString sheet = c.InFile->SheetName(f);
    return list.AddExtern(c.InFile->FileName(f), sheet, sheet);
  }
  return list.AddLocal(0, 0);
}

std::optional<int32_t> WalkLegacy(TTokenWalk& w, const TLegacyContext& c, TArrayData& arrays,
                                  plat::TBytes& extra) {
  const int32_t v = c.Version;
  const bool biff2 = v == 2;
  const bool small = v == 2 || v == 3;  // 1-byte function indexes, space attributes dropped
  // f holds the sheet prefix set by token 0x1A and applies to the operands after it, until token
  // 0x1B clears it.
  int32_t f = -1;
  while (!w.AtEnd()) {
    const uint8_t id = w.U8(0);
    switch (id) {
      case 0x01:
      case 0x02:
        // Version 2 stores this token in 4 bytes and gains a zero byte; later versions copy 5
        // bytes unchanged.
        if (CheckVersion(v) == 2)
          w.CopyWidened(4);
        else
          w.Copy(5);
        continue;
      case 0x17: {
        if (c.StringMode == 1) {
          const size_t length = w.U8(1);
          w.Need(2 + length);
          const plat::UString text = DecodeBytes(c.Encoding, w.Ptr(2), length);
          plat::TBytes body;
          // The count byte caps the string at 255 characters, so longer text is cut to fit.
          body.push_back(static_cast<uint8_t>(std::min<size_t>(text.size(), 255)));
          body.push_back(0);
          body[1] = PutChars(body, text.size() > 255 ? text.substr(0, 255) : text);
          w.Replace(2 + length, id, std::move(body));
        } else {
          // Any other mode treats the body as a BIFF8 short string already and copies it whole.
          w.Copy(1 + ShortStringSize(w, 1));
        }
        continue;
      }
      case 0x19: {
        // The attribute token is 3 bytes in version 2 and 4 bytes later.
        const size_t size = CheckVersion(v) == 2 ? 3 : 4;
        const uint8_t options = w.U8(1);
        const bool jump = (options & (kAttrIf | kAttrChoose | kAttrSkip)) != 0;
        if (jump || (small && (options & kAttrSpace))) {
          size_t table = 0;
          // A choose attribute carries a table of count+1 entries, 1 byte each in version 2 and 2
          // bytes otherwise. For example, count 2 outside version 2 drops 4 + 6 = 10 bytes.
          if (options & kAttrChoose) table = biff2 ? (w.U8(2) + 1u) : (w.U16(2) + 1u) * 2u;
          w.Drop(size + table);
        } else if (biff2) {
          w.CopyWidened(size);
        } else {
          w.Copy(size);
        }
        continue;
      }
      case 0x1A: {
        const size_t size = CheckVersion(v) == 2 ? 8 : 11;
        // The prefix byte holds the sheet number plus one, so 0 leaves f at -1 (no sheet); the
        // token itself is dropped.
        f = static_cast<int32_t>(w.U8(biff2 ? 5 : 7)) - 1;
        w.Drop(size);
        continue;
      }
      case 0x1B:
        w.Drop(CheckVersion(v) == 2 ? 4 : 5);
        f = -1;
        continue;
      default:
        break;
    }
    if (CopyConstant(w, id)) continue;
    if (id < 0x20 || id >= 0x80) return id;
    uint8_t cls = 0;
    const uint8_t base = BaseId(id, cls);
    switch (base) {
      case 0x21:
      case 0x22: {
        // The token grows by one byte from version 4 on. Versions 2 and 3 are widened by a zero
        // byte, so both routes reach the same size.
        const size_t size = (base == 0x21 ? 2 : 3) + (CheckVersion(v) >= 4 ? 1 : 0);
        if (small)
          w.CopyWidened(size);
        else
          w.Copy(size);
        continue;
      }
      case 0x26:
      case 0x27:
      case 0x28:
        // Dropped from the output; only the length differs by version.
        w.Drop(CheckVersion(v) == 2 ? 5 : 7);
        continue;
      case 0x29:
      case 0x2E:
      case 0x2F:
        w.Drop(CheckVersion(v) == 2 ? 2 : 3);
        continue;
      case kPtgArray: {
        // The legacy array token of 7 or 8 bytes becomes the id and 7 zero bytes. Its constant is
        // converted at the same moment, so the arrays keep token order.
        w.Replace(CheckVersion(v) == 2 ? 7 : 8, id, plat::TBytes(7, 0));
        if (auto bad = arrays.ConvertNext(extra)) return bad;
        continue;
      }
      case kPtgName: {
        // The whole legacy name token: 8 bytes in version 2, 11 in versions 3 and 4, 15 in version
        // 5.
        const size_t size = 3 + (CheckVersion(v) == 2 ? 5 : v == 5 ? 12 : 8);
        const uint16_t index = w.U16(1);
        plat::TBytes body;
        // With no prefix, the token becomes a plain name holding the index and a zero word.
        if (f < 0) {
          PutU16(body, index);
          PutU16(body, 0);
          w.Replace(size, id, std::move(body));
        } else if (c.InFile && c.ExternSheets && c.InFile->IsSelfReference(f)) {
          PutU16(body, static_cast<uint32_t>(RequireList(c.ExternSheets).AddLocal(0, 0)));
          PutU16(body, index);
          PutU16(body, 0);
          w.Replace(size, static_cast<uint8_t>(kPtgNameX + cls), std::move(body));
        } else {
          // A prefix to another file cannot keep the name, so the token becomes a reference error
          // with a 4-byte zero body.
          w.Replace(size, static_cast<uint8_t>(kPtgRefErr + cls), plat::TBytes(4, 0));
        }
        continue;
      }
      case kPtgRef:
      case kPtgRefN:
      case kPtgArea:
      case kPtgAreaN: {
        const bool area = base == kPtgArea || base == kPtgAreaN;
        const bool offsets = base == kPtgRefN || base == kPtgAreaN;
        plat::TBytes cell = area ? LegacyArea(w, 1, offsets) : LegacyRef(w, 1, offsets);
        // The source sizes 4 and 7 include the id byte.
        const size_t size = area ? 7 : 4;
        // Inside a defined name, or under a prefix, every reference becomes 3-D with an extern
        // index; the class offset carries over to the new id.
        if (c.IsName || f >= 0) {
          plat::TBytes body;
          PutU16(body, static_cast<uint32_t>(ExternIndexFor(c, f)));
          body.insert(body.end(), cell.begin(), cell.end());
          w.Replace(size, static_cast<uint8_t>((area ? kPtgArea3d : kPtgRef3d) + cls), std::move(body));
        } else {
          w.Replace(size, id, std::move(cell));
        }
        continue;
      }
      case kPtgRefErr:
      case kPtgAreaErr: {
        const bool area = base == kPtgAreaErr;
        const size_t cellSize = area ? 8 : 4;
        w.Need(area ? 7 : 4);
        // Outside names and prefixes, the error keeps its id with a zero body of the BIFF8 size, 4
        // or 8 bytes.
        if (!c.IsName && f < 0) {
          w.Replace(area ? 7 : 4, id, plat::TBytes(cellSize, 0));
        } else {
          plat::TBytes body;
          // The 3-D error form takes extern index 0xFFFF and a zero cell.
          PutU16(body, 0xFFFF);
          body.resize(2 + cellSize, 0);
          w.Replace(area ? 7 : 4, static_cast<uint8_t>((area ? kPtgAreaErr3d : kPtgRefErr3d) + cls),
                    std::move(body));
        }
        continue;
      }
      default:
        break;
    }
    // The tokens below occur only in version 5; in other versions any unhandled token ends the
    // walk and is returned.
    if (v != 5) return id;
    switch (base) {
      case kPtgNameX: {
        plat::TBytes body;
        PutU16(body, 0);
        // Only the name index at offset 11 survives from the 25-byte legacy token; the extern
        // index and the trailing word are zero.
        PutU16(body, w.U16(11));
        PutU16(body, 0);
        w.Replace(25, id, std::move(body));
        continue;
      }
      case kPtgRef3d:
      case kPtgRefErr3d:
      case kPtgArea3d:
      case kPtgAreaErr3d: {
        const bool area = base == kPtgArea3d || base == kPtgAreaErr3d;
        // Signed: a negative index marks a reference within this file, whose sheet range sits at
        // offsets 11 and 13.
        const auto externIndex = static_cast<int16_t>(w.U16(1));
        const int32_t first = w.U16(11), last = w.U16(13);
        plat::TBytes cell = area ? LegacyArea(w, 15, false) : LegacyRef(w, 15, false);
        plat::TBytes body;
        uint8_t newId = id;
        if (externIndex < 0) {
          PutU16(body, static_cast<uint32_t>(RequireList(c.ExternSheets).AddLocal(first, last)));
        } else {
          // A non-negative index becomes the error form of the token with extern index 0, keeping
          // the converted cell.
          if (base == kPtgRef3d) newId = static_cast<uint8_t>(kPtgRefErr3d + cls);
          if (base == kPtgArea3d) newId = static_cast<uint8_t>(kPtgAreaErr3d + cls);
          PutU16(body, 0);
        }
        body.insert(body.end(), cell.begin(), cell.end());
        // The source sizes 18 and 21 include the id byte.
        w.Replace(area ? 21 : 18, newId, std::move(body));
        continue;
      }
      default:
        return id;
    }
  }
  // Emits the trailing run of copied tokens.
  w.Finish();
  return std::nullopt;
}

// BIFF8 row and column fields into the legacy row field and column byte;
// false when the row does not fit 14 bits.
bool PutPxlCell(plat::TBytes& row, plat::TBytes& col, uint16_t rowValue, uint16_t colField) {
  // A BIFF8 row above 0x3FFF does not fit the 14-bit legacy row, so the token is reported.
  if (rowValue > 0x3FFF) return false;
  // For example, row 5 with column field 0xC003 gives row field 0xC005 and column byte 3.
  PutU16(row, rowValue | (colField & 0xC000u));
  col.push_back(static_cast<uint8_t>(colField & 0xFF));
  return true;
}

bool PxlCell(const TTokenWalk& w, size_t at, bool area, plat::TBytes& out) {
  plat::TBytes rows, cols;
  if (!area) {
    if (!PutPxlCell(rows, cols, w.U16(at), w.U16(at + 2))) return false;
  } else {
    if (!PutPxlCell(rows, cols, w.U16(at), w.U16(at + 4))) return false;
    if (!PutPxlCell(rows, cols, w.U16(at + 2), w.U16(at + 6))) return false;
  }
  // Rows first, then columns, the legacy order.
  out.insert(out.end(), rows.begin(), rows.end());
  out.insert(out.end(), cols.begin(), cols.end());
  return true;
}

int32_t FindSheet(IReferencesOwner& sheets, const plat::UString& name) {
  for (int32_t i = 0; i < sheets.GetSheetCount(); ++i)
    if (plat::SameText(sheets.GetSheetName(i), name)) return i;
  return -1;
}

// The local sheet range of a BIFF8 extern index, or false.
bool PxlSheets(TReferences& refs, IReferencesOwner& sheets, int32_t xti, int32_t& first, int32_t& last) {
  if (xti < 0 || xti >= refs.ExternSheetCount()) return false;
  // Only extern entries on the local supporting book map to sheet numbers here.
  if (!refs.IsLocalSupBook(refs.GetSupBookIndex(xti))) return false;
  plat::UString firstName, lastName;
  refs.GetSheetNames(xti, firstName, lastName);
  first = FindSheet(sheets, firstName);
  last = FindSheet(sheets, lastName);
  // Unknown sheets and sheet numbers above 254 are refused.
  return first >= 0 && last >= 0 && first <= 254 && last <= 254;
}

std::optional<int32_t> WalkPxl(TTokenWalk& w, TReferences& refs, IReferencesOwner& sheets) {
  while (!w.AtEnd()) {
    const uint8_t id = w.U8(0);
    switch (id) {
      case 0x17:
        w.Copy(1 + ShortStringSize(w, 1));
        continue;
      case 0x19: {
        const uint8_t options = w.U8(1);
        // Jump attributes are dropped together with any choose table; every other attribute keeps
        // its 4 bytes.
        if (options & (kAttrIf | kAttrChoose | kAttrSkip))
          w.Drop(4 + ((options & kAttrChoose) ? (w.U16(2) + 1u) * 2u : 0u));
        else
          w.Copy(4);
        continue;
      }
      default:
        break;
    }
    if (CopyConstant(w, id)) continue;
    if (id < 0x20 || id >= 0x80) return id;
    uint8_t cls = 0;
    const uint8_t base = BaseId(id, cls);
    plat::TBytes body;
    switch (base) {
      case 0x21:
        // Copied unchanged in this direction.
        w.Copy(3);
        continue;
      case 0x22:
        w.Copy(4);
        continue;
      case 0x26:
      case 0x27:
      case 0x28:
        w.Drop(7);
        continue;
      case 0x29:
      case 0x2E:
      case 0x2F:
        w.Drop(3);
        continue;
      case kPtgName:
        PutU16(body, w.U16(1));
        body.resize(14, 0);
        // The 5-byte BIFF8 name token becomes the index followed by 12 zero bytes.
        w.Replace(5, id, std::move(body));
        continue;
      case kPtgRef:
      case kPtgRefN:
      case kPtgArea:
      case kPtgAreaN: {
        const bool area = base == kPtgArea || base == kPtgAreaN;
        // In the area source, rows sit at offsets 1 and 3 and columns at 5 and 7; this fails when
        // a row is above 0x3FFF.
        if (!PxlCell(w, 1, area, body)) return id;
        w.Replace(area ? 9 : 5, id, std::move(body));
        continue;
      }
      case kPtgRefErr:
        // Error tokens keep their id and get zero bodies of 3 or 6 bytes.
        w.Replace(5, id, plat::TBytes(3, 0));
        continue;
      case kPtgAreaErr:
        w.Replace(9, id, plat::TBytes(6, 0));
        continue;
      case kPtgNameX:
        body.assign(24, 0);
        body[0] = body[1] = 0xFF;
        // Source bytes 3 and 4 (the name index) land at bytes 10 and 11 of a 24-byte body that
        // starts with 0xFFFF.
        body[10] = w.U8(3);
        body[11] = w.U8(4);
        w.Replace(7, id, std::move(body));
        continue;
      case kPtgRef3d:
      case kPtgRefErr3d:
      case kPtgArea3d:
      case kPtgAreaErr3d: {
        const bool area = base == kPtgArea3d || base == kPtgAreaErr3d;
        w.Need(area ? 11 : 7);
        int32_t first = 0, last = 0;
        // An extern entry that does not resolve to sheets of this workbook stops the conversion.
        if (!PxlSheets(refs, sheets, w.U16(1), first, last)) return id;
        body.assign(10, 0);
        body[0] = body[1] = 0xFF;
        // After 0xFFFF and eight zero bytes, the first and last sheet fill bytes 10 to 13, and the
        // narrowed cell follows.
        PutU16(body, static_cast<uint32_t>(first));
        PutU16(body, static_cast<uint32_t>(last));
        if (!PxlCell(w, 3, area, body)) return id;
        w.Replace(area ? 11 : 7, id, std::move(body));
        continue;
      }
      default:
        return id;
    }
  }
  w.Finish();
  return std::nullopt;
}

}  // namespace

TBiff5FormulaConverter::TBiff5FormulaConverter() : encoding_(1252, false) {}

void TBiff5FormulaConverter::ConvertLegacy(const plat::TBytes& source, int32_t tokenStart, bool isName,
                                           int32_t version, const TDzvEncoding& encoding, int32_t stringMode,
                                           const TExternSheetInFileList* inFileList,
                                           TExternSheetList* externSheets, int32_t tokenEnd) {
  // Both outputs are cleared first, so one converter can serve formula after formula.
  chunks_.clear();
  extraData_.clear();
  if (tokenStart < 0 || tokenEnd < tokenStart) RaiseIndexOutOfBounds();
  // The walker's constructor checks that tokenEnd lies within source.
  TTokenWalk walk(source, static_cast<size_t>(tokenStart), static_cast<size_t>(tokenEnd), chunks_);
  // Array constants start right after the last token byte.
  TArrayData arrays(source, static_cast<size_t>(tokenEnd), encoding);
  const TLegacyContext context{isName, version, encoding, stringMode, inFileList, externSheets};
  // A token that cannot be converted raises message 10 with its id.
  if (auto bad = WalkLegacy(walk, context, arrays, extraData_)) DzvRaiseXlsError(10, {*bad});
  arrays.AppendRest(extraData_);
}

std::unique_ptr<TFormulaErrorValue> TBiff5FormulaConverter::ConvertToPxl(const plat::TBytes& source,
                                                                         int32_t tokenStart,
                                                                         TReferences& references,
                                                                         IReferencesOwner& sheets) {
  chunks_.clear();
  extraData_.clear();
  if (tokenStart < 0 || static_cast<size_t>(tokenStart) > source.size()) RaiseIndexOutOfBounds();
  // The BIFF8 tokens run to the end of source; no array conversion happens here, so extraData_
  // stays empty.
  TTokenWalk walk(source, static_cast<size_t>(tokenStart), source.size(), chunks_);
  try {
    // nullptr means success; otherwise the error value carries the id of the first token that
    // could not be narrowed.
    if (auto bad = WalkPxl(walk, references, sheets)) return std::make_unique<TFormulaErrorValue>(*bad);
  } catch (const plat::Exception&) {
    // A token cut short by the end of the bytes is reported, not raised.
    return std::make_unique<TFormulaErrorValue>(walk.Position() < source.size() ? source[walk.Position()] : 0);
  }
  return nullptr;
}

int32_t TBiff5FormulaConverter::TotalSize() const {
  // The sum of all chunks plus the extra data is the exact size WriteTo fills.
  size_t total = extraData_.size();
  for (const auto& chunk : chunks_) total += chunk.size();
  return static_cast<int32_t>(total);
}

void TBiff5FormulaConverter::WriteTo(plat::TBytes& target, int32_t offset) const {
  // The target must already be sized to exactly offset + TotalSize; any other size is an internal
  // error.
  if (offset < 0 || static_cast<size_t>(offset) + static_cast<size_t>(TotalSize()) != target.size())
    DzvRaiseXlsError(XlsMsg::InternalError, {plat::UString(u"Formula Result has not completely been filled")});
  size_t at = static_cast<size_t>(offset);
  for (const auto& chunk : chunks_) {
    std::copy(chunk.begin(), chunk.end(), target.begin() + static_cast<std::ptrdiff_t>(at));
    at += chunk.size();
  }
  // The extra data always follows the last chunk.
  std::copy(extraData_.begin(), extraData_.end(), target.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace dzv
