/*
 * Builds, copies and compares drawing object descriptions, and makes the standard comment box.
 * Object properties extend the sheet picture. The copy constructor clones the owned parts and the
 * extension. CloneIntf, through the picture's CloneIntf, also clones the fill, style reference,
 * line, effect reference, text body and children. Equals lets the picture compare settings, anchor
 * and names first, which rejects another class, and then adds the object's own values.
 */
#include "engine/drawing/ObjectProperties.h"

#include "engine/core/DzvMessages.h"
#include "engine/core/RichString.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/core/CellRange.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawing/ThemeStyles.h"

namespace dzv {

TCellAddressRange TCellAddressRange::Create(const TCellAddress& topLeft, const TCellAddress& bottomRight) {
  // Raises engine error 169 with the name of the null corner; the top left is checked first, so
  // when both are null only it is named.
  if (topLeft.IsNull()) DzvRaiseCoreError(169, {TVarRec(plat::UString(u"TopLeft"))});
  if (bottomRight.IsNull()) DzvRaiseCoreError(169, {TVarRec(plat::UString(u"BottomRight"))});
  return TCellAddressRange{topLeft, bottomRight};
}

TObjectProperties::TObjectProperties() : TextProperties(std::make_unique<TObjectTextProperties>()) {
  // The base default sets the picture flag, so it is cleared for a drawing object; the crop area
  // becomes zeros.
  PictureFlag = false;
  SetCropArea(TCropArea::Empty());
}

TObjectProperties::TObjectProperties(const TClientAnchor& anchor, const plat::UString& shapeName) {
  // Unlike the default constructor, this one creates no text properties and does not set the crop
  // area.
  PictureFlag = false;
  Anchor = anchor;
  ShapeName = shapeName;
}

// TextProperties, EffectStyle, ShapeOptions and ComboBoxProperties are copied through their Clone,
// and a null one stays null. Fills, lines and children are copied as pointers and so stay shared.
TObjectProperties::TObjectProperties(const TObjectProperties& other)
    : TImageProperties(other),
      TextProperties(other.TextProperties ? other.TextProperties->Clone() : nullptr),
      ConstructorFlag(other.ConstructorFlag), Hidden(other.Hidden), Checked(other.Checked),
      LinkedCell(other.LinkedCell), IsCellRangePicture(other.IsCellRangePicture), ThreeD(other.ThreeD),
      ShapeId(other.ShapeId), Fill(other.Fill), StyleRef(other.StyleRef), Line(other.Line),
      EffectRef(other.EffectRef), OleIcon(other.OleIcon),
      OleProgId(other.OleProgId), OleLink(other.OleLink), OleUpdate(other.OleUpdate),
      OleAutoLoad(other.OleAutoLoad), OleDde(other.OleDde), TextBody(other.TextBody),
      HyperlinkClick(other.HyperlinkClick), HyperlinkHover(other.HyperlinkHover),
      EffectStyle(other.EffectStyle ? other.EffectStyle->Clone() : nullptr),
      ShapeProperties(other.ShapeProperties),
      ShapeOptions(other.ShapeOptions ? other.ShapeOptions->Clone() : nullptr),
      LegacyObjectText(other.LegacyObjectText),
      ComboBoxProperties(other.ComboBoxProperties ? other.ComboBoxProperties->Clone() : nullptr),
      SpinProperties(other.SpinProperties), Children(other.Children), Frame(other.Frame),
      ChildFrame(other.ChildFrame), Position(other.Position), Size(other.Size), LegacyShapeKey(other.LegacyShapeKey),
      NonVisualExtensionXml(other.NonVisualExtensionXml), Used(other.Used) {
  // The picture base copied the extension pointer, and it is replaced here by the extension's
  // Clone.
  if (other.Extension) Extension = other.Extension->Clone();
}

TObjectProperties::~TObjectProperties() = default;

std::shared_ptr<TBaseImageProperties> TObjectProperties::CloneIntf() const {
  // This reaches Clone, so c is taken to be a TObjectProperties; the picture fill and the
  // extension are already cloned.
  std::shared_ptr<TBaseImageProperties> c = TImageProperties::CloneIntf();
  auto* o = static_cast<TObjectProperties*>(c.get());
  o->TextBody = TextBody.Clone();
  if (Fill) o->Fill = Fill->CloneIntf();
  if (StyleRef) o->StyleRef = StyleRef->CloneIntf();
  if (Line) o->Line = Line->CloneIntf();
  if (EffectRef) o->EffectRef = EffectRef->CloneIntf();
  // Each non-null child is replaced by its CloneObject, so the copy shares no children with this
  // object.
  for (TObjectPropertiesRef& child : o->Children)
    if (child) child = child->CloneObject();
  return c;
}

bool TObjectProperties::Equals(const TDudoZovObject* other) const {
  // The picture's Equals checks the class, so the cast below only sees another TObjectProperties.
  if (!TImageProperties::Equals(other)) return false;
  const auto& o = static_cast<const TObjectProperties&>(*other);
  // Two null text properties match and one null does not; otherwise their Equals decides.
  const bool texts = TextProperties ? o.TextProperties && TextProperties->Equals(*o.TextProperties)
                                    : !o.TextProperties;
  // Checked, LinkedCell, ShapeId, EffectRef, the OLE values, Children, Frame, Position and Size
  // take no part.
  return texts && ConstructorFlag == o.ConstructorFlag && ObjEqualsIntf(Fill, o.Fill) &&
         ObjEqualsIntf(StyleRef, o.StyleRef) && ObjEqualsIntf(Line, o.Line) &&
         ShapeProperties == o.ShapeProperties && EffectStyle == o.EffectStyle &&
         HyperlinkClick == o.HyperlinkClick && HyperlinkHover == o.HyperlinkHover && TextBody == o.TextBody &&
         Hidden == o.Hidden && ThreeD == o.ThreeD;
}

TPointF TObjectProperties::GetPosition() const {
  // A set Position wins; otherwise the frame's corner is used, e.g. an unset Position with a frame
  // at (10, 20) gives (10, 20). GetSize falls back to the frame's width and height the same way.
  return Position.GetHasValue() ? Position.GetValue() : TPointF::Create(Frame.X, Frame.Y);
}

TUISize TObjectProperties::GetSize() const {
  return Size.GetHasValue() ? Size.GetValue() : TUISize::Create(Frame.Width, Frame.Height);
}

TComboBoxProperties& TObjectProperties::EnsureComboBox() {
  // Created on first use; later calls return the same object.
  if (!ComboBoxProperties) ComboBoxProperties = std::make_unique<TComboBoxProperties>();
  return *ComboBoxProperties;
}

TRichString TObjectProperties::GetText(IDrawingWorkbook* workbook) const {
  // An empty body gives an empty string without using the workbook.
  if (TextBody.RichText.IsEmpty()) return TRichString();
  return TextBody.RichText.ToRichString(workbook, ShapeProperties ? ShapeProperties->ShapeFont.get() : nullptr);
}

// ---------------------------------------------------------------------------
// TCommentProperties

void TCommentProperties::SetTextProperties(const TObjectTextProperties* value) {
  // Null resets to new text properties; otherwise a clone is stored, and the caller keeps its
  // object.
  TextProperties = value != nullptr ? value->Clone() : std::make_unique<TObjectTextProperties>();
}

std::shared_ptr<TCommentProperties> TCommentProperties::CreateStandard(int32_t row, int32_t col,
                                                                        IDrawingWorkbook* workbook) {
  TXlsCellRange merged = TXlsCellRange::Create(row, col, row, col);
  // Starts as the single cell; GetMergedCell may widen it, but only with a workbook whose active
  // sheet number is above 0.
  if (workbook != nullptr && workbook->GetActiveSheet() > 0) workbook->GetMergedCell(row, col, merged);
  auto p = std::make_shared<TCommentProperties>();
  constexpr int32_t kAnchorFlags = 3;
  // The box starts one row above the cell and one column right of the merged range: row 5, column
  // 2 in a merge reaching column 4 gives row 4, column 5.
  p->Anchor = TClientAnchor::CreateFromSize(kAnchorFlags, row - 1, 8, merged.Right + 1, 14, 75, 130,
                                            workbook != nullptr ? workbook->GetRowColSize() : nullptr);
  constexpr int32_t kInfoBackground = 80;  // BIFF8 system colour index of infoBk
  p->Fill = TShapeFill::CreateIntf(true, TSolidFill::CreateIntf(TDrawingColor::FromBiff8SystemIndex(kInfoBackground)));
  p->Line = TShapeLine::CreateDefaultIntf();
  p->Hidden = true;
  return p;
}

plat::UString ObjectTypeToString(int32_t objectType) {
  // Numbers not listed (10, 21 to 24, 26 to 29, above 30 or below -1) give an empty string.
  switch (objectType) {
    case -1: return u"Undefined";
    case 0: return u"Group";
    case 1: return u"Line";
    case 2: return u"Rectangle";
    case 3: return u"Oval";
    case 4: return u"Arc";
    case 5: return u"Chart";
    case 6: return u"Text";
    case 7: return u"Button";
    case 8: return u"Picture";
    case 9: return u"Polygon";
    case 11: return u"CheckBox";
    case 12: return u"OptionButton";
    case 13: return u"EditBox";
    case 14: return u"Label";
    case 15: return u"DialogBox";
    case 16: return u"Spinner";
    case 17: return u"ScrollBar";
    case 18: return u"ListBox";
    case 19: return u"GroupBox";
    case 20: return u"ComboBox";
    case 25: return u"Comment";
    case 30: return u"MicrosoftOfficeDrawing";
    default: return {};
  }
}

}  // namespace dzv
