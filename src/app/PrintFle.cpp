/*
 * Builds a print dialog with three tabs (a picture preview, plain text, and dataset records) and,
 * on OK, prints whichever tab is current through Printer. FormShow must run before the window
 * shows: it reads the main window's current tab and PRINT_PATH, then loads either a bitmap into
 * the preview or a dataset file into the grid and field list, and selects the matching tab. Each
 * print routine opens a document and calls ComputeResolution to turn inches into printer pixels.
 * It then starts every page with PrintPageHeader, which advances PAGENO and leaves the next free
 * line in PRINT_Y, and aborts the document if anything throws. The scroll bars and radio buttons
 * resize or move the preview image, and its geometry relative to Panel1 decides where the picture
 * lands on the page.
 */
#include "app/PrintFle.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/MainWindow.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Math.h"
#include "platform/ui/Application.h"
#include "platform/ui/DatasetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/QtText.h"

namespace app {

using plat::UString;
using plat::UStringView;

namespace {

// A row of n hyphens, used as the separator under page headers and between printed records.
UString Dashes(size_t n) { return UString(n, u'-'); }

}  // namespace

// All widgets are created before any signal is connected, so no handler can run while a member
// pointer is still null.
TPrintFle1::TPrintFle1(TDravix1& main, QWidget* parent) : QDialog(parent), main_(main) {
  setWindowTitle("Print Files");
  resize(398, 442);
  auto* v = new QVBoxLayout(this);
  TabControl1 = new QTabWidget(this);
  TabControl1->setTabPosition(QTabWidget::South);
  v->addWidget(TabControl1, 1);

  // Pictures
  TabPictures = new QWidget(TabControl1);
  TabControl1->addTab(TabPictures, "Pictures");
  auto* pg = new QGridLayout(TabPictures);
  Panel1 = new QFrame(TabPictures);
  // This fixed 275 by 291 size is the reference for PrintPicture: the image geometry divided by it
  // gives the fraction of the page the picture covers.
  Panel1->setFixedSize(275, 291);
  Panel1->setFrameShape(QFrame::Box);
  Panel1->setToolTip("Print Page Preview");
  Label1 = new QLabel(Panel1);
  Label1->setGeometry(0, 4, 275, 20);
  Label1->setAlignment(Qt::AlignCenter);
  Image1 = new plat::TImageView(Panel1);
  Image1->setGeometry(14, 30, 247, 225);
  Label2 = new QLabel(Panel1);
  Label2->setGeometry(0, 265, 275, 20);
  Label2->setAlignment(Qt::AlignCenter);
  VScrollBar = new QScrollBar(Qt::Vertical, TabPictures);
  HScrollBar = new QScrollBar(Qt::Horizontal, TabPictures);
  // Both bars work in percent, from 0 to 100, and start at 95.
  for (QScrollBar* s : {VScrollBar, HScrollBar}) {
    s->setRange(0, 100);
    s->setValue(95);
  }
  // These lengths are read back in FormShow as WKHEIGHT and WKWIDTH, the scale the scroll handlers
  // multiply by the percentage.
  VScrollBar->setFixedHeight(291);
  HScrollBar->setFixedWidth(275);
  pg->addWidget(Panel1, 0, 0);
  pg->addWidget(VScrollBar, 0, 1);
  pg->addWidget(HScrollBar, 1, 0);
  auto* select = new QGroupBox(" Select ", TabPictures);
  auto* sh = new QHBoxLayout(select);
  RDSIZE = new QRadioButton("Size", select);
  RDPOS = new QRadioButton("Position", select);
  RDSIZE->setChecked(true);
  sh->addWidget(RDSIZE);
  sh->addWidget(RDPOS);
  pg->addWidget(select, 2, 0);
  pg->addWidget(new QLabel("Enter Picture Title:", TabPictures), 3, 0);
  Edit1 = new QLineEdit(TabPictures);
  pg->addWidget(Edit1, 4, 0);
  pg->addWidget(new QLabel("Enter Picture Description:", TabPictures), 5, 0);
  Edit2 = new QLineEdit(TabPictures);
  pg->addWidget(Edit2, 6, 0);

  // Text/Documents
  TabText = new QWidget(TabControl1);
  TabControl1->addTab(TabText, "Text/Documents");
  auto* tv = new QVBoxLayout(TabText);
  Memo1 = new QPlainTextEdit(TabText);
  Edit3 = new QLineEdit(TabText);
  tv->addWidget(Memo1, 1);
  tv->addWidget(Edit3);

  // Database
  TabDatabase = new QWidget(TabControl1);
  TabControl1->addTab(TabDatabase, "Database");
  auto* dv = new QVBoxLayout(TabDatabase);
  Grid1 = new QTableView(TabDatabase);
  // The model is owned by the grid and shows ClientDataSet1, so it must be reset whenever the
  // dataset is reloaded.
  GridModel = new plat::TDatasetModel(Grid1);
  GridModel->SetDataSet(&ClientDataSet1);
  Grid1->setModel(GridModel);
  dv->addWidget(Grid1, 1);
  Edit4 = new QLineEdit(TabDatabase);
  dv->addWidget(Edit4);
  auto* lists = new QHBoxLayout();
  dv->addLayout(lists);
  auto* left = new QVBoxLayout();
  left->addWidget(new QLabel("Database Fields", TabDatabase));
  ListBox1 = new QListWidget(TabDatabase);
  left->addWidget(ListBox1);
  auto* middle = new QVBoxLayout();
  SelBtn = new QPushButton(">", TabDatabase);
  SelBtn->setToolTip("Select Field");
  DelBtn = new QPushButton("<", TabDatabase);
  DelBtn->setToolTip("Delete Selected Field");
  DelAllBtn = new QPushButton("<<", TabDatabase);
  DelAllBtn->setToolTip("Delete all Selected Fields");
  for (QPushButton* b : {SelBtn, DelBtn, DelAllBtn}) {
    b->setFixedSize(25, 25);
    middle->addWidget(b);
  }
  auto* right = new QVBoxLayout();
  right->addWidget(new QLabel("Selected Fields to Print", TabDatabase));
  ListBox2 = new QListWidget(TabDatabase);
  right->addWidget(ListBox2);
  lists->addLayout(left);
  lists->addLayout(middle);
  lists->addLayout(right);

  auto* buttons = new QHBoxLayout();
  v->addLayout(buttons);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setToolTip("Print");
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setToolTip("Close Window");
  HelpBtn = new QPushButton("Help", this);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);

