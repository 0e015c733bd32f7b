#include "engine/drawing/DrawingText.h"

#include "engine/drawing/FillStyle.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

template <class T>
int32_t Order(const T& a, const T& b) {
  const auto c = a <=> b;
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int32_t CompareFills(const TFillStyleRef& a, const TFillStyleRef& b) {
  if (!a || !b) return Order(static_cast<bool>(a), static_cast<bool>(b));
  return a->CompareTo(b.get());
}

int32_t CompareColors(const std::optional<TDrawingColor>& a, const std::optional<TDrawingColor>& b) {
  if (!a || !b) return Order(a.has_value(), b.has_value());
  return a->CompareTo(*b);
}

}  // namespace

bool TDrawingTextProperties::IsEmpty() const {
  return !Fill && !Highlight && !Latin && !EastAsian && !ComplexScript && !Symbol && Attributes.IsEmpty();
}

int32_t TDrawingTextProperties::CompareTo(const TDrawingTextProperties& o) const {
  if (int32_t r = CompareFills(Fill, o.Fill)) return r;
  if (int32_t r = CompareColors(Highlight, o.Highlight)) return r;
  if (int32_t r = Order(Latin, o.Latin)) return r;
  if (int32_t r = Order(EastAsian, o.EastAsian)) return r;
  if (int32_t r = Order(ComplexScript, o.ComplexScript)) return r;
  if (int32_t r = Order(Symbol, o.Symbol)) return r;
  return Order(Attributes, o.Attributes);
}

int32_t TDrawingParagraphProperties::CompareTo(const TDrawingParagraphProperties& o) const {
  if (int32_t r = Order(Alignment, o.Alignment)) return r;
  return RunProperties.CompareTo(o.RunProperties);
}

TDrawingTextParagraph TDrawingTextParagraph::CreateFromText(const plat::UString& text,
                                                            const TDrawingParagraphProperties& props) {
  TDrawingTextParagraph p;
  p.Properties = props;
  if (!text.empty()) p.Runs.push_back(TDrawingTextRun::Create(text, TDrawingTextProperties::Empty()));
  return p;
}

const TDrawingTextRun& TDrawingTextParagraph::GetRun(int32_t index) const {
  if (index < 0 || index >= RunCount()) throw plat::ERangeError(std::string_view("Index out of bounds"));
  return Runs[static_cast<size_t>(index)];
}

plat::UString TDrawingTextParagraph::GetText() const {
  plat::UString s;
  for (const auto& r : Runs) s += r.Text;
  return s;
}

int32_t TDrawingTextParagraph::CompareTo(const TDrawingTextParagraph& o) const {
  if (int32_t r = Order(Runs.size(), o.Runs.size())) return r;
  for (size_t i = 0; i < Runs.size(); ++i) {
    if (int32_t r = Order(Runs[i].Text, o.Runs[i].Text)) return r;
    if (int32_t r = Runs[i].Properties.CompareTo(o.Runs[i].Properties)) return r;
  }
  if (int32_t r = Properties.CompareTo(o.Properties)) return r;
  return EndProperties.CompareTo(o.EndProperties);
}

}  // namespace dzv
