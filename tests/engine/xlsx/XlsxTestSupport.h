#pragma once
// Readers over XML fragments and writers into text for the xlsx element tests.

#include <memory>
#include <string>

#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/DrawingColor.h"
#include "platform/rtl/Stream.h"

namespace dzv::testing {

inline std::string U8(plat::UStringView s) { return plat::ToUtf8(plat::UString(s)); }

// The first element of the text declares the SpreadsheetML main namespace
// as the default one unless it declares a default namespace itself.
inline std::string InMainNamespace(std::string xml) {
  const size_t end = xml.find_first_of(" />", 1);
  if (xml.find("xmlns=") == std::string::npos && end != std::string::npos)
    xml.insert(end, " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"");
  return xml;
}

// A reader standing on the first element of an XML text in the main namespace.
struct FragmentReader {
  explicit FragmentReader(const std::string& xml)
      : Text(InMainNamespace(xml)),
        Stream(plat::TBytes(Text.begin(), Text.end())),
        Reader(TOpenXmlReader::CreateStreamReader(Stream, false)) {
    Reader->SetMainNamespace(Reader->Namespaces()[TOfficeNamespace::SpreadsheetMain]);
    Reader->NextTag();
  }
  std::string Text;
  plat::TMemoryStream Stream;
  std::unique_ptr<TOpenXmlReader> Reader;
};

// A writer with no package; Text() is what it has written.
struct FragmentWriter {
  FragmentWriter() : Writer(nullptr, false, true) { Writer.SetXmlStream(Stream, false); }
  std::string Text() {
    Writer.Flush();
    return std::string(Stream.Bytes().begin(), Stream.Bytes().end());
  }
  plat::TMemoryStream Stream;
  TOpenXmlWriter Writer;
};

// A palette where entry n is 0xFF0000nn.
class PaletteWorkbook : public IColorWorkbook {
 public:
  TUIColor GetColorPalette(int32_t index) override { return TUIColor::FromArgb(0xFF000000u | uint32_t(index)); }
  int32_t NearestColorIndex(TUIColor) override { return 1; }
  int32_t GetPaletteColorCount() override { return 56; }
  TDrawingColor GetColorTheme(TThemeColor) override { return TDrawingColor::FromRgb(0, 0, 0); }
};

}  // namespace dzv::testing
