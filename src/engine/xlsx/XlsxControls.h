#pragma once
// The embedded OLE objects, ActiveX controls and form controls a sheet part
// lists ("oleObjects", "controls"): each entry read into a control
// definition of the sheet's legacy drawing, with its properties
// ("objectPr", "controlPr"), the form control properties part it names
// ("formControlPr") or the parts of its object, kept whole.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class TControlDefinition;
class TControlProperties;
class TEscherOPTRecord;
class TFormControlProperties;
class TLegacyInfo;
class TMsObj;
class TOpenXmlReader;
class TPartsAndRelationships;
class TSheet;
class TXlsxKeptSheetPartsWriter;
struct TXlsxLegacyObject;
struct TXlsxVmlWriteContext;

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

// ---- writing ------------------------------------------------------------------

inline constexpr char16_t kCtrlPropContentType[] = u"application/vnd.ms-excel.controlproperties+xml";

// One "control" or "oleObject" entry written with a relationship: its
// number, the shape's options and the parts its object keeps (none for a
// form control, whose control properties part is written).
struct TControlSaveInfo {
  int32_t RelationshipNumber = 0;
  const TEscherOPTRecord* Options = nullptr;
  const TPartsAndRelationships* Parts = nullptr;
};

// Whether the object is a form control (a button, check box, option button,
// label, spinner, scroll bar, list box, group box or drop-down).
bool IsXlsxFormControl(const TMsObj& obj);

// With the sheet part open, at the place of "oleObjects" (ole) or of
// "controls": the element with an entry for each embedded object or each
// control of objects, their relationships numbered on from relCounter
// (pictures related from sheetPart at once); nothing when there is none.
// An entry with a part to write goes into saves. Answers the last number
// used.
int32_t WriteXlsxControlEntries(const TXlsxVmlWriteContext& context, TSheet& sheet,
                                const std::vector<TXlsxLegacyObject>& objects, bool ole, plat::UStringView sheetPart,
                                int32_t relCounter, std::vector<TControlSaveInfo>& saves);
// After the sheet part: the parts of saves, each related from sheetPart
// under the number its entry carries: kept parts as read, else a control
// properties part ("/xl/ctrlProps/ctrlProp" N ".xml", N counted over the
// package by keptParts). A form control of a type without an
// "objectType" name raises engine error 0.
void WriteXlsxCtrlPropsParts(const TXlsxVmlWriteContext& context, TXlsxKeptSheetPartsWriter& keptParts,
                             TSheet& sheet, plat::UStringView sheetPart, const std::vector<TControlSaveInfo>& saves);
// The "formControlPr" root of a form control (the control properties
// part's XML).
std::string XlsxFormControlPrXml(TSheet& sheet, const TEscherOPTRecord& options);

}  // namespace dzv
