#pragma once
// Reading the document property parts of a package (docProps/core.xml,
// app.xml, custom.xml) into the workbook's document properties holder.

namespace dzv {

class TOpenXmlReader;
class TFileProps;

// Each set is replaced by a new one, empty when its part is missing.
void ReadXlsxFileProps(TOpenXmlReader& reader, TFileProps& props);

}  // namespace dzv
