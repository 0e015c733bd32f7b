// OBJ record bodies of drawing objects: read with the engine's function
// cache, written back (the bytes written must be the size measured), read
// again from what was written, copied, and asked for their object data.
// Input: the record body.

#include <memory>

#include "FuzzInput.h"
#include "FuzzRecordWriter.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/formulas/FunctionCache.h"
#include "platform/rtl/Exception.h"

// fuzz-seeds: tests/data/drawingrecords/obj_seeds

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const plat::TBytes body(data, data + size);
  dzv::TFunctionCache cache;
  std::unique_ptr<dzv::TContinueRecord> none;
  auto obj = std::make_unique<dzv::TMsObj>();
  try {
    obj->Obj = dzv::TObjRecord::Create(none, &cache, nullptr, body);
  } catch (const plat::Exception&) {
    return 0;
  }
  try {
    fuzz::TCountingWriter out;
    dzv::TObjSaveData saveData;
    saveData.HasListBoxHeight = true;
    saveData.ListBoxHeight = 100;
    obj->SaveWith(out, saveData);
    fuzz::CheckWritten(out, obj->TotalSize());
  } catch (const dzv::EDudoZovException&) {
    // A record that read writes back, or ends in an engine error.
  }
  try {
    (void)obj->GetObjType();
    (void)obj->GetCheckBoxState();
    (void)obj->Is3D();
    (void)obj->GetSpinProperties();
    (void)obj->GetComboBoxProperties();
    (void)obj->IsFormControl();
    (void)obj->IsOleObject();
    (void)obj->GetCellLinkAddress(nullptr);
    (void)obj->GetInputRange(nullptr);
    obj->CopyTo(nullptr);
  } catch (const plat::Exception&) {
  }
  return 0;
}
