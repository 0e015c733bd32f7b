/*
 * Builds the drawings tab and draws on its picture with the mouse. The layout is a wrapping tool
 * bar over the picture view Image1, with the Draw, Shapes, Text and Merge pages in a scrolling
 * column beside it. The pages' buttons set DRAW_MODE and the DRAW flags and light their state
 * icons. A press on Image1 records the start and the target rectangle, a drag in a box mode
 * previews the box on a copy of Image6, and the release draws the stroke and stores the result
 * back into Image6. The pen, fill and font live in CanvasStroke, CanvasFill and CanvasFont: each
 * drawing makes a fresh canvas, loads them into it and, after a stroke, saves them back.
 */
#include "app/DrawingsTab.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/MainWindow.h"
#include "app/PictPrmt.h"
#include "app/PrintFle.h"
#include "app/ShapeLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/QtText.h"

namespace app {

using plat::TAlphaColor;
using plat::TPointF;
using plat::TRectF;
using plat::UString;
using plat::UStringView;

namespace {

// The colour the three colour panels start with: opaque, all channels full.
constexpr TAlphaColor kWhite = 0xFFFFFFFF;

// A horizontal slider with its range and start value already set.
QSlider* Slider(int min, int max, int value, QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(min, max);
  s->setValue(value);
  return s;
}

// A tool button whose tooltip is set only when the hint is not empty, so an empty hint leaves no
// empty tooltip.
QToolButton* ToolButton(const char* text, const char* hint, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  if (hint[0]) b->setToolTip(hint);
  return b;
}

}  // namespace

// ---------------------------------------------------------------- helpers

TPenColorPanel::TPenColorPanel(TAlphaColor color, QWidget* parent) : QPushButton(parent), color_(color) {
  // The button shows its colour as its background. Only the low 24 bits are used, so alpha is
  // dropped, and they are written as six zero-padded hex digits: 0xFF00FF00 gives "#00ff00".
  setFixedSize(48, 22);
  setStyleSheet(QString("background-color: #%1").arg(color & 0xFFFFFF, 6, 16, QChar('0')));
  connect(this, &QPushButton::clicked, this, [this] { Choose(); });
}

// Every call repaints the button and calls OnChange, even when the colour is the same as before.
void TPenColorPanel::SetColor(TAlphaColor color) {
  color_ = color;
  setStyleSheet(QString("background-color: #%1").arg(color & 0xFFFFFF, 6, 16, QChar('0')));
  if (OnChange) OnChange();
}

// The chooser offers an alpha channel. A cancelled dialog gives an invalid colour and changes
// nothing. The new colour is applied inside the application's Guarded call, and it is not applied
// when there is no application instance.
void TPenColorPanel::Choose() {
  const QColor chosen = QColorDialog::getColor(QColor::fromRgba(color_), this, QString(), QColorDialog::ShowAlphaChannel);
  if (!chosen.isValid()) return;
  if (auto* application = plat::TApplication::Instance()) {
    application->Guarded([&] { SetColor(chosen.rgba()); });
  }
}

// Fixed at 16 by 16 and shown off from the start.
TStateIcon::TStateIcon(QWidget* parent) : QLabel(parent) {
  setFixedSize(16, 16);
  SetOn(false);
}

// Draws a 12-pixel antialiased dot on a transparent square, green when on and red when off, and
// sets the matching tooltip.
void TStateIcon::SetOn(bool on) {
  on_ = on;
  QPixmap icon(16, 16);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(on ? QColor(0, 160, 0) : QColor(200, 0, 0));
  p.setPen(Qt::NoPen);
  p.drawEllipse(2, 2, 12, 12);
  p.end();
  setPixmap(icon);
  setToolTip(on ? "on" : "off");
}

// ---------------------------------------------------------------- building

TDrawingsTab::TDrawingsTab(TDravix1& main, QWidget* parent) : QWidget(parent), main_(main) {
  // The vertical layout has to be installed before BuildToolBar, which casts layout() to it and
  // adds the tool bar as the first row.
  setObjectName("DrawingsTab");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  BuildToolBar();
  auto* body = new QHBoxLayout();
  outer->addLayout(body, 1);
  Image1 = new plat::TImageView(this);
  Image1->setObjectName("Image1");
  Image1->setMinimumSize(200, 200);
  // A picture first shows whole with its proportions; a double-click
  // switches to stretched and then to its own size.
  Image1->SetWrapMode(plat::TImageWrapMode::Fit);
  body->addWidget(Image1, 1);
  // The tool pages scroll when the window is shorter than they are.
  auto* tools = new QScrollArea(this);
  tools->setWidgetResizable(true);
  tools->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tools->setFixedWidth(320);
  TabControl4 = new QTabWidget();
  tools->setWidget(TabControl4);
  body->addWidget(tools);
  // The pages are added in this order, which is their tab order. They must all exist before the
  // start values below are read from their controls.
  BuildDrawPage();
  BuildShapesPage();
  BuildTextPage();
  BuildMergePage();
  TabControl4->setCurrentWidget(TabItem7);

  // The pen, colours and angles start as the controls show them.
  DRAW_COLOR = ColorPanel1->Color();
  // The Draw page's pen size sets the starting stroke thickness. Image1MouseUp later chooses the
  // thickness by the page in front.
  DRAWPEN_THK = static_cast<float>(TrackBar2->value());
  DRWSHPPEN_THK = static_cast<float>(TrackBar5->value());
  WKARCANGLE = static_cast<float>(TrackBar3->value());
  WKARCANGLE2 = static_cast<float>(TrackBar4->value());
  CanvasFill.Color = DRAW_COLOR;
  CanvasStroke.Color = DRAW_COLOR;
  CanvasStroke.Thickness = DRAWPEN_THK;
  // Fill, inner and outer outline start with the Shapes page's panel colour.
  PATHFILL_CLR = PATHINN_CLR = PATHOUT_CLR = ColorPanel3->Color();

  // Image1's mouse events drive the drawing: the press records, the move previews and the release
  // draws.
  Image1->OnMouseDown = [this](plat::TMouseButton b, float x, float y) { Image1MouseDown(b, x, y); };
  Image1->OnMouseMove = [this](plat::TMouseButton, float x, float y) { Image1MouseMove(x, y); };
  Image1->OnMouseUp = [this](plat::TMouseButton b, float x, float y) { Image1MouseUp(b, x, y); };
  Image1->OnDblClick = [this] { Image1DblClick(); };
}

TDrawingsTab::~TDrawingsTab() = default;

void TDrawingsTab::BuildToolBar() {
  // The buttons wrap onto a second row when the window is too narrow for
  // one, so every command stays in reach at any window width.
  ToolBar2 = new QWidget(this);
  ToolBar2->setObjectName("ToolBar2");
  auto* flow = new plat::TFlowLayout(ToolBar2);
  flow->setContentsMargins(2, 2, 2, 2);
  static_cast<QVBoxLayout*>(layout())->addWidget(ToolBar2);
  // Makes a named button with an optional tooltip and puts it into the wrapping row.
  auto add = [&](const char* name, const char* text, const char* hint) {
    auto* b = new QPushButton(text, ToolBar2);
    b->setObjectName(name);
    if (hint[0]) b->setToolTip(hint);
    flow->addWidget(b);
    return b;
  };
  DOpenBtn = add("DOpenBtn", "Open", "Open Saved Imaged File");
  DNewBtn = add("DNewBtn", "New", "Create New Bitmap");
  DHelpBtn = add("DHelpBtn", "Help", "");
  CornerButton6 = add("CornerButton6", "Group", "Add and Maintain Groups");
  DFavorteBtn = add("DFavorteBtn", "Favorite", "Add and Maintain Photos for Document File Favorites");
  DBrightBtn = add("DBrightBtn", "Bright", "Adjust Image Brightness");
  DToonBtn = add("DToonBtn", "Toon", "Posterize Photo");
  DPaperBtn = add("DPaperBtn", "Paper", "Paper Sketch Photo");
  DPencilBtn = add("DPencilBtn", "Pencil", "Pencil Photo");
  DEmBossBtn = add("DEmBossBtn", "Emboss", "Emboss Photo");
  DInvertBtn = add("DInvertBtn", "Invert", "Invert Photo Colors");
  DContrstBtn = add("DContrstBtn", "Contrast", "Add or Remove Contrast to Photo");
  DHueBtn = add("DHueBtn", "Hue", "Add or Remove Color Hue to Photo");
  DUndoBtn = add("DUndoBtn", "Undo", "Undo Photo Editing");
  DSavePicBtn = add("DSavePicBtn", "Save", "Save Photo to Folder");
  DAddBtn = add("DAddBtn", "Add", "Add Bitmap to RTE");
  DPrintBtn = add("DPrintBtn", "Print", "Print Image File");
  DSendBtn = add("DSendBtn", "Send", "Send Image to another Computer or Social Network");
  plat::ConnectGuarded(DOpenBtn, &QPushButton::clicked, this, [this] { DOpenBtnClick(); });
  plat::ConnectGuarded(DNewBtn, &QPushButton::clicked, this, [this] { DNewBtnClick(); });
  plat::ConnectGuarded(DHelpBtn, &QPushButton::clicked, this, [this] { DHelpBtnClick(); });
  // Each filter button passes its own one-letter code to RunFilterButton, which hands it to the
  // parameter window.
  plat::ConnectGuarded(DBrightBtn, &QPushButton::clicked, this, [this] { RunFilterButton(u"B"); });
  plat::ConnectGuarded(DContrstBtn, &QPushButton::clicked, this, [this] { RunFilterButton(u"C"); });
  plat::ConnectGuarded(DHueBtn, &QPushButton::clicked, this, [this] { RunFilterButton(u"H"); });
  plat::ConnectGuarded(DInvertBtn, &QPushButton::clicked, this, [this] { RunFilterButton(u"I"); });
  plat::ConnectGuarded(DEmBossBtn, &QPushButton::clicked, this, [this] { RunFilterButton(u"E"); });
  plat::ConnectGuarded(DPaperBtn, &QPushButton::clicked, this, [this] { RunFilterButton(u"D"); });
  plat::ConnectGuarded(DPencilBtn, &QPushButton::clicked, this, [this] { RunFilterButton(u"P"); });
  plat::ConnectGuarded(DToonBtn, &QPushButton::clicked, this, [this] { RunFilterButton(u"T"); });
  plat::ConnectGuarded(DUndoBtn, &QPushButton::clicked, this, [this] { DUndoBtnClick(); });
  plat::ConnectGuarded(DSavePicBtn, &QPushButton::clicked, this, [this] { DSavePicBtnClick(); });
  plat::ConnectGuarded(DAddBtn, &QPushButton::clicked, this, [this] { DAddBtnClick(); });
  plat::ConnectGuarded(DPrintBtn, &QPushButton::clicked, this, [this] { DPrintBtnClick(); });
  plat::ConnectGuarded(DSendBtn, &QPushButton::clicked, this, [this] { DSendBtnClick(); });
}

void TDrawingsTab::BuildDrawPage() {
  TabItem7 = new QWidget(TabControl4);
  TabControl4->addTab(TabItem7, "Draw");
  auto* v = new QVBoxLayout(TabItem7);
  // The tools wrap within the narrow page; On/Off keeps its state icon beside it.
  auto* tools = new plat::TFlowLayout();
  v->addLayout(tools);
  TDLine = ToolButton("Line", "Line to Draw", TabItem7);
  TDRect = ToolButton("Rect", "", TabItem7);
  TDRndRect = ToolButton("RndRect", "Ellipse to Draw", TabItem7);
  TDEclipse = ToolButton("Ellipse", "Circle to Draw", TabItem7);
  TDArch = ToolButton("Arc", "Arc to Draw", TabItem7);
  TDOnOff = ToolButton("On/Off", "Activate Draw on Photo", TabItem7);
  TDDots = ToolButton("Dots", "Add Dot to Photo", TabItem7);
  ImageOnOff = new TStateIcon(TabItem7);
  // On/Off and its icon share one widget, so a wrap never separates them.
  auto* onOff = new QWidget(TabItem7);
  auto* onOffRow = new QHBoxLayout(onOff);
  onOffRow->setContentsMargins(0, 0, 0, 0);
  onOffRow->addWidget(TDOnOff);
  onOffRow->addWidget(ImageOnOff);
  for (QWidget* w : std::initializer_list<QWidget*>{TDLine, TDRect, TDRndRect, TDEclipse, TDArch, onOff, TDDots}) {
    tools->addWidget(w);
  }
  v->addWidget(new QLabel("Adjust Pen or Brush Size", TabItem7));
  // Pen size from 1 to 50, starting at 1. Moving it also sets the stroke thickness.
  TrackBar2 = Slider(1, 50, 1, TabItem7);
  TrackBar2->setToolTip("Adjust Pen Size");
  v->addWidget(TrackBar2);
  auto* colorRow = new QHBoxLayout();
  v->addLayout(colorRow);
  colorRow->addWidget(new QLabel("Select Pen Color:", TabItem7));
  ColorPanel1 = new TPenColorPanel(kWhite, TabItem7);
  colorRow->addWidget(ColorPanel1);
  colorRow->addStretch(1);
  auto* arcRow = new QGridLayout();
  v->addLayout(arcRow);
  // Start and sweep angles for arcs, from 0 to 360 and starting at 10. They stay hidden until the
  // Arc tool is chosen.
  TrackBar3 = Slider(0, 360, 10, TabItem7);
  TrackBar4 = Slider(0, 360, 10, TabItem7);
  Label360a = new QLabel("360", TabItem7);
  Label360b = new QLabel("360", TabItem7);
  arcRow->addWidget(TrackBar3, 0, 0);
  arcRow->addWidget(Label360a, 0, 1);
  arcRow->addWidget(TrackBar4, 1, 0);
  arcRow->addWidget(Label360b, 1, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{TrackBar3, TrackBar4, Label360a, Label360b}) w->setVisible(false);
  // Read at each release in the rectangle, rounded rectangle and ellipse modes to fill the box as
  // well as outline it.
  CHKFILL = new QCheckBox("Fill Rectangle or Circle", TabItem7);
  CHKFILL->setToolTip("Fill Circle or Box with Pen Color");
  v->addWidget(CHKFILL);
  v->addStretch(1);

  plat::ConnectGuarded(TDDots, &QToolButton::clicked, this, [this] { TDDotsClick(); });
  plat::ConnectGuarded(TDLine, &QToolButton::clicked, this, [this] { TDLineClick(); });
  plat::ConnectGuarded(TDRect, &QToolButton::clicked, this, [this] { TDRectClick(); });
  plat::ConnectGuarded(TDRndRect, &QToolButton::clicked, this, [this] { TDRndRectClick(); });
  plat::ConnectGuarded(TDArch, &QToolButton::clicked, this, [this] { TDArchClick(); });
  plat::ConnectGuarded(TDEclipse, &QToolButton::clicked, this, [this] { TDEclipseClick(); });
  plat::ConnectGuarded(TDOnOff, &QToolButton::clicked, this, [this] { TDOnOffClick(); });
  plat::ConnectGuarded(TrackBar2, &QSlider::valueChanged, this, [this] { TrackBar2Change(); });
  plat::ConnectGuarded(TrackBar3, &QSlider::valueChanged, this, [this] { TrackBar3Change(); });
  plat::ConnectGuarded(TrackBar4, &QSlider::valueChanged, this, [this] { TrackBar4Change(); });
  ColorPanel1->OnChange = [this] { ColorPanel1Change(); };
}

void TDrawingsTab::BuildShapesPage() {
  TabItem8 = new QWidget(TabControl4);
  TabControl4->addTab(TabItem8, "Shapes");
  auto* v = new QVBoxLayout(TabItem8);
  // Each row index is the shape index that the shape library's functions take.
  ListBox8 = new QListWidget(TabItem8);
  ListBox8->setToolTip("Select Shape to Add to Photo");
  for (int i = 0; i < kShapeCount; ++i) ListBox8->addItem(plat::ToQString(ShapeName(i)));
  v->addWidget(ListBox8, 1);
  // The 90 by 90 preview that PreviewShape and DrawOutline draw into, shown at its own size.
  Image7 = new plat::TImageView(TabItem8);
  Image7->setFixedSize(90, 90);
  Image7->SetWrapMode(plat::TImageWrapMode::Original);
  v->addWidget(Image7);
  // Builds one outline group: "+" is checked by default, and the edit holds the number its outline
  // transform uses.
  auto group = [&](const char* title, QRadioButton*& plus, QRadioButton*& times, QLineEdit*& edit, const char* value) {
    auto* g = new QGroupBox(title, TabItem8);
    auto* h = new QHBoxLayout(g);
    plus = new QRadioButton("+", g);
    times = new QRadioButton("x", g);
    plus->setChecked(true);
    edit = new QLineEdit(value, g);
    h->addWidget(plus);
    h->addWidget(times);
    h->addWidget(edit);
    v->addWidget(g);
    return g;
  };
  // The inner outline starts at -2 and the outer at 4.
  GroupINN = group(" INN ", RDINN1, RDINN2, Edit2, "-2");
  GroupOUT = group(" OUT ", RDOUT1, RDOUT2, Edit3, "4");
  ColorPanel3 = new TPenColorPanel(kWhite, TabItem8);
  v->addWidget(ColorPanel3);
  auto* colorGroup = new QGroupBox(" Color ", TabItem8);
  colorGroup->setToolTip("Add Fill to structure");
  auto* ch = new QHBoxLayout(colorGroup);
  RDSHAPFILL = new QRadioButton("Fill", colorGroup);
  RDSHAPINN = new QRadioButton("Inner", colorGroup);
  RDSHAPOUT = new QRadioButton("Outer", colorGroup);
  // Fill is the colour target chosen at the start.
  RDSHAPFILL->setChecked(true);
  ch->addWidget(RDSHAPFILL);
  ch->addWidget(RDSHAPINN);
  ch->addWidget(RDSHAPOUT);
  v->addWidget(colorGroup);
  v->addWidget(new QLabel("Pen:", TabItem8));
  // Shape pen size from 1 to 20. It applies whenever the Shapes page is in front at a release.
  TrackBar5 = Slider(1, 20, 1, TabItem8);
  v->addWidget(TrackBar5);
  auto* toggle = new QHBoxLayout();
  v->addLayout(toggle);
  TDrwOnOffBtn = new QPushButton("Shape", TabItem8);
  TDrwOnOffBtn->setToolTip("Activate add shape to Photo");
  ImageOnOff2 = new TStateIcon(TabItem8);
  toggle->addWidget(TDrwOnOffBtn);
  toggle->addWidget(ImageOnOff2);

  plat::ConnectGuarded(ListBox8, &QListWidget::itemClicked, this, [this] { ListBox8ItemClick(); });
  plat::ConnectGuarded(RDSHAPFILL, &QRadioButton::clicked, this, [this] { RDSHAPFILLClick(); });
  plat::ConnectGuarded(RDSHAPINN, &QRadioButton::clicked, this, [this] { RDSHAPINNClick(); });
  plat::ConnectGuarded(RDSHAPOUT, &QRadioButton::clicked, this, [this] { RDSHAPOUTClick(); });
  plat::ConnectGuarded(TrackBar5, &QSlider::valueChanged, this, [this] { TrackBar5Change(); });
  plat::ConnectGuarded(TDrwOnOffBtn, &QPushButton::clicked, this, [this] { TDrwOnOffBtnClick(); });
  ColorPanel3->OnChange = [this] { ColorPanel3Change(); };
}

void TDrawingsTab::BuildTextPage() {
  TabItem9 = new QWidget(TabControl4);
  TabControl4->addTab(TabItem9, "Text");
  auto* v = new QVBoxLayout(TabItem9);
  Memo2 = new QPlainTextEdit(TabItem9);
  Memo2->setToolTip("Enter Text to Add to Photo");
  v->addWidget(Memo2);
  auto* lists = new QHBoxLayout();
  v->addLayout(lists);
  ListBox9 = new QListWidget(TabItem9);
  ListBox9->setToolTip("Select Font to Add to Photo");
  for (const char* f : {"Arial", "Arial Black", "Botang", "Book Antiqua", "Calibri", "Comic Sans MS", "Courier",
                        "Courier New", "Impact", "Modern", "MS Serif", "MS San Serif", "Papyrus", "Times New Roman",
                        "Script", "Segove UI", "Small Fonts", "System", "Tahoma", "Verdana"}) {
    ListBox9->addItem(f);
  }
  // Arial and size 12 are selected at the start. Image1MouseDown falls back to the same two when a
  // list has no current item.
  ListBox9->setCurrentRow(0);
  ListBox10 = new QListWidget(TabItem9);
  ListBox10->setToolTip("Set Size of Font");
  for (const char* s : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "28", "36", "48", "72"}) {
    ListBox10->addItem(s);
  }
  ListBox10->setCurrentRow(4);
  lists->addWidget(ListBox9);
  lists->addWidget(ListBox10);
  CHKFONTBOLD = new QCheckBox("Bold", TabItem9);
  CHKFONTITALIC = new QCheckBox("Italic", TabItem9);
  CHKFONTUNDRL = new QCheckBox("UnderLine", TabItem9);
  CHKFONTSTRKE = new QCheckBox("Strike", TabItem9);
  for (QWidget* w : std::initializer_list<QWidget*>{CHKFONTBOLD, CHKFONTITALIC, CHKFONTUNDRL, CHKFONTSTRKE}) v->addWidget(w);
  auto* colorRow = new QHBoxLayout();
  v->addLayout(colorRow);
  colorRow->addWidget(new QLabel("Select Font Color:", TabItem9));
  ColorPanel2 = new TPenColorPanel(kWhite, TabItem9);
  colorRow->addWidget(ColorPanel2);
  TDrwOnOffBtn2 = new QPushButton("Text", TabItem9);
  TDrwOnOffBtn2->setToolTip("Activate Add Text to Photo");
  ImageOnOff3 = new TStateIcon(TabItem9);
  colorRow->addWidget(TDrwOnOffBtn2);
  colorRow->addWidget(ImageOnOff3);
  plat::ConnectGuarded(TDrwOnOffBtn2, &QPushButton::clicked, this, [this] { TDrwOnOffBtn2Click(); });
}

