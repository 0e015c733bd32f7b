#pragma once
// The "Drawings/Images" tab: the picture `Image1` drawn on with the mouse
// (dots, lines, rectangles, rounded rectangles, ellipses, arcs, text, shapes
// from the shape library and areas of a second picture), its tool pages
// "Draw", "Shapes", "Text" and "Merge", and the tab's tool bar commands:
// open, new, save, undo, the eight filters, add to the document, print and
// send. The drawing state is the main window's, kept here with its names.

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/graphics/AlphaColor.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/PathData.h"
#include "platform/rtl/UString.h"
#include "platform/ui/ImageView.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class QToolButton;
class QGroupBox;

namespace app {

class TDravix1;
class TPictPrmt1;
class TPrintFle1;

// A colour chooser button showing its colour.
class TPenColorPanel : public QPushButton {
 public:
  TPenColorPanel(plat::TAlphaColor color, QWidget* parent);
  plat::TAlphaColor Color() const { return color_; }
  // Sets the colour and runs OnChange.
  void SetColor(plat::TAlphaColor color);
  std::function<void()> OnChange;

 private:
  void Choose();
  plat::TAlphaColor color_;
};

// A tool's state icon: "off" or "on".
class TStateIcon : public QLabel {
 public:
  explicit TStateIcon(QWidget* parent);
  bool On() const { return on_; }
  void SetOn(bool on);

 private:
  bool on_ = false;
};

class TDrawingsTab : public QWidget {
 public:
  TDrawingsTab(TDravix1& main, QWidget* parent);
  ~TDrawingsTab() override;

  // ---- pictures ----
  plat::TImageView* Image1 = nullptr;  // the picture drawn on
  plat::TBitmap Image6;                // working copy, restored at every drag move
  plat::TBitmap Image3;                // undo backup
  plat::TImageView* Image7 = nullptr;  // shape preview
  plat::TImageView* Image8 = nullptr;  // merge source
  plat::TImageView* Image9 = nullptr;  // untouched copy of the merge source

  // ---- drawing state ----
  plat::UString DRAW_MODE;
  bool DRAW_FLG = false, DRAW2_FLG = false, DRAW3_FLG = false, DRAW4_FLG = false;
  bool MOUSEDOWN_FLG = false, MOUSEDOWN_FLG2 = false;
  bool FRSTRECT_FLG = false, FRSTRNDRECT_FLG = false, FRSTELLIPSE_FLG = false;
  float WKBGNREG_X = 0, WKBGNREG_Y = 0, WKENDREG_X = 0, WKENDREG_Y = 0;
  float WKBGNREG2_X = 0, WKBGNREG2_Y = 0, WKENDREG2_X = 0, WKENDREG2_Y = 0;
  plat::TPointF P1, P2;
  plat::TRectF WKRECT, WKRECT2;
  float WKARCANGLE = 0, WKARCANGLE2 = 0, WKFONTWIDTH = 0, WKFONTHEIGHT = 0;
  plat::TAlphaColor DRAW_COLOR = 0;
  float DRAWPEN_THK = 0, DRWSHPPEN_THK = 0;
  // What the picture's canvas holds between scenes.
  plat::TBrush CanvasFill;
  plat::TStrokeBrush CanvasStroke;
  plat::TFont CanvasFont;

  // ---- shapes ----
  plat::TPathData WkPathData;
  int HLDLIST8_INDEX = 0;
  bool IMAGENOBITMAP_FLG = false, DRWFIL_FLG = false, DRWINN_FLG = false, DRWOUT_FLG = false;
  plat::TAlphaColor PATHFILL_CLR = 0, PATHINN_CLR = 0, PATHOUT_CLR = 0;
  int HLDFILTER_INDEX = 3;
  plat::UString WKFILTER;
  // The filter dialog's input (the filter code) and its answer.
  plat::UString FRMEDIT_FLG;
  bool CANCEL_FLG = false;

  // ---- controls ----
  QTabWidget* TabControl4 = nullptr;
  QWidget *TabItem7 = nullptr, *TabItem8 = nullptr, *TabItem9 = nullptr, *TabItem10 = nullptr;
  QToolButton *TDLine = nullptr, *TDRect = nullptr, *TDRndRect = nullptr, *TDEclipse = nullptr, *TDArch = nullptr,
              *TDOnOff = nullptr, *TDDots = nullptr;
  TStateIcon *ImageOnOff = nullptr, *ImageOnOff2 = nullptr, *ImageOnOff3 = nullptr, *ImageOnOff4 = nullptr,
             *ImageOnOff5 = nullptr;
  QSlider *TrackBar2 = nullptr, *TrackBar3 = nullptr, *TrackBar4 = nullptr, *TrackBar5 = nullptr;
  QLabel *Label360a = nullptr, *Label360b = nullptr;
  TPenColorPanel *ColorPanel1 = nullptr, *ColorPanel2 = nullptr, *ColorPanel3 = nullptr;
  QCheckBox* CHKFILL = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QListWidget *ListBox8 = nullptr, *ListBox9 = nullptr, *ListBox10 = nullptr;
  QCheckBox *CHKFONTBOLD = nullptr, *CHKFONTITALIC = nullptr, *CHKFONTUNDRL = nullptr, *CHKFONTSTRKE = nullptr;
  QPushButton *TDrwOnOffBtn = nullptr, *TDrwOnOffBtn2 = nullptr, *TDrwOnOffBtn3 = nullptr, *TDMergeBtn = nullptr,
              *TDMergeOpnBtn = nullptr;
  QGroupBox *GroupINN = nullptr, *GroupOUT = nullptr;
  QRadioButton *RDINN1 = nullptr, *RDINN2 = nullptr, *RDOUT1 = nullptr, *RDOUT2 = nullptr;
  QRadioButton *RDSHAPFILL = nullptr, *RDSHAPINN = nullptr, *RDSHAPOUT = nullptr;
  QLineEdit *Edit2 = nullptr, *Edit3 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  // The tab's tool bar: its buttons wrap into rows to fit the width.
  QWidget* ToolBar2 = nullptr;
  // Group and Favorite run the catalogue's commands.
  QPushButton *CornerButton6 = nullptr, *DFavorteBtn = nullptr;
  QPushButton *DOpenBtn = nullptr, *DNewBtn = nullptr, *DHelpBtn = nullptr, *DBrightBtn = nullptr,
              *DToonBtn = nullptr, *DPaperBtn = nullptr, *DPencilBtn = nullptr, *DEmBossBtn = nullptr,
              *DInvertBtn = nullptr, *DContrstBtn = nullptr, *DHueBtn = nullptr, *DUndoBtn = nullptr,
              *DSavePicBtn = nullptr, *DAddBtn = nullptr, *DPrintBtn = nullptr, *DSendBtn = nullptr;

