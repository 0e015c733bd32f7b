// The xlsx element readers over any XML: fonts and run properties, fills,
// borders (with inner borders and apply flags), colours and rich text items,
// each met where its element stands.

#include "FuzzInput.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/xlsx/XlsxBorderReaderWriter.h"
#include "engine/xlsx/XlsxColor.h"
#include "engine/xlsx/XlsxFillReaderWriter.h"
#include "engine/xlsx/XlsxFontReaderWriter.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  try {
    auto reader = dzv::TOpenXmlReader::CreateStreamReader(stream, false);
    // Tag names are compared below without any prefix, so the reader is given the spreadsheet main
    // namespace as its main one.
    reader->SetMainNamespace(reader->Namespaces()[dzv::TOfficeNamespace::SpreadsheetMain]);
    bool moved = reader->NextTag();
    bool differential = false;
    // Each reader called below consumes its own element. So after them the loop only checks Eof
    // instead of moving on, while end tags and unknown elements advance by hand.
    while (moved && !reader->Eof()) {
      if (reader->IsEndTag()) {
        moved = reader->NextTag();
        continue;
      }
      const plat::UString name(reader->GetTagName());
      // Once set, this flag is never cleared. Every later fill and border, even one outside the
      // dxf, is read as differential.
      if (name == u"dxf") differential = true;
      if (name == u"font" || name == u"rPr") {
        dzv::TDzvFont font = dzv::TDzvFont::Default();
        dzv::TDzvApplyFont apply = dzv::TDzvApplyFont::CreateTracking();
        dzv::TXlsxFontReaderWriter::ReadFont(*reader, font, apply);
      } else if (name == u"fill") {
        dzv::TDzvFillPattern fill;
        dzv::TDzvApplyFillPattern apply;
        dzv::TXlsxFillReaderWriter::ReadFill(*reader, differential, apply, fill);
      } else if (name == u"border") {
        dzv::TDzvBorders borders;
        dzv::TDzvApplyBorders apply = dzv::TDzvApplyBorders::CreateTracking();
        dzv::TXlsxInnerBorders inner;
        // Inner borders are collected only in differential mode; otherwise the reader gets a null
        // pointer.
        dzv::TXlsxBorderReaderWriter::ReadBorder(*reader, &apply, differential ? &inner : nullptr, borders);
      } else if (name == u"si" || name == u"is") {
        dzv::ReadRichTextItem(*reader, nullptr);
      } else {
        // Every element not matched above is offered to the colour reader, and the reader then
        // moves to the next tag.
        dzv::ReadXlsxColor(*reader, 1);
        moved = reader->NextTag();
        continue;
      }
      moved = !reader->Eof();
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
