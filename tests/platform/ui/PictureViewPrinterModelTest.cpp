/*
 * Tests three UI pieces, each on its own local objects. The image view maps view coordinates to
 * bitmap pixels in stretched, original, scaled and fit modes. The printer writes PDF to a named
 * file or to a default PDF path, and rejects jobs it cannot place. The dataset model shows a
 * client dataset as a read-only table. The printer test works in a temporary folder named after
 * the process id and removes it at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "platform/data/ClientDataSet.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Application.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Printer.h"
#include "platform/ui/UiTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;

TEST(ImageView, MousePositionsAreBitmapPixels) {
  TAppScope scope;
  TImageView view;
  view.resize(200, 100);
  view.SetBitmap(TBitmap(400, 50));
  // Stretched, the 400x50 bitmap fills the 200x100 view, so x doubles and y halves: (100,50)
  // becomes (200,25).
  EXPECT_EQ(view.ToBitmap({100, 50}), (TPointF{200, 25}));  // stretched
  view.SetWrapMode(TImageWrapMode::Original);
  EXPECT_EQ(view.ToBitmap({100, 50}), (TPointF{100, 50}));
  view.SetScale(2);
  // At scale 2 in original mode each view pixel is half a bitmap pixel, and the picture covers
  // 800x100.
  EXPECT_EQ(view.ToBitmap({100, 50}), (TPointF{50, 25}));
  EXPECT_EQ(view.PictureRect(), TRectF(0, 0, 800, 100));
  // Fit: as large as the view holds it, proportions kept, centred.
  view.SetWrapMode(TImageWrapMode::Fit);
  view.SetBitmap(TBitmap(40, 25));
  // The 40x25 bitmap fits at factor 4, limited by the height: 160x100, centred at x = (200-160)/2
  // = 20. View point (100,50) then maps to ((100-20)/4, 50/4) = (20, 12.5).
  EXPECT_EQ(view.PictureRect(), TRectF(20, 0, 180, 100));
  EXPECT_EQ(view.ToBitmap({100, 50}), (TPointF{20, 12.5f}));
  EXPECT_EQ(view.ToBitmap({20, 0}), (TPointF{0, 0}));
}

TEST(Printer, PrintsToAPdfFileWhenAsked) {
  TAppScope scope;
  const fs::path dir = fs::temp_directory_path() / ("dvx-printer-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TPrinter printer;
  // No canvas exists before BeginDoc, so asking for one throws EPrinter.
  EXPECT_THROW(printer.Canvas(), EPrinter);
  printer.Title = u"Job";
  printer.OutputFileName = dir / "job.pdf";
  printer.BeginDoc();
  // 8.5 x 11 inches times 600 gives 5100 x 6600.
  EXPECT_EQ(printer.PageWidth(), 5100);  // Letter at 600 dpi
  EXPECT_EQ(printer.PageHeight(), 6600);
  printer.Canvas().Font.Size = 70;  // printer pixels: 70 / 600 inch
  printer.Canvas().Fill.Color = TAlphaColors::Black;
  printer.Canvas().FillText(TRectF(600, 600, 3000, 700), u"Hello", 1, TTextAlign::Leading, TTextAlign::Leading);
  printer.NewPage();
  EXPECT_EQ(printer.PageNumber(), 2);
  printer.EndDoc();
  EXPECT_EQ(printer.PrintedFile(), dir / "job.pdf");
  // After EndDoc only the finished PDF remains, with no .part file beside it.
  EXPECT_FALSE(fs::exists(dir / "job.pdf.part"));
  if (fs::exists("/usr/bin/pdfinfo")) {
    FILE* pipe = ::popen(("/usr/bin/pdfinfo " + (dir / "job.pdf").string()).c_str(), "r");
    std::string info;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) info.append(buf, n);
    ::pclose(pipe);
    // The report must count two pages: the one NewPage ended and the one EndDoc closed.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+2\\n"))) << info;
  }
  // No printer and no file: the job goes to the default PDF path, or fails.
  if (!TPrinter::HasDefaultPrinter()) {
    TPrinter fallback;
    // With no default printer, no output file and no DefaultPdfPath, the job cannot start.
    EXPECT_THROW(fallback.BeginDoc(), EPrinter);
    fallback.DefaultPdfPath = dir / "fallback.pdf";
    // Each job to the default path keeps the ones before it.
    for (const char* name : {"fallback.pdf", "fallback (2).pdf", "fallback (3).pdf"}) {
      fallback.BeginDoc();
      fallback.EndDoc();
      // A job whose file already exists gets the next free numbered name, so earlier jobs are
      // kept.
      EXPECT_EQ(fallback.PrintedFile(), dir / name);
    }
    EXPECT_TRUE(fs::exists(dir / "fallback.pdf"));
    EXPECT_TRUE(fs::exists(dir / "fallback (2).pdf"));
  }
  TPrinter unwritable;
  unwritable.OutputFileName = dir / "missing" / "job.pdf";
  // A missing output folder makes BeginDoc throw.
  EXPECT_THROW(unwritable.BeginDoc(), EPrinter);
  fs::remove_all(dir);
}

TEST(DatasetModel, ShowsFieldsAndRecordsReadOnly) {
  TClientDataSet data;
  data.FieldDefs() = {{u"Name", TFieldType::ftString, 20}, {u"Count", TFieldType::ftInteger, 0}};
  data.CreateDataSet();
  data.Append();
  data.SetValue(0, UString(u"first"));
  data.SetValue(1, int64_t{3});
  data.Post();
  data.Append();
  data.SetValue(0, UString(u"second"));
  data.Post();
  TDatasetModel model;
  EXPECT_EQ(model.rowCount(), 0);
  model.SetDataSet(&data);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.columnCount(), 2);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Count");
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "3");
  // The second record never set Count, and a null field shows as an empty string.
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), "");  // null
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  data.Close();
  // After the dataset closes, Reset empties the model.
  model.Reset();
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
