#pragma once
// The RTF emitter: formatting changes, text, line ends, pictures, list items
// and hyperlinks are fed in document order; the engine appends control words
// to a body and collects the font, colour and list tables for the header.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"
#include "richedit/Font.h"
#include "richedit/ListLabels.h"
#include "richedit/REElement.h"

namespace plat {
class TBitmap;
enum class TTextAlign;
}

namespace richedit {

class TRTFEngine {
 public:
  // Empties the body and forgets the tables and every state flag, so each
  // output starts from scratch.
  void Reset();
  // Empties the body only.
  void Clear() { text_.clear(); }

  void AddFont(const TFont& font) { AddFontName(font.Family); }
  void AddFontName(UStringView family);
  void AddForeColor(plat::TAlphaColor c);
  void AddBackGroundColor(plat::TAlphaColor c);
  void AddHighLightColor(plat::TAlphaColor c);
  void AddFontSize(int32_t halfPoints);
  void AddBold(bool on) { Keyword(on ? u"\\b" : u"\\b0"); }
  void AddItalic(bool on) { Keyword(on ? u"\\i" : u"\\i0"); }
  void AddUnderLine(bool on) { Keyword(on ? u"\\ul" : u"\\ulnone"); }
  void AddStrikeOut(bool on) { Keyword(on ? u"\\strike" : u"\\strike0"); }
  void AddSubScript() { Keyword(u"\\sub\\dn4"); }
  void AddSuperScript() { Keyword(u"\\super\\up4"); }
  void AddNormalScript() { Keyword(u"\\up0\\nosupersub"); }
  void AddIndent(int32_t pixels);
  void AddHAlignment(TAlignment a);
  void AddHAlignment(plat::TTextAlign a);
  void AddNewLine();
  void AddLine();
  void AddTab() { Keyword(u"\\tab"); }
  void AddParagraph() { Keyword(u"\\par"); }
  void AddPageBreak() { Keyword(u"\\par\\page "); }
  void AddText(UStringView text);
  // Link and text are escaped like any text.
  void AddHyperLink(UStringView link, UStringView text, const TFont& font, plat::TAlphaColor urlColor);
  void AddHyperLink(UStringView link, UStringView text, const TFont& font) {
    AddHyperLink(link, text, font, 0xFF0000FFu);
  }
  // A PNG picture group; pictures larger than 500 pixels are scaled down
  // keeping their proportions. Returns the group (empty for no picture).
  UString AddBitmap(const plat::TBitmap& bmp, plat::TAlphaColor background);
  void StartBullet(bool number, UStringView fontName, int32_t charNo, plat::TAlphaColor color);
  void NextBullet(bool number, int32_t index);
  void EndBullet();
  // A list item with its nesting level (0 = outermost) and its label as the
  // editor draws it: `glyph` is a bullet's escape in the symbol font ("'BA"),
  // empty for a label written as its text in `labelFont`. The first item
  // opens a list; the list's level takes its numbering from the first item
  // at that level, and an item that reads as another numbering than its
  // level's, or as another number than the level counts to, starts a new
  // list that starts there.
  void AddListItem(UStringView label, UStringView glyph, int32_t level, UStringView labelFont,
                   plat::TAlphaColor color);
  // Ends the paragraph of the list item before, so that the paragraph
  // formatting written next is the next item's; that item then writes no
  // paragraph end of its own.
  void BreakListItem();

  // Tables: columns are given in twips; cell colours are per row.
  void StartTable(TAlignment align, bool withBorders);
  void AddColumn(int32_t colWidth);
  void StartRow();
  void NextCell();
  void AddCellColor(plat::TAlphaColor c);
  void EndRow();
  void AddRow();
  void EndTable();
  void ReDefColWidth();
  // A small HTML dialect (B, I, U, S, FONT, A, BR, UL, LI) as engine calls.
  void AddHTML(UStringView html);
  // The body of another RTF text made by an engine, with its font and
  // colour numbers mapped into this engine's tables.
  void AddRTF(UStringView rtf);

  UString GetText() const;
  // The body, the font table and the colour table as GetText writes them.
  void GetBuffer(UString& buffer, UString& fontTable, UString& colorTable) const;
  void SaveToFile(const std::filesystem::path& fileName) const;
  void SaveToStream(plat::TStream* stream) const;

  static int32_t PixelsToTwips(double pixels);
  static int32_t TwipsToPixels(double twips);
  // Escapes backslashes and braces, turns CR into \par, drops LF and writes
  // characters above U+00FF as \uNNNNG.
  static UString TextToRTF(UStringView text);
  // A name or label taken from a document (a font's face, a link target, a
  // list label) as RTF text that cannot close or open a group or start a
  // control word: backslashes and braces escaped, control characters and
  // Latin-1 letters as \'hh, others as \uN?. A ";" ends a font table
  // entry and a level text, so it is dropped or written as \'3b there.
  enum class TSemicolon { Keep, Escape, Drop };
  static UString NameToRTF(UStringView text, TSemicolon semicolon);

 private:
  enum class TToken { Keyword, LineEnd, Alignment, Text };
  void Emit(UStringView value, TToken kind);
  void Keyword(UStringView value) { Emit(value, TToken::Keyword); }
  int32_t FontIndex(UStringView family);
  int32_t ColorIndex(plat::TAlphaColor c);

  UString RowAlignWord() const;
  UString FontTableText() const;
  UString ColorTableText() const;

  std::vector<UString> fonts_;
  std::vector<uint32_t> colors_;      // 0x00BBGGRR
  // One numbering per level of a list, taken from the level's first item.
  struct TListLevel {
    bool defined = false;
    TListLabel label;
    UString glyph;  // a bullet's escape in the symbol font
    // The number of the level's last item since an item of a level above;
    // none before the first, when the next counts from the level's start.
    std::optional<int32_t> last;
  };
  struct TList {
    std::array<TListLevel, 9> levels;
  };
  std::vector<TList> lists_;
  static UString ListGroups(int32_t n, const TList& list);
  int32_t itemLevel_ = 0;
  bool itemBroken_ = false;
  UString text_;
  bool newLine_ = true;
  bool previousKeyword_ = true;
  bool startBullet_ = false;
  UString bulletChar_;
  UString bulletFont_;
  // Tables.
  struct TColumn {
    int32_t rightEdge = 0;
    bool hasColor = false;
    plat::TAlphaColor color = 0;
  };
  bool startTable_ = false, startRow_ = false, withBorders_ = false;
  TAlignment tableAlignment_ = TAlignment::taLeftJustify;
  int32_t tableWidth_ = 0, currentCol_ = -1;
  std::vector<TColumn> columns_;
};

}  // namespace richedit
