#pragma once
// A tree of two levels with three text columns: roots given as shared rows
// of text (TextRows.h) and read by the view only for the rows it draws, so
// that a million roots take little more than their texts; under a root,
// nodes added one by one. Each node has a tag (one for every root), an icon
// on the first column, and every node one text colour. A double click and
// a key pressed on the tree are reported with the focused node.

#include <QTreeView>

#include <array>
#include <functional>
#include <memory>

#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/UString.h"

namespace plat {

class TBitmap;
class TTextRows;

// A node of a tree; invalid for none.
using TTreeNode = QModelIndex;

class TTree : public QTreeView {
 public:
  struct TColumn {
    UString Header;
    int Width = 100;
  };
  TTree(const std::array<TColumn, 3>& columns, QWidget* parent = nullptr);
  ~TTree() override;

  // The icon of a root, asked for the first time the root is drawn; null
  // for none (also when it throws).
  using TRootIcon = std::function<const TBitmap*(const TTextRows& rows, size_t row)>;
  // Every node replaced by one root per row of rows (its first three texts),
  // each tagged rootTag.
  void SetRoots(std::shared_ptr<const TTextRows> rows, int rootTag, TRootIcon icon = {});
  // No node left.
  void Clear();
  // Adds a node under a root, with icon when given.
  TTreeNode AddNode(const TTreeNode& root, const std::array<UString, 3>& texts, int tag,
                    const TBitmap* icon = nullptr);
  // The first root whose first text is text; invalid when none.
  TTreeNode FindRoot(UStringView text) const;

  static int Tag(const TTreeNode& node);
  static UString Text(const TTreeNode& node, int column);
  static QIcon Icon(const TTreeNode& node);
  static int ChildCount(const TTreeNode& node);
  static TTreeNode Child(const TTreeNode& node, int index);

  int RootCount() const;
  TTreeNode Root(int index) const;
  // Every node, roots and children.
  int NodeCount() const;
  // The node that has the focus (its first column); invalid when none.
  TTreeNode Focused() const { return currentIndex().siblingAtColumn(0); }
  void SetFocused(const TTreeNode& node) { setCurrentIndex(node); }

  void SetTextColor(TAlphaColor color);
  TAlphaColor TextColor() const { return textColor_; }
  // Nodes added between the two are shown at EndUpdate, at once.
  void BeginUpdate();
  void EndUpdate();
  // Expands every root that has nodes under it.
  void ExpandAll();

  // A double click on a node; a key pressed while the tree has the focus.
  std::function<void()> OnDblClick;
  std::function<void(int key)> OnKeyDown;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class TModel;
  TModel* model_;
  TAlphaColor textColor_ = TAlphaColors::Black;
};

}  // namespace plat
