/*
 * Builds, orders and converts the hyperlinks of drawing objects. CompareTo gives them a total
 * order field by field, and LinkType sorts a target into one of four kinds by its prefix.
 * ToHyperLink and FromHyperLink map between this form and THyperLink. One form keeps the whole
 * target in one string; the other splits it at the first "#" into Text and TextMark. So
 * "a.xlsx#Sheet1!A1" becomes Text "a.xlsx" and TextMark "Sheet1!A1", and joins back to the same
 * target.
 */
#include "engine/drawing/DrawingHyperlink.h"

#include "engine/drawing/ValueOrder.h"

namespace dzv {

namespace {

// Gives -1, 0 or 1, so false orders before true.
int32_t Flag(bool a, bool b) { return static_cast<int32_t>(a) - static_cast<int32_t>(b); }

bool StartsWith(const plat::UString& s, std::u16string_view prefix) {
  // A string shorter than the prefix can never match, so that case returns false before any
  // substring is taken.
  return s.size() >= prefix.size() && std::u16string_view(s).substr(0, prefix.size()) == prefix;
}

}  // namespace

TDrawingHyperlink TDrawingHyperlink::Create(plat::UString target, plat::UString targetFrame, plat::UString tooltip,
                                            plat::UString action, bool highlightClick, bool history,
                                            bool endSound) {
  TDrawingHyperlink h;
  h.Target = std::move(target);
  h.TargetFrame = std::move(targetFrame);
  h.Tooltip = std::move(tooltip);
  h.Action = std::move(action);
  h.HighlightClick = highlightClick;
  h.History = history;
  h.EndSound = endSound;
  return h;
}

int32_t TDrawingHyperlink::CompareTo(const TDrawingHyperlink& o) const {
  // Each comparison runs only while every earlier field is equal, so the first field that differs
  // decides the order.
  if (int32_t c = Ordinal(Target, o.Target)) return c;
  if (int32_t c = Ordinal(TargetFrame, o.TargetFrame)) return c;
  if (int32_t c = Ordinal(Tooltip, o.Tooltip)) return c;
  if (int32_t c = Ordinal(Action, o.Action)) return c;
  if (int32_t c = Flag(HighlightClick, o.HighlightClick)) return c;
  if (int32_t c = Flag(History, o.History)) return c;
  return Flag(EndSound, o.EndSound);
}

THyperLinkType TDrawingHyperlink::LinkType() const {
  if (Target.empty() || Target[0] == u'#') return hl_CurrentWorkbook;
  if (StartsWith(Target, u"file:///\\")) return hl_UNC;
  if (StartsWith(Target, u"file:///")) return hl_LocalFile;
  return hl_URL;
}

THyperLink TDrawingHyperlink::ToHyperLink() const {
  if (IsEmpty()) return THyperLink::Empty();
  THyperLink link;
  // Only the first "#" splits the target, so "a#b#c" gives Text "a" and TextMark "b#c".
  const size_t hash = Target.find(u'#');
  if (hash == plat::UString::npos) {
    link.Text = Target;
  } else {
    link.Text = Target.substr(0, hash);
    link.TextMark = Target.substr(hash + 1);
  }
  link.LinkType = LinkType();
  link.TargetFrame = TargetFrame;
  link.Hint = Tooltip;
  return link;
}

TDrawingHyperlink TDrawingHyperlink::FromHyperLink(const THyperLink& link) {
  if (link.IsEmpty()) return Empty();
  TDrawingHyperlink h;
  // A link with only a location becomes "#mark", so LinkType reads it back as a place in the
  // workbook.
  if (link.TextMark.empty())
    h.Target = link.Text;
  else if (link.Text.empty())
    h.Target = u"#" + link.TextMark;
  else
    h.Target = link.Text + u"#" + link.TextMark;
  h.TargetFrame = link.TargetFrame;
  h.Tooltip = link.Hint;
  // Action, HighlightClick and EndSound stay at their defaults, so a round trip through THyperLink
  // keeps only the target, the frame and the tooltip.
  h.History = true;
  return h;
}

}  // namespace dzv
