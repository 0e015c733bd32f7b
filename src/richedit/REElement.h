#pragma once
// The document elements: one flat list of runs, paragraph ends, rules, tabs,
// pictures, graphics and bullet-list markers. Structure comes from marker
// elements inside the list, never from nesting.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/graphics/AlphaColor.h"
#include "platform/graphics/Geometry.h"
#include "platform/rtl/UString.h"
#include "richedit/Font.h"

namespace plat {
class TBitmap;
struct TStreamValue;
class TComponentWriter;
}  // namespace plat

namespace richedit {

using plat::UString;
using plat::UStringView;

// One byte each: every element holds them.
enum class TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum class TTextBaseLine : uint8_t { tbRegular, tbSubscript, tbSuperScript };
enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum class TBulletType { btCircle, btSquare, btArrow, btTick, btStar, btNumber, btChar, btCustom, btNone };

struct TSize {
  int32_t Width = 0, Height = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Where layout or paint put an element: X from the document's left edge; Y
// from the document's top, or, below kOnLine, the laid-out line at whose top
// the element stands (an id of the editor's line tops): a line that moves
// takes its elements along without touching them. The editor's ElementXY
// gives the point. All zero: not placed. A copy of an element takes X and no
// line. Eight bytes, as the point was: every element holds one.
struct TElementPlace {
  static constexpr int32_t kOnLine = -0x40000000;
  int32_t X = 0, Y = 0;
  static TElementPlace OnLine(int32_t x, uint32_t line) { return {x, kOnLine - static_cast<int32_t>(line)}; }
  // The line's id, or 0 for a Y from the document's top.
  uint32_t Line() const { return Y < kOnLine ? static_cast<uint32_t>(kOnLine - Y) : 0; }
  friend bool operator==(const TElementPlace&, const TElementPlace&) = default;
};

// Writes the published properties of one object under a path prefix
// ("SaveElement." or "SaveState.").
class TPropertyWriter {
 public:
  TPropertyWriter(plat::TComponentWriter& w, std::string prefix) : w_(w), prefix_(std::move(prefix)) {}
  void Integer(std::string_view name, int64_t v);
  // Empty strings are not written.
  void String(std::string_view name, UStringView v);
  void Ident(std::string_view name, std::string_view v);
  void Boolean(std::string_view name, bool v);
  void Styles(std::string_view name, TFontStyles v);
  void Binary(std::string_view name, const plat::TBytes& data);

