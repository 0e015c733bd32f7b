#include "richedit/RTFReader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/BinaryIO.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"
#include "richedit/RTFEngine.h"

namespace richedit {

namespace {

constexpr size_t kMaxDepth = 256;
constexpr plat::TAlphaColor kBlack = 0xFF000000u;

enum class TDest { Normal, Skip, FontTable, ColorTable, Pict, FldInst, ListText, ShapeInst, ShapeName };

// The character and paragraph state of one group.
struct TGroupState {
  plat::TAlphaColor rec = kBlack;  // text colour
  plat::TAlphaColor rebc = 0;      // background
  UString ref;                     // font name
  TFontStyles res = TFontStyles::None;
  int32_t refs = -1;  // size in points
  TAlignment real = TAlignment::taLeftJustify;
  TDvxRTFBaseLine rebl = TDvxRTFBaseLine::bNormal;
  int32_t reind = 0;  // indent, twips
  int32_t codePage = 0;
  int32_t charset = 0;
  int32_t uc = 1;
  TDest dest = TDest::Normal;
  bool starred = false;  // the group began with \*
  bool first = true;     // no control word read yet in this group
  UString url;           // hyperlink target of a field result
  UString fieldUrl;      // target of the field this group holds
  bool fieldSymbol = false;
  bool tableRoot = false;  // the group that opened the font table
  int32_t shape = -1;      // stack index of the \shp group this group lies in
  bool shapePicture = false;  // a \shp group whose own picture was read
};

struct TPictInfo {
  enum Kind { None, Png, Jpeg, Wmf } kind = None;
  bool fill = false;  // a shape's picture fill, not its picture
  int64_t scaleX = 100, scaleY = 100, goalW = -1, goalH = -1, picW = -1, picH = -1;
  std::string hex;
  std::string binary;
};

// Fonts without a code page of their own (charset 0 among them) are in the
// ANSI code page, Windows-1252.
UString DecodeBytes(std::string_view bytes, int32_t codePage) {
  if (codePage == 0) return plat::FromAnsi(bytes);
  try {
    return plat::FromCodePage(bytes, static_cast<uint32_t>(codePage));
  } catch (const plat::Exception&) {
    return plat::FromAnsi(bytes);
  }
}

// Control words and control symbols that stand for one character.
char16_t SymbolWordChar(std::string_view w) {
  static constexpr struct {
    std::string_view word;
    char16_t ch;
  } kSymbols[] = {
      {"lquote", u'\u2018'},  {"rquote", u'\u2019'},   {"ldblquote", u'\u201C'}, {"rdblquote", u'\u201D'},
      {"emdash", u'\u2014'},  {"endash", u'\u2013'},   {"bullet", u'\u2022'},    {"emspace", u'\u2003'},
      {"enspace", u'\u2002'}, {"qmspace", u'\u2005'},  {"zwj", u'\u200D'},       {"zwnj", u'\u200C'},
      {"zwbo", u'\u200B'},    {"zwnbo", u'\uFEFF'},    {"ltrmark", u'\u200E'},   {"rtlmark", u'\u200F'},
      {"~", u'\u00A0'},       {"_", u'\u2011'},     {"-", u'\u00AD'},
  };
  for (const auto& s : kSymbols)
    if (s.word == w) return s.ch;
  return 0;
}

// No picture of a document is decoded or scaled past 16 megapixels.
constexpr double kMaxPixels = 16.0 * 1024 * 1024;

}  // namespace

bool DecodableSize(const std::string& bytes) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid()) return true;  // the codec tells only by decoding; Qt's own allocation limit holds
  return size.width() > 0 && size.height() > 0 &&
         static_cast<double>(size.width()) * static_cast<double>(size.height()) <= kMaxPixels;
}

namespace {

std::shared_ptr<const plat::TBitmap> Scaled(const plat::TBitmap& src, int64_t w, int64_t h) {
  // Scale factors come from the file: keep the result within the cap.
  w = std::clamp<int64_t>(w, 1, 20000);
  h = std::clamp<int64_t>(h, 1, 20000);
  if (static_cast<double>(w) * static_cast<double>(h) > kMaxPixels) {
    const double r = std::sqrt(kMaxPixels / (static_cast<double>(w) * static_cast<double>(h)));
    w = std::max<int64_t>(1, static_cast<int64_t>(w * r));
    h = std::max<int64_t>(1, static_cast<int64_t>(h * r));
  }
  if (w == src.Width() && h == src.Height()) return std::make_shared<const plat::TBitmap>(src);
  auto out = std::make_shared<plat::TBitmap>(static_cast<int>(w), static_cast<int>(h));
  out->Clear(0);
  QPainter p(&out->Image());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(0, 0, static_cast<int>(w), static_cast<int>(h)), src.Image());
  p.end();
  return out;
}

class TParser {
 public:
  TParser(TDvxRTFDocument& doc, std::string_view data) : doc_(doc), d_(data) {}
  void Run();

