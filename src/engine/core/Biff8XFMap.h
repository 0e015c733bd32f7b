#pragma once
// While a BIFF8 file is read: which list (style or cell XFs) and which index
// each XF of the file went to.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"

namespace dzv {

class IFormatGlobals;
class TXFRecord;
class TXFRecordList;
class TxBaseRecord;

class TBiff8XFMap : public TDudoZovObject {
 public:
  TBiff8XFMap(TXFRecordList& styles, TXFRecordList& cells) : styles_(styles), cells_(cells) {}

  void AddXF(std::unique_ptr<TXFRecord> record);
  // The style-list index; 0 for a cell XF or an index off the file.
  int32_t StyleXF(int32_t fileIndex) const;
  // The cell-list index; 0 for index 0, a style XF or an index off the file.
  int32_t CellXF(int32_t fileIndex) const;
  bool GetXF(int32_t fileIndex, int32_t& index, bool& isStyle) const;
  int32_t Count() const;
  // Each XFEXT record whose XF index is in the file goes to its XF.
  void ApplyXFExts(const std::vector<std::unique_ptr<TxBaseRecord>>& xfExts, IFormatGlobals& globals);

 private:
  struct Pos {
    int32_t Index;
    bool IsStyle;
  };
  TXFRecordList& styles_;
  TXFRecordList& cells_;
  std::vector<Pos> positions_;
};

}  // namespace dzv