 private:
  std::string Path(std::string_view name) const;
  plat::TComponentWriter& w_;
  std::string prefix_;
};

// Conversions of read values; each throws EReadError for a value of the
// wrong kind, which makes the record fail.
int32_t ValueAsInteger(const plat::TStreamValue& v);
UString ValueAsString(const plat::TStreamValue& v);
bool ValueAsBoolean(const plat::TStreamValue& v);
TFontStyles ValueAsStyles(const plat::TStreamValue& v);
const std::string& ValueAsIdent(const plat::TStreamValue& v);

std::string_view AlignmentName(TAlignment a);
std::string_view BaselineName(TTextBaseLine b);
std::string_view PenStyleName(TPenStyle p);
std::string_view BulletTypeName(TBulletType t);
TAlignment AlignmentFromName(std::string_view s);
TTextBaseLine BaselineFromName(std::string_view s);
TPenStyle PenStyleFromName(std::string_view s);
TBulletType BulletTypeFromName(std::string_view s);

class TREElement;

// A counted reference to an unchangeable copy of an element, as undo steps
// and the element the copy was made of hold it. The count lives in the
// copy, so that a copy is one block of the element's own size: a long
// document has one copy for each of its elements.
class TKeptElement {
 public:
  TKeptElement() noexcept = default;
  TKeptElement(std::nullptr_t) noexcept {}
  explicit TKeptElement(std::unique_ptr<TREElement> e) noexcept;
  TKeptElement(const TKeptElement& o) noexcept;
  TKeptElement(TKeptElement&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  TKeptElement& operator=(TKeptElement o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~TKeptElement();

  const TREElement* get() const noexcept { return p_; }
  const TREElement& operator*() const noexcept { return *p_; }
  const TREElement* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // How many references the copy has (0 for none).
  uint32_t UseCount() const noexcept;
  friend bool operator==(const TKeptElement& a, const TKeptElement& b) { return a.p_ == b.p_; }
  friend bool operator==(const TKeptElement& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  const TREElement* p_ = nullptr;
};

class TREElement {
 public:
  TREElement() : serial_(NewSerial()) {}
  TREElement(const TREElement&) = delete;
  TREElement& operator=(const TREElement&) = delete;
  virtual ~TREElement() = default;

  // A new, blank element of this element's own class.
  virtual std::unique_ptr<TREElement> Create() const { return std::make_unique<TREElement>(); }
  // Clone + Assign.
  std::unique_ptr<TREElement> Copy() const;
  // The same as undo steps keep it: unchangeable, counted, one block.
  TKeptElement KeptCopy() const;
  // Copies when source is of this class or a subclass; otherwise nothing.
  virtual void Assign(const TREElement& source);
  // Same formatting; the text is not compared.
  virtual bool Equal(const TREElement& other) const;
  // Same class and the same value in every field Assign copies, leaving out
  // what layout and paint write (positions, line heights, selection marks,
  // measured sizes): whether a copy made earlier still stands for this
  // element in an undo step.
  virtual bool SameState(const TREElement& other) const;
  virtual int32_t TextLength() const { return 0; }
  virtual int32_t IndexAtEnd() const { return 1; }
  // What the element counts in document character offsets.
  virtual int32_t OffsetLength() const { return TextLength(); }
  virtual TSize Size() const { return {}; }
  virtual TSize DrawSize() const { return Size(); }
  // The class name (the read-only property CN).
  virtual std::string_view ClassName() const { return "TREElement"; }

  // Published properties in stream order; a subclass writes the base first.
  virtual void WriteProperties(TPropertyWriter& w) const;
  // One property by its lower-cased name; false when the name is unknown.
  virtual bool ReadProperty(std::string_view lowerName, const plat::TStreamValue& v);

  UString DisplayText() const;
  // The unchangeable copy that undo steps hold of this element, made when
  // a step was last taken; null until then. Copies take none.
  const TKeptElement& UndoCopy() const { return undoCopy_; }
  void SetUndoCopy(TKeptElement c);
  // Unique to this element among all made in the process, copies included:
  // what layout keeps of an element is keyed by it, so that an element made
  // at the address of a freed one is never taken for it.
  uint64_t Serial() const { return serial_; }
  uint32_t ColorC() const { return Color; }
  void SetColorC(uint32_t v) { Color = v == 0 ? 0 : (v | 0xFF000000u); }
  uint32_t TextColorC() const { return TextColor; }
  void SetTextColorC(uint32_t v) { TextColor = v | 0xFF000000u; }
  UString FontName() const { return Font.Family; }
  void SetFontName(UStringView v) { Font.Family = UString(v); }
  int32_t FontSize() const;
  void SetFontSize(int32_t v) { Font.Size = static_cast<float>(v); }

  // Published (in an order that leaves no holes: a long document holds
  // the element, and its undo copy, a million times over; Selected, of run
  // time, fills the fourth byte)
  TAlignment Alignment = TAlignment::taLeftJustify;
  TTextBaseLine Baseline = TTextBaseLine::tbRegular;
  bool Highlight = false;
  bool Selected = false;
  int32_t BulletIndent = 0;
  TFont Font;
  // Shared with the copies of the element (an undo step's among them) until
  // one of them changes it.
  TSharedText Text;
  int32_t Indent = 0;
  int32_t Tag = 0;
  // Published, and held apart (most elements have none of them): a tool
  // tip, a comment, the name of a merge field, a tag text and a link.
  const UString& Hint() const { return Extra(&TExtras::Hint); }
  const UString& Comment() const { return Extra(&TExtras::Comment); }
  const UString& MergeRef() const { return Extra(&TExtras::MergeRef); }
  const UString& TagText() const { return Extra(&TExtras::TagText); }
  const UString& URL() const { return Extra(&TExtras::URL); }
  void SetHint(UString v) { SetExtra(&TExtras::Hint, std::move(v)); }
  void SetComment(UString v) { SetExtra(&TExtras::Comment, std::move(v)); }
  void SetMergeRef(UString v) { SetExtra(&TExtras::MergeRef, std::move(v)); }
  void SetTagText(UString v) { SetExtra(&TExtras::TagText, std::move(v)); }
  void SetURL(UString v) { SetExtra(&TExtras::URL, std::move(v)); }
  // Run time
  plat::TAlphaColor Color = 0;
  plat::TAlphaColor TextColor = 0xFF000000u;
  TElementPlace Place;
  plat::TPoint XYE;
  int32_t LH = 0, TH = 0;
  // The paint pass that marked Selected; the marks of any other pass (and
  // of copies, which take none) are out of date. Where in the element the
  // selection starts and ends the editor keeps for the two end elements.
  uint32_t SelectionMark() const { return keptRefsOrMark_.load(std::memory_order_relaxed); }
  void SetSelectionMark(uint32_t mark) { keptRefsOrMark_.store(mark, std::memory_order_relaxed); }

 private:
  struct TExtras {
    UString Hint, Comment, MergeRef, TagText, URL;
    bool operator==(const TExtras&) const = default;
  };
  static inline const UString kNoExtra;
  const UString& Extra(UString TExtras::*field) const { return extras_ ? (*extras_).*field : kNoExtra; }
  // Made on the first value that is not empty; gone again when all are empty.
  void SetExtra(UString TExtras::*field, UString v);
  bool SameExtras(const TREElement& other) const;
  static uint64_t NewSerial();
  uint64_t serial_;
  std::unique_ptr<TExtras> extras_;
  TKeptElement undoCopy_;
  // A kept copy counts here how many TKeptElement refer to it; an element
  // of a document holds here the paint pass that last marked it. The two
  // never meet: a kept copy is never painted, and a document's element is
  // held by its list, never by a TKeptElement.
  mutable std::atomic<uint32_t> keptRefsOrMark_{0};
  friend class TKeptElement;

 public:
  // Last, so that the first small fields of a subclass fill in behind
  // them (a run is then 120 bytes):
  // the character set of the font, a byte as in the font's own record;
  uint8_t FontCharset = 0;
  bool WriteAccess = false;
  // What the element is to a list, read by walks over a long document that
  // would otherwise ask each element for its class.
  enum class TListRole : uint8_t { None, Start, Item, End };
  TListRole ListRole() const { return listRole_; }

 protected:
  TListRole listRole_ = TListRole::None;
};

// The first reference: whatever mark the element held as a document's
// element is gone.
inline TKeptElement::TKeptElement(std::unique_ptr<TREElement> e) noexcept : p_(e.release()) {
  if (p_) p_->keptRefsOrMark_.store(1, std::memory_order_relaxed);
}
inline TKeptElement::TKeptElement(const TKeptElement& o) noexcept : p_(o.p_) {
  if (p_) p_->keptRefsOrMark_.fetch_add(1, std::memory_order_relaxed);
}
inline TKeptElement::~TKeptElement() {
  if (p_ && p_->keptRefsOrMark_.fetch_sub(1, std::memory_order_acq_rel) == 1) std::default_delete<const TREElement>()(p_);
}
inline uint32_t TKeptElement::UseCount() const noexcept {
  return p_ ? p_->keptRefsOrMark_.load(std::memory_order_relaxed) : 0;
}
inline void TREElement::SetUndoCopy(TKeptElement c) { undoCopy_ = std::move(c); }

class TTextElement : public TREElement {
 public:
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TTextElement>(); }
  void Assign(const TREElement& source) override;
  bool Equal(const TREElement& other) const override;
  bool SameState(const TREElement& other) const override;
  int32_t TextLength() const override {
    return static_cast<int32_t>(MergeRef().empty() ? Text.size() : DisplayText().size());
  }
  int32_t IndexAtEnd() const override { return static_cast<int32_t>(Text.size()); }
  std::string_view ClassName() const override { return "TTextElement"; }
  void WriteProperties(TPropertyWriter& w) const override;
  bool ReadProperty(std::string_view lowerName, const plat::TStreamValue& v) override;

  bool Error = false;
  bool Line = false;
  int32_t StyleTag = 0;  // 0 as typed, 1 upper case, 2 lower case
  // The width and height layout measured last of a word of the run, in 16
  // bits each (a larger width is kept as the largest that fits): with them
  // a run and its undo copy take one heap block size less.
  int16_t TextWidth = 0, TextHeight = 0;
  static int16_t MeasuredSize(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, 0, INT16_MAX)); }
};

class TLineBreakElement : public TREElement {
 public:
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TLineBreakElement>(); }
  int32_t OffsetLength() const override { return 2; }
  std::string_view ClassName() const override { return "TLineBreakElement"; }
};

// A horizontal rule; its colour is the element's Color.
class TLineElement : public TLineBreakElement {
 public:
  TLineElement() { Color = 0xFF000000u; }
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TLineElement>(); }
  void Assign(const TREElement& source) override;
  bool SameState(const TREElement& other) const override;
  std::string_view ClassName() const override { return "TLineElement"; }
  void WriteProperties(TPropertyWriter& w) const override;
  bool ReadProperty(std::string_view lowerName, const plat::TStreamValue& v) override;

