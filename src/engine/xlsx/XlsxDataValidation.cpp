/*
 * Reads and writes a sheet's data validation rules in the package, both in the main
 * dataValidations element and in the x14 extension form. Reading maps each rule's attribute texts
 * to model codes through the name tables, gathers its formulas and ranges, and adds one validation
 * per range to the sheet's list, all with a shared base cell. Writing splits the sheet's list in
 * two: rules whose list source holds 3D references go to the x14 form and the rest to the main
 * form. Both directions swap list separators between "," and a zero character, and add or strip
 * the leading "=" of formulas.
 */
#include "engine/xlsx/XlsxDataValidation.h"

#include <algorithm>
#include <vector>

#include "engine/biff8/DataValidation.h"
#include "engine/biff8/Sheet.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxConditionalFormat.h"
#include "engine/xlsx/XlsxFrameTags.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenManipulator.h"
#include "engine/xlsx/XlsxShared.h"

namespace dzv {

namespace {

// Upper bound for the xWindow and yWindow values written out.
constexpr int32_t kMaxWindowPosition = 65535;

// Texts by model code; code 0 is the default and is not written.
constexpr const char16_t* kTypes[] = {u"none", u"whole", u"decimal", u"list", u"date", u"time", u"textLength",
                                      u"custom"};
// The index is the model's operator code; "between" at 0 is the default and is left out on
// writing.
constexpr const char16_t* kValidationOperators[] = {u"between",  u"notBetween",         u"equal",          u"notEqual",
                                          u"greaterThan", u"lessThan",        u"greaterThanOrEqual",
                                          u"lessThanOrEqual"};
// Error style codes; "stop" at 0 is the default.
constexpr const char16_t* kErrorStyles[] = {u"stop", u"warning", u"information"};
// IME mode codes; "noControl" at 0 is the default.
constexpr const char16_t* kImeModes[] = {u"noControl", u"off",          u"on",           u"disabled",
                                         u"hiragana",  u"fullKatakana", u"halfKatakana", u"fullAlpha",
                                         u"halfAlpha", u"fullHangul",   u"halfHangul"};

// Searches from index 1, so the default name at 0, a missing attribute and an unknown text all
// give code 0; for example "list" in kTypes gives 3.
template <size_t N>
int32_t CodeOf(const char16_t* const (&names)[N], plat::UStringView text) {
  for (size_t i = 1; i < N; ++i)
    if (text == names[i]) return static_cast<int32_t>(i);
  return 0;
}

// Writes nothing for code 0 or for a code past the table, so the reader's default applies.
template <size_t N>
void WriteCode(TOpenXmlWriter& w, plat::UStringView name, const char16_t* const (&names)[N], int32_t code) {
  if (code > 0 && static_cast<size_t>(code) < N) w.WriteAttribute(name, names[code]);
}

// Omits empty texts and cuts longer ones to the first max UTF-16 units.
void WriteCut(TOpenXmlWriter& w, plat::UStringView name, const plat::UString& text, size_t max) {
  if (!text.empty()) w.WriteAttribute(name, plat::UStringView(text).substr(0, max));
}

// The text of an x14 formula element: its xm:f child.
plat::UString ReadX14Formula(TOpenXmlReader& reader) {
  // If there are several f children, the last one wins; with none the text stays empty.
  plat::UString text;
  ReadChildren(reader, [&] {
    if (reader.GetLocalName() == u"f")
      text = reader.ReadElementText();
    else
      reader.SkipTag();
  });
  return text;
}

// The reader stands on one dataValidation element; its attributes are read before its children are
// consumed.
void ReadDataValidation(TOpenXmlReader& reader, TSheet& sheet, const TDataValidationContext& context, bool x14) {
  TDataValidationInfo info;
  info.ValidationType = CodeOf(kTypes, reader.GetAttribute(u"type"));
  info.Operator = CodeOf(kValidationOperators, reader.GetAttribute(u"operator"));
  info.ErrorStyle = CodeOf(kErrorStyles, reader.GetAttribute(u"errorStyle"));
  info.ImeMode = CodeOf(kImeModes, reader.GetAttribute(u"imeMode"));
  info.AllowBlank = reader.GetAttributeAsBool(u"allowBlank", false);
  // The file's flag says the in-cell list is hidden.
  info.ShowDropDown = !reader.GetAttributeAsBool(u"showDropDown", false);
  info.ShowInputBox = reader.GetAttributeAsBool(u"showInputMessage", false);
  info.ShowErrorBox = reader.GetAttributeAsBool(u"showErrorMessage", false);
  info.ErrorTitle = reader.GetAttribute(u"errorTitle");
  info.ErrorMessage = reader.GetAttribute(u"error");
  info.InputTitle = reader.GetAttribute(u"promptTitle");
  info.InputMessage = reader.GetAttribute(u"prompt");
  // Ranges from the sqref attribute that fail ValidRange are dropped; x14 ranges from xm:sqref are
  // added unchecked.
  std::vector<TXlsCellRange> ranges;
  for (const TXlsCellRange& r : reader.GetAttributeAsRangeList(u"sqref", false))
    if (ValidRange(r)) ranges.push_back(r);
  ReadChildren(reader, [&] {
    // x14 children carry prefixes, so they are matched by local name; the main form goes through
    // the tag lookup.
    if (x14) {
      // x14:formula1 and x14:formula2 hold an xm:f; xm:sqref the ranges.
      const plat::UStringView name = reader.GetLocalName();
      if (name == u"formula1") {
        info.Formula1Text = ReadX14Formula(reader);
      } else if (name == u"formula2") {
        info.Formula2Text = ReadX14Formula(reader);
      } else if (name == u"sqref") {
        for (const TXlsCellRange& r : ReadXmSqref(reader)) ranges.push_back(r);
      } else {
        reader.SkipTag();
      }
      return;
    }
    switch (LookupValidationItem(reader.GetTagName())) {
      case xmltag::formula1: info.Formula1Text = reader.ReadElementText(); break;
      case xmltag::formula2: info.Formula2Text = reader.ReadElementText(); break;
      default: reader.SkipTag(); break;
    }
  });
  // A list rule (type 3) whose formula1 starts with a quote, such as "\"a,b\"", lists its items in
  // the rule rather than in cells.
  info.ExplicitList = info.ValidationType == 3 && !info.Formula1Text.empty() && info.Formula1Text[0] == u'"';
  // The items of a list written in the rule are apart by "," in the file
  // and by a zero character in the model.
  if (info.ExplicitList) std::replace(info.Formula1Text.begin(), info.Formula1Text.end(), u',', u'\0');
  // Model formulas start with "="; the writer strips it again.
  if (!info.Formula1Text.empty()) info.Formula1Text.insert(0, 1, u'=');
  if (!info.Formula2Text.empty()) info.Formula2Text.insert(0, 1, u'=');
  // A rule with no usable range adds nothing to the sheet.
  if (ranges.empty()) return;
  // Relative references count from the base cell: the first range's top
  // left cell, replaced by a later range's that lies above or to the left.
  TXlsCellRange base = TXlsCellRange::Create(ranges[0].Top, ranges[0].Left, ranges[0].Top, ranges[0].Left);
  // For B5:C6 then A10, the base starts at B5 and moves to A10 because A lies to the left, even
  // though row 10 is lower.
  for (const TXlsCellRange& r : ranges)
    if (r.Top < base.Top || r.Left < base.Left) base = TXlsCellRange::Create(r.Top, r.Left, r.Top, r.Left);
  // Each range becomes its own entry, sharing the same info and base cell.
  for (const TXlsCellRange& r : ranges)
    sheet.DataValidation.AddValidation(r, info, context, true, false, &base);
}

}  // namespace

// The reader stands on a dataValidations element; list-wide settings change only when their
// attribute is set or nonzero.
void ReadXlsxDataValidations(TOpenXmlReader& reader, TSheet& sheet, const TDataValidationContext& context,
                             bool x14) {
  TDataValidationList& list = sheet.DataValidation;
  const bool disablePrompts = reader.GetAttributeAsBool(u"disablePrompts", false);
  const int64_t xWindow = reader.GetAttributeAsInt64(u"xWindow", 0);
  const int64_t yWindow = reader.GetAttributeAsInt64(u"yWindow", 0);
  if (disablePrompts) list.SetDisablePrompts(true);
  // Window positions are clamped to -1 .. 65536, so an xWindow of 100000 is stored as 65536.
  if (xWindow != 0) list.SetXWindow(static_cast<int32_t>(std::clamp<int64_t>(xWindow, -1, 65536)));
  if (yWindow != 0) list.SetYWindow(static_cast<int32_t>(std::clamp<int64_t>(yWindow, -1, 65536)));
  ReadChildren(reader, [&] {
    // Unknown children are skipped, so only dataValidation elements yield rules.
    if (x14 ? reader.GetLocalName() == u"dataValidation"
            : LookupValidationItem(reader.GetTagName()) == xmltag::dataValidation)
      ReadDataValidation(reader, sheet, context, x14);
    else
      reader.SkipTag();
  });
}

namespace {

// A list whose source lies on another sheet: the x14 form alone holds it.
bool BelongsToExtension(const TDataValidation& v) {
  // Such rules have no place in the main form, whose list source must lie on the same sheet.
  return v.ValidationType == 3 && v.Formula1 && TTokenManipulator::Has3dReferences(*v.Formula1, false);
}

void WriteX14Formula(TOpenXmlWriter& w, plat::UStringView name, const plat::UString& text) {
  w.WriteStartElementNS(name, u"x14", false);
  w.WriteElementStringNS(u"xm", u"f", u"", text, false);
  w.WriteEndElement();
}

}  // namespace

// True when at least one rule must be written in the x14 form.
bool XlsxDataValidationsNeedExtension(const TSheet& sheet) {
  const TDataValidationList& list = sheet.DataValidation;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (BelongsToExtension(list.Items(i))) return true;
  return false;
}

// Each rule falls into exactly one of the two passes, since the filter compares BelongsToExtension
// with x14.
void WriteXlsxDataValidations(TOpenXmlWriter& w, const TSheet& sheet, const TDataValidationContext& context,
                              bool x14) {
  const TDataValidationList& list = sheet.DataValidation;
  std::vector<const TDataValidation*> written;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (BelongsToExtension(list.Items(i)) == x14) written.push_back(&list.Items(i));
  // Nothing at all is written when the pass has no rules.
  if (written.empty()) return;
  if (x14) {
    w.WriteStartElementNS(u"dataValidations", u"x14", false);
    // Declares the xm prefix used by the xm:f and xm:sqref children below.
    w.WriteAttributePrefixed(u"xmlns", u"xm", kXmNamespace, u"");
  } else {
    w.WriteStartElement2(u"dataValidations", false);
  }
  // A DVAL record may hold any 32-bit position; the package holds what a
  // reader takes back, 0 to 65535.
  w.WriteAttributeIntDef(u"xWindow", std::clamp(list.GetXWindow(), 0, kMaxWindowPosition), 0);
  // Same clamp as xWindow; a default of 0 is left out.
  w.WriteAttributeIntDef(u"yWindow", std::clamp(list.GetYWindow(), 0, kMaxWindowPosition), 0);
  w.WriteAttributeBoolDef(u"disablePrompts", list.GetDisablePrompts(), false);
  // The count covers only the rules of this pass.
  w.WriteAttributeInt(u"count", static_cast<int32_t>(written.size()));
  for (const TDataValidation* v : written) {
    // Info is built from the stored validation, with formulas as text starting with "=".
    const TDataValidationInfo info = v->GetInfo(context, true, true);
    if (x14)
      w.WriteStartElementNS(u"dataValidation", u"x14", false);
    else
      w.WriteStartElement2(u"dataValidation", false);
    WriteCode(w, u"type", kTypes, info.ValidationType);
    WriteCode(w, u"errorStyle", kErrorStyles, info.ErrorStyle);
    WriteCode(w, u"imeMode", kImeModes, info.ImeMode);
    WriteCode(w, u"operator", kValidationOperators, info.Operator);
    w.WriteAttributeBoolDef(u"allowBlank", info.AllowBlank, false);
    // The file's flag hides the drop-down, so the model value is inverted, as on reading.
    w.WriteAttributeBoolDef(u"showDropDown", !info.ShowDropDown, false);
    w.WriteAttributeBoolDef(u"showInputMessage", info.ShowInputBox, false);
    w.WriteAttributeBoolDef(u"showErrorMessage", info.ShowErrorBox, false);
    // Texts are cut to the model's length limits for titles, error texts and prompts.
    WriteCut(w, u"errorTitle", info.ErrorTitle, TDataValidation::MaxTitleLen);
    WriteCut(w, u"error", info.ErrorMessage, TDataValidation::MaxErrorTextLen);
    WriteCut(w, u"promptTitle", info.InputTitle, TDataValidation::MaxTitleLen);
    WriteCut(w, u"prompt", info.InputMessage, TDataValidation::MaxPromptTextLen);
    std::vector<TXlsCellRange> ranges;
    for (int32_t k = 0; k < v->Ranges().Count(); ++k) ranges.push_back(v->Ranges().Items(k).ToCellRange(false));
    // The main form holds the ranges as an attribute; the x14 form writes them as an xm:sqref
    // element after the formulas.
    if (!x14) w.WriteRangeListAttribute(u"sqref", &ranges, false);
    plat::UString f1 = info.Formula1Text;
    plat::UString f2 = info.Formula2Text;
    // Formulas are written without the model's leading "=".
    if (!f1.empty() && f1[0] == u'=') f1.erase(0, 1);
    if (!f2.empty() && f2[0] == u'=') f2.erase(0, 1);
    // Turns the zero separators of an in-rule list back into commas, so "a\0b" is written as
    // "a,b".
    if (info.ExplicitList) std::replace(f1.begin(), f1.end(), u'\0', u',');
    if (x14) {
      if (!f1.empty()) WriteX14Formula(w, u"formula1", f1);
      if (!f2.empty()) WriteX14Formula(w, u"formula2", f2);
      // xm:sqref is always written in the x14 form, even when both formulas are empty.
      w.WriteElementStringNS(u"xm", u"sqref", u"", XlsxRangeListText(ranges), false);
    } else {
      if (!f1.empty()) w.WriteElementString(u"formula1", f1);
      if (!f2.empty()) w.WriteElementString(u"formula2", f2);
    }
    w.WriteEndElement();
  }
  w.WriteEndElement();
}

}  // namespace dzv