 private:
  TGroupState& S() { return stack_.back(); }
  void OpenGroup();
  void CloseGroup();
  void Word(std::string_view word, bool hasParam, int64_t param);
  void Symbol(char c);
  // A \uN character, then the fallback characters after it are skipped.
  void UnicodeChar(int64_t param);
  void Text(UStringView text);
  void Bytes(std::string_view bytes);
  void FlushBytes();
  void AddRun(TDvxRTFElement e);
  TDvxRTFElement FromState() const;
  void AddBreak();
  void BeginList();
  void ResolvePendingListEnd();
  void EndItemParagraph();
  void FinishPicture();
  void ShapeWord(std::string_view w, bool first);
  void FinishFieldInstruction(const UString& inst);
  void CommitFont();
  void CommitColor();
  plat::TAlphaColor ColorEntry(int64_t n, bool background, bool& ok) const;

  TDvxRTFDocument& doc_;
  std::string_view d_;
  size_t pos_ = 0;
  std::vector<TGroupState> stack_;
  size_t skippedDepth_ = 0;  // groups nested past the depth limit
  std::string pendingBytes_;
  int32_t skipChars_ = 0;  // characters still to skip after \u
  // Font and colour tables under construction.
  int32_t fontId_ = -1, fontCharset_ = 0;
  UString fontName_;
  int32_t red_ = 0, green_ = 0, blue_ = 0;
  bool colorSeen_ = false;
  int32_t defCP_ = 0;
  // Lists.
  bool inList_ = false, para_ = false, listEndPending_ = false, newItem_ = false;
  size_t listDepth_ = 0;
  int32_t bullets_ = 0;
  // Where the marker of the item being read stands in the element table,
  // the items before it in its list and the list (\ls) it names, -1 = not
  // known; and the list the outermost items read so far named.
  size_t itemAt_ = SIZE_MAX;
  int32_t itemBullets_ = 0;
  int64_t itemList_ = -1, outerList_ = -1;
  // Whether the paragraph of that item is still being read (no \par since
  // its marker), so that an \ilvl or \ls read now is its own.
  bool itemParagraph_ = false;
  // The paragraph's list and level as the last \ls and \ilvl gave them,
  // until a \pard: a writer may give them before an item's marker, once
  // for a run of items.
  int64_t paraList_ = -1;
  int32_t paraLevel_ = 0;
  // Pictures and field instructions in progress.
  TPictInfo pict_;
  UString fieldText_;
  // Where in the field instruction a %22 that our writer wrote for a quote
  // ends (a {\*\dvxquote} group after it), in ascending order.
  std::vector<size_t> quoteEnds_;
  UString shapeProperty_;  // name of the shape property being read
  // The picture fill of the shape being read: it stands for the shape only
  // when the shape has no picture of its own.
  std::optional<TDvxRTFElement> shapeFill_;
  size_t cellTab_ = 0;     // element count just after the last cell's tab
  // The alignment of a table row's first cell, which its other cells take:
  // the row is one line of the document, and a line has one alignment.
  std::optional<TAlignment> rowAlignment_;
};

void TParser::Run() {
  // Everything before the first "{" is ignored.
  while (pos_ < d_.size() && d_[pos_] != '{') ++pos_;
  if (pos_ >= d_.size()) return;
  stack_.reserve(64);
  while (pos_ < d_.size()) {
    char c = d_[pos_];
    if (c == '{') {
      ++pos_;
      FlushBytes();
      OpenGroup();
    } else if (c == '}') {
      ++pos_;
      FlushBytes();
      CloseGroup();
      if (stack_.empty() && skippedDepth_ == 0) break;  // end of the root group
    } else if (c == '\\') {
      ++pos_;
      if (pos_ >= d_.size()) break;
      char n = d_[pos_];
      if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) {
        size_t start = pos_;
        while (pos_ < d_.size() && ((d_[pos_] >= 'a' && d_[pos_] <= 'z') || (d_[pos_] >= 'A' && d_[pos_] <= 'Z')) &&
               pos_ - start < 32)
          ++pos_;
        std::string_view word = d_.substr(start, pos_ - start);
        bool hasParam = false;
        int64_t param = 0;
        bool negative = false;
        if (pos_ < d_.size() && d_[pos_] == '-') {
          negative = true;
          ++pos_;
        }
        size_t digits = 0;
        while (pos_ < d_.size() && d_[pos_] >= '0' && d_[pos_] <= '9') {
          if (digits < 10) param = param * 10 + (d_[pos_] - '0');
          ++digits;
          ++pos_;
        }
        hasParam = digits > 0;
        if (negative) param = -param;
        if (pos_ < d_.size() && d_[pos_] == ' ') ++pos_;  // the delimiter
        if (word != "bin") {
          Word(word, hasParam, param);
        } else {
          // Raw binary data of the given length, bounded by what remains.
          size_t n2 = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
          n2 = std::min(n2, d_.size() - pos_);
          if (!stack_.empty() && S().dest == TDest::Pict) pict_.binary.append(d_.substr(pos_, n2));
          pos_ += n2;
        }
      } else if (n == '\'') {
        ++pos_;
        int hi = pos_ < d_.size() ? plat::HexDigitValue(d_[pos_]) : -1;
        int lo = pos_ + 1 < d_.size() ? plat::HexDigitValue(d_[pos_ + 1]) : -1;
        if (hi >= 0 && lo >= 0) {
          pos_ += 2;
          char byte = static_cast<char>(hi * 16 + lo);
          Bytes(std::string_view(&byte, 1));
        }
      } else {
        ++pos_;
        FlushBytes();
        Symbol(n);
      }
    } else if (c == '\r' || c == '\n') {
      ++pos_;
    } else {
      size_t start = pos_;
      while (pos_ < d_.size() && d_[pos_] != '{' && d_[pos_] != '}' && d_[pos_] != '\\' && d_[pos_] != '\r' &&
             d_[pos_] != '\n')
        ++pos_;
      Bytes(d_.substr(start, pos_ - start));
    }
  }
  FlushBytes();
  EndItemParagraph();
  if (inList_) {
    doc_.ElementTable.push_back(TDvxRTFElement{});
    doc_.ElementTable.back().BulletType = TDvxRTFBulletType::rbtEnd;
  }
}