void TDrawingsTab::BuildMergePage() {
  TabItem10 = new QWidget(TabControl4);
  TabControl4->addTab(TabItem10, "Merge");
  auto* v = new QVBoxLayout(TabItem10);
  TDMergeOpnBtn = new QPushButton("Open", TabItem10);
  TDMergeOpnBtn->setToolTip("Open Photo to Merge with current Photo");
  v->addWidget(TDMergeOpnBtn);
  Image9 = new plat::TImageView(TabItem10);
  // Shows the picture opened for merging, at a fixed size.
  Image9->setFixedSize(285, 155);
  v->addWidget(Image9);
  auto* row = new QHBoxLayout();
  v->addLayout(row);
  TDrwOnOffBtn3 = new QPushButton("Draw", TabItem10);
  TDrwOnOffBtn3->setToolTip("Activate Area on Photo to Select for Merge");
  ImageOnOff5 = new TStateIcon(TabItem10);
  TDMergeBtn = new QPushButton("Merge", TabItem10);
  TDMergeBtn->setToolTip("Activate Merge with Photo");
  ImageOnOff4 = new TStateIcon(TabItem10);
  for (QWidget* w : std::initializer_list<QWidget*>{TDrwOnOffBtn3, ImageOnOff5, TDMergeBtn, ImageOnOff4}) row->addWidget(w);
  ScrollBox1 = new QScrollArea(TabItem10);
  // The working copy the merge area is selected on. It is shown at its own size in a scroll area;
  // opening a picture and clicking on it resize it.
  Image8 = new plat::TImageView();
  Image8->SetWrapMode(plat::TImageWrapMode::Original);
  Image8->resize(300, 225);
  ScrollBox1->setWidget(Image8);
  v->addWidget(ScrollBox1, 1);

  plat::ConnectGuarded(TDMergeOpnBtn, &QPushButton::clicked, this, [this] { TDMergeOpnBtnClick(); });
  plat::ConnectGuarded(TDrwOnOffBtn3, &QPushButton::clicked, this, [this] { TDrwOnOffBtn3Click(); });
  plat::ConnectGuarded(TDMergeBtn, &QPushButton::clicked, this, [this] { TDMergeBtnClick(); });
  Image8->OnMouseDown = [this](plat::TMouseButton b, float x, float y) { Image8MouseDown(b, x, y); };
  Image8->OnMouseMove = [this](plat::TMouseButton, float x, float y) { Image8MouseMove(x, y); };
  Image8->OnMouseUp = [this](plat::TMouseButton, float x, float y) { Image8MouseUp(x, y); };
  Image8->OnClick = [this] { Image8Click(); };
  Image8->OnDblClick = [this] { Image8DblClick(); };
  Image9->OnDblClick = [this] { Image9DblClick(); };
}

