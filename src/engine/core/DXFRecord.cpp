/*
 * Models a differential format record: font, fill, border, alignment, protection and number-format
 * settings, each paired with Apply flags that say which parts it actually sets. ReadBiff8Body
 * parses a property list that follows an 18-byte fixed part, filling fields and raising the
 * matching flags. WriteProps walks the flags in a fixed order and emits one property per set value
 * through TPropWriter, which either appends bytes or only counts them. GetBiff8Body runs
 * WriteProps twice, once to size the body and once to write it. Equals and GetHashCode mostly
 * restrict font, fill and border comparison to flagged fields, and the Apply...To methods overlay
 * the flagged settings onto a cell's own fill, borders or font.
 */
#include "engine/core/DXFRecord.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/ExcelGradient.h"
#include "engine/core/Hashing.h"
#include "engine/core/SaveData.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace dzv {

namespace {

// Property types of a DXF body.
enum : uint16_t {
  kPropPattern = 0,
  kPropFgColor = 1,
  kPropBgColor = 2,
  kPropGradient = 3,
  kPropGradientStop = 4,
  kPropFontColor = 5,
  kPropTop = 6,
  kPropBottom = 7,
  kPropLeft = 8,
  kPropRight = 9,
  kPropDiagonal = 10,
  kPropVertical = 11,
  kPropHorizontal = 12,
  kPropHAlign = 15,
  kPropVAlign = 16,
  kPropRotation = 17,
  kPropIndent = 18,
  kPropReadingOrder = 19,
  kPropWrap = 20,
  kPropJustifyDistributed = 21,
  kPropShrink = 22,
  kPropFontName = 24,
  kPropBold = 25,
  kPropUnderline = 26,
  kPropScript = 27,
  kPropItalic = 28,
  kPropStrikeOut = 29,
  kPropOutline = 30,
  kPropShadow = 31,
  kPropCondense = 32,
  kPropExtend = 33,
  kPropCharSet = 34,
  kPropFamily = 35,
  kPropSize = 36,
  kPropScheme = 37,
  kPropFormatText = 38,
  kPropFormatId = 41,
  kPropRelativeIndent = 42,
  kPropLocked = 43,
  kPropHidden = 44,
};

// The fixed part before the property list. Its property count is the 16-bit value at offset 16,
// and TPropWriter's size starts here so it includes this part.
constexpr int32_t kHeaderSize = 18;
// Colour structure: byte 0 holds the kind shifted left one with bit 0 set, then the index, a
// 16-bit tint, three RGB bytes and alpha.
constexpr int32_t kColorSize = 8;
// Longer font names and format strings are cut to these many characters on write.
constexpr size_t kMaxFontNameChars = 32;
constexpr size_t kMaxFormatChars = 255;

// Style bits of a font and the property that carries each Boolean one.
constexpr struct {
  uint16_t Type;
  uint16_t Bit;
} kStyleBooleans[] = {{kPropItalic, 0x02}, {kPropStrikeOut, 0x04}, {kPropOutline, 0x20},
                      {kPropShadow, 0x40}, {kPropCondense, 0x80},  {kPropExtend, 0x100}};

uint8_t ByteAt(std::span<const uint8_t> b, size_t pos) {
  if (pos >= b.size()) throw plat::ERangeError("Range check error");
  return b[pos];
}

// Copies eight bytes in the machine's byte order; the bounds check covers the whole double, not
// just its first byte.
double DoubleAt(std::span<const uint8_t> b, size_t pos) {
  if (pos + 8 > b.size()) throw plat::ERangeError("Range check error");
  double v;
  std::memcpy(&v, b.data() + pos, 8);
  return v;
}

// The kind is byte 0 without its low bit. The offsets passed are pos+1, pos+2 and pos+4, where
// AppendColor puts the index, tint and RGB bytes.
TExcelColor ReadColor(std::span<const uint8_t> b, size_t pos) {
  const int32_t kind = ByteAt(b, pos) >> 1;
  return TExcelColor::FromBiff8Structure(b, static_cast<int32_t>(pos), static_cast<int32_t>(pos + 2), kind, true,
                                         static_cast<int32_t>(pos + 1), static_cast<int32_t>(pos + 4));
}

// A border is an 8-byte colour followed by a 16-bit style at offset 8, as Border writes it.
TDzvOneBorder ReadBorder(std::span<const uint8_t> b, size_t pos) {
  return TDzvOneBorder::Create(static_cast<TDzvBorderStyle>(BytesGetUInt16(b, static_cast<int64_t>(pos + 8))),
                               ReadColor(b, pos));
}

// A 16-bit character count, then that many UTF-16 units. The bounds check covers all of them
// before any is read; e.g. count 3 at pos 10 needs the body to reach byte 18.
plat::UString ReadText(std::span<const uint8_t> b, size_t pos) {
  const size_t count = BytesGetUInt16(b, static_cast<int64_t>(pos));
  if (pos + 2 + count * 2 > b.size()) throw plat::ERangeError("Range check error");
  plat::UString text(count, u'\0');
  for (size_t i = 0; i < count; ++i) text[i] = BytesGetUInt16(b, static_cast<int64_t>(pos + 2 + 2 * i));
  return text;
}

// Only the byte value 1 means true; 2 or any other value reads as false.
bool ReadBoolean(std::span<const uint8_t> b, size_t pos) { return ByteAt(b, pos) == 1; }

// Appends properties to a body, or only counts them when there is none.
class TPropWriter {
 public:
  // Each property is a 4-byte header (type, total size) plus its data. A null out only accumulates
  // Size and Count, so the same call sequence can size a body and then fill it; both passes must
  // make identical calls.
  TPropWriter(plat::TBytes* out, IColorWorkbook* workbook) : out_(out), workbook_(workbook) {}

