/*
 * Builds the fixed sample document behind the writer fixture, the LibreOffice checks and the round
 * trip. Each group of runs carries one kind of formatting. Styles, fonts, colours, baselines,
 * alignment and indent are followed by two lists, a tab, text that needs escaping, a picture and a
 * hyperlink. Run appends text and returns it as a TTextElement so the caller can set its
 * properties in place. The order is fixed, because the committed fixture depends on it: the lists
 * are numbered only after the picture is added, and the link comes after that numbering.
 */
#pragma once
// The document the RTF writer fixture is made from: every kind of formatting
// the writer knows.
#include "platform/graphics/Bitmap.h"
#include "richedit/DvxRichEditorBase.h"

namespace richedit::test {

inline TTextElement* Run(TDvxRichEditorBase& ed, std::u16string_view text) {
  // The cast relies on AddText returning a text element.
  return static_cast<TTextElement*>(ed.AddText(text));
}

inline void BuildWriterSample(TDvxRichEditorBase& ed) {
  ed.Font = TFont{u"Arial", 12, TFontStyles::None};
  // The default colours are set explicitly, so runs without their own colours write the same
  // entries every time.
  ed.FontColor = 0xFF000000u;
  ed.Color = 0xFFFFFFFFu;
  Run(ed, u"Bold")->Font.Style = TFontStyles::fsBold;
  Run(ed, u" italic")->Font.Style = TFontStyles::fsItalic;
  Run(ed, u" underline")->Font.Style = TFontStyles::fsUnderline;
  Run(ed, u" strike")->Font.Style = TFontStyles::fsStrikeOut;
  ed.AddLineBreak();
  Run(ed, u"Times text")->Font = TFont{u"Times New Roman", 16, TFontStyles::None};
  Run(ed, u" Courier text")->Font = TFont{u"Courier New", 9, TFontStyles::None};
  ed.AddLineBreak();
  Run(ed, u"red text")->TextColor = 0xFFFF0000u;
  Run(ed, u" highlighted")->Color = 0xFFFFFF00u;
  ed.AddLineBreak();
  Run(ed, u"E=mc");
  Run(ed, u"2")->Baseline = TTextBaseLine::tbSuperScript;
  Run(ed, u" H");
  Run(ed, u"2")->Baseline = TTextBaseLine::tbSubscript;
  Run(ed, u"O");
  ed.AddLineBreak();
  Run(ed, u"Centred line")->Alignment = TAlignment::taCenter;
  // The line break takes the alignment as well, so the paragraph it ends keeps that alignment.
  ed.AddLineBreak()->Alignment = TAlignment::taCenter;
  Run(ed, u"Right line")->Alignment = TAlignment::taRightJustify;
  ed.AddLineBreak()->Alignment = TAlignment::taRightJustify;
  Run(ed, u"Indented paragraph")->Indent = 48;
  ed.AddLineBreak()->Indent = 48;
  Run(ed, u"Before the list");
  ed.AddLineBreak();
  // A list is a TBulletStart, then each item as a bullet element followed by its text and a line
  // break, then a TBulletEnd.
  ed.AppendElement(std::make_unique<TBulletStart>());
  auto bullet = [&](TBulletType type, int32_t index) {
    auto b = std::make_unique<TBulletElement>();
    b->Type = type;
    b->Index = index;
    // Each bullet takes the editor font, so its label uses the same font as the text.
    b->Font = ed.Font;
    ed.AppendElement(std::move(b));
  };
  bullet(TBulletType::btCircle, 0);
  Run(ed, u"first bullet");
  ed.AddLineBreak();
  bullet(TBulletType::btCircle, 1);
  Run(ed, u"second bullet");
  ed.AddLineBreak();
  ed.AppendElement(std::make_unique<TBulletEnd>());
  Run(ed, u"Between lists");
  ed.AddLineBreak();
  ed.AppendElement(std::make_unique<TBulletStart>());
  bullet(TBulletType::btNumber, 0);
  Run(ed, u"first number");
  ed.AddLineBreak();
  bullet(TBulletType::btNumber, 1);
  Run(ed, u"second number");
  ed.AddLineBreak();
  ed.AppendElement(std::make_unique<TBulletEnd>());
  Run(ed, u"Tab");
  ed.AddTab();
  // The text holds braces, a backslash, a Latin-1 letter and a character beyond Latin-1, so that
  // every escaping path is used.
  Run(ed, u"separated {braces} and back\\slash, caf\u00E9 \u20AC");
  ed.AddLineBreak();
  plat::TBitmap pic(8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) pic.SetPixel(x, y, x < 4 ? 0xFF0000FFu : 0xFF00FF00u);
  ed.AddImage(pic);
  ed.AddLineBreak();
  // Number the lists and give their items the list indent.
  for (int32_t i = 0; i < ed.ElementCount(); ++i)
    if (Is<TBulletStart>(ed.ElementAt(i))) ed.UpdateBulletList(ed.ElementAt(i));
  // The link and its surrounding text are added after the numbering loop, so they are not part of
  // it.
  Run(ed, u"See ");
  ed.AddHyperlink(u"the example site", u"http://example.com/path?a=1&b={2}");
  Run(ed, u" for more.");
}

}  // namespace richedit::test
