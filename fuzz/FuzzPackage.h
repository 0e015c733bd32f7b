#pragma once
// What the fuzz targets that build a small .xlsx package around their input
// share: zip entries of text, relationships, and the package root and
// workbook part of a one-sheet workbook.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/containers/Zip.h"

namespace fuzz {

// A 1 x 1 PNG.
inline constexpr uint8_t kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
    0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
    0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

inline constexpr char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr char kRelsStart[] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

inline void Entry(dzv::TZippyWriter& zip, const char16_t* name, std::string_view text) {
  zip.AddEntry(name).WriteBuffer(text.data(), text.size());
}

inline std::string Rel(const std::string& id, const std::string& type, const std::string& target,
                       const std::string& mode = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/" + type + "\" Target=\"" + target + "\"" +
         (mode.empty() ? "" : " TargetMode=\"" + mode + "\"") + "/>";
}

// The package relationships, the content types (rels and xml, the workbook
// and sheet parts, and the Default and Override elements in extraTypes), the
// workbook part with one sheet "Sheet1" and its relationship to
// xl/worksheets/sheet1.xml, and that sheet part with sheetChildren.
inline void OneSheetWorkbook(dzv::TZippyWriter& zip, std::string_view extraTypes, std::string_view sheetChildren) {
  Entry(zip, u"[Content_Types].xml",
        std::string("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/xl/workbook.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>") +
            std::string(extraTypes) + "</Types>");
  Entry(zip, u"xl/worksheets/sheet1.xml",
        std::string("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"") +
            kRelNs + "\"><sheetData/>" + std::string(sheetChildren) + "</worksheet>");
  const std::string rels = kRelsStart;
  Entry(zip, u"_rels/.rels", rels + Rel("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>");
  Entry(zip, u"xl/workbook.xml",
        std::string("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"") +
            kRelNs + "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  Entry(zip, u"xl/_rels/workbook.xml.rels",
        rels + Rel("rId1", "worksheet", "worksheets/sheet1.xml") + "</Relationships>");
}

}  // namespace fuzz