  TPenStyle Style = TPenStyle::psSolid;
  int32_t Width = 1;
};

class TTabElement : public TREElement {
 public:
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TTabElement>(); }
  TSize Size() const override { return {Width, TH}; }
  std::string_view ClassName() const override { return "TTabElement"; }
  int32_t Width = 0;  // set by layout
};

class TCustomGraphicElement : public TREElement {
 public:
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TCustomGraphicElement>(); }
  std::string_view ClassName() const override { return "TCustomGraphicElement"; }
  double DPIratio = 0;
};

// Picture data is immutable once made and shared between copies (undo
// snapshots hold the same bitmap as the live document).
using TPictureData = std::shared_ptr<const plat::TBitmap>;

class TPictureElement : public TCustomGraphicElement {
 public:
  TPictureElement();
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TPictureElement>(); }
  void Assign(const TREElement& source) override;
  bool SameState(const TREElement& other) const override;
  TSize Size() const override;
  TSize DrawSize() const override;
  std::string_view ClassName() const override { return "TPictureElement"; }
  void WriteProperties(TPropertyWriter& w) const override;
  bool ReadProperty(std::string_view lowerName, const plat::TStreamValue& v) override;

  // The display size; a stored 0 reads as the picture's own size.
  int32_t PictureWidth() const;
  int32_t PictureHeight() const;
  void SetPictureWidth(int32_t v) { pictureWidth_ = v; }
  void SetPictureHeight(int32_t v) { pictureHeight_ = v; }
  const plat::TBitmap& Picture() const { return *picture_; }
  const TPictureData& PictureData() const { return picture_; }
  void SetPicture(TPictureData p);
  void SetPicture(const plat::TBitmap& b);
  // Fits the picture into a client area (80 % of the side that overflows).
  void FitToPage(int32_t width, int32_t height);

 private:
  TPictureData picture_;
  int32_t pictureWidth_ = 0, pictureHeight_ = 0;
};

