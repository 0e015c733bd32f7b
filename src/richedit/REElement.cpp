/*
 * Gives the editor's elements their copying, comparison and stream reading and writing. Enum
 * values map to identifier names by their position in fixed tables and are read back with ASCII
 * case ignored. TPropertyWriter writes named values under a prefix, and the ValueAs readers check
 * a stream value's kind and throw EReadError on a mismatch. TREElement holds the shared fields;
 * the subclasses shown extend Assign, SameState, WriteProperties and ReadProperty by calling the
 * base version, so one element's fields pass through one chain. CreateElementByClassName builds an
 * empty element from a stored class name for the reader to fill.
 */
#include "richedit/REElement.h"

#include <array>
#include <atomic>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace richedit {

namespace {

// A name's position in its table is its enumerator's value, both for writing and for reading back,
// so each table's order must follow its enum's.
constexpr std::array<std::string_view, 3> kAlignmentNames = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr std::array<std::string_view, 3> kBaselineNames = {"tbRegular", "tbSubscript", "tbSuperScript"};
constexpr std::array<std::string_view, 9> kPenStyleNames = {"psSolid",       "psDash",        "psDot",
                                                            "psDashDot",     "psDashDotDot",  "psClear",
                                                            "psInsideFrame", "psUserStyle",   "psAlternate"};
constexpr std::array<std::string_view, 9> kBulletTypeNames = {"btCircle", "btSquare", "btArrow",  "btTick", "btStar",
                                                              "btNumber", "btChar",   "btCustom", "btNone"};
// The four style flags a set can carry, in the order Styles writes them.
constexpr std::array<std::pair<TFontStyles, std::string_view>, 4> kStyleNames = {{
    {TFontStyles::fsBold, "fsBold"},
    {TFontStyles::fsItalic, "fsItalic"},
    {TFontStyles::fsUnderline, "fsUnderline"},
    {TFontStyles::fsStrikeOut, "fsStrikeOut"},
}};

// Ignores case for ASCII letters only, so "taCenter" matches "TACENTER"; all other bytes must
// match exactly.
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

template <typename E, size_t N>
E FromName(const std::array<std::string_view, N>& names, std::string_view s) {
  for (size_t i = 0; i < N; ++i)
    if (SameAscii(names[i], s)) return static_cast<E>(i);
  // An unknown name throws rather than falling back to a default.
  throw plat::EReadError(plat::kInvalidPropertyValue);
}

template <size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, int i) {
  // An out-of-range value gives the table's first name, so it is saved as the first enumerator.
  return (i >= 0 && static_cast<size_t>(i) < N) ? names[static_cast<size_t>(i)] : names[0];
}

[[noreturn]] void BadValue() { throw plat::EReadError(plat::kInvalidPropertyValue); }

}  // namespace

std::string_view AlignmentName(TAlignment a) { return NameOf(kAlignmentNames, static_cast<int>(a)); }
std::string_view BaselineName(TTextBaseLine b) { return NameOf(kBaselineNames, static_cast<int>(b)); }
std::string_view PenStyleName(TPenStyle p) { return NameOf(kPenStyleNames, static_cast<int>(p)); }
std::string_view BulletTypeName(TBulletType t) { return NameOf(kBulletTypeNames, static_cast<int>(t)); }
TAlignment AlignmentFromName(std::string_view s) { return FromName<TAlignment>(kAlignmentNames, s); }
TTextBaseLine BaselineFromName(std::string_view s) { return FromName<TTextBaseLine>(kBaselineNames, s); }
TPenStyle PenStyleFromName(std::string_view s) { return FromName<TPenStyle>(kPenStyleNames, s); }
TBulletType BulletTypeFromName(std::string_view s) { return FromName<TBulletType>(kBulletTypeNames, s); }

// ------------------------------------------------------------ property IO