  // The title and description typed below the preview are mirrored live into the labels above and
  // below the picture.
  plat::ConnectGuarded(Edit1, &QLineEdit::textChanged, this, [this] { Label1->setText(Edit1->text()); });
  plat::ConnectGuarded(Edit2, &QLineEdit::textChanged, this, [this] { Label2->setText(Edit2->text()); });
  plat::ConnectGuarded(RDSIZE, &QRadioButton::clicked, this, [this] { RDSIZEClick(); });
  plat::ConnectGuarded(RDPOS, &QRadioButton::clicked, this, [this] { RDPOSClick(); });
  plat::ConnectGuarded(VScrollBar, &QScrollBar::valueChanged, this, [this] { VScrollBarChange(); });
  plat::ConnectGuarded(HScrollBar, &QScrollBar::valueChanged, this, [this] { HScrollBarChange(); });
  plat::ConnectGuarded(SelBtn, &QPushButton::clicked, this, [this] { SelBtnClick(); });
  plat::ConnectGuarded(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
  plat::ConnectGuarded(DelAllBtn, &QPushButton::clicked, this, [this] { DelAllBtnClick(); });
  plat::ConnectGuarded(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  // Cancel only hides the window; Execute shows it without blocking, so nothing waits on a result.
  plat::ConnectGuarded(CancelBtn, &QPushButton::clicked, this, [this] { close(); });
  plat::ConnectGuarded(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
}

// Close may throw, and a destructor must not let an exception escape, so any failure is swallowed.
TPrintFle1::~TPrintFle1() {
  try {
    ClientDataSet1.Close();
  } catch (...) {
  }
}

bool TPrintFle1::OnTab(const QWidget* tab) const { return TabControl1->currentWidget() == tab; }

void TPrintFle1::Execute() {
  FormShow();
  show();
  raise();
}

void TPrintFle1::FormShow() {
  // Every font size passes through SetFontSize, which multiplies by this value: 1 when MAC_FLG is
  // set, otherwise 7, so a size of 10 becomes 70.
  MULTPLYFONT = main_.MAC_FLG ? 1 : 7;
  QWidget* mainTab = main_.TabControl1->currentWidget();
  // Only the main window's Drawings and Spreadsheets tabs load anything; on any other tab the
  // dialog keeps its earlier contents and tab.
  if (mainTab == main_.TabDrawings) {
    plat::TBitmap picture;
    picture.LoadFromFile(plat::ToUtf8(main_.PRINT_PATH));
    Image1->SetBitmap(picture);
    // The frame is reset to the full preview area first, so a smaller earlier picture cannot cap
    // the size of a larger new one.
    Image1->setGeometry(14, 30, 247, 225);
    FitPreviewPicture();
    Edit1->setText("Picture of " + plat::ToQString(main_.PRINT_PATH));
    Edit2->setText(plat::ToQString(main_.PRINT_PATH) + " Description");
    WKHEIGHT = static_cast<float>(VScrollBar->height());
    WKWIDTH = static_cast<float>(HScrollBar->width());
    RDSIZE_FLG = true;
    RDPOS_FLG = false;
    RDSIZE->setChecked(true);
    TabControl1->setCurrentWidget(TabPictures);
  } else if (mainTab == main_.TabSprdShts) {
    const std::filesystem::path file = plat::ToUtf8(main_.PRINT_PATH);
    std::error_code ec;
    // An empty path or a path that is not a regular file leaves the previous dataset and lists
    // untouched, yet still switches to the Database tab.
    if (!main_.PRINT_PATH.empty() && std::filesystem::is_regular_file(file, ec)) {
      // Closing and clearing the file name first means a failed load cannot leave the previous
      // file's records showing.
      ClientDataSet1.Close();
      ClientDataSet1.SetFileName({});
      // The tab also shows tables of database files, which are no data files:
      // the window then opens with no fields and says why.
      std::optional<plat::UString> fault;
      try {
        ClientDataSet1.LoadFromFile(file);
      } catch (const plat::Exception& e) {
        ClientDataSet1.Close();
        ClientDataSet1.FieldDefs().clear();
        fault = e.Message();
      }
      // The model is reset after the load or the clearing, so the grid re-reads the columns.
      GridModel->Reset();
      ListBox1->clear();
      ListBox2->clear();
      Edit4->setText(plat::ToQString(main_.PRINT_PATH));
      // When the load failed, FieldDefs was cleared above, so after this message the field list
      // stays empty.
      if (fault) plat::TApplication::Instance()->Dialogs().ShowMessage(*fault);
      for (const plat::TFieldDef& f : ClientDataSet1.FieldDefs()) ListBox1->addItem(plat::ToQString(f.Name));
      for (int c = 0; c < GridModel->columnCount(); ++c) Grid1->setColumnWidth(c, 100);
    }
    TabControl1->setCurrentWidget(TabDatabase);
  }
}

// Shrinks the preview frame to the bitmap's size when the picture is smaller, never enlarges it,
// and centres it horizontally. For example, a 100-pixel-wide bitmap gets width 100 and left (275 -
// 100) / 2 = 87. SKIP_FLG stays raised while the geometry changes, so HScrollBarChange returns at
// once during that time.
void TPrintFle1::FitPreviewPicture() {
  SKIP_FLG = true;
  QRect r = Image1->geometry();
  r.setHeight(std::min(r.height(), Image1->Bitmap().Height()));
  r.setWidth(std::min(r.width(), Image1->Bitmap().Width()));
  r.moveLeft((Panel1->width() - r.width()) / 2);
  Image1->setGeometry(r);
  SKIP_FLG = false;
}

void TPrintFle1::RDSIZEClick() {
  RDSIZE_FLG = true;
  RDPOS_FLG = false;
}

void TPrintFle1::RDPOSClick() {
  RDSIZE_FLG = false;
  RDPOS_FLG = true;
}

void TPrintFle1::VScrollBarChange() {
  // A percentage of the bar's height, less 25. For example, WKHEIGHT 291 at value 95 gives
  // Trunc(276.45) = 276, so v is 251.
  const int v = static_cast<int>(plat::Trunc(WKHEIGHT * VScrollBar->value() / 100.0)) - 25;
  QRect r = Image1->geometry();
  // Size mode sets the height, never below 0; Position mode moves the top edge by the same amount.
  if (RDSIZE_FLG) r.setHeight(std::max(0, v));
  else if (RDPOS_FLG) r.moveTop(v);
  // Keeps the image inside the panel. A left edge outside 16 to the panel width is reset to 20,
  // and a top edge outside 4 to the panel height is reset to 44. A small bar value in Position
  // mode gives a negative v and so lands at 44.
  if (r.left() > Panel1->width() || r.left() < 16) r.moveLeft(20);
  if (r.top() > Panel1->height() || r.top() < 4) r.moveTop(44);
  Image1->setGeometry(r);
}

void TPrintFle1::HScrollBarChange() {
  if (SKIP_FLG) return;
  // For example, WKWIDTH 275 at value 50 gives 137, which becomes the width in Size mode or the
  // left edge in Position mode.
  const int v = static_cast<int>(plat::Trunc(WKWIDTH * HScrollBar->value() / 100.0));
  QRect r = Image1->geometry();
  if (RDSIZE_FLG) r.setWidth(std::max(0, v));
  else if (RDPOS_FLG) r.moveLeft(v);
  Image1->setGeometry(r);
}

// Copies the current field into the print list unless it is already there, then steps the
// selection down one row, so repeated clicks pick consecutive fields.
void TPrintFle1::SelBtnClick() {
  QListWidgetItem* item = ListBox1->currentItem();
  if (!item) return;
  if (ListBox2->findItems(item->text(), Qt::MatchExactly).isEmpty()) ListBox2->addItem(item->text());
  const int row = ListBox1->currentRow();
  if (row + 1 < ListBox1->count()) ListBox1->setCurrentRow(row + 1);
}

void TPrintFle1::DelBtnClick() {
  const int row = ListBox2->currentRow();
  // takeItem only detaches the item from the list, so it is deleted here to free it.
  if (row >= 0) delete ListBox2->takeItem(row);
}

void TPrintFle1::DelAllBtnClick() { ListBox2->clear(); }

void TPrintFle1::HelpBtnClick() { main_.ShowHelp(u"printing_documents.htm"); }

// The page size and page number are reset on every run; PrintPicture then overrides the page size
// with its own.
void TPrintFle1::OKBtnClick() {
  PageX = 8.3;
  PageY = 10.8;
  PAGENO = 1;
  OKBtn->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // OK and the cursor come back whether the job succeeds or fails.
  struct TRestore {
    TPrintFle1* self;
    ~TRestore() {
      QApplication::restoreOverrideCursor();
      self->OKBtn->setEnabled(true);
    }
  } restore{this};
  // The default PDF path, ROOTPATH/DownLoads/Printed.pdf, is filled in only while none is set.
  if (Printer.DefaultPdfPath.empty()) {
    Printer.DefaultPdfPath = std::filesystem::path(plat::ToUtf8(main_.ROOTPATH)) / "DownLoads" / "Printed.pdf";
  }
  if (OnTab(TabPictures)) PrintPicture();
  else if (OnTab(TabText)) PrintTextLines();
  else if (OnTab(TabDatabase)) PrintDatabaseRecords();
  // The status line changes only when the printer reports a printed file and the main window has
  // its label.
  if (!Printer.PrintedFile().empty() && main_.Label1) {
    main_.Label1->setText("Printed to " + QString::fromStdString(Printer.PrintedFile().string()));
  }
}

// ---------------------------------------------------------------- layout

void TPrintFle1::ComputeResolution() {
  // Printer pixels per inch on each axis. For example, a page 4980 pixels wide over PageX 8.3
  // gives 600.
  WkXRes = Printer.PageWidth() / PageX;
  WkYRes = Printer.PageHeight() / PageY;
}

// Inches to printer pixels, rounded. For example, 0.3 inch at 600 pixels per inch gives 180.
int TPrintFle1::PixelX(double inches) const { return static_cast<int>(plat::Round(inches * WkXRes)); }
int TPrintFle1::PixelY(double inches) const { return static_cast<int>(plat::Round(inches * WkYRes)); }

void TPrintFle1::SetFontSize(float size) { Printer.Canvas().Font.Size = size * static_cast<float>(MULTPLYFONT); }

void TPrintFle1::PrintTextAt(int x, int y, UStringView text) {
  plat::TCanvas& c = Printer.Canvas();
  // The target rectangle is exactly the size of the text, anchored with its top-left corner at x,
  // y.
  const double w = c.TextWidth(text), h = c.TextHeight(text);
  const plat::TRectF r(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + plat::Round(w)),
                       static_cast<float>(y + plat::Round(h)));
  c.FillText(r, text, 1, plat::TTextAlign::Leading, plat::TTextAlign::Leading);
}

// Draws the date and time at the top left, the page number at the top right, and the centred title
// in 14 point. On the Database tab it then adds column headers from 0.62 inch, otherwise the body
// starts at 0.74 inch. A further 0.16 inch and, except for pictures, a dashed rule follow. PRINT_Y
// is left at that line and the font at 15.
void TPrintFle1::PrintPageHeader() {
  plat::TCanvas& c = Printer.Canvas();
  c.Fill.Kind = plat::TBrushKind::Solid;
  c.Fill.Color = plat::TAlphaColors::Black;
  SetFontSize(10);
  const plat::TDateTime now = plat::Now();
  PrintTextAt(PixelX(0.3), PixelY(0.2), u"Date");
  PrintTextAt(PixelX(0.9), PixelY(0.2), plat::FormatDateTime(u"ddddd", now, plat::TFormatSettings()));
  PrintTextAt(PixelX(0.3), PixelY(0.32), u"Time");
  PrintTextAt(PixelX(0.9), PixelY(0.32), plat::FormatDateTime(u"tt", now, plat::TFormatSettings()));
  PrintTextAt(PixelX(7.01), PixelY(0.2), u"Page No");
  PrintTextAt(PixelX(7.8), PixelY(0.2), plat::FromUtf8(std::to_string(PAGENO)));
  // PAGENO is advanced here, so the next header prints the next number.
  ++PAGENO;
  SetFontSize(14);
  const double titleWidth = c.TextWidth(Printer.Title);
  // Centred: the page width in pixels minus the title's width, halved.
  PrintTextAt(static_cast<int>(plat::Round((PageX * WkXRes - titleWidth) / 2)), PixelY(0.5), Printer.Title);
  double y;
  if (OnTab(TabDatabase)) {
    PRINT_Y = 0.62;
    PrintColumnHeaders();
    y = PRINT_Y;
  } else {
    y = 0.74;
  }
  y += 0.16;
  if (!OnTab(TabPictures)) PrintTextAt(PixelX(0.35), PixelY(y), Dashes(168));
  PRINT_Y = y;
  SetFontSize(15);
}

void TPrintFle1::WrapWhenPastEdge(double& x, double& y, UStringView text) {
  // A text that would run past the page's right edge starts the next line.
  const double width = WkXRes > 0 ? Printer.Canvas().TextWidth(text) / WkXRes : 0;
  // Wraps only when not already at the start of a line (x above 0.4), so an over-wide text at the
  // line start still prints where it is.
  if (x > 0.4 && x + width > PageX) {
    x = 0.4;
    y += 0.15;
  }
}

void TPrintFle1::PrintColumnHeaders() {
  SetFontSize(12);
  // Field names go across the page 0.95 inch apart, starting at 0.54 inch. After the last column
  // the next name moves to 0.4 inch, 0.15 inch lower.
  double y = PRINT_Y + 0.26, x = 0.54;
  for (const plat::TFieldDef& f : ClientDataSet1.FieldDefs()) {
    WrapWhenPastEdge(x, y, f.Name);
    PrintTextAt(PixelX(x), PixelY(y), f.Name);
    x += 0.95;
    // With PageX 8.3, names fit at 0.54 through 8.14; the next step reaches 9.09, so the first row
    // holds at most nine names.
    if (x > PageX) {
      x = 0.4;
      y += 0.15;
    }
  }
  PRINT_Y = y;
}

void TPrintFle1::PrintTextLines() {
  Printer.Title = u"Print - " + plat::FromQString(Edit3->text());
  const QString all = Memo1->toPlainText();
  // An empty memo yields no lines, so the loop draws nothing, not even a header.
  const QStringList lines = all.isEmpty() ? QStringList() : all.split('\n');
  Printer.BeginDoc();
  try {
    ComputeResolution();
    // Starting y at PageY forces a header before the first line, and the y != PageY test below
    // skips NewPage for that first page.
    double y = PageY;
    for (const QString& line : lines) {
      // A new page starts once y passes PageY - 0.85; for example, 10.8 - 0.85 = 9.95 inches.
      if (y > PageY - 0.85) {
        if (y != PageY) Printer.NewPage();
        PrintPageHeader();
        y = PRINT_Y;
      }
      y += 0.2;
      PrintTextAt(PixelX(0.27), PixelY(y), plat::FromQString(line));
    }
  } catch (...) {
    Printer.Abort();
    throw;
  }
  Printer.EndDoc();
}

void TPrintFle1::PrintDatabaseRecords() {
  Printer.Title = u"Print - " + plat::FromQString(Edit4->text());
  // With no fields chosen, every field is copied into the print list, so all of them print and
  // stay listed afterwards.
  if (ListBox2->count() == 0) {
    for (int i = 0; i < ListBox1->count(); ++i) ListBox2->addItem(ListBox1->item(i)->text());
  }
  // Any number of chosen fields, each by its position among the dataset's.
  FIELD_ARR.clear();
  // Names are mapped back to indexes by their row in ListBox1, which FormShow fills in FieldDefs
  // order; a name that is not found adds nothing.
  for (int i = 0; i < ListBox2->count(); ++i) {
    const QString name = ListBox2->item(i)->text();
    for (int k = 0; k < ListBox1->count(); ++k) {
      if (ListBox1->item(k)->text() == name) {
        FIELD_ARR.push_back(k);
        break;
      }
    }
  }
  Printer.BeginDoc();
  try {
    ComputeResolution();
    double y = PageY;
    const auto& defs = ClientDataSet1.FieldDefs();
    // An inactive dataset, for example after a failed load, produces a document with no pages
    // drawn.
    if (ClientDataSet1.Active()) {
      for (ClientDataSet1.First(); !ClientDataSet1.Eof(); ClientDataSet1.Next()) {
        // Records start a new page once y passes PageY - 0.6, and the record font is 11 point
        // after each header.
        if (y > PageY - 0.6) {
          if (y != PageY) Printer.NewPage();
          PrintPageHeader();
          SetFontSize(11);
          y = PRINT_Y;
        }
        double x = 0.3;
        y += 0.15;
        for (int f : FIELD_ARR) {
          // Out-of-range and null fields are skipped without advancing x, so they leave no gap.
          if (f < 0 || f >= static_cast<int>(defs.size()) || ClientDataSet1.IsNull(f)) continue;
          UString text = ClientDataSet1.AsString(f);
          // A memo field prints only its first line.
          if (defs[static_cast<size_t>(f)].DataType == plat::TFieldType::ftMemo) {
            const size_t eol = text.find_first_of(u"\r\n");
            if (eol != UString::npos) text.resize(eol);
          }
          // Long values keep only their last 50 characters.
          if (text.size() > 50) text = text.substr(text.size() - 50);
          double w;
          // Estimated column width in inches: 0.35 for fields declared shorter than 10, 0.65 for
          // text under 20 characters, otherwise the length over 15 capped at 4. For example, 45
          // characters give 3.0. x advances before the text prints, so a record's first field
          // starts at 0.3 + w + 0.15.
          if (defs[static_cast<size_t>(f)].Size < 10) w = 0.35;
          else if (text.size() < 20) w = 0.65;
          else w = std::min(static_cast<double>(text.size()) / 15.0, 4.0);
          x = x + w + 0.15;
          if (x > PageX - 0.65) {
            x = 0.4;
            y += 0.15;
          }
          WrapWhenPastEdge(x, y, text);
          PrintTextAt(PixelX(x), PixelY(y), text);
        }
        // The dashed rule sits 0.06 inch below the record's last line.
        y += 0.06;
        PrintTextAt(PixelX(0.3), PixelY(y), Dashes(172));
      }
    }
  } catch (...) {
    Printer.Abort();
    throw;
  }
  Printer.EndDoc();
}

// Places the picture on the page in the same proportions it has within the 275 by 291 panel. For
// example, an image 247 wide at left 14 gives rW 0.898, so W is 7.63 inches and X is 14 / 275 *
// 8.5 = 0.43 inch on the 8.5-inch page.
void TPrintFle1::PrintPicture() {
  const QRect pic = Image1->geometry();
  const double rW = static_cast<double>(pic.width()) / Panel1->width();
  const double rH = static_cast<double>(pic.height()) / Panel1->height();
  const double rX = static_cast<double>(pic.left()) / Panel1->width();
  const double rY = static_cast<double>(pic.top()) / Panel1->height();
  PageX = 8.5;
  PageY = 10.5;
  const double W = rW * PageX, H = rH * PageY, X = rX * PageX, Y = rY * PageY;
  Printer.Title = plat::FromQString(Edit1->text());
  Printer.BeginDoc();
  try {
    ComputeResolution();
    // Printer-pixel offsets used when MAC_FLG is not set: dx shifts both the picture and its
    // description right, dy moves only the description down.
    const int dx = main_.MAC_FLG ? 0 : 250, dy = main_.MAC_FLG ? 0 : 350;
    const int left = PixelX(X) + dx, top = PixelY(Y);
    const int right = left + PixelX(W), bottom = top + PixelY(H);
    PrintPageHeader();
    // The description prints below the picture's bottom edge.
    PrintTextAt(left, bottom + dy, plat::FromQString(Edit2->text()));
    plat::TBitmap picture = Image1->Bitmap();
    // An opaque picture goes to the page without an alpha mask.
    QImage& image = picture.Image();
    bool opaque = true;
    // Scans the pixels row by row and stops at the first one whose alpha is not 255.
    for (int yy = 0; yy < image.height() && opaque; ++yy) {
      const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(yy));
      for (int xx = 0; xx < image.width(); ++xx) {
        if (qAlpha(row[xx]) != 255) {
          opaque = false;
          break;
        }
      }
    }
    if (opaque) image = image.convertToFormat(QImage::Format_RGB32);
    // The whole bitmap is scaled into the page rectangle computed above.
    Printer.Canvas().DrawBitmap(picture, plat::TRectF(0, 0, static_cast<float>(picture.Width()), static_cast<float>(picture.Height())),
                                plat::TRectF(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                                             static_cast<float>(bottom)),
                                1);
  } catch (...) {
    Printer.Abort();
    throw;
  }
  Printer.EndDoc();
}

}  // namespace app
