#pragma once
// A tree of nodes with three text columns, a tag per node, an icon on the
// first column and one text colour for every node. A double click and a key
// pressed on the tree are reported with the focused node.

#include <QTreeWidget>

#include <array>
#include <functional>

#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/UString.h"

namespace plat {

class TBitmap;

using TTreeNode = QTreeWidgetItem;

class TTree : public QTreeWidget {
 public:
  struct TColumn {
    UString Header;
    int Width = 100;
  };
  TTree(const std::array<TColumn, 3>& columns, QWidget* parent = nullptr);

  // Adds a node at the root (parent null) or under parent.
  TTreeNode* AddNode(TTreeNode* parent, const std::array<UString, 3>& texts, int tag);
  static void SetIcon(TTreeNode* node, const TBitmap& icon);
  static int Tag(const TTreeNode* node);
  static UString Text(const TTreeNode* node, int column);

  int RootCount() const { return topLevelItemCount(); }
  TTreeNode* Root(int index) const { return topLevelItem(index); }
  // Every node, roots and children, in display order.
  int NodeCount() const;
  // The node that has the focus; null when none.
  TTreeNode* Focused() const { return currentItem(); }
  void SetFocused(TTreeNode* node) { setCurrentItem(node); }

  void SetTextColor(TAlphaColor color);
  TAlphaColor TextColor() const { return textColor_; }
  void BeginUpdate() { setUpdatesEnabled(false); }
  void EndUpdate() { setUpdatesEnabled(true); }
  void ExpandAll() { expandAll(); }

  // A double click on a node; a key pressed while the tree has the focus.
  std::function<void()> OnDblClick;
  std::function<void(int key)> OnKeyDown;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TAlphaColor textColor_ = TAlphaColors::Black;
};

}  // namespace plat
