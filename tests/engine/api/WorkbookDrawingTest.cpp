// The workbook object as the drawing model sees it: found from the record
// model's interface, answering with the workbook's own theme, colours, fonts
// and merged cells, so a shape's theme reference follows a changed theme.

#include <gtest/gtest.h>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/CellRange.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"

namespace dzv {
namespace {

TEST(WorkbookDrawing, TheWorkbookAnswersTheDrawingModel) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  IDrawingWorkbook* drawing = DrawingWorkbookOf(static_cast<IWorkbookApi*>(&book));
  ASSERT_NE(nullptr, drawing);
  EXPECT_EQ(drawing, book.GetDrawingWorkbook());  // one companion

  // The theme is the workbook's own: a colour set through the workbook
  // shows through the drawing side and through a shape's reference.
  book.SetColorTheme(4, TDrawingColor::FromRgb(10, 20, 30));
  EXPECT_EQ(book.GetTheme(), drawing->GetTheme());
  EXPECT_EQ(TDrawingColor::FromRgb(10, 20, 30), drawing->GetColorTheme(4));
  const TFillStyleRef fill = TShapeFill::CreateIntf2(nullptr, true, 0, false, TDrawingColor::FromTheme(4))
                                 ->GetFill(drawing);
  const auto* solid = dynamic_cast<const ISolidFill*>(fill.get());
  ASSERT_NE(nullptr, solid);
  EXPECT_EQ(0xFF0A141Eu, solid->GetColor().ToColor(drawing).ToArgb());

  // Fonts: the theme's minor font, borrowed, and the default font.
  const TThemeFont* minor = drawing->GetThemeFont(1);
  ASSERT_NE(nullptr, minor);
  EXPECT_EQ(book.GetThemeFont(1)->Latin.Typeface, minor->Latin.Typeface);
  EXPECT_EQ(nullptr, drawing->GetThemeFont(3));
  EXPECT_TRUE(book.GetDefaultFont().Equal(drawing->GetDefaultFont()));

  // The active sheet and its merged cells, 1-based.
  book.SetActiveSheet(2);
  EXPECT_EQ(2, drawing->GetActiveSheet());
  book.MergeCells(2, 3, 3, 5);  // C2:E3
  TXlsCellRange range;
  drawing->GetMergedCell(2, 3, range);
  EXPECT_EQ(TXlsCellRange::Create(2, 3, 3, 5), range);
  drawing->GetMergedCell(7, 7, range);
  EXPECT_EQ(TXlsCellRange::Create(7, 7, 7, 7), range);
}

}  // namespace
}  // namespace dzv
