#include "pdf/GraphicsLib.h"

namespace pdf {

plat::TRectF TDvxGeneralPDFGraphicsLib::DrawHTMLText(const plat::UString&, plat::TPointF, float, bool) { return {}; }
plat::TRectF TDvxGeneralPDFGraphicsLib::DrawHTMLText(const plat::UString&, const plat::TRectF&, bool, float, bool) {
  return {};
}

}  // namespace pdf