void TParser::OpenGroup() {
  if (stack_.size() >= kMaxDepth || skippedDepth_ > 0) {
    ++skippedDepth_;
    return;
  }
  skipChars_ = 0;
  if (stack_.empty()) {
    stack_.emplace_back();
    return;
  }
  TGroupState child = S();
  child.starred = false;
  child.first = true;
  child.fieldUrl.clear();
  child.fieldSymbol = false;
  child.tableRoot = false;
  if (S().dest == TDest::FontTable && S().tableRoot) {  // a font entry of its own
    fontId_ = -1;
    fontCharset_ = 0;
    fontName_.clear();
  }
  stack_.push_back(std::move(child));
}

void TParser::CloseGroup() {
  if (skippedDepth_ > 0) {
    --skippedDepth_;
    return;
  }
  if (stack_.empty()) return;
  skipChars_ = 0;
  const TGroupState closing = S();
  stack_.pop_back();
  // A group that closes the outermost level leaves no state for a run.
  if (stack_.empty()) return;
  const bool parentSame = S().dest == closing.dest;
  if (closing.dest == TDest::Pict && !parentSame) FinishPicture();
  if (closing.dest == TDest::FldInst && !parentSame) FinishFieldInstruction(fieldText_);
  if (closing.dest == TDest::FontTable && !fontName_.empty() && S().tableRoot) CommitFont();
  // A marker without a label, of a list named before it (as our writer
  // names it), is an item all the same.
  if (closing.dest == TDest::ListText && !parentSame && itemParagraph_ && itemList_ >= 0 &&
      itemAt_ == doc_.ElementTable.size()) {
    TDvxRTFElement item = FromState();
    item.BulletType = TDvxRTFBulletType::rbtItem;
    AddRun(std::move(item));
  }
  if (closing.dest == TDest::ShapeInst && !parentSame) {
    const auto shape = static_cast<size_t>(closing.shape);
    if (shapeFill_ && shape < stack_.size() && !stack_[shape].shapePicture) {
      stack_[shape].shapePicture = true;
      if (S().dest != TDest::ListText) ResolvePendingListEnd();
      doc_.ElementTable.push_back(std::move(*shapeFill_));
    }
    shapeFill_.reset();
  }
}

plat::TAlphaColor TParser::ColorEntry(int64_t n, bool background, bool& ok) const {
  ok = n >= 0 && n < static_cast<int64_t>(doc_.ColorTable.size());
  if (!ok) return 0;
  const TDvxRTFColor& c = doc_.ColorTable[static_cast<size_t>(n)];
  if (c.Auto) return background ? 0 : kBlack;
  return c.Color;
}

