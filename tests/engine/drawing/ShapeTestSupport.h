/*
 * Parses DrawingML-style formula text into guides, points and text rectangles on a geometry. Words
 * splits the text; Argument turns each word into either an existing guide of the geometry or an
 * unnamed constant guide; Formula builds either a "val" formula or an operator formula from those
 * arguments. Av and Gd append the result to the av or gd list, so a guide can name only guides
 * added before it.
 */
#pragma once
// Builds guides and geometries from DrawingML formula text the way the shape
// reader does: operator word first, each argument a guide of the geometry,
// a built-in or an integer literal.

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/NumberText.h"
#include "engine/drawing/ShapeFormula.h"
#include "engine/drawing/ShapeGeom.h"
#include "platform/rtl/UString.h"

namespace dzvtest {

// The added trailing space flushes the last word, and runs of spaces yield no empty words.
inline std::vector<plat::UString> Words(const plat::UString& text) {
  std::vector<plat::UString> words;
  plat::UString word;
  for (char16_t c : text + u" ") {
    if (c == u' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// A name that FindGuide resolves is shared as that guide; any other word is parsed as an integer
// into a new unnamed guide.
inline dzv::TShapeGuideRef Argument(dzv::IShapeGeom& geometry, const plat::UString& word) {
  dzv::TShapeGuideRef found;
  if (geometry.FindGuide(word, true, found)) return found;
  return dzv::TShapeGuide::Create(u"", dzv::TShapeVal::Create(dzv::StringToInt(word)));
}

inline std::unique_ptr<dzv::TShapeFormula> Formula(dzv::IShapeGeom& geometry, const plat::UString& text) {
  const std::vector<plat::UString> words = Words(text);
  // A named guide under "val" gives a copy of its formula bound to this geometry; otherwise it
  // gives a constant. Missing words raise through at().
  if (words.at(0) == u"val") {
    dzv::TShapeGuideRef found;
    if (geometry.FindGuide(words.at(1), true, found)) return found->GetFormula()->BindTo(geometry);
    return dzv::TShapeVal::Create(dzv::StringToInt(words.at(1)));
  }
  std::unique_ptr<dzv::TShapeArgFormula> f = dzv::CreateShapeOperatorFormula(words[0]);
  // An unknown operator keeps the whole text as an undefined formula; otherwise exactly GetArity()
  // following words are read as arguments.
  if (!f) return dzv::TShapeUndefFormula::Create(text);
  for (int32_t i = 0; i < f->GetArity(); ++i) f->SetArg(i, Argument(geometry, words.at(static_cast<size_t>(i) + 1)));
  return f;
}

inline void Av(dzv::IShapeGeom& g, const plat::UString& name, const plat::UString& text) {
  g.GetAvList().Add(dzv::TShapeGuide::Create(name, Formula(g, text)));
}

inline void Gd(dzv::IShapeGeom& g, const plat::UString& name, const plat::UString& text) {
  g.GetGdList().Add(dzv::TShapeGuide::Create(name, Formula(g, text)));
}

inline dzv::TShapePoint Pt(dzv::IShapeGeom& g, const plat::UString& x, const plat::UString& y) {
  return dzv::TShapePoint::Create(Argument(g, x), Argument(g, y));
}

inline void TextRect(dzv::IShapeGeom& g, const plat::UString& l, const plat::UString& t, const plat::UString& r,
                     const plat::UString& b) {
  auto rect = dzv::TShapeTextRect::Create();
  rect->L = Argument(g, l);
  rect->T = Argument(g, t);
  rect->R = Argument(g, r);
  rect->B = Argument(g, b);
  g.SetTextRect(std::move(rect));
}

inline dzv::TShapeGuideRef Ref(dzv::IShapeGeom& g, const plat::UString& name) { return Argument(g, name); }

}  // namespace dzvtest
