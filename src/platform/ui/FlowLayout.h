#pragma once
// A layout that places its items left to right, each at its preferred size,
// and starts a new row where the next item would pass the right edge: a row
// of buttons stays whole however narrow the window is.

#include <QLayout>
#include <vector>

namespace plat {

class TFlowLayout : public QLayout {
 public:
  explicit TFlowLayout(QWidget* parent = nullptr, int spacing = 4);
  ~TFlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in rect (only measures when apply is false); returns
  // the height the rows take, margins included.
  int Arrange(const QRect& rect, bool apply) const;
  std::vector<QLayoutItem*> items_;
};

}  // namespace plat