void TParser::Word(std::string_view w, bool hasParam, int64_t param) {
  if (skippedDepth_ > 0 || stack_.empty()) return;
  TGroupState& s = S();
  const bool first = s.first;
  s.first = false;
  if (w != "u") FlushBytes();
  // Everything inside a skipped destination is skipped, pictures included.
  if (s.dest == TDest::Skip) return;
  if (s.dest == TDest::ShapeInst || s.dest == TDest::ShapeName) {
    ShapeWord(w, first);
    return;
  }

  // Destinations, recognised by the first word of a group.
  if (first || s.starred) {
    const bool starred = s.starred;
    s.starred = false;
    if (w == "fonttbl") {
      s.dest = TDest::FontTable;
      s.tableRoot = true;
      return;
    }
    if (w == "colortbl") { s.dest = TDest::ColorTable; colorSeen_ = false; red_ = green_ = blue_ = 0; return; }
    // Once a shape's own picture is read, its other copies (the result, a
    // picture pair written beside it) are fallbacks and skipped.
    const bool shapeHasPicture = s.shape >= 0 && stack_[static_cast<size_t>(s.shape)].shapePicture;
    if ((w == "pict" || w == "shppict" || w == "shprslt") && shapeHasPicture) {
      s.dest = TDest::Skip;
      return;
    }
    if (w == "pict") { s.dest = TDest::Pict; pict_ = TPictInfo{}; return; }
    if (w == "shp") { s.shape = static_cast<int32_t>(stack_.size() - 1); return; }
    if (w == "shpinst" && s.shape >= 0) { s.dest = TDest::ShapeInst; return; }
    if (w == "fldinst") {
      s.dest = TDest::FldInst;
      fieldText_.clear();
      quoteEnds_.clear();
      return;
    }
    if (w == "dvxquote" && starred && s.dest == TDest::FldInst) {
      quoteEnds_.push_back(fieldText_.size());
      s.dest = TDest::Skip;
      return;
    }
    if (w == "fldrslt") {
      if (!stack_.empty() && stack_.size() >= 2 && stack_[stack_.size() - 2].fieldSymbol) s.dest = TDest::Skip;
      else if (stack_.size() >= 2) s.url = stack_[stack_.size() - 2].fieldUrl;
      return;
    }
    if (w == "pntext" || w == "listtext") {
      listEndPending_ = false;  // the next item of the same list
      EndItemParagraph();
      BeginList();
      itemParagraph_ = true;
      newItem_ = true;
      itemAt_ = doc_.ElementTable.size();
      itemBullets_ = bullets_;
      itemList_ = paraList_;
      s.dest = TDest::ListText;
      return;
    }
    if (w == "shppict" || w == "footerl" || w == "footerr" || w == "footerf" || w == "field") return;
    static constexpr std::string_view kSkipped[] = {
        "stylesheet", "info",       "header",   "headerl",    "headerr",    "headerf",  "footer",
        "footnote",   "annotation", "object",   "pn",         "listtable",  "listoverridetable",
        "revtbl",     "rsidtbl",    "pgdsctbl", "xmlnstbl",   "filetbl",    "themedata", "colorschememapping",
        "latentstyles", "datastore", "generator", "nonshppict", "shpinst",  "fldtype",  "bkmkstart", "bkmkend"};
    if (std::find(std::begin(kSkipped), std::end(kSkipped), w) != std::end(kSkipped) || starred) {
      s.dest = TDest::Skip;
      return;
    }
  }

  switch (s.dest) {
    case TDest::Skip:
      return;
    case TDest::FontTable:
      if (w == "u" && hasParam) {
        UnicodeChar(param);
      } else if (w == "f" && hasParam) {
        fontId_ = static_cast<int32_t>(param);
        fontName_.clear();
        fontCharset_ = 0;
      } else if (w == "fcharset" && hasParam) {
        fontCharset_ = static_cast<int32_t>(param);
      }
      return;
    case TDest::ColorTable:
      if (w == "red") red_ = static_cast<int32_t>(param % 256), colorSeen_ = true;
      else if (w == "green") green_ = static_cast<int32_t>(param % 256), colorSeen_ = true;
      else if (w == "blue") blue_ = static_cast<int32_t>(param % 256), colorSeen_ = true;
      return;
    case TDest::Pict:
      if (w == "pngblip") pict_.kind = TPictInfo::Png;
      else if (w == "jpegblip") pict_.kind = TPictInfo::Jpeg;
      else if (w == "wmetafile") pict_.kind = TPictInfo::Wmf;
      else if (w == "picscalex" && hasParam) pict_.scaleX = param;
      else if (w == "picscaley" && hasParam) pict_.scaleY = param;
      else if (w == "picwgoal" && hasParam) pict_.goalW = param;
      else if (w == "pichgoal" && hasParam) pict_.goalH = param;
      else if (w == "picw" && hasParam) pict_.picW = param;
      else if (w == "pich" && hasParam) pict_.picH = param;
      return;
    case TDest::FldInst:
      // The instruction is read from its text, letters past Latin-1 too.
      if (w == "u" && hasParam) UnicodeChar(param);
      return;
    default:
      break;
  }

  // Character and paragraph formatting.
  if (w == "par") {
    EndItemParagraph();
    ResolvePendingListEnd();
    AddBreak();
    para_ = true;
  } else if (w == "line") {
    ResolvePendingListEnd();
    AddBreak();
  } else if (w == "tab") {
    if (s.dest != TDest::ListText) {
      ResolvePendingListEnd();
      TDvxRTFElement e = FromState();
      e.URL.clear();
      e.Tab = true;
      doc_.ElementTable.push_back(std::move(e));
    }
  } else if (w == "plain") {
    s.res = TFontStyles::None;
    s.rebl = TDvxRTFBaseLine::bNormal;
    s.real = TAlignment::taLeftJustify;
    s.reind = 0;
    s.rec = kBlack;
    s.rebc = 0;
  } else if (w == "pard") {
    s.real = TAlignment::taLeftJustify;
    s.res = TFontStyles::None;
    s.reind = 0;
    if (s.dest != TDest::ListText) {
      // A \pard inside the marker's group is the marker's own.
      paraList_ = -1;
      paraLevel_ = 0;
      if (itemParagraph_ && itemAt_ < doc_.ElementTable.size()) doc_.ElementTable[itemAt_].ListLevel = 0;
    }
    if (inList_ && para_ && stack_.size() == listDepth_) {
      // The list ends unless the next paragraph is another item.
      listEndPending_ = true;
      para_ = false;
    }
  } else if (w == "i") {
    s.res = WithStyle(s.res, TFontStyles::fsItalic, !hasParam || param != 0);
  } else if (w == "b") {
    s.res = WithStyle(s.res, TFontStyles::fsBold, !hasParam || param != 0);
  } else if (w == "ul") {
    s.res = WithStyle(s.res, TFontStyles::fsUnderline, !hasParam || param != 0);
  } else if (w == "ulnone") {
    s.res = WithStyle(s.res, TFontStyles::fsUnderline, false);
  } else if (w == "strike") {
    s.res = WithStyle(s.res, TFontStyles::fsStrikeOut, !hasParam || param != 0);
  } else if (w == "ql") {
    s.real = TAlignment::taLeftJustify;
  } else if (w == "qc") {
    s.real = TAlignment::taCenter;
  } else if (w == "qr") {
    s.real = TAlignment::taRightJustify;
  } else if (w == "sub") {
    s.rebl = TDvxRTFBaseLine::bSubScript;
  } else if (w == "super") {
    s.rebl = TDvxRTFBaseLine::bSuperScript;
  } else if (w == "nosupersub") {
    s.rebl = TDvxRTFBaseLine::bNormal;
  } else if (w == "cf") {
    bool ok = false;
    plat::TAlphaColor c = ColorEntry(hasParam ? param : -1, false, ok);
    if (ok) s.rec = c;
  } else if (w == "highlight" || w == "chcbpat") {
    if (hasParam && param == 0) {
      s.rebc = 0;
    } else {
      bool ok = false;
      plat::TAlphaColor c = ColorEntry(hasParam ? param : -1, true, ok);
      if (ok) s.rebc = c;
    }
  } else if (w == "uc" && hasParam) {
    s.uc = static_cast<int32_t>(std::clamp<int64_t>(param, 0, 10));
  } else if (w == "u" && hasParam) {
    UnicodeChar(param);
  } else if (w == "li" && hasParam) {
    // Items take their indent from their level; a paragraph that ends the
    // list (after its \pard) keeps its own.
    if (!inList_ || listEndPending_) s.reind = static_cast<int32_t>(param);
  } else if (w == "fs" && hasParam) {
    if (param > 0) s.refs = static_cast<int32_t>(param / 2);
  } else if (w == "f" && hasParam) {
    auto it = std::find_if(doc_.FontTable.begin(), doc_.FontTable.end(),
                           [&](const TDvxRTFFont& f) { return f.ID == param; });
    if (it != doc_.FontTable.end()) {
      s.ref = it->Name;
      s.codePage = it->CodePage;
    } else {
      s.ref = u"Arial";
      s.codePage = defCP_;
    }
  } else if (w == "ilvl" && hasParam) {
    // Given after an item's marker, the level is that item's; given before
    // it, the next items'.
    paraLevel_ = static_cast<int32_t>(std::clamp<int64_t>(param, 0, 8));
    if (inList_ && itemParagraph_ && itemAt_ < doc_.ElementTable.size() &&
        doc_.ElementTable[itemAt_].BulletType == TDvxRTFBulletType::rbtItem)
      doc_.ElementTable[itemAt_].ListLevel = paraLevel_;
  } else if (w == "ls" && hasParam) {
    paraList_ = param;
    if (inList_ && itemParagraph_) itemList_ = param;
  } else if (w == "cell" || w == "nestcell") {
    // Cells come in one after another, each ended by a tab.
    ResolvePendingListEnd();
    TDvxRTFElement e = FromState();
    e.URL.clear();
    e.Tab = true;
    doc_.ElementTable.push_back(std::move(e));
    cellTab_ = doc_.ElementTable.size();
    if (!rowAlignment_) rowAlignment_ = s.real;
  } else if (w == "row" || w == "nestrow") {
    // A row ends in a line break, which takes the place of its last cell's tab.
    if (cellTab_ != 0 && cellTab_ == doc_.ElementTable.size()) doc_.ElementTable.pop_back();
    cellTab_ = 0;
    ResolvePendingListEnd();
    AddBreak();
    rowAlignment_.reset();
  } else if (char16_t ch = SymbolWordChar(w)) {
    Text(UStringView(&ch, 1));
  }
}