// ---------------------------------------------------------------- canvas state

void TDrawingsTab::LoadCanvasState(plat::TCanvas& canvas) const {
  canvas.Fill = CanvasFill;
  canvas.Stroke = CanvasStroke;
  canvas.Font = CanvasFont;
}

// Copies a canvas's settings back, so whatever a stroke set, such as its colours, carries into the
// next drawing.
void TDrawingsTab::SaveCanvasState(const plat::TCanvas& canvas) {
  CanvasFill = canvas.Fill;
  CanvasStroke = canvas.Stroke;
  CanvasFont = canvas.Font;
}

// ---------------------------------------------------------------- modes

void TDrawingsTab::SetDrawButtonMode(UStringView mode) {
  // Choosing a tool also turns drawing on and lights the Draw icon. DRAW2_FLG and DRAW4_FLG and
  // their icons are left as they are.
  DRAW_MODE = UString(mode);
  DRAW_FLG = true;
  ImageOnOff->SetOn(true);
  const bool arc = mode == u"ARC";
  // The angle sliders and their labels show only in Arc mode.
  for (QWidget* w : std::initializer_list<QWidget*>{TrackBar3, TrackBar4, Label360a, Label360b}) w->setVisible(arc);
}

void TDrawingsTab::TDDotsClick() { SetDrawButtonMode(u"POINT"); }
void TDrawingsTab::TDLineClick() { SetDrawButtonMode(u"LINE"); }
void TDrawingsTab::TDRectClick() { SetDrawButtonMode(u"RECTANGLE"); }
void TDrawingsTab::TDRndRectClick() { SetDrawButtonMode(u"RNDRECTANGLE"); }
void TDrawingsTab::TDArchClick() { SetDrawButtonMode(u"ARC"); }
void TDrawingsTab::TDEclipseClick() { SetDrawButtonMode(u"ELLIPSE"); }