std::string TPropertyWriter::Path(std::string_view name) const {
  // Each property name is written with prefix_ in front of it.
  std::string p = prefix_;
  p += name;
  return p;
}
void TPropertyWriter::Integer(std::string_view name, int64_t v) { w_.WriteInteger(Path(name), v); }
void TPropertyWriter::String(std::string_view name, UStringView v) {
  // Empty strings are not written at all, so reading leaves such a field at its default; the other
  // kinds of value are always written.
  if (!v.empty()) w_.WriteString(Path(name), v);
}
void TPropertyWriter::Ident(std::string_view name, std::string_view v) { w_.WriteIdent(Path(name), v); }
void TPropertyWriter::Boolean(std::string_view name, bool v) { w_.WriteBoolean(Path(name), v); }
void TPropertyWriter::Styles(std::string_view name, TFontStyles v) {
  // Writes the names of the flags that are set, as a set that may be empty, in table order.
  std::vector<std::string_view> members;
  for (auto& [flag, n] : kStyleNames)
    if (HasStyle(v, flag)) members.push_back(n);
  w_.WriteSet(Path(name), members);
}
void TPropertyWriter::Binary(std::string_view name, const plat::TBytes& data) { w_.WriteBinary(Path(name), data); }

int32_t ValueAsInteger(const plat::TStreamValue& v) {
  // Accepts INT32_MIN through UINT32_MAX. Values above INT32_MAX keep their bits, so 4294967295
  // reads as -1 and writes back as the same colour.
  if (!v.IsInteger() || v.Int < INT32_MIN || v.Int > UINT32_MAX) BadValue();
  // Unsigned colours above $7FFFFFFF arrive as 64-bit values from some
  // writers; keep their 32-bit pattern.
  return static_cast<int32_t>(static_cast<uint32_t>(v.Int));
}
UString ValueAsString(const plat::TStreamValue& v) {
  if (!v.IsString()) BadValue();
  return v.Str;
}
bool ValueAsBoolean(const plat::TStreamValue& v) {
  if (!v.IsBoolean()) BadValue();
  return v.AsBoolean();
}
TFontStyles ValueAsStyles(const plat::TStreamValue& v) {
  if (v.Type != plat::TValueType::vaSet) BadValue();
  TFontStyles s = TFontStyles::None;
  // Each member must be a known style name, case ignored; an unknown one fails the whole read. A
  // repeated name only sets its flag again.
  for (const std::string& m : v.Members) {
    bool known = false;
    for (auto& [flag, n] : kStyleNames)
      if (SameAscii(n, m)) {
        s = s | flag;
        known = true;
      }
    if (!known) BadValue();
  }
  return s;
}
const std::string& ValueAsIdent(const plat::TStreamValue& v) {
  if (v.Type != plat::TValueType::vaIdent) BadValue();
  // Returns a reference into v, valid only while v lives.
  return v.Ident;
}

// ------------------------------------------------------------ TREElement