void TParser::ShapeWord(std::string_view w, bool first) {
  // Of a shape's properties only its picture is read: the value of "pib"
  // (a picture frame), or of "fillBlip" (a picture fill) for a shape without
  // one. A shape holds one picture: a fill beside its picture frame is the
  // same picture again.
  TGroupState& s = S();
  if (!first) return;
  if (w == "sn") {
    s.dest = TDest::ShapeName;
    shapeProperty_.clear();
  } else if (w == "pict" && (shapeProperty_ == u"pib" || shapeProperty_ == u"fillBlip")) {
    s.dest = TDest::Pict;
    pict_ = TPictInfo{};
    pict_.fill = shapeProperty_ == u"fillBlip";
  } else if (w != "sp" && w != "sv") {
    s.dest = TDest::Skip;
  }
}

void TParser::UnicodeChar(int64_t param) {
  FlushBytes();
  const int64_t code = param < 0 ? param + 65536 : param;
  if (code >= 0 && code <= 0xFFFF) {
    const char16_t ch = static_cast<char16_t>(code);
    Text(UStringView(&ch, 1));
  }
  skipChars_ = S().uc;
}

void TParser::Symbol(char c) {
  if (skippedDepth_ > 0 || stack_.empty()) return;
  TGroupState& s = S();
  if (c == '*') {
    s.starred = true;
    return;
  }
  s.first = false;
  if (c == '\\' || c == '{' || c == '}') {
    char16_t ch = static_cast<char16_t>(c);
    Text(UStringView(&ch, 1));
  } else if (char16_t sym = SymbolWordChar(std::string_view(&c, 1))) {
    Text(UStringView(&sym, 1));
  } else if (c == '\r' || c == '\n') {
    Word("par", false, 0);
  }
}

