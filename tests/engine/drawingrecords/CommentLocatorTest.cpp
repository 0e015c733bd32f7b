// The state a reader of .xlsx comments keeps: comment shapes by cell (the
// last for a cell wins, negative cells skipped) and comments waiting for
// their shapes by shape id (the first for an id wins).

#include <gtest/gtest.h>

#include "engine/drawingrecords/CommentLocator.h"

namespace dzv {
namespace {

TEST(CommentLocator, ShapesByCell) {
  TCommentLocator locator;
  auto first = std::make_shared<TObjectProperties>();
  auto second = std::make_shared<TObjectProperties>();
  second->Hidden = true;
  EXPECT_TRUE(locator.AddShape({4, 2}, first));
  EXPECT_TRUE(locator.AddShape({2, 4}, first));
  EXPECT_TRUE(locator.AddShape({4, 2}, second));
  struct TCase {
    TOneCellRef Cell;
    bool Found;
    TObjectProperties* Shape;
  };
  for (const TCase& c : std::vector<TCase>{{{4, 2}, true, second.get()},
                                           {{2, 4}, true, first.get()},
                                           {{4, 3}, false, nullptr},
                                           {{0, 0}, false, nullptr}}) {
    SCOPED_TRACE(testing::Message() << c.Cell.Row << ' ' << c.Cell.Col);
    std::shared_ptr<TObjectProperties> found;
    EXPECT_EQ(c.Found, locator.TryGetShape(c.Cell, found));
    EXPECT_EQ(c.Shape, found.get());
  }
  EXPECT_FALSE(locator.AddShape({-1, 0}, first));
  EXPECT_FALSE(locator.AddShape({0, -1}, first));
  EXPECT_EQ(2, locator.ShapeCount());
  // The locator shares the shapes it holds.
  first.reset();
  std::shared_ptr<TObjectProperties> kept;
  ASSERT_TRUE(locator.TryGetShape({2, 4}, kept));
  EXPECT_FALSE(kept->Hidden);
}

TEST(CommentLocator, CommentsWaitingForTheirShapes) {
  TCommentLocator locator;
  const TCellAddress c5 = TCellAddress::Create(5, 3);
  std::unique_ptr<TXlsxCommentInfo> info = TXlsxCommentInfo::Create(c5, u"Ann", TRichString(u"first"));
  EXPECT_EQ(5, info->Address.Row);
  EXPECT_EQ(3, info->Address.Col);
  EXPECT_EQ(u"Ann", info->Author);
  EXPECT_EQ(u"first", info->Text.GetValue());
  EXPECT_TRUE(locator.AddCommentInfo(1025, std::move(info)));
  // A second comment for the same shape id does not replace the first.
  EXPECT_FALSE(locator.AddCommentInfo(1025, TXlsxCommentInfo::Create(c5, u"Bob", TRichString(u"second"))));
  EXPECT_TRUE(locator.AddCommentInfo(0, TXlsxCommentInfo::Create(c5, u"", TRichString(u"at zero"))));
  EXPECT_FALSE(locator.AddCommentInfo(-1, TXlsxCommentInfo::Create(c5, u"", TRichString(u"none"))));
  EXPECT_EQ(2, locator.CommentInfoCount());
  ASSERT_NE(nullptr, locator.FindCommentInfo(1025));
  EXPECT_EQ(u"first", locator.FindCommentInfo(1025)->Text.GetValue());
  EXPECT_EQ(u"Ann", locator.FindCommentInfo(1025)->Author);
  EXPECT_EQ(u"at zero", locator.FindCommentInfo(0)->Text.GetValue());
  EXPECT_EQ(nullptr, locator.FindCommentInfo(1026));
  locator.Clear();
  EXPECT_EQ(0, locator.CommentInfoCount());
  EXPECT_EQ(0, locator.ShapeCount());
}

}  // namespace
}  // namespace dzv