void TDrawingsTab::ResetDrawTools() {
  // The merge area icon ImageOnOff5 and DRAW3_FLG are not touched, so area selection survives a
  // mode change.
  for (TStateIcon* icon : {ImageOnOff, ImageOnOff2, ImageOnOff3, ImageOnOff4}) icon->SetOn(false);
  DRAW_FLG = DRAW2_FLG = DRAW4_FLG = false;
  DRAW_MODE.clear();
}

// Turning on clears every mode and leaves DRAW_MODE empty, so a release then draws no shape until
// a tool is chosen. Turning off keeps DRAW_MODE; presses are ignored while DRAW_FLG is off.
void TDrawingsTab::TDOnOffClick() {
  if (!DRAW_FLG) {
    ResetDrawTools();
    DRAW_FLG = true;
    ImageOnOff->SetOn(true);
  } else {
    DRAW_FLG = false;
    ImageOnOff->SetOn(false);
  }
}

// Toggles text mode on DRAW4_FLG. Switching it on first resets every other tool.
void TDrawingsTab::TDrwOnOffBtn2Click() {
  if (DRAW4_FLG) {
    ImageOnOff3->SetOn(false);
    DRAW_FLG = false;
    DRAW_MODE.clear();
    DRAW4_FLG = false;
  } else {
    ResetDrawTools();
    ImageOnOff3->SetOn(true);
    DRAW_FLG = true;
    DRAW_MODE = u"FONT";
    DRAW4_FLG = true;
  }
}