void TParser::Bytes(std::string_view bytes) {
  if (skippedDepth_ > 0 || stack_.empty()) return;
  TGroupState& s = S();
  if (s.dest == TDest::Pict) {
    pict_.hex.append(bytes);
    return;
  }
  if (s.dest == TDest::Skip) return;
  s.first = false;
  for (char b : bytes) {
    if (skipChars_ > 0) {
      --skipChars_;
      continue;
    }
    pendingBytes_.push_back(b);
  }
}

void TParser::FlushBytes() {
  if (pendingBytes_.empty()) return;
  std::string b;
  b.swap(pendingBytes_);
  if (stack_.empty()) return;
  Text(DecodeBytes(b, S().codePage));
}

void TParser::Text(UStringView text) {
  if (skippedDepth_ > 0 || stack_.empty() || text.empty()) return;
  TGroupState& s = S();
  switch (s.dest) {
    case TDest::Skip:
    case TDest::Pict:
      return;
    case TDest::FldInst:
      fieldText_ += text;
      return;
    case TDest::ShapeName:
      shapeProperty_ += text;
      return;
    case TDest::ShapeInst:
      return;
    case TDest::FontTable: {
      for (char16_t c : text) {
        if (c == u';') CommitFont();
        else fontName_ += c;
      }
      return;
    }
    case TDest::ColorTable:
      for (char16_t c : text)
        if (c == u';') CommitColor();
      return;
    default:
      break;
  }
  if (s.dest != TDest::ListText) ResolvePendingListEnd();
  TDvxRTFElement e = FromState();
  e.Text = UString(text);
  if (s.dest == TDest::ListText) e.BulletType = TDvxRTFBulletType::rbtItem;
  AddRun(std::move(e));
}

TDvxRTFElement TParser::FromState() const {
  const TGroupState& s = stack_.back();
  TDvxRTFElement e;
  e.FontName = s.ref;
  e.FontSize = s.refs;
  e.Color = s.rec;
  e.BkColor = s.rebc;
  e.FontStyle = s.res;
  e.Indent = s.reind;
  e.Alignment = rowAlignment_.value_or(s.real);
  e.BaseLine = s.rebl;
  e.URL = s.url;
  e.FontCharset = static_cast<uint8_t>(s.charset);
  return e;
}

void TParser::AddRun(TDvxRTFElement e) {
  auto& t = doc_.ElementTable;
  if (!t.empty()) {
    TDvxRTFElement& last = t.back();
    const bool mergeable = !last.Bitmap && !last.Tab && last.BulletType == e.BulletType && last.Text != u"\r" &&
                           last.FontName == e.FontName && last.FontSize == e.FontSize && last.Color == e.Color &&
                           last.BkColor == e.BkColor && last.FontStyle == e.FontStyle && last.Indent == e.Indent &&
                           last.Alignment == e.Alignment && last.BaseLine == e.BaseLine && last.URL == e.URL;
    // The pieces of one item marker make one item.
    const bool sameItem = e.BulletType == TDvxRTFBulletType::rbtItem && !newItem_;
    if ((mergeable && e.BulletType != TDvxRTFBulletType::rbtItem) || (sameItem && last.BulletType == e.BulletType)) {
      last.Text += e.Text;
      return;
    }
  }
  if (e.BulletType == TDvxRTFBulletType::rbtItem) {
    ++bullets_;
    newItem_ = false;
    e.ListLevel = paraLevel_;
  }
  t.push_back(std::move(e));
}

void TParser::AddBreak() {
  TDvxRTFElement e = FromState();
  e.Text = u"\r";
  e.URL.clear();
  doc_.ElementTable.push_back(std::move(e));
}

void TParser::BeginList() {
  para_ = false;
  if (inList_) return;
  inList_ = true;
  listDepth_ = stack_.size() - 1;  // the group that holds the item marker
  bullets_ = 0;
  outerList_ = -1;
  TDvxRTFElement start;
  start.BulletType = TDvxRTFBulletType::rbtStart;
  doc_.ElementTable.push_back(std::move(start));
}

// Outermost items of another list than the outermost items before them
// start a list of their own; items nested deeper stay in the list they are
// nested in, whatever list they name.
void TParser::EndItemParagraph() {
  if (!itemParagraph_) return;
  itemParagraph_ = false;
  if (!inList_ || itemAt_ >= doc_.ElementTable.size() ||
      doc_.ElementTable[itemAt_].BulletType != TDvxRTFBulletType::rbtItem ||
      doc_.ElementTable[itemAt_].ListLevel != 0 || itemList_ < 0)
    return;
  if (outerList_ >= 0 && itemList_ != outerList_ && itemBullets_ > 0) {
    TDvxRTFElement end, start;
    end.BulletType = TDvxRTFBulletType::rbtEnd;
    start.BulletType = TDvxRTFBulletType::rbtStart;
    auto at = doc_.ElementTable.begin() + static_cast<std::ptrdiff_t>(itemAt_);
    at = doc_.ElementTable.insert(at, std::move(start));
    doc_.ElementTable.insert(at, std::move(end));
    itemAt_ += 2;
    bullets_ -= itemBullets_;
  }
  outerList_ = itemList_;
}

