// Data connections, XML maps and custom XML items (slots 204, 563, 564 and
// 625 to 629): what the workbook keeps for the round trip without
// interpreting it, handed out as new objects and taken back as copies.

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/MiscRecords.h"
#include "engine/xlsx/XlsxCustomData.h"
#include "engine/xlsx/XlsxDataConnections.h"
#include "engine/xlsx/XlsxRootParts.h"
#include "engine/xlsx/XlsxXmlMaps.h"

namespace dzv {

namespace spreadsheet_data_connections {
namespace {
// Parameter id that CheckParameterRange reports when a custom XML position is out of range.
constexpr int32_t kParamPosition = 26;  // "Position"
}  // namespace
}  // namespace spreadsheet_data_connections

// Built from the kept connections XML on each call, so edits to the returned object reach the
// workbook only through SetDataConnections.
std::shared_ptr<IDataConnections> TDzvSpreadsheet::GetDataConnections() {
  return TXlsxDataConnectionLoader::Load(model_->Globals->XlsxConnectionsXml, GetXlsxStrict());
}

void TDzvSpreadsheet::SetDataConnections(const IDataConnections* connections) {
  // The whole kept connections XML is replaced by the written form of the given object.
  model_->Globals->XlsxConnectionsXml = TXlsxDataConnectionWriter::Save(connections, GetXlsxStrict());
}

std::shared_ptr<IXmlMap> TDzvSpreadsheet::GetXmlMap() {
  CheckActiveSheet();
  // The caller gets a clone, so changing it leaves the workbook's map as it was until SetXmlMap
  // assigns it back.
  return model_->Globals->XmlMap().Clone();
}

void TDzvSpreadsheet::SetXmlMap(const IXmlMap* map) {
  CheckActiveSheet();
  model_->Globals->XmlMap().Assign(map);
}

int32_t TDzvSpreadsheet::GetCustomDataStorageCount() {
  CheckActiveSheet();
  const auto& kept = model_->Globals->XlsxKeptPackage;
  // Without a kept package the count is 0, so the 1-to-0 range check in DeleteCustomXmlPart and
  // GetCustomXmlPart rejects every position.
  return kept ? kept->CustomXmlItems.Count() : 0;
}

void TDzvSpreadsheet::AddCustomXmlPart(const TCustomXmlPart& part) {
  XlsxPackageParts(*model_->Globals)
      .CustomXmlItems.Add(TCustomDataStorage::CreateFromText(part.ItemId, GetXlsxStrict(), part.GetSchemas(), part.Xml));
}

void TDzvSpreadsheet::DeleteCustomXmlPart(int32_t position) {
  CheckActiveSheet();
  CheckParameterRange(position, 1, GetCustomDataStorageCount(), spreadsheet_data_connections::kParamPosition);
  // The range check has passed, so the count was above 0 and the kept package exists; positions
  // are 1-based, the item list 0-based.
  model_->Globals->XlsxKeptPackage->CustomXmlItems.Delete(position - 1);
}

TCustomXmlPart TDzvSpreadsheet::GetCustomXmlPart(int32_t position) {
  CheckActiveSheet();
  CheckParameterRange(position, 1, GetCustomDataStorageCount(), spreadsheet_data_connections::kParamPosition);
  const TCustomDataInfo info = model_->Globals->XlsxKeptPackage->CustomXmlItems[position - 1].GetInfo();
  // An item without a GUID goes out with a default-constructed TGUID.
  return TCustomXmlPart::Create(info.HasGuid ? info.Guid : TGUID(), info.Text, info.SchemaUris);
}

}  // namespace dzv