void TDrawingsTab::SetTextFontStyle() {
  // The style is rebuilt from the four boxes each time, so an unchecked box removes its style.
  plat::TFontStyles style;
  if (CHKFONTBOLD->isChecked()) style.Include(plat::TFontStyle::fsBold);
  if (CHKFONTITALIC->isChecked()) style.Include(plat::TFontStyle::fsItalic);
  if (CHKFONTUNDRL->isChecked()) style.Include(plat::TFontStyle::fsUnderline);
  if (CHKFONTSTRKE->isChecked()) style.Include(plat::TFontStyle::fsStrikeOut);
  CanvasFont.Style = style;
}

void TDrawingsTab::ColorPanel1Change() {
  // The pen colour also becomes the fill colour. The stroke colour takes DRAW_COLOR at each
  // release in the pen modes.
  DRAW_COLOR = ColorPanel1->Color();
  CanvasFill.Color = DRAW_COLOR;
}

// Both pen sliders write the same stroke thickness, so the last one moved wins until a release
// sets the thickness by the page in front.
void TDrawingsTab::TrackBar2Change() {
  DRAWPEN_THK = static_cast<float>(TrackBar2->value());
  CanvasStroke.Thickness = DRAWPEN_THK;
}

void TDrawingsTab::TrackBar5Change() {
  DRWSHPPEN_THK = static_cast<float>(TrackBar5->value());
  CanvasStroke.Thickness = DRWSHPPEN_THK;
}

