/*
 * Keeps two maps for an .xlsx comment reader: comment shape properties by cell, and comments met
 * before their shape by shape id. A shape replaces any stored for the same cell, while for
 * comments the first one for an id stays. Lookups report absence through a false result or a null
 * pointer, and Clear empties both maps.
 */
#include "engine/drawingrecords/CommentLocator.h"

#include <utility>

namespace dzv {

std::unique_ptr<TXlsxCommentInfo> TXlsxCommentInfo::Create(const TCellAddress& address, plat::UString author,
                                                           TRichString text) {
  auto info = std::make_unique<TXlsxCommentInfo>();
  info->Address = address;
  info->Author = std::move(author);
  info->Text = std::move(text);
  return info;
}

bool TCommentLocator::AddShape(const TOneCellRef& cell, std::shared_ptr<TObjectProperties> properties) {
  // Rejected cells leave the map unchanged.
  if (cell.Row < 0 || cell.Col < 0) return false;
  shapes_[cell] = std::move(properties);
  return true;
}

bool TCommentLocator::TryGetShape(const TOneCellRef& cell, std::shared_ptr<TObjectProperties>& properties) const {
  const auto found = shapes_.find(cell);
  if (found == shapes_.end()) return false;
  // The caller gets a second owner of the stored properties; the map keeps its own.
  properties = found->second;
  return true;
}

bool TCommentLocator::AddCommentInfo(int64_t shapeId, std::unique_ptr<TXlsxCommentInfo> info) {
  if (shapeId < 0 || !info) return false;
  // try_emplace leaves an existing entry untouched and reports false, so a second comment for the
  // same id is dropped.
  return comments_.try_emplace(shapeId, std::move(info)).second;
}

const TXlsxCommentInfo* TCommentLocator::FindCommentInfo(int64_t shapeId) const {
  const auto found = comments_.find(shapeId);
  return found == comments_.end() ? nullptr : found->second.get();
}

void TCommentLocator::Clear() {
  shapes_.clear();
  comments_.clear();
}

}  // namespace dzv