void TParser::ResolvePendingListEnd() {
  if (!listEndPending_) return;
  listEndPending_ = false;
  if (!inList_) return;
  inList_ = false;
  outerList_ = -1;
  itemAt_ = SIZE_MAX;
  if (bullets_ > 0) {
    TDvxRTFElement end;
    end.BulletType = TDvxRTFBulletType::rbtEnd;
    doc_.ElementTable.push_back(std::move(end));
  }
  bullets_ = 0;
}

void TParser::CommitFont() {
  UString name = plat::Trim(fontName_);
  if (fontId_ >= 0 && !name.empty()) {
    TDvxRTFFont f{fontId_, name, TDvxRTFDocument::CharsetToCodePage(fontCharset_)};
    auto it = std::find_if(doc_.FontTable.begin(), doc_.FontTable.end(),
                           [&](const TDvxRTFFont& x) { return x.ID == fontId_; });
    if (it != doc_.FontTable.end()) *it = f;
    else doc_.FontTable.push_back(f);
    if (fontId_ == 0) defCP_ = f.CodePage;
  }
  fontName_.clear();
}

void TParser::CommitColor() {
  TDvxRTFColor c;
  c.ID = static_cast<int32_t>(doc_.ColorTable.size());
  if (colorSeen_) c.Color = plat::MakeAlphaColor(255, static_cast<uint8_t>(red_), static_cast<uint8_t>(green_),
                                                 static_cast<uint8_t>(blue_));
  else c.Auto = true;
  doc_.ColorTable.push_back(c);
  red_ = green_ = blue_ = 0;
  colorSeen_ = false;
}

void TParser::FinishFieldInstruction(const UString& inst) {
  if (stack_.empty()) return;
  TGroupState& field = S();  // the group that holds the instruction
  size_t h = inst.find(u"HYPERLINK");
  if (h != UString::npos) {
    size_t q = inst.find(u'"', h);
    if (q != UString::npos) {
      // The target as written between the quotes: an escape such as %22
      // is the target's own, but for the quotes our writer marked.
      field.fieldUrl.clear();
      for (size_t i = q + 1; i < inst.size() && inst[i] != u'"'; ++i) {
        if (UStringView(inst).substr(i, 3) == u"%22" &&
            std::binary_search(quoteEnds_.begin(), quoteEnds_.end(), i + 3)) {
          field.fieldUrl += u'"';
          i += 2;
        } else {
          field.fieldUrl += inst[i];
        }
      }
    } else {
      UString rest = plat::Trim(UStringView(inst).substr(h + 9));
      field.fieldUrl = rest.substr(0, rest.find(u' '));
    }
    return;
  }
  size_t sym = inst.find(u"SYMBOL ");
  if (sym != UString::npos) {
    UString rest = inst.substr(sym + 7);
    int64_t code = 0;
    size_t i = 0;
    while (i < rest.size() && rest[i] >= u'0' && rest[i] <= u'9' && i < 6) code = code * 10 + (rest[i++] - u'0');
    if (i == 0 || code > 0xFFFF) return;
    TDvxRTFElement e = FromState();
    size_t f = rest.find(u"\\f \"");
    if (f != UString::npos) {
      size_t end = rest.find(u'"', f + 4);
      if (end != UString::npos) e.FontName = rest.substr(f + 4, end - f - 4);
    }
    size_t sz = rest.find(u"\\s ");
    if (sz != UString::npos) {
      int64_t v = 0;
      for (size_t k = sz + 3; k < rest.size() && rest[k] >= u'0' && rest[k] <= u'9' && k < sz + 8; ++k)
        v = v * 10 + (rest[k] - u'0');
      if (v > 0) e.FontSize = static_cast<int32_t>(v);
    }
    e.Text = UString(1, static_cast<char16_t>(code));
    AddRun(std::move(e));
    field.fieldSymbol = true;
  }
}

void TParser::FinishPicture() {
  std::string bytes = pict_.binary;
  {
    int hi = -1;
    for (char c : pict_.hex) {
      int v = plat::HexDigitValue(c);
      if (v < 0) continue;
      if (hi < 0) hi = v;
      else {
        bytes.push_back(static_cast<char>(hi * 16 + v));
        hi = -1;
      }
    }
  }
  if (pict_.kind == TPictInfo::None || bytes.empty()) return;
  if (stack_.empty()) return;
  const int32_t shape = S().shape;
  TDvxRTFElement e = FromState();
  e.URL.clear();
  if (pict_.kind == TPictInfo::Wmf) {
    e.Bitmap = TDvxRTFDocument::DecodeMetafileBitmap(bytes);
    if (!e.Bitmap) return;
    if (pict_.goalW != -1 && pict_.goalH != -1) {
      e.PicWidth = static_cast<int32_t>(plat::Round(pict_.goalW / 25.3));
      e.PicHeight = static_cast<int32_t>(plat::Round(pict_.goalH / 25.3));
    }
  } else {
    if (!DecodableSize(bytes)) return;
    plat::TBitmap b;
    try {
      b.LoadFromBytes(plat::TBytes(bytes.begin(), bytes.end()));
    } catch (const plat::Exception&) {
      return;  // bytes the image codecs cannot read: no picture
    }
    if (b.Width() <= 0 || b.Height() <= 0) return;
    int64_t w, h;
    if (pict_.kind == TPictInfo::Jpeg && pict_.goalW != -1) w = TRTFEngine::TwipsToPixels(pict_.goalW);
    else w = plat::Round(b.Width() * static_cast<double>(pict_.scaleX) / 100.0);
    if (pict_.kind == TPictInfo::Jpeg && pict_.goalH != -1) h = TRTFEngine::TwipsToPixels(pict_.goalH);
    else h = plat::Round(b.Height() * static_cast<double>(pict_.scaleY) / 100.0);
    e.Bitmap = Scaled(b, w, h);
  }
  const bool inShape = shape >= 0 && static_cast<size_t>(shape) < stack_.size();
  if (inShape && pict_.fill) {
    if (!shapeFill_) shapeFill_ = std::move(e);
    return;
  }
  if (inShape) {
    if (stack_[static_cast<size_t>(shape)].shapePicture) return;
    stack_[static_cast<size_t>(shape)].shapePicture = true;
    shapeFill_.reset();
  }
  // A picture after a list's last \pard stands after the list, as text does.
  if (S().dest != TDest::ListText) ResolvePendingListEnd();
  doc_.ElementTable.push_back(std::move(e));
}

}  // namespace

