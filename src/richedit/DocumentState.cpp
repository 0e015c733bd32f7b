#include "richedit/DocumentState.h"

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace richedit {

int32_t TMemoState::FontSize() const {
  int64_t r = plat::Round(DefaultFont.Size);
  return r == 0 ? 8 : static_cast<int32_t>(r);
}

void TMemoState::WriteProperties(TPropertyWriter& w) const {
  w.String("Author", Author);
  w.Ident("Producer", Producer == TRTEProducer::pFMX ? "pFMX" : "pVCL");
  w.String("Comments", Comments);
  w.String("FontName", DefaultFont.Family);
  w.Integer("FontSize", FontSize());
  w.Styles("FontStyle", DefaultFont.Style);
  w.Integer("TextColorC", static_cast<int32_t>(TextColorC));
  w.Integer("ColorC", static_cast<int32_t>(ColorC));
  w.String("LastModifiedBy", LastModifiedBy);
  w.Integer("Caret", Caret);
  w.Integer("CaretIndex", CaretIndex);
  w.Integer("SelectionFrom", SelectionFrom);
  w.Integer("SelectionFromIndex", SelectionFromIndex);
  w.Integer("SelectionTo", SelectionTo);
  w.Integer("SelectionToIndex", SelectionToIndex);
  w.Integer("Version", Version);
  w.String("Tags", Tags);
  w.Integer("Top", Top);
  w.Integer("Left", Left);
}

bool TMemoState::ReadProperty(std::string_view n, const plat::TStreamValue& v) {
  if (n == "author") Author = ValueAsString(v);
  else if (n == "producer") {
    const std::string& id = ValueAsIdent(v);
    if (plat::SameText(plat::FromAscii(id), u"pFMX")) Producer = TRTEProducer::pFMX;
    else if (plat::SameText(plat::FromAscii(id), u"pVCL")) Producer = TRTEProducer::pVCL;
    else throw plat::EReadError(plat::kInvalidPropertyValue);
  } else if (n == "comments") Comments = ValueAsString(v);
  else if (n == "fontname") DefaultFont.Family = ValueAsString(v);
  else if (n == "fontsize") DefaultFont.Size = static_cast<float>(ValueAsInteger(v));
  else if (n == "fontstyle") DefaultFont.Style = ValueAsStyles(v);
  else if (n == "textcolorc") TextColorC = StoredColor(static_cast<uint32_t>(ValueAsInteger(v)));
  else if (n == "colorc") ColorC = StoredColor(static_cast<uint32_t>(ValueAsInteger(v)));
  else if (n == "lastmodifiedby") LastModifiedBy = ValueAsString(v);
  else if (n == "caret") Caret = ValueAsInteger(v);
  else if (n == "caretindex") CaretIndex = ValueAsInteger(v);
  else if (n == "selectionfrom") SelectionFrom = ValueAsInteger(v);
  else if (n == "selectionfromindex") SelectionFromIndex = ValueAsInteger(v);
  else if (n == "selectionto") SelectionTo = ValueAsInteger(v);
  else if (n == "selectiontoindex") SelectionToIndex = ValueAsInteger(v);
  else if (n == "version") Version = ValueAsInteger(v);
  else if (n == "tags") Tags = ValueAsString(v);
  else if (n == "top") Top = ValueAsInteger(v);
  else if (n == "left") Left = ValueAsInteger(v);
  else return false;
  return true;
}

bool TContext::Equal(const TContext& other) const {
  if (Content.size() != other.Content.size()) return false;
  for (size_t i = 0; i < Content.size(); ++i) {
    const TREElement& a = *Content[i];
    const TREElement& b = *other.Content[i];
    if (!b.Equal(a) || a.Text != b.Text) return false;
  }
  return true;
}

bool TUndoStep::Holds(const TREElement& kept, const TREElement& element) {
  if (element.BulletIndent == kept.BulletIndent) return element.SameState(kept);
  const std::unique_ptr<TREElement> same = kept.Copy();
  same->BulletIndent = element.BulletIndent;
  return element.SameState(*same);
}

bool TUndoStep::Equal(const TContext& document) const {
  if (Count != document.Content.size()) return false;
  size_t i = 0;
  for (const auto& run : Runs)
    for (const auto& kept : *run)
      if (!Holds(*kept, *document.Content[i++])) return false;
  return true;
}

bool TUndoStep::Equal(const TUndoStep& other) const {
  if (Count != other.Count) return false;
  // Two places, each a run and a copy in it; where both stand at the start
  // of the same run, the run is passed whole.
  size_t ra = 0, ia = 0, rb = 0, ib = 0;
  while (ra < Runs.size() && rb < other.Runs.size()) {
    if (ia == 0 && ib == 0 && Runs[ra] == other.Runs[rb]) {
      ++ra;
      ++rb;
      continue;
    }
    const TKeptElement& a = (*Runs[ra])[ia];
    const TKeptElement& b = (*other.Runs[rb])[ib];
    if (!(a == b) && !Holds(*a, *b)) return false;
    if (++ia == Runs[ra]->size()) ++ra, ia = 0;
    if (++ib == other.Runs[rb]->size()) ++rb, ib = 0;
  }
  return true;
}

void TContext::Clear() {
  Caret.Element = nullptr;
  Selection.FromElement = nullptr;
  Selection.ToElement = nullptr;
  Content.clear();
}

}  // namespace richedit