  // ---- drawing modes and mouse ----
  void TDDotsClick();
  void TDLineClick();
  void TDRectClick();
  void TDRndRectClick();
  void TDArchClick();
  void TDEclipseClick();
  void TDOnOffClick();
  void TDrwOnOffBtn2Click();
  void ResetDrawTools();
  void SetTextFontStyle();
  void Image1MouseDown(plat::TMouseButton button, float x, float y);
  void Image1MouseMove(float x, float y);
  void Image1MouseUp(plat::TMouseButton button, float x, float y);
  void Image1DblClick();
  void ColorPanel1Change();
  void TrackBar2Change();
  void TrackBar3Change();
  void TrackBar4Change();
  void TrackBar5Change();

  // ---- shapes and merge ----
  void ListBox8ItemClick();
  void LoadShapePath();
  void PreviewShape();
  void DrawShapeAtPress(plat::TCanvas& canvas, float x, float y);
  // On the picture (through `pictureCanvas`, or a scene of its own when
  // null) or on the preview.
  void DrawInnerOutline(bool onPicture, plat::TCanvas* pictureCanvas = nullptr);
  void DrawOuterOutline(bool onPicture, plat::TCanvas* pictureCanvas = nullptr);
  void TransformShapePath(char16_t kind, double value);
  void RDSHAPFILLClick();
  void RDSHAPINNClick();
  void RDSHAPOUTClick();
  void ColorPanel3Change();
  void TDrwOnOffBtnClick();
  void TDMergeOpnBtnClick();
  void TDrwOnOffBtn3Click();
  void TDMergeBtnClick();
  void Image8MouseDown(plat::TMouseButton button, float x, float y);
  void Image8MouseMove(float x, float y);
  void Image8MouseUp(float x, float y);
  void Image8Click();
  void Image8DblClick();
  void Image9DblClick();

  // ---- picture commands ----
  void DOpenBtnClick();
  // Opens `file` onto the picture (the open command after its dialog).
  void OpenPicture(const std::filesystem::path& file);
  void PictureLoaded();
  void DNewBtnClick();
  void DSavePicBtnClick();
  void DUndoBtnClick();
  void RunFilterButton(plat::UStringView code);
  void DAddBtnClick();
  void DPrintBtnClick();
  void DSendBtnClick();
  void DHelpBtnClick();

  // The picture has changes.
  void NeedSave();
  TDravix1& Main() const { return main_; }
  // The filter and print dialogs, made when first used.
  TPictPrmt1& PictPrmt1();
  TPrintFle1& PrintFle1();

  // Called by PictureLoaded with the new picture (the spreadsheets tab shows it).
  std::function<void(const plat::TBitmap&)> OnPictureLoaded;

 private:
  void BuildDrawPage();
  void BuildShapesPage();
  void BuildTextPage();
  void BuildMergePage();
  void BuildToolBar();
  void SetDrawButtonMode(plat::UStringView mode);
  void SetRectStartFlags(bool on);
  bool AnyRectStartFlag() const { return FRSTRECT_FLG || FRSTRNDRECT_FLG || FRSTELLIPSE_FLG; }
  // A canvas on `bitmap` with the state the picture's canvas holds.
  void LoadCanvasState(plat::TCanvas& canvas) const;
  void SaveCanvasState(const plat::TCanvas& canvas);
  void DrawOutline(bool onPicture, bool inner, plat::TCanvas* pictureCanvas);
  // The selected shape's outline, fill and arc drawing on a canvas.
  void StrokeShape(plat::TCanvas& canvas, int index, const plat::TRectF& ellipse, const plat::TPointF& arcCenter);
  void FillShape(plat::TCanvas& canvas, int index, const plat::TRectF& ellipse, const plat::TPointF& arcCenter);
  void DrawMergeArea(plat::TCanvas& canvas);
  void SetStatus(plat::UStringView text);
  plat::UString StatusText() const;
  void PictureChanged();

  TDravix1& main_;
  std::unique_ptr<TPictPrmt1> pictPrmt1_;
  std::unique_ptr<TPrintFle1> printFle1_;
};

}  // namespace app
