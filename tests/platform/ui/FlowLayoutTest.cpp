// The flow layout: items in rows that wrap at the right edge.

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/Application.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/UiTestSupport.h"

namespace {

using plat::TFlowLayout;

// A fixed-size box the layout places.
QWidget* Box(QWidget* parent, int w, int h) {
  auto* b = new QWidget(parent);
  b->setFixedSize(w, h);
  return b;
}

TEST(FlowLayout, WrapsWhereTheNextItemWouldPassTheEdge) {
  TAppScope scope;
  QWidget host;
  auto* flow = new TFlowLayout(&host, 10);
  std::vector<QWidget*> boxes;
  for (int w : {50, 50, 50, 120, 30}) {
    boxes.push_back(Box(&host, w, 20));
    flow->addWidget(boxes.back());
  }
  struct Case {
    int width;
    std::vector<QPoint> at;
    int height;
  } cases[] = {
      {400, {{0, 0}, {60, 0}, {120, 0}, {180, 0}, {310, 0}}, 20},  // one row
      {170, {{0, 0}, {60, 0}, {120, 0}, {0, 30}, {130, 30}}, 50},  // the edge itself still fits: 120 + 50 = 170
      {100, {{0, 0}, {0, 30}, {0, 60}, {0, 90}, {0, 120}}, 140},    // the wide box alone, wider than the row
      {10, {{0, 0}, {0, 30}, {0, 60}, {0, 90}, {0, 120}}, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(flow->heightForWidth(c.width), c.height);
    flow->setGeometry(QRect(0, 0, c.width, c.height));
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i]->pos(), c.at[i]) << i;
  }
  // It asks for no more room than its widest item; hidden items take none.
  EXPECT_EQ(flow->minimumSize(), QSize(120, 20));
  boxes[3]->hide();
  EXPECT_EQ(flow->heightForWidth(170), 20 + 10 + 20);
  EXPECT_EQ(flow->minimumSize(), QSize(50, 20));
  EXPECT_EQ(flow->count(), 5);
  delete flow->takeAt(0);
  EXPECT_EQ(flow->count(), 4);
  EXPECT_EQ(flow->takeAt(9), nullptr);
}

TEST(FlowLayout, MarginsSurroundTheRows) {
  TAppScope scope;
  QWidget host;
  auto* flow = new TFlowLayout(&host, 4);
  flow->setContentsMargins(2, 3, 5, 7);
  QWidget* a = Box(&host, 40, 10);
  QWidget* b = Box(&host, 40, 10);
  flow->addWidget(a);
  flow->addWidget(b);
  EXPECT_EQ(flow->heightForWidth(2 + 84 + 5), 3 + 10 + 7);
  EXPECT_EQ(flow->heightForWidth(2 + 83 + 5), 3 + 10 + 4 + 10 + 7);
  flow->setGeometry(QRect(0, 0, 90, 40));
  EXPECT_EQ(a->pos(), QPoint(2, 3));
  EXPECT_EQ(b->pos(), QPoint(2, 17));
  // The host widget asks its layout for the height its rows need.
  EXPECT_TRUE(host.hasHeightForWidth());
  EXPECT_EQ(host.heightForWidth(91), 20);
}

}  // namespace
