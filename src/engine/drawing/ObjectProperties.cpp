#include "engine/drawing/ObjectProperties.h"

#include "engine/core/DzvMessages.h"

namespace dzv {

TCellAddressRange TCellAddressRange::Create(const TCellAddress& topLeft, const TCellAddress& bottomRight) {
  if (topLeft.IsNull()) DzvRaiseCoreError(169, {TVarRec(plat::UString(u"TopLeft"))});
  if (bottomRight.IsNull()) DzvRaiseCoreError(169, {TVarRec(plat::UString(u"BottomRight"))});
  return TCellAddressRange{topLeft, bottomRight};
}

TObjectProperties::TObjectProperties(const TObjectProperties& other)
    : Lock(other.Lock), Print(other.Print), Published(other.Published), Disabled(other.Disabled),
      DefaultSize(other.DefaultSize), AutoFill(other.AutoFill), AutoLine(other.AutoLine), AutoPict(other.AutoPict),
      Macro(other.Macro), Hidden(other.Hidden), Checked(other.Checked), LinkedCell(other.LinkedCell),
      ThreeD(other.ThreeD), OleIcon(other.OleIcon), OleProgId(other.OleProgId), OleLink(other.OleLink),
      OleUpdate(other.OleUpdate), OleAutoLoad(other.OleAutoLoad), OleDde(other.OleDde),
      SpinProperties(other.SpinProperties),
      ComboBoxProperties(other.ComboBoxProperties ? other.ComboBoxProperties->Clone() : nullptr),
      Extension(other.Extension ? std::shared_ptr<TXlsxObjectExtension>(other.Extension->Clone()) : nullptr) {}

TObjectProperties::~TObjectProperties() = default;

TComboBoxProperties& TObjectProperties::EnsureComboBox() {
  if (!ComboBoxProperties) ComboBoxProperties = std::make_unique<TComboBoxProperties>();
  return *ComboBoxProperties;
}

plat::UString ObjectTypeToString(int32_t objectType) {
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