namespace {

// The same letters, compared as one block of memory.
bool EqualChars(UStringView a, UStringView b) {
  // Sizes are compared first, so memcmp only runs over texts of equal length.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}
// A text an element shares with its copy is equal without a look at it.
bool SameText(const TSharedText& a, const TSharedText& b) { return a.SharesWith(b) || EqualChars(a.View(), b.View()); }

}  // namespace

uint64_t TREElement::NewSerial() {
  // One counter serves the whole process, starting at 1. Relaxed order is used because only
  // distinct values are needed, not ordering with other memory.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

std::unique_ptr<TREElement> TREElement::Copy() const {
  // Create makes the new element and Assign fills it from this one, so a subclass's copy depends
  // on both.
  auto e = Create();
  e->Assign(*this);
  return e;
}

TKeptElement TREElement::KeptCopy() const { return TKeptElement(Copy()); }

void TREElement::Assign(const TREElement& s) {
  // A copy is on no line: the line is its source's editor's, and the copy
  // is laid out afresh wherever it goes.
  Place = {s.Place.X, s.Place.Line() ? 0 : s.Place.Y};
  XYE = s.XYE;
  LH = s.LH;
  TH = s.TH;
  Alignment = s.Alignment;
  Selected = s.Selected;
  Text = s.Text;
  Indent = s.Indent;
  Tag = s.Tag;
  Font = s.Font;
  Color = s.Color;
  TextColor = s.TextColor;
  BulletIndent = s.BulletIndent;
  Highlight = s.Highlight;
  Baseline = s.Baseline;
  FontCharset = s.FontCharset;
  // The extras go into a new block rather than being shared, so setting a hint on the copy leaves
  // the source alone; self-assignment keeps them as they are.
  if (&s != this) extras_ = s.extras_ ? std::make_unique<TExtras>(*s.extras_) : nullptr;
}

void TREElement::SetExtra(UString TExtras::*field, UString v) {
  // A block is made only when a non-empty value arrives, so clearing a field of an element without
  // extras allocates nothing.
  if (!extras_) {
    if (v.empty()) return;
    extras_ = std::make_unique<TExtras>();
  }
  const bool clearing = v.empty();
  (*extras_).*field = std::move(v);
  // Once a cleared field leaves every extra empty, the block is freed. SameExtras counts a null
  // block as different from any block, so two elements without extra text still compare equal.
  if (clearing && *extras_ == TExtras{}) extras_.reset();
}

bool TREElement::SameExtras(const TREElement& o) const {
  // Two null blocks are equal; one null and one present are different.
  if (!extras_ || !o.extras_) return !extras_ && !o.extras_;
  const TExtras &a = *extras_, &b = *o.extras_;
  return EqualChars(a.Hint, b.Hint) && EqualChars(a.Comment, b.Comment) && EqualChars(a.MergeRef, b.MergeRef) &&
         EqualChars(a.TagText, b.TagText) && EqualChars(a.URL, b.URL);
}

bool TREElement::SameState(const TREElement& o) const {
  // The typeid check comes first, and the subclass SameState overrides static_cast the other
  // element once this returns true. Place, XYE, LH, TH and Selected are not compared.
  return typeid(*this) == typeid(o) && SameText(Text, o.Text) && Alignment == o.Alignment && Indent == o.Indent &&
         Tag == o.Tag && Font.Size == o.Font.Size && Font.Style == o.Font.Style &&
         SameText(Font.Family, o.Font.Family) && Color == o.Color && TextColor == o.TextColor &&
         BulletIndent == o.BulletIndent && Highlight == o.Highlight && Baseline == o.Baseline &&
         FontCharset == o.FontCharset && SameExtras(o);
}

bool TREElement::Equal(const TREElement& o) const {
  // A looser test than SameState: only class name, alignment, URL, colours and merge reference
  // count, not text, font or indent.
  return ClassName() == o.ClassName() && Alignment == o.Alignment && URL() == o.URL() && Color == o.Color &&
         TextColor == o.TextColor && MergeRef() == o.MergeRef();
}

UString TREElement::DisplayText() const {
  // A merge field shows its text between angle quotation marks, as in «Name».
  if (MergeRef().empty()) return Text;
  return u"\u00AB" + Text + u"\u00BB";
}

int32_t TREElement::FontSize() const {
  // A size that rounds to zero is reported as 8, so 0 and 0.3 both give 8.
  int64_t r = plat::Round(Font.Size);
  return r == 0 ? 8 : static_cast<int32_t>(r);
}

void TREElement::WriteProperties(TPropertyWriter& w) const {
  // Names are written capitalised, but ReadProperty matches lowercase ones, so the reader must
  // lower a name before passing it in.
  w.Ident("Alignment", AlignmentName(Alignment));
  w.Ident("Baseline", BaselineName(Baseline));
  w.Integer("BulletIndent", BulletIndent);
  // Colours are written as their 32-bit pattern in an int32_t; ValueAsInteger reads them back to
  // the same bits.
  w.Integer("ColorC", static_cast<int32_t>(ColorC()));
  w.Integer("TextColorC", static_cast<int32_t>(TextColorC()));
  w.String("FontName", FontName());
  w.Integer("FontSize", FontSize());
  w.Styles("FontStyle", Font.Style);
  w.Boolean("Highlight", Highlight);
  w.String("Hint", Hint());
  w.String("Comment", Comment());
  w.String("Text", Text);
  w.Integer("Indent", Indent);
  w.String("MergeRef", MergeRef());
  w.Integer("Tag", Tag);
  w.String("TagText", TagText());
  w.String("URL", URL());
}

bool TREElement::ReadProperty(std::string_view n, const plat::TStreamValue& v) {
  // Matched with ==, so n must already be lowercase. An unknown name returns false, letting a
  // subclass try its own names first and fall back here; a known name with the wrong kind of value
  // throws.
  if (n == "alignment") Alignment = AlignmentFromName(ValueAsIdent(v));
  else if (n == "baseline") Baseline = BaselineFromName(ValueAsIdent(v));
  else if (n == "bulletindent") BulletIndent = ValueAsInteger(v);
  else if (n == "colorc") SetColorC(static_cast<uint32_t>(ValueAsInteger(v)));
  else if (n == "textcolorc") SetTextColorC(static_cast<uint32_t>(ValueAsInteger(v)));
  else if (n == "fontname") SetFontName(ValueAsString(v));
  else if (n == "fontsize") SetFontSize(ValueAsInteger(v));
  else if (n == "fontstyle") Font.Style = ValueAsStyles(v);
  else if (n == "highlight") Highlight = ValueAsBoolean(v);
  else if (n == "hint") SetHint(ValueAsString(v));
  else if (n == "comment") SetComment(ValueAsString(v));
  else if (n == "text") Text = ValueAsString(v);
  else if (n == "indent") Indent = ValueAsInteger(v);
  else if (n == "mergeref") SetMergeRef(ValueAsString(v));
  else if (n == "tag") Tag = ValueAsInteger(v);
  else if (n == "tagtext") SetTagText(ValueAsString(v));
  else if (n == "url") SetURL(ValueAsString(v));
  else return false;
  return true;
}

// ------------------------------------------------------------ subclasses

void TTextElement::Assign(const TREElement& source) {
  // A source that is not a TTextElement, or not derived from one, is ignored entirely: not even
  // the base fields are copied.
  auto* s = dynamic_cast<const TTextElement*>(&source);
  if (!s) return;
  TREElement::Assign(source);
  StyleTag = s->StyleTag;
  TextWidth = s->TextWidth;
  TextHeight = s->TextHeight;
  Error = s->Error;
  Line = s->Line;
}

bool TTextElement::SameState(const TREElement& other) const {
  if (!TREElement::SameState(other)) return false;
  // static_cast holds here because the base already checked that both typeids match.
  const auto& o = static_cast<const TTextElement&>(other);
  return StyleTag == o.StyleTag && Error == o.Error && Line == o.Line;
}

bool TTextElement::Equal(const TREElement& other) const {
  if (!TREElement::Equal(other)) return false;
  // An other that is not a TTextElement gives false.
  auto* o = dynamic_cast<const TTextElement*>(&other);
  return o && Error == o->Error && Highlight == o->Highlight && Indent == o->Indent && Baseline == o->Baseline &&
         Font == o->Font;
}

void TTextElement::WriteProperties(TPropertyWriter& w) const {
  TREElement::WriteProperties(w);
  w.Boolean("Error", Error);
  w.Integer("StyleTag", StyleTag);
  w.Boolean("Line", Line);
}

bool TTextElement::ReadProperty(std::string_view n, const plat::TStreamValue& v) {
  if (n == "error") Error = ValueAsBoolean(v);
  else if (n == "styletag") StyleTag = ValueAsInteger(v);
  else if (n == "line") Line = ValueAsBoolean(v);
  else return TREElement::ReadProperty(n, v);
  return true;
}

void TLineElement::Assign(const TREElement& source) {
  auto* s = dynamic_cast<const TLineElement*>(&source);
  if (!s) return;
  TREElement::Assign(source);
  Width = s->Width;
  Style = s->Style;
}

bool TLineElement::SameState(const TREElement& other) const {
  if (!TREElement::SameState(other)) return false;
  const auto& o = static_cast<const TLineElement&>(other);
  return Width == o.Width && Style == o.Style;
}

void TLineElement::WriteProperties(TPropertyWriter& w) const {
  TREElement::WriteProperties(w);
  w.Ident("Style", PenStyleName(Style));
  w.Integer("Width", Width);
}

bool TLineElement::ReadProperty(std::string_view n, const plat::TStreamValue& v) {
  if (n == "style") Style = PenStyleFromName(ValueAsIdent(v));
  else if (n == "width") Width = ValueAsInteger(v);
  else return TREElement::ReadProperty(n, v);
  return true;
}

// picture_ always points at a bitmap. A new element starts with an empty one and a null passed to
// SetPicture is replaced, so the members use -> without a check.
TPictureElement::TPictureElement() : picture_(std::make_shared<const plat::TBitmap>()) {}

// A stored size of 0 means the bitmap's own size; FitToPage stores 0 when the picture fits.
int32_t TPictureElement::PictureWidth() const { return pictureWidth_ != 0 ? pictureWidth_ : picture_->Width(); }
int32_t TPictureElement::PictureHeight() const { return pictureHeight_ != 0 ? pictureHeight_ : picture_->Height(); }

void TPictureElement::SetPicture(TPictureData p) { picture_ = p ? std::move(p) : std::make_shared<const plat::TBitmap>(); }
// Copies the bitmap into new shared data, so later changes to b do not reach the element.
void TPictureElement::SetPicture(const plat::TBitmap& b) { picture_ = std::make_shared<const plat::TBitmap>(b); }

void TPictureElement::Assign(const TREElement& source) {
  auto* s = dynamic_cast<const TPictureElement*>(&source);
  if (!s) return;
  TREElement::Assign(source);
  // The bitmap data is shared with the source, not copied. The copy stores the source's effective
  // size, so a source at natural size gives a copy with that size stored.
  picture_ = s->picture_;
  pictureWidth_ = s->PictureWidth();
  pictureHeight_ = s->PictureHeight();
}

bool TPictureElement::SameState(const TREElement& other) const {
  if (!TREElement::SameState(other)) return false;
  const auto& o = static_cast<const TPictureElement&>(other);
  // Picture data is never changed in place: the same data is the same picture.
  return picture_ == o.picture_ && PictureWidth() == o.PictureWidth() && PictureHeight() == o.PictureHeight();
}

TSize TPictureElement::Size() const {
  int32_t w = PictureWidth(), h = PictureHeight();
  // Four units are added to the width. When either size is not positive the bitmap's own size is
  // used, and an empty bitmap gives a zero size.
  if (w > 0 && h > 0) return {w + 4, h};
  if (!picture_->IsEmpty()) return {picture_->Width() + 4, picture_->Height()};
  return {};
}

TSize TPictureElement::DrawSize() const {
  TSize s = Size();
  // Takes back the four that Size adds, so a zero size stays zero.
  if (s.Width > 0) s.Width -= 4;
  return s;
}

void TPictureElement::FitToPage(int32_t width, int32_t height) {
  const int32_t pw = picture_->Width(), ph = picture_->Height();
  // A picture that fits goes back to its natural size.
  if (pw <= width && ph <= height) {
    pictureWidth_ = 0;
    pictureHeight_ = 0;
  } else if (pw > width) {
    // Too wide, whether or not also too tall: the width becomes 80% of the page's and the height
    // follows in the same ratio. Page 500 by 700 with picture 1000 by 600 gives r = 0.5 and size
    // 400 by 240.
    double r = static_cast<double>(width) / pw;
    pictureWidth_ = static_cast<int32_t>(plat::Round(width * 0.8));
    pictureHeight_ = static_cast<int32_t>(plat::Round(ph * 0.8 * r));
  } else {
    // Only too tall: page 500 by 400 with picture 300 by 800 gives r = 0.5 and size 120 by 320.
    double r = static_cast<double>(height) / ph;
    pictureHeight_ = static_cast<int32_t>(plat::Round(height * 0.8));
    pictureWidth_ = static_cast<int32_t>(plat::Round(pw * 0.8 * r));
  }
}

void TPictureElement::WriteProperties(TPropertyWriter& w) const {
  TREElement::WriteProperties(w);
  // Writes the effective size, so a picture at natural size is read back with that size stored.
  // The bitmap goes out as PNG bytes, and only when it is not empty.
  w.Integer("PictureWidth", PictureWidth());
  w.Integer("PictureHeight", PictureHeight());
  if (!picture_->IsEmpty()) w.Binary("Picture.Data", picture_->SaveToBytes(plat::TImageFormat::Png));
}

bool TPictureElement::ReadProperty(std::string_view n, const plat::TStreamValue& v) {
  if (n == "picturewidth") pictureWidth_ = ValueAsInteger(v);
  else if (n == "pictureheight") pictureHeight_ = ValueAsInteger(v);
  else if (n == "picture.data") {
    // A new bitmap replaces picture_ instead of loading into the old one, which copies may share;
    // empty data gives an empty bitmap.
    if (v.Type != plat::TValueType::vaBinary) BadValue();
    auto b = std::make_shared<plat::TBitmap>();
    if (!v.Binary.empty()) b->LoadFromBytes(v.Binary);
    picture_ = std::move(b);
  } else return TREElement::ReadProperty(n, v);
  return true;
}

void TNamedPictureElement::Assign(const TREElement& source) {
  auto* s = dynamic_cast<const TNamedPictureElement*>(&source);
  if (!s) return;
  TREElement::Assign(source);
  Width = s->Width;
  Height = s->Height;
  Name = s->Name;
}

bool TNamedPictureElement::SameState(const TREElement& other) const {
  if (!TREElement::SameState(other)) return false;
  const auto& o = static_cast<const TNamedPictureElement&>(other);
  return Width == o.Width && Height == o.Height && Name == o.Name;
}

void TNamedPictureElement::WriteProperties(TPropertyWriter& w) const {
  TREElement::WriteProperties(w);
  w.Integer("Width", Width);
  w.Integer("Height", Height);
  w.String("Name", Name);
}

bool TNamedPictureElement::ReadProperty(std::string_view n, const plat::TStreamValue& v) {
  if (n == "width") Width = ValueAsInteger(v);
  else if (n == "height") Height = ValueAsInteger(v);
  else if (n == "name") Name = ValueAsString(v);
  else return TREElement::ReadProperty(n, v);
  return true;
}

void TGraphicElement::Assign(const TREElement& source) {
  auto* s = dynamic_cast<const TGraphicElement*>(&source);
  if (!s) return;
  TREElement::Assign(source);
  Width = s->Width;
  Height = s->Height;
  ID = s->ID;
}

bool TGraphicElement::SameState(const TREElement& other) const {
  if (!TREElement::SameState(other)) return false;
  const auto& o = static_cast<const TGraphicElement&>(other);
  return Width == o.Width && Height == o.Height && ID == o.ID;
}

void TGraphicElement::WriteProperties(TPropertyWriter& w) const {
  TREElement::WriteProperties(w);
  w.Integer("Width", Width);
  w.Integer("Height", Height);
  w.String("ID", ID);
}

bool TGraphicElement::ReadProperty(std::string_view n, const plat::TStreamValue& v) {
  if (n == "width") Width = ValueAsInteger(v);
  else if (n == "height") Height = ValueAsInteger(v);
  else if (n == "id") ID = ValueAsString(v);
  else return TREElement::ReadProperty(n, v);
  return true;
}

void TBulletElement::Assign(const TREElement& source) {
  auto* s = dynamic_cast<const TBulletElement*>(&source);
  if (!s) return;
  TREElement::Assign(source);
  Type = s->Type;
  Bullet = s->Bullet;
  BulletFont = s->BulletFont;
  Index = s->Index;
  BulletFormat = s->BulletFormat;
  Spacing = s->Spacing;
}

bool TBulletElement::SameState(const TREElement& other) const {
  if (!TREElement::SameState(other)) return false;
  const auto& o = static_cast<const TBulletElement&>(other);
  return Type == o.Type && Bullet == o.Bullet && BulletFont == o.BulletFont && Index == o.Index &&
         BulletFormat == o.BulletFormat && Spacing == o.Spacing;
}

void TBulletElement::WriteProperties(TPropertyWriter& w) const {
  TREElement::WriteProperties(w);
  w.String("Bullet", Bullet);
  w.String("BulletFont", BulletFont);
  w.String("BulletFormat", BulletFormat);
  w.Integer("Index", Index);
  w.Ident("Type", BulletTypeName(Type));
  w.Integer("Spacing", Spacing);
  w.Integer("Width", Width);
}

bool TBulletElement::ReadProperty(std::string_view n, const plat::TStreamValue& v) {
  if (n == "bullet") Bullet = ValueAsString(v);
  else if (n == "bulletfont") BulletFont = ValueAsString(v);
  else if (n == "bulletformat") BulletFormat = ValueAsString(v);
  else if (n == "index") Index = ValueAsInteger(v);
  else if (n == "type") Type = BulletTypeFromName(ValueAsIdent(v));
  else if (n == "spacing") Spacing = ValueAsInteger(v);
  else if (n == "width") Width = ValueAsInteger(v);
  else return TREElement::ReadProperty(n, v);
  return true;
}

void TBulletStart::Assign(const TREElement& source) {
  auto* s = dynamic_cast<const TBulletStart*>(&source);
  if (!s) return;
  TREElement::Assign(source);
  StartIndent = s->StartIndent;
}

bool TBulletStart::SameState(const TREElement& other) const {
  return TREElement::SameState(other) && StartIndent == static_cast<const TBulletStart&>(other).StartIndent;
}

void TBulletStart::WriteProperties(TPropertyWriter& w) const {
  TREElement::WriteProperties(w);
  w.Integer("StartIndent", StartIndent);
}

bool TBulletStart::ReadProperty(std::string_view n, const plat::TStreamValue& v) {
  if (n == "startindent") StartIndent = ValueAsInteger(v);
  else return TREElement::ReadProperty(n, v);
  return true;
}

// ------------------------------------------------------------ registry

std::unique_ptr<TREElement> CreateElementByClassName(std::string_view name) {
  using Factory = std::unique_ptr<TREElement> (*)();
  // Built once, on the first call; each entry makes an empty element of its class.
  static const std::pair<std::string_view, Factory> kClasses[] = {
      {"TREElement", [] { return std::unique_ptr<TREElement>(std::make_unique<TREElement>()); }},
      {"TTextElement", [] { return std::unique_ptr<TREElement>(std::make_unique<TTextElement>()); }},
      {"TLineBreakElement", [] { return std::unique_ptr<TREElement>(std::make_unique<TLineBreakElement>()); }},
      {"TTabElement", [] { return std::unique_ptr<TREElement>(std::make_unique<TTabElement>()); }},
      {"TTableElement", [] { return std::unique_ptr<TREElement>(std::make_unique<TTableElement>()); }},
      {"TPictureElement", [] { return std::unique_ptr<TREElement>(std::make_unique<TPictureElement>()); }},
      {"TNamedPictureElement", [] { return std::unique_ptr<TREElement>(std::make_unique<TNamedPictureElement>()); }},
      {"TEmoticonPictureElement",
       [] { return std::unique_ptr<TREElement>(std::make_unique<TEmoticonPictureElement>()); }},
      {"TGraphicElement", [] { return std::unique_ptr<TREElement>(std::make_unique<TGraphicElement>()); }},
      {"TBulletElement", [] { return std::unique_ptr<TREElement>(std::make_unique<TBulletElement>()); }},
      {"TLineElement", [] { return std::unique_ptr<TREElement>(std::make_unique<TLineElement>()); }},
      {"TBulletStart", [] { return std::unique_ptr<TREElement>(std::make_unique<TBulletStart>()); }},
      {"TBulletEnd", [] { return std::unique_ptr<TREElement>(std::make_unique<TBulletEnd>()); }},
  };
  for (auto& [n, f] : kClasses)
    if (SameAscii(n, name)) return f();
  return nullptr;
}

}  // namespace richedit
