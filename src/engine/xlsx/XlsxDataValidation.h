#pragma once
// Data validations of a sheet part, both ways: the dataValidations element
// read into the sheet's validation list and written back from it.

namespace dzv {

class TDataValidation;
class TOpenXmlReader;
class TOpenXmlWriter;
class TSheet;
struct TDataValidationContext;

// Reads the dataValidations element the reader stands on (x14: the form of
// the sheet's extension list, whose formulas and ranges are xm elements);
// moves past it. A window position outside 0 to 65535 is message 5; a
// formula that does not parse raises the parser's error.
void ReadXlsxDataValidations(TOpenXmlReader& reader, TSheet& sheet, const TDataValidationContext& context,
                             bool x14 = false);

// Writes the sheet's validations of one form as a dataValidations element
// (x14: the form of the extension list, which holds the lists whose source
// lies on another sheet, and the main form the others); nothing when the
// form has none. Texts are cut to what the format holds.
void WriteXlsxDataValidations(TOpenXmlWriter& writer, const TSheet& sheet, const TDataValidationContext& context,
                              bool x14 = false);
// Whether a validation of the sheet belongs to the x14 form.
bool XlsxDataValidationsNeedExtension(const TSheet& sheet);

}  // namespace dzv