class TNamedPictureElement : public TCustomGraphicElement {
 public:
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TNamedPictureElement>(); }
  void Assign(const TREElement& source) override;
  bool SameState(const TREElement& other) const override;
  TSize Size() const override { return {Width, Height}; }
  std::string_view ClassName() const override { return "TNamedPictureElement"; }
  void WriteProperties(TPropertyWriter& w) const override;
  bool ReadProperty(std::string_view lowerName, const plat::TStreamValue& v) override;

  int32_t Width = 0, Height = 0;
  UString Name;
};

class TEmoticonPictureElement : public TNamedPictureElement {
 public:
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TEmoticonPictureElement>(); }
  std::string_view ClassName() const override { return "TEmoticonPictureElement"; }
};

class TGraphicElement : public TCustomGraphicElement {
 public:
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TGraphicElement>(); }
  void Assign(const TREElement& source) override;
  bool SameState(const TREElement& other) const override;
  TSize Size() const override { return {Width, Height}; }
  std::string_view ClassName() const override { return "TGraphicElement"; }
  void WriteProperties(TPropertyWriter& w) const override;
  bool ReadProperty(std::string_view lowerName, const plat::TStreamValue& v) override;

  int32_t Width = 0, Height = 0;
  UString ID;
};

class TBulletElement : public TREElement {
 public:
  TBulletElement() { listRole_ = TListRole::Item; }
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TBulletElement>(); }
  void Assign(const TREElement& source) override;
  bool SameState(const TREElement& other) const override;
  TSize Size() const override { return {Width, 0}; }
  std::string_view ClassName() const override { return "TBulletElement"; }
  void WriteProperties(TPropertyWriter& w) const override;
  bool ReadProperty(std::string_view lowerName, const plat::TStreamValue& v) override;

  UString Bullet;
  UString BulletFont;
  UString BulletFormat = u"%d.";
  int32_t Index = 0;
  TBulletType Type = TBulletType::btCircle;
  int32_t Spacing = 0;
  int32_t Width = 12;
};

class TBulletStart : public TREElement {
 public:
  TBulletStart() { listRole_ = TListRole::Start; }
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TBulletStart>(); }
  void Assign(const TREElement& source) override;
  bool SameState(const TREElement& other) const override;
  std::string_view ClassName() const override { return "TBulletStart"; }
  void WriteProperties(TPropertyWriter& w) const override;
  bool ReadProperty(std::string_view lowerName, const plat::TStreamValue& v) override;

  int32_t StartIndent = 0;
};

class TBulletEnd : public TREElement {
 public:
  TBulletEnd() { listRole_ = TListRole::End; }
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TBulletEnd>(); }
  std::string_view ClassName() const override { return "TBulletEnd"; }
};

// Accepted by the stream reader; nothing in the editor makes one.
class TTableElement : public TREElement {
 public:
  std::unique_ptr<TREElement> Create() const override { return std::make_unique<TTableElement>(); }
  std::string_view ClassName() const override { return "TTableElement"; }
};

template <typename T>
bool Is(const TREElement* e) {
  return e != nullptr && dynamic_cast<const T*>(e) != nullptr;
}

// Pictures, named pictures, emoticons and custom graphics.
inline bool IsGraphic(const TREElement* e) { return Is<TCustomGraphicElement>(e); }
inline bool IsLineBreak(const TREElement* e) { return Is<TLineBreakElement>(e); }

// A blank element of a registered class by its name (compared without
// letter case), or null when the name is not registered.
std::unique_ptr<TREElement> CreateElementByClassName(std::string_view name);

}  // namespace richedit
