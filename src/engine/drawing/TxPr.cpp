/*
 * Compares body properties and copies text properties; a body without a value equals only another
 * body without one, whatever its other fields hold.
 */
#include "engine/drawing/TxPr.h"

namespace dzv {

bool operator==(const TBodyPr& a, const TBodyPr& b) {
  if (!a.HasValue || !b.HasValue) return a.HasValue == b.HasValue;
  return a.LeftInset == b.LeftInset && a.TopInset == b.TopInset && a.RightInset == b.RightInset &&
         a.BottomInset == b.BottomInset && a.Anchor == b.Anchor && a.AnchorCtr == b.AnchorCtr &&
         a.Upright == b.Upright && a.Rotation == b.Rotation && a.Vertical == b.Vertical && a.Wrap == b.Wrap &&
         a.AutoFit == b.AutoFit && a.Xml == b.Xml;
}

TTxPr TTxPr::Clone() const {
  TTxPr c;
  // A body without a value is not copied, so the clone keeps the fields of a new TBodyPr instead
  // of the old ones.
  if (BodyPr.HasValue) c.BodyPr = BodyPr;
  c.ListStyleXml = ListStyleXml;
  c.RichText = RichText;
  return c;
}

}  // namespace dzv