void TDrawingsTab::TrackBar3Change() { WKARCANGLE = static_cast<float>(TrackBar3->value()); }
void TDrawingsTab::TrackBar4Change() { WKARCANGLE2 = static_cast<float>(TrackBar4->value()); }

// Toggles between stretched and original size. Any other mode, such as the starting Fit, goes to
// Stretch.
void TDrawingsTab::Image1DblClick() {
  Image1->SetWrapMode(Image1->WrapMode() == plat::TImageWrapMode::Stretch ? plat::TImageWrapMode::Original
                                                                            : plat::TImageWrapMode::Stretch);
}

// The three start flags are set and cleared together.
void TDrawingsTab::SetRectStartFlags(bool on) { FRSTRECT_FLG = FRSTRNDRECT_FLG = FRSTELLIPSE_FLG = on; }

// ---------------------------------------------------------------- mouse

void TDrawingsTab::Image1MouseDown(plat::TMouseButton button, float x, float y) {
  // The right button switches every mode off, merge area selection included, and turns all five
  // icons off. DRAW_MODE is kept.
  if (button == plat::TMouseButton::mbRight) {
    DRAW_FLG = DRAW2_FLG = DRAW3_FLG = DRAW4_FLG = false;
    for (TStateIcon* icon : {ImageOnOff, ImageOnOff2, ImageOnOff3, ImageOnOff4, ImageOnOff5}) icon->SetOn(false);
    return;
  }
  if (!DRAW_FLG) return;
  WKBGNREG_X = WKENDREG_X = x;
  WKBGNREG_Y = WKENDREG_Y = y;
  MOUSEDOWN_FLG = true;
  // Line, arc and dot strokes start at the press point P1. The release gives P2.
  if (DRAW_MODE == u"LINE" || DRAW_MODE == u"ARC" || DRAW_MODE == u"POINT") P1 = {x, y};
  // While AnyRectStartFlag reports a start that is still set, the target rectangle is kept and
  // none is recomputed. Each release clears the flags.
  if (AnyRectStartFlag()) return;
  if (DRAW_MODE == u"RECTANGLE" || DRAW_MODE == u"RNDRECTANGLE" || DRAW_MODE == u"ELLIPSE" || DRAW_MODE == u"FONT") {
    // A box starts as 1 by 1 at the press, and the move and release widen it.
    WKRECT = {x, y, x + 1, y + 1};
    SetRectStartFlags(true);
  }
  // A shape gets a 100 by 100 box centred on the press: a press at (200, 150) gives (150,
  // 100)–(250, 200).
  if (DRAW_MODE == u"SHAPE") WKRECT = {x - 50, y - 50, x + 50, y + 50};
  // The target reaches 50 above and left of the press and the selected area's size beyond it, and
  // DrawMergeArea scales the area to it. For example, a 100 by 60 area pressed at (200, 150) gives
  // (150, 100)–(300, 210), which is 150 by 110.
  if (DRAW_MODE == u"MERGE") WKRECT = {x - 50, y - 50, x + WKRECT2.Width(), y + WKRECT2.Height()};
  if (DRAW_MODE == u"FONT") {
    const QListWidgetItem* family = ListBox9->currentItem();
    const QListWidgetItem* size = ListBox10->currentItem();
    CanvasFont.Family = family ? plat::FromQString(family->text()) : UString(u"Arial");
    // The size list's text is read as a number. With no selection it is 12.
    CanvasFont.Size = size ? size->text().toFloat() : 12;
    SetTextFontStyle();
    WKFONTWIDTH = 100 * CanvasFont.Size;
    WKFONTHEIGHT = CanvasFont.Size;
    // The text box runs 100 font sizes wide and one size high from the press: size 12 at (200,
    // 150) gives (150, 100)–(1400, 162).
    WKRECT = {x - 50, y - 50, x + WKFONTWIDTH, y + WKFONTHEIGHT};
  }
}

