#pragma once
// The embedded OLE objects, ActiveX controls and form controls a sheet part
// lists ("oleObjects", "controls"): each entry read into a control
// definition of the sheet's legacy drawing, with its properties
// ("objectPr", "controlPr"), the form control properties part it names
// ("formControlPr") or the parts of its object, kept whole.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class TControlDefinition;
class TControlProperties;
class TFormControlProperties;
class TLegacyInfo;
class TOpenXmlReader;

inline constexpr char16_t kCtrlPropRelationshipType[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/ctrlProp";
inline constexpr char16_t kX14MainNamespace[] = u"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";

// What reading an entry needs besides the XML: the reader standing on the
// sheet part, whose relationships the entries' r:id name (none: no part is
// followed), and the reader of an "anchor" child (given the reader on it;
// none: the anchor is skipped).
struct TXlsxControlsContext {
  TOpenXmlReader* SheetPart = nullptr;
  std::function<void(TOpenXmlReader& reader, TControlProperties& properties)> ReadAnchor;
};

// The "controls" or "oleObjects" element the reader stands on: every
// "control" or "oleObject" entry (mc:AlternateContent resolved by the
// reader) into legacy; moves past it.
void ReadXlsxControls(TOpenXmlReader& reader, const TXlsxControlsContext& context, TLegacyInfo& legacy);
// The same over the element's XML as the sheet kept it.
void ReadXlsxControlsXml(const plat::UString& xml, const TXlsxControlsContext& context, TLegacyInfo& legacy);
// One "control" or "oleObject" element into definition.
void ReadXlsxControlEntry(TOpenXmlReader& reader, const TXlsxControlsContext& context, TControlDefinition& definition);
// "objectPr" or "controlPr" into properties; isOle reads "dde" too.
void ReadXlsxObjectPr(TOpenXmlReader& reader, const TXlsxControlsContext& context, bool isOle,
                      TControlProperties& properties);
// The "formControlPr" root element the reader stands on.
void ReadXlsxFormControlPr(TOpenXmlReader& reader, TFormControlProperties& properties);
// A control properties part's XML: its "formControlPr" root (other roots
// skipped).
void ReadXlsxFormControlPart(const std::vector<uint8_t>& data, TFormControlProperties& properties);

}  // namespace dzv
