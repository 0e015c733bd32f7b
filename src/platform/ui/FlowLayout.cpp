/*
 * Implements a layout that owns its items and places them in rows that wrap at the right edge. One
 * routine, Arrange, both measures the height for heightForWidth and places the items for
 * setGeometry, so both use the same wrapping. The minimum size and the size hint are both the
 * widest single item.
 */
#include "platform/ui/FlowLayout.h"

#include <QWidget>
#include <algorithm>

namespace plat {

TFlowLayout::TFlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
  setSpacing(spacing);
  setContentsMargins(0, 0, 0, 0);
}

TFlowLayout::~TFlowLayout() {
  // The layout owns its items; takeAt hands one back to the caller without deleting it.
  for (QLayoutItem* item : items_) delete item;
}

void TFlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

int TFlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* TFlowLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  return item;
}

// No expanding directions, so each item keeps its hint size.
Qt::Orientations TFlowLayout::expandingDirections() const { return {}; }

bool TFlowLayout::hasHeightForWidth() const { return true; }

int TFlowLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

QSize TFlowLayout::minimumSize() const {
  // The widest item alone on a row.
  QSize size;
  for (const QLayoutItem* item : items_) {
    // Empty items are skipped, as Arrange skips them.
    if (!item->isEmpty()) size = size.expandedTo(item->sizeHint());
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// A flow asks for no more width than its widest item, so it never widens the
// window; the rows then take the height the width they get needs.
QSize TFlowLayout::sizeHint() const { return minimumSize(); }

void TFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  Arrange(rect, true);
}

int TFlowLayout::Arrange(const QRect& rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.marginsRemoved(m);
  const int gap = std::max(0, spacing());
  int x = area.x(), y = area.y(), rowHeight = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // An item wraps only when it is not first on its row, so an item wider than the area gets a
    // row of its own and overflows. For example, in a width of 100 with gap 4, items of 60 and 50
    // go on two rows, since 64 + 50 > 100.
    if (x > area.x() && x + hint.width() > area.x() + area.width()) {
      x = area.x();
      y += rowHeight + gap;
      rowHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + gap;
    rowHeight = std::max(rowHeight, hint.height());
  }
  // Gives the bottom of the last row measured from the rect's top, plus the bottom margin; the top
  // margin is already counted in area.y().
  return y + rowHeight - rect.y() + m.bottom();
}

}  // namespace plat
