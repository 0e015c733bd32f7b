#pragma once
// Writes the workbook model as an xlsx package: the workbook part, one part
// per worksheet, shared strings, styles. Relationship ids are "flId" + n, or
// "rId" + n when the workbook asks for the "rId" form; the workbook's
// relationships number the sheets first, then shared strings and styles.

#include <cstdint>
#include <vector>

namespace plat {
class TStream;
}

namespace dzv {

class TWorkbook;
class TCoreFileProps;
class TExtendedFileProps;
class TCustomFileProps;
struct TCellAddress;

struct TXlsxSaveOptions {
  bool Strict = false;
  bool UseRIdPrefix = false;
  bool MacroEnabled = false;
  // The workbook's error actions (bit 0: more than 1023 manual page breaks
  // in a list stops the save instead of saving the first 1023).
  int32_t ErrorActions = 0;
  // The document properties: core.xml and app.xml are written from these
  // (when set), custom.xml when the custom set holds a property.
  const TCoreFileProps* CoreProps = nullptr;
  const TExtendedFileProps* ExtendedProps = nullptr;
  const TCustomFileProps* CustomProps = nullptr;
  // app.xml's DocSecurity: 1 workbook protection, 2 read-only recommended,
  // 8 shared workbook protection.
  int32_t DocSecurity = 0;
  // How drawing anchors measure rows and columns: the workbook object's
  // scaling percent and size factors.
  int32_t RowColSizePercent = 100;
  double RowColSizeFactor1 = 1;
  double RowColSizeFactor2 = 1;
  // The VBA project a macro-enabled package holds (borrowed; null or empty
  // for none).
  const std::vector<uint8_t>* VbaProject = nullptr;
  // When set, each cell whose formula the package cannot hold (a formula
  // kept as its .xls bytes, a call with fewer arguments than its function
  // takes), written as its value, is added here in the order written.
  std::vector<TCellAddress>* CellsSavedAsValues = nullptr;
};

// Writes the whole package to stream (which must be seekable). Sheets that
// a package cannot hold here (chart, dialog, macro and unsupported sheets)
// are left out, with every sheet index renumbered and each dropped sheet
// reported to the trace.
void SaveXlsxPackage(TWorkbook& book, plat::TStream& stream, const TXlsxSaveOptions& options);

}  // namespace dzv