  int32_t Size() const { return size_; }
  int32_t Count() const { return count_; }

  void Byte(uint16_t type, uint8_t v) { Prop(type, {v}); }
  void Word(uint16_t type, uint16_t v) { Prop(type, {uint8_t(v), uint8_t(v >> 8)}); }
  void Long(uint16_t type, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    Prop(type, {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
  }
  // 12 bytes: header plus the colour structure. defaultKind is handed to GetBiff8Index for
  // automatic colours.
  void Color(uint16_t type, const TExcelColor& c, TAutomaticColor defaultKind) {
    Start(type, 4 + kColorSize);
    AppendColor(c, defaultKind);
  }
  // 14 bytes: header, colour, then the 16-bit style. The line's colour always uses automatic kind
  // 1.
  void Border(uint16_t type, const TDzvOneBorder& line) {
    Start(type, 4 + kColorSize + 2);
    AppendColor(line.Color, 1);
    AppendWord(static_cast<uint16_t>(line.Style));
  }
  // 6 + 2n bytes: header, count and n characters; e.g. a 5-character name gives 16.
  void Text(uint16_t type, plat::UStringView text) {
    Start(type, static_cast<int32_t>(6 + 2 * text.size()));
    AppendWord(static_cast<uint16_t>(text.size()));
    for (char16_t c : text) AppendWord(c);
  }
  // 48 bytes: header, a 32-bit type (0 linear, 1 rectangular) written as two words, then five
  // doubles at data offsets 4, 12, 20, 28 and 36 for angle, left, right, top and bottom.
  // ReadBiff8Body reads the same offsets. A gradient of any other class raises an internal error.
  void Gradient(const TExcelGradient& g) {
    Start(kPropGradient, 48);
    double values[5] = {0, 0, 0, 0, 0};  // angle, left, right, top, bottom
    uint32_t type = 0;
    if (const auto* lin = dynamic_cast<const TExcelLinearGradient*>(&g)) {
      values[0] = lin->RotationAngle;
    } else if (const auto* rect = dynamic_cast<const TExcelRectangularGradient*>(&g)) {
      type = 1;
      values[1] = rect->Left();
      values[2] = rect->Right();
      values[3] = rect->Top();
      values[4] = rect->Bottom();
    } else {
      DzvRaiseXlsError(XlsMsg::InternalError);
    }
    AppendWord(static_cast<uint16_t>(type));
    AppendWord(static_cast<uint16_t>(type >> 16));
    for (double v : values) AppendDouble(v);
  }
  // 22 bytes: header, the stop's 16-bit number, its position double and its colour. ReadBiff8Body
  // reads the position and colour at data offsets 2 and 10.
  void Stop(uint16_t number, const TGradientStop& stop) {
    Start(kPropGradientStop, 22);
    AppendWord(number);
    AppendDouble(stop.Position);
    AppendColor(stop.Color, 2);
  }

 private:
  void Prop(uint16_t type, std::initializer_list<uint8_t> data) {
    Start(type, static_cast<int32_t>(4 + data.size()));
    if (out_) out_->insert(out_->end(), data.begin(), data.end());
  }
  // Size is counted here even without out, so Color, Border and Gradient, whose appends are
  // skipped when counting, still add their full size.
  void Start(uint16_t type, int32_t cb) {
    size_ += cb;
    ++count_;
    AppendWord(type);
    AppendWord(static_cast<uint16_t>(cb));
  }
  void AppendWord(uint16_t v) {
    if (out_) out_->insert(out_->end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  void AppendDouble(double v) {
    if (!out_) return;
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    out_->insert(out_->end(), b, b + 8);
  }
  // The 8-byte colour structure; only its length while counting.
  void AppendColor(const TExcelColor& c, TAutomaticColor defaultKind) {
    if (!out_) return;
    // These defaults serve the RGB case; each other colour kind sets the kind code and the index
    // placed in bytes 0 and 1.
    uint8_t type = 4, index = 0, alpha = 255;
    switch (c.ColorType) {
      case TColorType::Automatic: {
        // An automatic colour's index is looked up through the workbook, and 255 or more falls
        // back to 64. Automatic kind 1 writes kind 0 with alpha 0; other kinds write kind 1.
        const int32_t biff8 = c.GetBiff8Index(workbook_, defaultKind);
        index = static_cast<uint8_t>(biff8 < 255 ? biff8 : 64);
        if (c.AutomaticKind == 1) {
          type = 0;
          alpha = 0;
        } else {
          type = 1;
        }
        break;
      }
      case TColorType::RGB:
        type = 2;
        index = 255;
        break;
      case TColorType::Theme:
        type = 3;
        index = static_cast<uint8_t>(c.Theme >= 0 ? c.GetThemeIndex() : 0);
        break;
      case TColorType::Indexed:
        type = 1;
        // Indexed colours are stored shifted by 7; e.g. Index 1 is written as 8.
        index = static_cast<uint8_t>(c.Index + 7);
        break;
    }
    // Tint is scaled to ±32767 and clamped, with NaN treated as above 1. E.g. -0.25 gives
    // -8191.75, rounded to -8192 and stored low byte first as 0x00, 0xE0.
    int32_t tint;
    if (std::isnan(c.Tint) || c.Tint > 1)
      tint = 32767;
    else if (c.Tint < -1)
      tint = -32767;
    else
      tint = static_cast<int32_t>(plat::Round(c.Tint * 32767));
    // The value the tint applies to: a reader applies the tint again.
    TExcelColor untinted = c;
    untinted.Tint = 0;
    const TUIColor rgb = untinted.ToColor(workbook_);
    out_->insert(out_->end(), {static_cast<uint8_t>(1 | type << 1), index, uint8_t(tint), uint8_t(tint >> 8),
                               rgb.GetR(), rgb.GetG(), rgb.GetB(), alpha});
  }

  plat::TBytes* out_;
  IColorWorkbook* workbook_;
  // Starts at the fixed part's length, so Size is the whole body size.
  int32_t size_ = kHeaderSize;
  int32_t count_ = 0;
};

// Distinct fixed stand-ins for the parts of a record that are absent.
enum : int32_t {
  kNoFont = 0x1F0A3,
  kFontNotTracked = 0x2E4B1,
  kNoApplyFont = 0x3C5D9,
  kNoNumberFormat = 0x4A6E7,
  kNoGradient = 0x5B7F5,
  kFgNotFlagged = 0x6C803,
  kBgNotFlagged = 0x7D911,
  kNoBorders = 0x8EA2F,
  kNoApplyBorders = 0x9FB3D,
  kNoOutsideBorders = 0xA0C4B,
  kNoKeptData = 0xB1D59,
  kFieldNotFlagged = 0xC2E67,
};

// Font or borders count as tracked only when the Apply object is tracking and is not empty.
bool TracksFont(const TDzvApplyFont& a) { return a.Tracking && !a.IsEmpty(); }
bool TracksBorders(const TDzvApplyBorders& a) { return a.Tracking && !a.IsEmpty(); }

// Two untracked Apply objects are equal whatever they hold. A tracked one equals only a tracking
// one with equal flags.
bool SameApplyFont(const TDzvApplyFont& a, const TDzvApplyFont& b) {
  if (!TracksFont(a)) return !TracksFont(b);
  return b.Tracking && a.Equals(b);
}

bool SameApplyBorders(const TDzvApplyBorders& a, const TDzvApplyBorders& b) {
  if (!TracksBorders(a)) return !TracksBorders(b);
  return b.Tracking && a.Equals(b);
}

}  // namespace

// Outside borders.

bool TDzvOutsideBorders::Equals(const TDudoZovObject* other) const {
  // Equal only to another TDzvOutsideBorders with the same two lines and presence flags.
  // GetHashCode hashes the same four values, so equal objects hash alike.
  const auto* o = dynamic_cast<const TDzvOutsideBorders*>(other);
  return o && Horizontal.Equals(o->Horizontal) && HasHorizontal == o->HasHorizontal &&
         Vertical.Equals(o->Vertical) && HasVertical == o->HasVertical;
}

int32_t TDzvOutsideBorders::GetHashCode() const {
  return HashVarRecArray({Horizontal.GetHashCode(), HasHorizontal, Vertical.GetHashCode(), HasVertical});
}

// The record.

TDXFRecord::TDXFRecord() {
  // Defaults that hold when no property sets them: bottom vertical alignment and locked cells.
  Alignment.VAlignment = TVDzvAlignment::Bottom;
  Protection.Locked = true;
}

// Builds an empty record and fills it from a body that begins with the 18-byte fixed part.
std::unique_ptr<TDXFRecord> TDXFRecord::CreateFromBiff8(std::span<const uint8_t> body) {
  auto record = std::make_unique<TDXFRecord>();
  record->ReadBiff8Body(body);
  return record;
}

// Runs before any font field is set. The first font property therefore starts from the default
// font and a tracking Apply object, and later properties keep both.
void TDXFRecord::EnsureFont() {
  if (!Font.IsEmpty()) return;
  Font = TDzvFont::Default();
  ApplyFont = TDzvApplyFont::CreateTracking();
}

// Creates the borders, their tracking flags and a fresh outside-borders object together. Once this
// has run on null borders, the vertical and horizontal cases can dereference OutsideBorders.
void TDXFRecord::EnsureBorders() {
  if (!Borders.IsNull()) return;
  Borders = TDzvBorders::Init();
  ApplyBorders = TDzvApplyBorders::CreateTracking();
  OutsideBorders = std::make_unique<TDzvOutsideBorders>();
}

// Turns tracking on without touching Borders, but replaces any outside-borders object with a new
// empty one.
void TDXFRecord::EnsureBorderTracking() {
  if (ApplyBorders.Tracking) return;
  ApplyBorders = TDzvApplyBorders::CreateTracking();
  OutsideBorders = std::make_unique<TDzvOutsideBorders>();
}

// Replaces the fill with a copy and sets all three fill flags from scratch.
void TDXFRecord::SetFill(const TDzvFillPattern& fill, bool pattern, bool fgColor, bool bgColor) {
  FillPattern = fill.Copy();
  ApplyFill = TCondFmtApplyFill::Create(pattern, fgColor, bgColor);
}

void TDXFRecord::ReadBiff8Body(std::span<const uint8_t> body) {
  // A body without a pattern property leaves the fill solid.
  FillPattern.Pattern = TDzvPatternStyle::Solid;
  plat::UString formatText;
  int32_t formatId = -1;
  std::vector<TGradientStop> stops;
  // The property count at offset 16 bounds the loop; data after the last counted property is
  // ignored.
  const int32_t count = BytesGetUInt16(body, 16);
  size_t pos = kHeaderSize;
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t type = BytesGetUInt16(body, static_cast<int64_t>(pos));
    const uint16_t cb = BytesGetUInt16(body, static_cast<int64_t>(pos + 2));
    // A property shorter than its own header would be read again in place.
    if (cb < 4) throw plat::ERangeError("Range check error");
    // Each property's data starts after its 4-byte header. pos advances by cb at the end whatever
    // the type, so unknown types are skipped.
    const size_t d = pos + 4;
    // Sets or clears the given style bits and marks them in StyleMask, so a property saying false
    // is still applied as false.
    auto flagStyle = [&](uint16_t bits, bool on) {
      EnsureFont();
      Font.Style = static_cast<uint16_t>(on ? Font.Style | bits : Font.Style & ~bits);
      ApplyFont.StyleMask = static_cast<uint16_t>(ApplyFont.StyleMask | bits);
    };
    switch (type) {
      case kPropPattern:
        // Stored codes are one below the enum; e.g. stored 0 becomes enum value 1, and WriteProps
        // subtracts 1 again.
        FillPattern.Pattern = static_cast<TDzvPatternStyle>(ByteAt(body, d) + 1);
        ApplyFill.Pattern = true;
        break;
      case kPropFgColor:
        FillPattern.FgColor = ReadColor(body, d);
        ApplyFill.FgColor = true;
        break;
      case kPropBgColor:
        FillPattern.BgColor = ReadColor(body, d);
        ApplyFill.BgColor = true;
        break;
      case kPropGradient: {
        const uint8_t kind = ByteAt(body, d);
        // The whole 44-byte data part is checked up front. Kind 0 reads the angle at offset 4,
        // kind 1 reads the doubles at 28, 12, 36 and 20, and other kinds clear the gradient.
        if (d + 44 > body.size()) throw plat::ERangeError("Range check error");
        if (kind == 0)
          FillPattern.SetGradient(TExcelLinearGradient::CreateIntf(DoubleAt(body, d + 4)));
        else if (kind == 1)
          FillPattern.SetGradient(TExcelRectangularGradient::CreateIntf(DoubleAt(body, d + 28), DoubleAt(body, d + 12),
                                                                        DoubleAt(body, d + 36), DoubleAt(body, d + 20)));
        else
          FillPattern.SetGradient(nullptr);
        ApplyFill.Pattern = true;
        break;
      }
      case kPropGradientStop:
        // Stops are collected and attached after the loop, so they may come before or after the
        // gradient property.
        stops.push_back(TGradientStop::Create(DoubleAt(body, d + 2), ReadColor(body, d + 10)));
        break;
      case kPropFontColor:
        EnsureFont();
        Font.Color = ReadColor(body, d);
        ApplyFont.Color = true;
        break;
      case kPropTop:
      case kPropBottom:
      case kPropLeft:
      case kPropRight:
      case kPropDiagonal: {
        // Each of the five sides sets its line and its flag; the diagonal takes the default
        // branch.
        EnsureBorders();
        const TDzvOneBorder line = ReadBorder(body, d);
        switch (type) {
          case kPropTop: Borders.Top = line, ApplyBorders.Top = true; break;
          case kPropBottom: Borders.Bottom = line, ApplyBorders.Bottom = true; break;
          case kPropLeft: Borders.Left = line, ApplyBorders.Left = true; break;
          case kPropRight: Borders.Right = line, ApplyBorders.Right = true; break;
          default: Borders.Diagonal = line, ApplyBorders.Diagonal = true; break;
        }
        break;
      }
      case kPropVertical:
        EnsureBorders();
        OutsideBorders->Vertical = ReadBorder(body, d);
        OutsideBorders->HasVertical = true;
        break;
      case kPropHorizontal:
        EnsureBorders();
        OutsideBorders->Horizontal = ReadBorder(body, d);
        OutsideBorders->HasHorizontal = true;
        break;
      case kPropHAlign:
        Alignment.HAlignment = static_cast<THDzvAlignment>(ByteAt(body, d));
        ApplyAlignment.Horizontal = true;
        break;
      case kPropVAlign:
        Alignment.VAlignment = static_cast<TVDzvAlignment>(ByteAt(body, d));
        ApplyAlignment.Vertical = true;
        break;
      case kPropRotation:
        Alignment.Rotation = ByteAt(body, d);
        ApplyAlignment.TextRotation = true;
        break;
      case kPropIndent:
        Alignment.Indent = ByteAt(body, d);
        ApplyAlignment.Indent = true;
        break;
      case kPropReadingOrder:
        Alignment.ReadingOrder = ByteAt(body, d);
        ApplyAlignment.ReadingOrder = true;
        break;
      case kPropWrap:
        Alignment.WrapText = ReadBoolean(body, d);
        ApplyAlignment.WrapText = true;
        break;
      case kPropShrink:
        Alignment.ShrinkToFit = ReadBoolean(body, d);
        ApplyAlignment.ShrinkToFit = true;
        break;
      case kPropFontName:
        EnsureFont();
        Font.Name = ReadText(body, d);
        ApplyFont.Name = true;
        break;
      case kPropBold:
        // Weight 700 sets bold; any other weight clears it.
        flagStyle(0x01, BytesGetUInt16(body, static_cast<int64_t>(d)) == 700);
        break;
      case kPropUnderline: {
        EnsureFont();
        const uint16_t u = BytesGetUInt16(body, static_cast<int64_t>(d));
        // Values other than these four read as no underline.
        Font.Underline = u == 1      ? TDzvUnderline::Single
                         : u == 2    ? TDzvUnderline::Double
                         : u == 0x21 ? TDzvUnderline::SingleAccounting
                         : u == 0x22 ? TDzvUnderline::DoubleAccounting
                                     : TDzvUnderline::None;
        ApplyFont.Underline = true;
        break;
      }
      case kPropScript: {
        EnsureFont();
        const uint8_t script = ByteAt(body, d);
        // Value 1 sets bit 0x08 and value 2 sets bit 0x10. Both bits are marked applied whatever
        // the value.
        if (script == 1) Font.Style = static_cast<uint16_t>(Font.Style | 0x08);
        if (script == 2) Font.Style = static_cast<uint16_t>(Font.Style | 0x10);
        ApplyFont.StyleMask = static_cast<uint16_t>(ApplyFont.StyleMask | 0x18);
        break;
      }
      case kPropItalic:
      case kPropStrikeOut:
      case kPropOutline:
      case kPropShadow:
      case kPropCondense:
      case kPropExtend:
        // The table pairs each type with its style bit, so reading and writing stay in step.
        for (const auto& s : kStyleBooleans)
          if (s.Type == type) flagStyle(s.Bit, ReadBoolean(body, d));
        break;
      case kPropCharSet:
        EnsureFont();
        Font.CharSet = ByteAt(body, d);
        ApplyFont.CharSet = true;
        break;
      case kPropFamily:
        EnsureFont();
        Font.Family = ByteAt(body, d);
        ApplyFont.Family = true;
        break;
      case kPropSize:
        EnsureFont();
        Font.Size20 = BytesGetInt32(body, static_cast<int64_t>(d));
        ApplyFont.Size = true;
        break;
      case kPropScheme: {
        EnsureFont();
        const uint8_t s = ByteAt(body, d);
        Font.Scheme = s == 1 ? TFontScheme::Major : s == 2 ? TFontScheme::Minor : TFontScheme::None;
        ApplyFont.Scheme = true;
        break;
      }
      // The text and id are kept aside, and a number format is made after the loop only when both
      // have arrived.
      case kPropFormatText:
        formatText = ReadText(body, d);
        break;
      case kPropFormatId:
        formatId = BytesGetUInt16(body, static_cast<int64_t>(d));
        break;
      case kPropRelativeIndent:
        Alignment.RelativeIndent = BytesGetUInt16(body, static_cast<int64_t>(d));
        ApplyAlignment.RelativeIndent = true;
        break;
      case kPropLocked:
        Protection.Locked = ReadBoolean(body, d);
        ApplyProtection.Locked = true;
        break;
      case kPropHidden:
        Protection.Hidden = ReadBoolean(body, d);
        ApplyProtection.Hidden = true;
        break;
      default:
        break;
    }
    pos += cb;
  }
  // Stops join the gradient only when the fill ended up as a gradient that holds one; otherwise
  // they are dropped. The gradient is set again so the fill holds the version with stops.
  if (FillPattern.Pattern == TDzvPatternStyle::Gradient && FillPattern.HeldGradient()) {
    auto gradient = FillPattern.GetGradient();
    gradient->SetStops(stops);
    FillPattern.SetGradient(gradient);
  }
  // An empty text or a missing id leaves NumberFormat unset.
  if (!formatText.empty() && formatId >= 0)
    NumberFormat = std::make_unique<TFormatRecord>(formatText, plat::UStringView(), false, formatId);
}

// With out and workbook null, only Size and Count are computed; the returned size includes the
// 18-byte fixed part. Properties come out in ascending type order, so the order of these checks
// fixes the layout of the body.
int32_t TDXFRecord::WriteProps(IColorWorkbook* workbook, plat::TBytes* out, int32_t& count) const {
  TPropWriter w(out, workbook);
  if (!ApplyFill.IsEmpty()) {
    // A gradient fill writes the gradient and its stops, numbered from 0, instead of the pattern
    // and colours. With no gradient held, nothing is written for the fill.
    if (FillPattern.Pattern == TDzvPatternStyle::Gradient) {
      if (const auto gradient = FillPattern.HeldGradient()) {
        w.Gradient(*gradient);
        const std::vector<TGradientStop> stops = gradient->GetStops();
        for (size_t i = 0; i < stops.size(); ++i) w.Stop(static_cast<uint16_t>(i), stops[i]);
      }
    } else {
      if (ApplyFill.Pattern) {
        // The enum minus one, matching the read; values outside 0..255 are written as 0.
        const int32_t code = static_cast<int32_t>(FillPattern.Pattern) - 1;
        w.Byte(kPropPattern, static_cast<uint8_t>(code >= 0 && code <= 255 ? code : 0));
      }
      if (ApplyFill.FgColor) w.Color(kPropFgColor, FillPattern.FgColor, 1);
      if (ApplyFill.BgColor) w.Color(kPropBgColor, FillPattern.BgColor, 2);
    }
  }
  // The font colour's type falls between fill and borders, so it is written here rather than with
  // the rest of the font.
  if (ApplyFont.Tracking && ApplyFont.Color) w.Color(kPropFontColor, Font.Color, 1);
  if (ApplyBorders.Tracking) {
    if (ApplyBorders.Top) w.Border(kPropTop, Borders.Top);
    if (ApplyBorders.Bottom) w.Border(kPropBottom, Borders.Bottom);
    if (ApplyBorders.Left) w.Border(kPropLeft, Borders.Left);
    if (ApplyBorders.Right) w.Border(kPropRight, Borders.Right);
    if (ApplyBorders.Diagonal) w.Border(kPropDiagonal, Borders.Diagonal);
  }
  // Outside borders are written whenever the object exists, whether or not border tracking is on.
  if (OutsideBorders) {
    if (OutsideBorders->HasVertical) w.Border(kPropVertical, OutsideBorders->Vertical);
    if (OutsideBorders->HasHorizontal) w.Border(kPropHorizontal, OutsideBorders->Horizontal);
  }
  if (ApplyAlignment.Horizontal) w.Byte(kPropHAlign, static_cast<uint8_t>(Alignment.HAlignment));
  if (ApplyAlignment.Vertical) w.Byte(kPropVAlign, static_cast<uint8_t>(Alignment.VAlignment));
  if (ApplyAlignment.TextRotation) w.Byte(kPropRotation, Alignment.Rotation);
  if (ApplyAlignment.Indent) w.Word(kPropIndent, Alignment.Indent);
  if (ApplyAlignment.ReadingOrder) w.Byte(kPropReadingOrder, Alignment.ReadingOrder);
  if (ApplyAlignment.WrapText) w.Byte(kPropWrap, Alignment.WrapText ? 1 : 0);
  // Written whenever horizontal alignment is Distributed. ReadBiff8Body has no case for this type
  // and skips it.
  if (ApplyAlignment.Horizontal && Alignment.HAlignment == THDzvAlignment::Distributed)
    w.Byte(kPropJustifyDistributed, 1);
  if (ApplyAlignment.ShrinkToFit) w.Byte(kPropShrink, Alignment.ShrinkToFit ? 1 : 0);
  if (ApplyFont.Tracking) {
    const uint16_t mask = ApplyFont.StyleMask;
    if (ApplyFont.Name)
      w.Text(kPropFontName, plat::UStringView(Font.Name).substr(0, std::min(Font.Name.size(), kMaxFontNameChars)));
    if (mask & 0x01) w.Word(kPropBold, (Font.Style & 0x01) ? 700 : 400);
    if (ApplyFont.Underline) {
      static constexpr uint16_t kUnderline[] = {0, 1, 2, 0x21, 0x22};
      const auto u = static_cast<size_t>(Font.Underline);
      // The enum's position picks the stored code; positions past the table write 0.
      w.Word(kPropUnderline, u < 5 ? kUnderline[u] : 0);
    }
    // Bit 0x08 wins over 0x10 when both are set.
    if (mask & 0x18) w.Word(kPropScript, (Font.Style & 0x08) ? 1 : (Font.Style & 0x10) ? 2 : 0);
    for (const auto& s : kStyleBooleans)
      if (mask & s.Bit) w.Byte(s.Type, (Font.Style & s.Bit) ? 1 : 0);
    if (ApplyFont.CharSet) w.Byte(kPropCharSet, Font.CharSet);
    if (ApplyFont.Family) w.Byte(kPropFamily, Font.Family);
    if (ApplyFont.Size) w.Long(kPropSize, Font.Size20);
    if (ApplyFont.Scheme) {
      // The reverse of the read mapping; any other scheme value writes 255.
      const uint8_t scheme = Font.Scheme == TFontScheme::None    ? 0
                             : Font.Scheme == TFontScheme::Minor ? 2
                             : Font.Scheme == TFontScheme::Major ? 1
                                                                 : 255;
      w.Byte(kPropScheme, scheme);
    }
  }
  if (NumberFormat) {
    const plat::UString& text = NumberFormat->Text();
    // The format text is cut to 255 characters and the id to 16 bits.
    w.Text(kPropFormatText, plat::UStringView(text).substr(0, std::min(text.size(), kMaxFormatChars)));
    w.Word(kPropFormatId, static_cast<uint16_t>(NumberFormat->FormatId()));
  }
  if (ApplyAlignment.RelativeIndent) w.Word(kPropRelativeIndent, static_cast<uint16_t>(Alignment.RelativeIndent));
  if (ApplyProtection.Locked) w.Byte(kPropLocked, Protection.Locked ? 1 : 0);
  if (ApplyProtection.Hidden) w.Byte(kPropHidden, Protection.Hidden ? 1 : 0);
  // Both passes of GetBiff8Body give the same count, since they run the same checks on the same
  // record.
  count = w.Count();
  return w.Size();
}

// The first pass sizes the body so one reserve covers the second. The fixed part is zeroed before
// the id, the value 3 at offset 12 and the count are set.
plat::TBytes TDXFRecord::GetBiff8Body(IColorWorkbook* workbook) const {
  int32_t count = 0;
  const int32_t size = WriteProps(nullptr, nullptr, count);
  plat::TBytes body(kHeaderSize, 0);
  body.reserve(static_cast<size_t>(size));
  BytesSetUInt16(body, 0, kId);
  BytesSetUInt16(body, 12, 3);
  BytesSetUInt16(body, 16, static_cast<uint32_t>(count));
  WriteProps(workbook, &body, count);
  return body;
}

// The size GetBiff8Body would produce, fixed part included, computed without building bytes.
int32_t TDXFRecord::TotalSizeNoHeaders() const {
  int32_t count = 0;
  return WriteProps(nullptr, nullptr, count);
}

void TDXFRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t /*row*/) {
  const plat::TBytes body = GetBiff8Body(SaveWorkbook(saveData));
  // The record header's length field is 16 bits, so the body size is cast to fit it.
  writer.WriteRecordHeader(kId, static_cast<uint16_t>(body.size()));
  writer.WriteBytes(body, static_cast<int32_t>(body.size()));
}

// Font and borders are copied only when present, and their Apply objects only when tracking;
// otherwise the new record keeps its defaults. The fill and outside borders are deep-copied, and
// the number format is cloned for sheetInfo.
std::unique_ptr<TBaseRecord> TDXFRecord::Clone(TSheetInfo* sheetInfo) const {
  auto copy = std::make_unique<TDXFRecord>();
  if (!Font.IsEmpty()) copy->Font = Font;
  if (ApplyFont.Tracking) copy->ApplyFont = ApplyFont;
  if (NumberFormat) copy->NumberFormat = CloneRecordAs(*NumberFormat, sheetInfo);
  copy->FillPattern = FillPattern.Copy();
  copy->ApplyFill = ApplyFill;
  copy->Alignment = Alignment;
  copy->ApplyAlignment = ApplyAlignment;
  if (!Borders.IsNull()) copy->Borders = Borders;
  if (ApplyBorders.Tracking) copy->ApplyBorders = ApplyBorders;
  if (OutsideBorders) copy->OutsideBorders = OutsideBorders->Clone();
  copy->Protection = Protection;
  copy->ApplyProtection = ApplyProtection;
  copy->KeptData = CloneKeptData(KeptData.get());
  return copy;
}

bool TDXFRecord::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDXFRecord*>(other);
  if (!o) return false;
  // Font part.
  if (!SameApplyFont(ApplyFont, o->ApplyFont)) return false;
  // Font fields are compared only where this record's ApplyFont flags them, since SameApplyFont
  // has already required tracked flag sets to match. Any flagged style bit compares the whole
  // Style.
  if (Font.IsEmpty()) {
    if (!o->Font.IsEmpty()) return false;
  } else if (ApplyFont.Tracking) {
    const TDzvApplyFont& a = ApplyFont;
    if ((a.Name && Font.Name != o->Font.Name) || (a.Size && Font.Size20 != o->Font.Size20) ||
        (a.Color && !Font.Color.Equal(o->Font.Color)) || (a.StyleMask != 0 && Font.Style != o->Font.Style) ||
        (a.Underline && Font.Underline != o->Font.Underline) || (a.Family && Font.Family != o->Font.Family) ||
        (a.CharSet && Font.CharSet != o->Font.CharSet) || (a.Scheme && Font.Scheme != o->Font.Scheme))
      return false;
  }
  // Number format.
  if (!NumberFormat != !o->NumberFormat) return false;
  if (NumberFormat && !NumberFormat->Equals(o->NumberFormat.get())) return false;
  // Fill.
  if (!ApplyFill.Equals(o->ApplyFill)) return false;
  // When a pattern is applied and is None or Gradient, colours are not compared. Otherwise flagged
  // colours are compared, except that between two solid fills the background is left out.
  bool compareColors = true;
  if (ApplyFill.Pattern) {
    if (FillPattern.Pattern == TDzvPatternStyle::None) {
      if (o->FillPattern.Pattern != TDzvPatternStyle::None) return false;
      compareColors = false;
    } else {
      if (FillPattern.Pattern != o->FillPattern.Pattern) return false;
      if (FillPattern.Pattern == TDzvPatternStyle::Gradient) {
        if (!ObjEquals(FillPattern.HeldGradient().get(), o->FillPattern.HeldGradient().get())) return false;
        compareColors = false;
      }
    }
  }
  if (compareColors) {
    if (ApplyFill.FgColor && !FillPattern.FgColor.Equal(o->FillPattern.FgColor)) return false;
    const bool bothSolid = ApplyFill.Pattern && FillPattern.Pattern == TDzvPatternStyle::Solid &&
                           o->FillPattern.Pattern == TDzvPatternStyle::Solid;
    if (ApplyFill.BgColor && !bothSolid && !FillPattern.BgColor.Equal(o->FillPattern.BgColor)) return false;
  }
  // Alignment.
  if (!(Alignment == o->Alignment) || !(ApplyAlignment == o->ApplyAlignment)) return false;
  // Borders.
  if (!SameApplyBorders(ApplyBorders, o->ApplyBorders)) return false;
  if (Borders.IsNull()) {
    if (!o->Borders.IsNull()) return false;
  } else if (o->ApplyBorders.Tracking) {
    const TDzvApplyBorders& a = o->ApplyBorders;
    if ((a.Left && !Borders.Left.Equals(o->Borders.Left)) || (a.Top && !Borders.Top.Equals(o->Borders.Top)) ||
        (a.Right && !Borders.Right.Equals(o->Borders.Right)) ||
        (a.Bottom && !Borders.Bottom.Equals(o->Borders.Bottom)) ||
        (a.Diagonal && !Borders.Diagonal.Equals(o->Borders.Diagonal)) ||
        (a.DiagonalStyle && Borders.DiagonalStyle != o->Borders.DiagonalStyle))
      return false;
  }
  if (!ApplyBorders.Equals(o->ApplyBorders)) return false;
  // Outside borders.
  const TDzvOutsideBorders* ob = OutsideBorders.get();
  const TDzvOutsideBorders* oob = o->OutsideBorders.get();
  // A missing outside-borders object equals one that exists but is empty.
  if (ob && oob) {
    if (!ob->Equals(oob)) return false;
  } else if (ob || oob) {
    if (!(ob ? ob : oob)->IsEmpty()) return false;
  }
  // Protection and kept data.
  return Protection == o->Protection && ApplyProtection == o->ApplyProtection &&
         KeptDataEquals(KeptData.get(), o->KeptData.get());
}

// Each part follows Equals: fields that are unflagged, absent or untracked contribute fixed
// markers instead of their values, so their contents don't change the hash.
int32_t TDXFRecord::GetHashCode() const {
  int32_t fontPart = kNoFont;
  if (!Font.IsEmpty()) {
    if (!TracksFont(ApplyFont)) {
      fontPart = kFontNotTracked;
    } else {
      const TDzvApplyFont& a = ApplyFont;
      fontPart = HashCombineInts({a.Name ? HashString(Font.Name) : kFieldNotFlagged,
                                  a.Size ? Font.Size20 : kFieldNotFlagged,
                                  a.Color ? Font.Color.GetHashCode() : kFieldNotFlagged,
                                  a.StyleMask != 0 ? static_cast<int32_t>(Font.Style) : kFieldNotFlagged,
                                  a.Underline ? static_cast<int32_t>(Font.Underline) : kFieldNotFlagged,
                                  a.Family ? static_cast<int32_t>(Font.Family) : kFieldNotFlagged,
                                  a.CharSet ? static_cast<int32_t>(Font.CharSet) : kFieldNotFlagged,
                                  a.Scheme ? static_cast<int32_t>(Font.Scheme) : kFieldNotFlagged});
    }
  }
  int32_t fillPart;
  // An applied None pattern hashes only the pattern, as Equals then ignores colours.
  if (ApplyFill.Pattern && FillPattern.Pattern == TDzvPatternStyle::None) {
    fillPart = static_cast<int32_t>(FillPattern.Pattern);
  } else {
    const auto& gradient = FillPattern.HeldGradient();
    fillPart = HashCombineInts({static_cast<int32_t>(FillPattern.Pattern),
                                gradient ? gradient->GetHashCode() : kNoGradient,
                                ApplyFill.FgColor ? FillPattern.FgColor.GetHashCode() : kFgNotFlagged,
                                ApplyFill.BgColor ? FillPattern.BgColor.GetHashCode() : kBgNotFlagged});
  }
  int32_t borderPart = kNoBorders;
  if (!Borders.IsNull() && TracksBorders(ApplyBorders)) {
    const TDzvApplyBorders& a = ApplyBorders;
    borderPart = HashCombineInts({a.Left ? Borders.Left.GetHashCode() : kFieldNotFlagged,
                                  a.Top ? Borders.Top.GetHashCode() : kFieldNotFlagged,
                                  a.Right ? Borders.Right.GetHashCode() : kFieldNotFlagged,
                                  a.Bottom ? Borders.Bottom.GetHashCode() : kFieldNotFlagged,
                                  a.Diagonal ? Borders.Diagonal.GetHashCode() : kFieldNotFlagged,
                                  a.DiagonalStyle ? static_cast<int32_t>(Borders.DiagonalStyle) : kFieldNotFlagged});
  }
  // An empty outside-borders object hashes like a missing one, matching Equals. Kept data
  // contributes only whether it exists.
  return HashVarRecArray({fontPart,
                          TracksFont(ApplyFont) ? ApplyFont.GetHashCode() : kNoApplyFont,
                          NumberFormat ? NumberFormat->GetHashCode() : kNoNumberFormat,
                          fillPart,
                          ApplyFill.GetHashCode(),
                          Alignment.GetHashCode(),
                          ApplyAlignment.GetHashCode(),
                          borderPart,
                          TracksBorders(ApplyBorders) ? ApplyBorders.GetHashCode() : kNoApplyBorders,
                          OutsideBorders && !OutsideBorders->IsEmpty() ? OutsideBorders->GetHashCode()
                                                                        : kNoOutsideBorders,
                          Protection.GetHashCode(),
                          ApplyProtection.GetHashCode(),
                          KeptData ? 1 : kNoKeptData});
}

// An applied gradient pattern is copied with its gradient and ends the overlay, leaving colours
// untouched.
void TDXFRecord::ApplyFillTo(TDzvFillPattern& fill) const {
  if (ApplyFill.Pattern) {
    fill.Pattern = FillPattern.Pattern;
    if (fill.Pattern == TDzvPatternStyle::Gradient) {
      fill.SetGradient(FillPattern.GetGradient());
      return;
    }
  }
  // Solid, none, and a gradient the format doesn't override take the colours crossed over and
  // become solid. E.g. a cell with no fill and a format applying only a red background ends with a
  // solid fill whose foreground is red.
  const bool solidLike = fill.Pattern == TDzvPatternStyle::Solid || fill.Pattern == TDzvPatternStyle::None ||
                         (fill.Pattern == TDzvPatternStyle::Gradient && !ApplyFill.Pattern);
  if (solidLike) {
    // In a differential format the colour of a solid fill is its background.
    if (ApplyFill.BgColor) fill.FgColor = FillPattern.BgColor;
    if (ApplyFill.FgColor) fill.BgColor = FillPattern.FgColor;
    if (ApplyFill.BgColor || ApplyFill.FgColor) fill.Pattern = TDzvPatternStyle::Solid;
  } else {
    // Other patterns take each flagged colour in its own slot.
    if (ApplyFill.FgColor) fill.FgColor = FillPattern.FgColor;
    if (ApplyFill.BgColor) fill.BgColor = FillPattern.BgColor;
  }
}

void TDXFRecord::ApplyBordersTo(TDzvBorders& borders) const {
  // Only the four sides are overlaid; the diagonal and outside borders stay as the target has
  // them.
  if (ApplyBorders.Left) borders.Left = Borders.Left;
  if (ApplyBorders.Top) borders.Top = Borders.Top;
  if (ApplyBorders.Right) borders.Right = Borders.Right;
  if (ApplyBorders.Bottom) borders.Bottom = Borders.Bottom;
}

void TDXFRecord::ApplyFontTo(TDzvFont& font) const {
  // Copies the given style bits from this font into the target and leaves the target's other bits.
  auto copyBits = [&](uint16_t bits) {
    font.Style = static_cast<uint16_t>((font.Style & ~bits) | (Font.Style & bits));
  };
  if (ApplyFont.Size) font.Size20 = Font.Size20;
  // Bits 0x01 and 0x02 travel together, so flagging either copies both. E.g. mask 0x01, this Style
  // 0x02 and target 0x01 give the target 0x02.
  if (ApplyFont.StyleMask & 0x03) copyBits(0x03);
  if (ApplyFont.StyleMask & 0x04) copyBits(0x04);
  if (ApplyFont.StyleMask & 0x18) copyBits(0x18);
  // Name, family, charset, scheme and the style bits above 0x18 are not overlaid.
  if (ApplyFont.Underline) font.Underline = Font.Underline;
  if (ApplyFont.Color) font.Color = Font.Color;
}

// The list.

int32_t TDXFRecordList::FindOrAdd(std::unique_ptr<TDXFRecord> record, bool& existed) {
  // When an equal record is already cached, its index is returned and the new one is destroyed
  // with its unique_ptr. Otherwise the record is added and Add's index is returned; existed tells
  // which happened.
  const int32_t found = cache_.Find(*record);
  existed = found >= 0;
  return existed ? found : Add(std::move(record));
}

}  // namespace dzv
