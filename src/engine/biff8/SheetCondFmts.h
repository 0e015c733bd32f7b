#pragma once
// A sheet's conditional formats: the blocks of rules as the file readers
// build them, with the differential formats their rules name. The formats
// belong to the sheet, so that the blocks copy with the sheet as they are.

#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/core/DXFRecord.h"

namespace dzv {

class TFormatRecordList;

struct TSheetCondFmts {
  TConditionalFormatDXFList List;
  TDXFRecordList Dxfs;

  bool Empty() const { return List.GetCount() == 0; }
  void Clear() {
    List.Clear();
    Dxfs.Clear();
  }
};

// What the rules of a sheet read while they are evaluated or handed to the
// API: the sheet's differential formats and the workbook's number formats.
class TSheetCondFmtGlobals final : public ICondFmtGlobals {
 public:
  TSheetCondFmtGlobals(TDXFRecordList& dxfs, TFormatRecordList& formats) : dxfs_(dxfs), formats_(formats) {}
  TDXFRecordList& Dxfs() override { return dxfs_; }
  TFormatRecordList& Formats() override { return formats_; }

 private:
  TDXFRecordList& dxfs_;
  TFormatRecordList& formats_;
};

}  // namespace dzv
