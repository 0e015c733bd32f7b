#include "platform/ui/Tree.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>

#include "platform/graphics/Bitmap.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtText.h"

namespace plat {

namespace {

constexpr int kTagRole = Qt::UserRole + 1;

void Guarded(const std::function<void()>& handler) {
  if (auto* application = TApplication::Instance()) application->Guarded(handler);
}

}  // namespace

TTree::TTree(const std::array<TColumn, 3>& columns, QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(3);
  QStringList headers;
  for (const TColumn& c : columns) headers << ToQString(c.Header);
  setHeaderLabels(headers);
  for (int i = 0; i < 3; ++i) setColumnWidth(i, columns[static_cast<size_t>(i)].Width);
  setIconSize(QSize(32, 32));
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item) setCurrentItem(item);
    if (OnDblClick) Guarded(OnDblClick);
  });
}

TTreeNode* TTree::AddNode(TTreeNode* parent, const std::array<UString, 3>& texts, int tag) {
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  for (int i = 0; i < 3; ++i) node->setText(i, ToQString(texts[static_cast<size_t>(i)]));
  node->setData(0, kTagRole, tag);
  node->setForeground(0, QColor::fromRgba(textColor_));
  node->setForeground(1, QColor::fromRgba(textColor_));
  node->setForeground(2, QColor::fromRgba(textColor_));
  return node;
}

void TTree::SetIcon(TTreeNode* node, const TBitmap& icon) {
  node->setIcon(0, QIcon(QPixmap::fromImage(icon.Image())));
}

int TTree::Tag(const TTreeNode* node) { return node ? node->data(0, kTagRole).toInt() : 0; }

UString TTree::Text(const TTreeNode* node, int column) { return node ? FromQString(node->text(column)) : UString(); }

int TTree::NodeCount() const {
  int count = 0;
  for (QTreeWidgetItemIterator it(const_cast<TTree*>(this)); *it; ++it) ++count;
  return count;
}

void TTree::SetTextColor(TAlphaColor color) {
  textColor_ = color;
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    for (int i = 0; i < 3; ++i) (*it)->setForeground(i, QColor::fromRgba(color));
}

void TTree::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown) {
    const int key = event->key();
    Guarded([this, key] { OnKeyDown(key); });
  }
  QTreeWidget::keyPressEvent(event);
}

}  // namespace plat
