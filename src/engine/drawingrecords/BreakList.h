#pragma once
// The plan of BIFF records a drawing's record stream is cut into. Every
// record first reports its bytes (SplitRecords), which places the breaks at
// most 8,224 data bytes apart; then the records write themselves, and at each
// break the next BIFF record header is written in between, even inside a
// record header or a record's data.

#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class IDataStream;
struct TEscherSplitPass;

inline constexpr int32_t kMaxBiffDataSize = 8224;
inline constexpr int32_t kContinueRecordId = 0x003C;
inline constexpr int32_t kDrawingGroupRecordId = 0x00EB;
inline constexpr int32_t kDrawingRecordId = 0x00EC;
inline constexpr int32_t kHeaderPictureRecordId = 0x0866;

struct TRBreak {
  int32_t Id = 0;        // type of the BIFF record that begins here
  int32_t Size = 0;      // data size of the BIFF record that ends here
  int64_t AcumSize = 0;  // Size summed over this break and all before it
};

class TBreakList {
 public:
  TBreakList(plat::TBytes headerData, int64_t startPos);

  const plat::TBytes HeaderData;
  plat::TBytes ContinueHeaderData;
  int64_t StartPos;
  int32_t Current = 0;

  void Add(int32_t id, int32_t size);
  int32_t Count() const { return static_cast<int32_t>(breaks_.size()); }
  const TRBreak& Item(int32_t index) const { return breaks_.at(static_cast<size_t>(index)); }
  // Writer position of the current break; message 0 outside the list.
  int64_t AcumSize() const;
  int32_t CurrentId() const;
  int32_t NextSize() const;
  void IncCurrent() { ++Current; }
  void AddToStartPos(int64_t delta) { StartPos += delta; }
  const plat::TBytes& CurrentHeaderData() const { return Current == 0 ? HeaderData : ContinueHeaderData; }

 private:
  std::vector<TRBreak> breaks_;
};

// The 14 header bytes of an HFPicture record: the future-record header and
// the flags word (1 a sheet's drawing, 2 the drawing group).
plat::TBytes HeaderPictureHeaderData(bool drawingGroup);

// Counts count bytes into the plan.
void CheckSplit(TEscherSplitPass& pass, int64_t count, TBreakList& breaks);
// Writes the next BIFF record header when the writer stands at a break.
void CheckContinue(IDataStream& writer, TBreakList& breaks);

}  // namespace dzv
