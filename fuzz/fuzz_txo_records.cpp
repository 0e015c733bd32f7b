// Text box data: a TXO record with the CONTINUE records after it, read
// (text, runs, link formula, records left over), written back with the
// bytes checked against the size measured, copied and asked for its values.
// Input: pieces of a 2-byte length and that many bytes; the first piece is
// the TXO body, the others its CONTINUE records.

#include <memory>

#include "FuzzInput.h"
#include "FuzzRecordWriter.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/formulas/FunctionCache.h"
#include "platform/rtl/Exception.h"

// fuzz-seeds: tests/data/drawingrecords/txo_seeds

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<dzv::TxBaseRecord> record;
  dzv::TxBaseRecord* tail = nullptr;
  size_t pos = 0;
  while (pos + 2 <= size) {
    const size_t n = std::min<size_t>(data[pos] | data[pos + 1] << 8, size - pos - 2);
    plat::TBytes body(data + pos + 2, data + pos + 2 + n);
    pos += 2 + n;
    if (!record) {
      record = std::make_unique<dzv::TxBaseRecord>(0x01B6, std::move(body));
      tail = record.get();
    } else {
      tail->AddContinue(std::make_unique<dzv::TContinueRecord>(0x003C, std::move(body)));
      tail = tail->Continue.get();
    }
  }
  if (!record) return 0;
  dzv::TFunctionCache cache;
  dzv::TTXO txo;
  try {
    txo.Load(std::move(record), [](int32_t) { return dzv::TDzvFont::Default(); }, &cache, nullptr);
  } catch (const plat::Exception&) {
    return 0;
  }
  try {
    fuzz::TCountingWriter out;
    txo.SaveWith(out, nullptr, nullptr);
    fuzz::CheckWritten(out, txo.TotalSize());
  } catch (const plat::Exception&) {
  }
  try {
    (void)txo.GetFormulaText();
    (void)txo.GetHAlignment();
    (void)txo.GetVAlignment();
    (void)txo.GetTextRotation();
    (void)txo.GetRichText(nullptr);
    txo.Clone(nullptr);
  } catch (const plat::Exception&) {
  }
  return 0;
}