int32_t TDvxRTFDocument::CharsetToCodePage(int32_t charset) {
  switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

void TDvxRTFDocument::Parse(std::string_view rtf) {
  ElementTable.clear();
  FontTable.clear();
  ColorTable.clear();
  TParser(*this, rtf).Run();
}

std::shared_ptr<const plat::TBitmap> TDvxRTFDocument::DecodeMetafileBitmap(std::string_view bytes) {
  try {
    plat::ByteReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    r.Skip(18);
    for (;;) {
      const size_t recordStart = r.Position();
      uint32_t size = r.U32();
      uint16_t fn = r.U16();
      if (size < 3) return nullptr;
      const uint64_t recordBytes = static_cast<uint64_t>(size) * 2;
      if (recordBytes > r.Size() - recordStart) return nullptr;
      if (fn == 0x0B41 || fn == 0x0F43) {
        if (fn == 0x0F43) r.Skip(2);
        r.Skip(20);
        plat::ByteReader info = r.Sub(40);
        info.Skip(4);
        int32_t width = info.I32();
        int32_t height = info.I32();
        info.Skip(2);
        uint16_t bits = info.U16();
        info.Skip(16);
        uint32_t used = info.U32();
        if (width <= 0 || height == 0 || width > 20000 || std::abs(height) > 20000) return nullptr;
        const int32_t h = std::abs(height);
        if (static_cast<double>(width) * h > kMaxPixels) return nullptr;
        // Only the bit counts of uncompressed device-independent bitmaps:
        // any other (0 among them) would need no pixel data at all.
        uint32_t paletteCount = 0;
        switch (bits) {
          case 1: paletteCount = 2; break;
          case 4: paletteCount = used ? used : 16; break;
          case 8: paletteCount = used ? used : 256; break;
          case 16:
          case 24:
          case 32: paletteCount = used; break;
          default: return nullptr;
        }
        // The palette holds at most 256 entries and must be present.
        if (paletteCount > 256 || static_cast<uint64_t>(paletteCount) * 4 > r.Remaining()) return nullptr;
        std::vector<plat::TAlphaColor> palette(256, 0xFF000000u);
        for (uint32_t i = 0; i < paletteCount; ++i) {
          uint8_t b = r.U8(), g = r.U8(), rd = r.U8();
          r.U8();
          palette[i] = plat::MakeAlphaColor(255, rd, g, b);
        }
        const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
        if (stride * static_cast<uint64_t>(h) > r.Remaining()) return nullptr;
        auto bmp = std::make_shared<plat::TBitmap>(width, h);
        for (int32_t row = 0; row < h; ++row) {
          auto line = r.Bytes(static_cast<size_t>(stride));
          const int32_t y = height > 0 ? h - 1 - row : row;
          for (int32_t x = 0; x < width; ++x) {
            plat::TAlphaColor c = 0;
            switch (bits) {
              case 1: c = palette[(line[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1]; break;
              case 4: c = palette[(line[static_cast<size_t>(x / 2)] >> (x % 2 ? 0 : 4)) & 15]; break;
              case 8: c = palette[line[static_cast<size_t>(x)]]; break;
              case 16: {  // 5 bits each of red, green and blue
                const size_t o = static_cast<size_t>(x) * 2;
                const uint32_t v = line[o] | (line[o + 1] << 8);
                auto level = [](uint32_t five) { return static_cast<uint8_t>(five * 255 / 31); };
                c = plat::MakeAlphaColor(255, level((v >> 10) & 31), level((v >> 5) & 31), level(v & 31));
                break;
              }
              case 24: {
                size_t o = static_cast<size_t>(x) * 3;
                c = plat::MakeAlphaColor(255, line[o + 2], line[o + 1], line[o]);
                break;
              }
              case 32: {
                size_t o = static_cast<size_t>(x) * 4;
                c = plat::MakeAlphaColor(line[o + 3], line[o + 2], line[o + 1], line[o]);
                break;
              }
              default: break;
            }
            bmp->SetPixel(x, y, c);
          }
        }
        return bmp;
      }
      r.Seek(recordStart + static_cast<size_t>(recordBytes));
    }
  } catch (const plat::EReadError&) {
    return nullptr;
  }
}

}  // namespace richedit