void TDrawingsTab::Image1MouseMove(float x, float y) {
  // Only a drag that began with a press on Image1 while drawing was on is followed.
  if (!DRAW_FLG || !MOUSEDOWN_FLG) return;
  WKENDREG_X = x;
  WKENDREG_Y = y;
  const bool box = DRAW_MODE == u"RECTANGLE" || DRAW_MODE == u"RNDRECTANGLE" || DRAW_MODE == u"ELLIPSE";
  // Only the box modes preview while dragging. The other modes draw at the release alone.
  if (!box) return;
  // The last committed picture is restored before each preview, so only the current box shows. The
  // canvas state is not saved back.
  Image1->Bitmap() = Image6;
  // The box from the press to the pointer, whichever way it was dragged.
  WKRECT = TRectF{WKBGNREG_X, WKBGNREG_Y, x, y}.Normalized();
  {
    plat::TCanvas canvas(Image1->Bitmap());
    LoadCanvasState(canvas);
    if (DRAW_MODE == u"RECTANGLE") canvas.DrawRect(WKRECT, 1);
    else if (DRAW_MODE == u"RNDRECTANGLE") canvas.DrawRoundRect(WKRECT, 10, 10, 1);
    else canvas.DrawEllipse(WKRECT, 1);
  }
  Image1->Changed();
}

