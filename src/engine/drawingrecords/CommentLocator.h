#pragma once
// What a reader of .xlsx comments keeps while it joins the comments part to
// the legacy VML drawing: the comment shapes by cell, and the comments met
// before their shapes by shape id.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "engine/core/CellAddress.h"
#include "engine/core/OneCellRef.h"
#include "engine/core/RichString.h"
#include "engine/drawing/ObjectProperties.h"
#include "platform/rtl/UString.h"

namespace dzv {

// A comment of an .xlsx comments part whose shape has not been met yet.
class TXlsxCommentInfo {
 public:
  static std::unique_ptr<TXlsxCommentInfo> Create(const TCellAddress& address, plat::UString author,
                                                  TRichString text);

  TCellAddress Address;
  TRichString Text;
  plat::UString Author;
};

class TCommentLocator {
 public:
  // Stores the comment shape of cell, replacing one there; a cell with a row
  // or column below 0 is skipped (false).
  bool AddShape(const TOneCellRef& cell, std::shared_ptr<TObjectProperties> properties);
  // The shape of cell, false when there is none.
  bool TryGetShape(const TOneCellRef& cell, std::shared_ptr<TObjectProperties>& properties) const;
  int32_t ShapeCount() const { return static_cast<int32_t>(shapes_.size()); }

  // Keeps info under shapeId; the first comment for an id wins, and a
  // negative id keeps nothing (false for both).
  bool AddCommentInfo(int64_t shapeId, std::unique_ptr<TXlsxCommentInfo> info);
  // The comment kept under shapeId, or none.
  const TXlsxCommentInfo* FindCommentInfo(int64_t shapeId) const;
  int32_t CommentInfoCount() const { return static_cast<int32_t>(comments_.size()); }

  void Clear();

 private:
  std::unordered_map<TOneCellRef, std::shared_ptr<TObjectProperties>, TOneCellRefHash> shapes_;
  std::unordered_map<int64_t, std::unique_ptr<TXlsxCommentInfo>> comments_;
};

}  // namespace dzv