void TDrawingsTab::Image1MouseUp(plat::TMouseButton, float x, float y) {
  if (!DRAW_FLG) return;
  WKENDREG_X = x;
  WKENDREG_Y = y;
  P2 = {x, y};
  const bool box = DRAW_MODE == u"RECTANGLE" || DRAW_MODE == u"RNDRECTANGLE" || DRAW_MODE == u"ELLIPSE";
  // A release that had no press keeps the box set earlier.
  if (box && MOUSEDOWN_FLG) {
    WKRECT = TRectF{WKBGNREG_X, WKBGNREG_Y, x, y}.Normalized();
    // A click without a drag still draws the smallest box.
    if (WKRECT.Width() < 1) WKRECT.Right = WKRECT.Left + 1;
    if (WKRECT.Height() < 1) WKRECT.Bottom = WKRECT.Top + 1;
  }
  // Drawing starts from the last committed picture, so the final box replaces the preview.
  if (box && MOUSEDOWN_FLG) Image1->Bitmap() = Image6;  // the last preview goes
  {
    plat::TCanvas canvas(Image1->Bitmap());
    LoadCanvasState(canvas);
    // The thickness follows the page in front: the Draw page's pen or the Shapes page's pen. On
    // the Text and Merge pages it is the saved stroke's.
    if (TabControl4->currentWidget() == TabItem7) canvas.Stroke.Thickness = DRAWPEN_THK;
    else if (TabControl4->currentWidget() == TabItem8) canvas.Stroke.Thickness = DRWSHPPEN_THK;
    // The pen modes draw in the Draw page's colour, both stroke and fill.
    if (DRAW_MODE == u"LINE" || box || DRAW_MODE == u"ARC" || DRAW_MODE == u"POINT") {
      canvas.Fill.Color = DRAW_COLOR;
      canvas.Stroke.Color = DRAW_COLOR;
    }
    // A dot is a line from the press to the release, so it is a single point when the pointer did
    // not move.
    if (DRAW_MODE == u"POINT") canvas.DrawLine(P1, P2, 1);
    // Shape and merge draw only while DRAW2_FLG is on, at the press point or into the target
    // rectangle set at the press.
    if (DRAW2_FLG) {
      if (DRAW_MODE == u"SHAPE") DrawShapeAtPress(canvas, WKBGNREG_X, WKBGNREG_Y);
      if (DRAW_MODE == u"MERGE") DrawMergeArea(canvas);
    }
    if (DRAW_MODE == u"LINE") canvas.DrawLine(P1, P2, 1);
    if (DRAW_MODE == u"RECTANGLE") {
      canvas.DrawRect(WKRECT, 1);
      if (CHKFILL->isChecked()) canvas.FillRect(WKRECT, 1);
    }
    if (DRAW_MODE == u"RNDRECTANGLE") {
      canvas.DrawRoundRect(WKRECT, 10, 10, 1);
      if (CHKFILL->isChecked()) canvas.FillRoundRect(WKRECT, 10, 10, 1);
    }
    if (DRAW_MODE == u"ELLIPSE") {
      canvas.DrawEllipse(WKRECT, 1);
      if (CHKFILL->isChecked()) canvas.FillEllipse(WKRECT, 1);
    }
    // The arc runs between the press and the release with the two slider angles.
    if (DRAW_MODE == u"ARC") canvas.DrawArc(P1, P2, WKARCANGLE, WKARCANGLE2, 1);
    if (DRAW_MODE == u"FONT") {
      // Text takes the Text page's colour as fill. Saved below, that colour stays in CanvasFill
      // until a pen stroke sets it again.
      canvas.Fill.Color = ColorPanel2->Color();
      // The wrapped text is aligned to the trailing edge of its box on both axes.
      canvas.FillTextWrapped(WKRECT, plat::FromQString(Memo2->toPlainText()), 1, plat::TTextAlign::Trailing,
                             plat::TTextAlign::Trailing, true);
    }
    SaveCanvasState(canvas);
  }
  // The result becomes the base that the next drag restores from.
  Image6 = Image1->Bitmap();
  MOUSEDOWN_FLG = false;
  // Every stroke ends its rectangle: the next press starts a new one.
  SetRectStartFlags(false);
  // Any release while drawing is on marks the work as changed, even when the mode drew nothing.
  main_.NEEDSAVE_FLG = true;
  Image1->Changed();
}

}  // namespace app
