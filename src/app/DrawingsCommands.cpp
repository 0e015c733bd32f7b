// The drawings tab's shape library, merge source and tool bar commands.

#include <QLineEdit>
#include <QListWidget>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "app/DocumentEditor.h"
#include "app/AppCommon.h"
#include "app/DrawingsTab.h"
#include "app/LanStage.h"
#include "app/MainWindow.h"
#include "app/PictPrmt.h"
#include "app/PrintFle.h"
#include "app/ShapeLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"

namespace app {

using plat::TAlphaColor;
using plat::TPointF;
using plat::TRectF;
using plat::UString;
using plat::UStringView;

namespace {

// The longest side, in pixels, that a picture may have when DAddBtnClick puts it into the
// document. A larger picture is scaled down to it with its proportions kept.
constexpr int kMaxInsertSide = 1400;

// Strips leading and trailing white space with a round trip through QString, whose trimmed() does
// the work.
UString Trimmed(const UString& s) { return plat::FromQString(plat::ToQString(s).trimmed()); }

// Reads an edit's trimmed text as a number. Text that is not a number, or that reads as infinite
// or NaN, throws EConvertError quoting the untrimmed text, so the caller stops before it draws
// anything.
double EditNumber(const QLineEdit* edit) {
  bool ok = false;
  const double v = edit->text().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) {
    throw plat::EConvertError(u"'" + plat::FromQString(edit->text()) + u"' is not a valid floating point value");
  }
  return v;
}

}  // namespace

// The filter parameter window is made on first use with this tab and its window, then kept and
// reused by every later call.
TPictPrmt1& TDrawingsTab::PictPrmt1() {
  if (!pictPrmt1_) pictPrmt1_ = std::make_unique<TPictPrmt1>(*this, window());
  return *pictPrmt1_;
}

// The print window is made on first use with the main window, then kept and reused.
TPrintFle1& TDrawingsTab::PrintFle1() {
  if (!printFle1_) printFle1_ = std::make_unique<TPrintFle1>(main_, window());
  return *printFle1_;
}

void TDrawingsTab::NeedSave() { main_.NEEDSAVE_FLG = true; }

// The status label's text doubles as the current picture's file: OpenPicture sets it, and Add,
// Print and PictureLoaded read it. It is empty when the main window has no label.
plat::UString TDrawingsTab::StatusText() const { return main_.Label1 ? plat::FromQString(main_.Label1->text()) : UString(); }

void TDrawingsTab::SetStatus(UStringView text) {
  if (main_.Label1) main_.Label1->setText(plat::ToQString(text));
}

void TDrawingsTab::PictureChanged() {
  // Image6 is what a drag restores before drawing its preview, so it has to follow every change
  // made outside a drag. The undo copy Image3 is left alone.
  Image6 = Image1->Bitmap();
  Image1->Changed();
}

// ---------------------------------------------------------------- shapes

void TDrawingsTab::LoadShapePath() {
  const int index = ListBox8->currentRow();
  // For a path shape with path data, WkPathData is replaced from the library, which drops the move
  // and the outline transforms the last press applied to it.
  if (ShapeKindOf(index) == TShapeKind::Path && !ShapePath(index).empty()) WkPathData.SetData(ShapePath(index));
  const bool outlines = ShapeHasOutlines(index);
  for (QWidget* w : std::initializer_list<QWidget*>{GroupINN, GroupOUT, Edit2, Edit3}) w->setEnabled(outlines);
  // A shape without outlines disables the INN and OUT controls and empties the working path.
  if (!outlines) WkPathData.Clear();
}

// Strokes the shape of row index. A circle or ellipse is drawn into ellipse, an arc with a radius
// of 40 on both axes around arcCenter uses the library's angles, and a path is drawn as WkPathData
// stands.
void TDrawingsTab::StrokeShape(plat::TCanvas& canvas, int index, const TRectF& ellipse, const TPointF& arcCenter) {
  switch (ShapeKindOf(index)) {
    case TShapeKind::Circle:
    case TShapeKind::Ellipse: canvas.DrawEllipse(ellipse, 1); break;
    case TShapeKind::Arc: {
      const TShapeArc arc = ShapeArc(index);
      canvas.DrawArc(arcCenter, {40, 40}, arc.StartAngle, arc.SweepAngle, 1);
      break;
    }
    case TShapeKind::Path: canvas.DrawPath(WkPathData, 1); break;
  }
}

// The filled counterpart of StrokeShape, with the same choice by shape kind.
void TDrawingsTab::FillShape(plat::TCanvas& canvas, int index, const TRectF& ellipse, const TPointF& arcCenter) {
  switch (ShapeKindOf(index)) {
    case TShapeKind::Circle:
    case TShapeKind::Ellipse: canvas.FillEllipse(ellipse, 1); break;
    case TShapeKind::Arc: {
      const TShapeArc arc = ShapeArc(index);
      canvas.FillArc(arcCenter, {40, 40}, arc.StartAngle, arc.SweepAngle, 1);
      break;
    }
    case TShapeKind::Path: canvas.FillPath(WkPathData, 1); break;
  }
}

void TDrawingsTab::PreviewShape() {
  LoadShapePath();
  const int index = ListBox8->currentRow();
  // A new row, or a preview without a bitmap, starts over on a transparent bitmap and takes the
  // three flags from the Fill, Inner and Outer buttons. Clicking the same row again draws over
  // what is there.
  if (index != HLDLIST8_INDEX || Image7->Bitmap().IsEmpty()) {
    if (Image7->Bitmap().IsEmpty()) Image7->Bitmap() = plat::TBitmap(90, 90);
    Image7->Bitmap().Clear(plat::TAlphaColors::Null);
    HLDLIST8_INDEX = index;
    DRWFIL_FLG = RDSHAPFILL->isChecked();
    DRWINN_FLG = RDSHAPINN->isChecked();
    DRWOUT_FLG = RDSHAPOUT->isChecked();
  }
  // Tells DrawOutline that Image7 has a bitmap, so it draws on it instead of making a new one.
  IMAGENOBITMAP_FLG = true;
  // The fill colour follows the panel only while filling is on; otherwise the last one taken
  // stays.
  if (DRWFIL_FLG) PATHFILL_CLR = ColorPanel3->Color();
  {
    // The canvas lives in its own block so it is gone before Changed repaints the view.
    plat::TCanvas canvas(Image7->Bitmap());
    LoadCanvasState(canvas);
    canvas.Stroke.Kind = plat::TBrushKind::Solid;
    canvas.Stroke.Color = PATHFILL_CLR;
    canvas.Fill = {plat::TBrushKind::Solid, PATHFILL_CLR};
    StrokeShape(canvas, index, ShapePreviewRect(index), {40, 40});
    if (RDSHAPFILL->isChecked()) FillShape(canvas, index, ShapePreviewRect(index), {40, 40});
  }
  Image7->Changed();
}

void TDrawingsTab::ListBox8ItemClick() {
  if (ListBox8->currentRow() < 0) return;
  // The row is previewed and then its inner outline is drawn onto the preview. That also sets
  // DRWINN_FLG, so the next shape press draws the inner outline too. An invalid INN number throws
  // only after the preview was drawn.
  PreviewShape();
  DrawInnerOutline(false);
}

void TDrawingsTab::DrawShapeAtPress(plat::TCanvas& canvas, float x, float y) {
  LoadShapePath();
  const int index = ListBox8->currentRow();
  if (index < 0) return;
  // A path is moved by (x, y) so it starts at the press. Circle and ellipse take ShapePictureRect,
  // and an arc is centred on the press.
  if (ShapeKindOf(index) == TShapeKind::Path) WkPathData.Translate(x, y);
  StrokeShape(canvas, index, ShapePictureRect(index, x, y), {x, y});
  canvas.Fill.Color = PATHFILL_CLR;
  if (DRWFIL_FLG) {
    canvas.Fill.Kind = plat::TBrushKind::Solid;
    FillShape(canvas, index, ShapePictureRect(index, x, y), {x, y});
  }
  // Each outline transforms WkPathData in place, so with both on, the outer outline is computed
  // from the path the inner one already changed.
  if (DRWINN_FLG) DrawInnerOutline(true, &canvas);
  if (DRWOUT_FLG) DrawOuterOutline(true, &canvas);
}

void TDrawingsTab::DrawInnerOutline(bool onPicture, plat::TCanvas* pictureCanvas) {
  DrawOutline(onPicture, true, pictureCanvas);
}

void TDrawingsTab::DrawOuterOutline(bool onPicture, plat::TCanvas* pictureCanvas) {
  DrawOutline(onPicture, false, pictureCanvas);
}

void TDrawingsTab::DrawOutline(bool onPicture, bool inner, plat::TCanvas* pictureCanvas) {
  // The INN or OUT edit is read first, so an invalid number throws before any drawing or flag
  // changes.
  const double v = EditNumber(inner ? Edit2 : Edit3);
  const int index = ListBox8->currentRow();
  // Rows 15 to 30 keep the path as it is. Every other row's path is transformed by the edit's
  // value before it is drawn.
  if (index < 15 || index > 30) TransformShapePath(inner ? u'I' : u'O', v);
  TAlphaColor& color = inner ? PATHINN_CLR : PATHOUT_CLR;
  // The panel's current colour is stored as this outline's colour and used for it.
  color = ColorPanel3->Color();
  auto stroke = [&](plat::TCanvas& canvas) {
    canvas.Stroke.Kind = plat::TBrushKind::Solid;
    canvas.Stroke.Color = color;
    canvas.DrawPath(WkPathData, 1);
  };
  if (onPicture) {
    // A caller's canvas is only stroked; that caller loads and saves the canvas state itself.
    // Otherwise the canvas on Image1 saves its state afterwards, so the outline's stroke kind and
    // colour carry into later drawing.
    if (pictureCanvas) {
      stroke(*pictureCanvas);
    } else {
      plat::TCanvas canvas(Image1->Bitmap());
      LoadCanvasState(canvas);
      stroke(canvas);
      SaveCanvasState(canvas);
      Image1->Changed();
    }
    return;
  }
  // Without a preview bitmap yet, an 87 by 83 one is made. Otherwise the outline goes over the
  // shape already shown.
  if (!IMAGENOBITMAP_FLG) Image7->Bitmap() = plat::TBitmap(87, 83);
  {
    plat::TCanvas canvas(Image7->Bitmap());
    LoadCanvasState(canvas);
    stroke(canvas);
  }
  Image7->Changed();
  // Drawing an outline on the preview also turns that outline on, so later presses on the picture
  // draw it.
  IMAGENOBITMAP_FLG = true;
  (inner ? DRWINN_FLG : DRWOUT_FLG) = true;
}

void TDrawingsTab::TransformShapePath(char16_t kind, double value) {
  // The group's "+" button picks the transform's mode: TransformPathText's flag is true when "x"
  // is checked instead.
  const bool add = kind == u'I' ? RDINN1->isChecked() : RDOUT1->isChecked();
  WkPathData.SetData(TransformPathText(WkPathData.Data(), !add, value));
}

void TDrawingsTab::RDSHAPFILLClick() {
  // Fill takes the panel's colour and turns filling on for later presses. It leaves the outlines
  // as they are.
  PATHFILL_CLR = ColorPanel3->Color();
  DRWFIL_FLG = true;
}

// Choosing Inner or Outer draws that outline on the preview at once, which also turns it on for
// presses.
void TDrawingsTab::RDSHAPINNClick() { DrawInnerOutline(false); }
void TDrawingsTab::RDSHAPOUTClick() { DrawOuterOutline(false); }

void TDrawingsTab::ColorPanel3Change() {
  // A new panel colour goes to the outline whose button is checked. The fill colour changes only
  // through the Fill button or a preview drawn with filling on.
  if (RDSHAPINN->isChecked()) PATHINN_CLR = ColorPanel3->Color();
  if (RDSHAPOUT->isChecked()) PATHOUT_CLR = ColorPanel3->Color();
}

void TDrawingsTab::TDrwOnOffBtnClick() {
  // DRAW2_FLG is shared by this button and Merge. While either mode is on, a press here switches
  // drawing off; otherwise every other tool is reset and shape mode starts.
  if (DRAW2_FLG) {
    ImageOnOff2->SetOn(false);
    DRAW_FLG = DRAW2_FLG = false;
    DRAW_MODE.clear();
  } else {
    ResetDrawTools();
    ImageOnOff2->SetOn(true);
    DRAW_FLG = DRAW2_FLG = true;
    DRAW_MODE = u"SHAPE";
  }
}

// ---------------------------------------------------------------- merge

void TDrawingsTab::TDMergeOpnBtnClick() {
  plat::TFileDialogRequest request;
  request.Title = u"Open Pictures To Merge with Picture Above";
  request.Filter =
      u"Bitmap Format Files | *.bmp;|Icon Files| *.ico;|Jpg Files| *.jpg;|Jpeg Files| *.jpeg;|Portable Network "
      u"Graphics Format Files| *.png;|Graphic Interchange Format Files| *.gif;|TIFF Format Files| *.tif;|Windows "
      u"Media Format Files| *.wmf;|All Files | *.bmp;*.ico;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.wmf";
  // The dialog starts at the main window's HLDPATH2 with the filter last chosen. Cancelling
  // changes nothing.
  request.FileName = main_.HLDPATH2;
  request.FilterIndex = HLDFILTER_INDEX;
  const auto file = Dialogs().OpenFile(request);
  if (!file) return;
  const int chosen = Dialogs().ChosenFilterIndex();
  plat::TBitmap picture;
  picture.LoadFromFile(*file);
  // Image8 is the working copy the area is selected on, and Image9 keeps an unmarked copy to
  // restore it from.
  Image8->SetBitmap(picture);
  Image9->SetBitmap(picture);
  HLDFILTER_INDEX = chosen;
  // The view takes the picture's size, so its scroll area covers all of it.
  Image8->resize(picture.Width(), picture.Height());
}

void TDrawingsTab::TDrwOnOffBtn3Click() {
  DRAW3_FLG = !DRAW3_FLG;
  ImageOnOff5->SetOn(DRAW3_FLG);
}

void TDrawingsTab::Image8MouseDown(plat::TMouseButton button, float x, float y) {
  // The right button ends area selection.
  if (button == plat::TMouseButton::mbRight) {
    DRAW3_FLG = false;
    ImageOnOff5->SetOn(false);
    return;
  }
  if (!DRAW3_FLG) return;
  MOUSEDOWN_FLG2 = true;
  WKBGNREG2_X = WKENDREG2_X = x;
  WKBGNREG2_Y = WKENDREG2_Y = y;
  // A press while selection is on starts a 1 by 1 area at the press point.
  WKRECT2 = {x, y, x + 1, y + 1};
}

void TDrawingsTab::Image8MouseMove(float x, float y) {
  if (!DRAW3_FLG || !MOUSEDOWN_FLG2) return;
  WKENDREG2_X = x;
  WKENDREG2_Y = y;
  // Each move restores the unmarked picture, so only the current rectangle shows.
  Image8->Bitmap() = Image9->Bitmap();
  // The area from the press to the pointer, whichever way it was dragged.
  WKRECT2 = TRectF{WKBGNREG2_X, WKBGNREG2_Y, x, y}.Normalized();
  {
    plat::TCanvas canvas(Image8->Bitmap());
    LoadCanvasState(canvas);
    canvas.DrawRect(WKRECT2, 1);
  }
  Image8->Changed();
}

void TDrawingsTab::Image8MouseUp(float, float) {
  if (!DRAW3_FLG || !MOUSEDOWN_FLG2) return;
  {
    // The final rectangle stays drawn in Image8's bitmap, which DrawMergeArea copies from.
    plat::TCanvas canvas(Image8->Bitmap());
    LoadCanvasState(canvas);
    canvas.DrawRect(WKRECT2, 1);
  }
  MOUSEDOWN_FLG2 = false;
  Image8->Changed();
}

void TDrawingsTab::Image8Click() {
  // Each click grows the scale by 0.01. Shown at its own size, the view is resized to the scaled
  // picture, rounded up so no partial pixel is cut: 300.4 gives 301.
  Image8->SetScale(Image8->Scale() + 0.01f);
  const TRectF r = Image8->PictureRect();
  if (Image8->WrapMode() == plat::TImageWrapMode::Original && !Image8->Bitmap().IsEmpty()) {
    Image8->resize(static_cast<int>(std::ceil(r.Width())), static_cast<int>(std::ceil(r.Height())));
  }
}

void TDrawingsTab::Image8DblClick() {
  // Toggles between stretched and original size; any other mode goes to Stretch.
  Image8->SetWrapMode(Image8->WrapMode() == plat::TImageWrapMode::Stretch ? plat::TImageWrapMode::Original
                                                                            : plat::TImageWrapMode::Stretch);
}

void TDrawingsTab::Image9DblClick() {
  // Restores Image8 from the unmarked copy, which drops the rectangles drawn on it.
  if (!Image9->Bitmap().IsEmpty()) Image8->SetBitmap(Image9->Bitmap());
}

void TDrawingsTab::TDMergeBtnClick() {
  // The same toggle on DRAW2_FLG as the Shape button, with merge mode and its own icon.
  if (DRAW2_FLG) {
    ImageOnOff4->SetOn(false);
    DRAW_FLG = DRAW2_FLG = false;
    DRAW_MODE.clear();
  } else {
    ResetDrawTools();
    ImageOnOff4->SetOn(true);
    DRAW_FLG = DRAW2_FLG = true;
    DRAW_MODE = u"MERGE";
  }
}

void TDrawingsTab::DrawMergeArea(plat::TCanvas& canvas) {
  // Copies the selected area of Image8 into WKRECT, scaled to the rectangle the press set for
  // merge mode. Without a picture or a selection nothing is drawn.
  if (Image8->Bitmap().IsEmpty() || WKRECT2.IsEmpty()) return;
  canvas.DrawBitmap(Image8->Bitmap(), WKRECT2, WKRECT, 1);
}

// ---------------------------------------------------------------- commands

void TDrawingsTab::DOpenBtnClick() {
  WKFILTER.clear();
  // The filter is rebuilt each time as "label|pattern|" for the first nine of the main window's
  // file types.
  for (int i = 0; i < 9; ++i) {
    WKFILTER += main_.FileTypes.FILELABEL_ARR[static_cast<size_t>(i)] + u"|" +
                main_.FileTypes.FILEFILTR_ARR[static_cast<size_t>(i)] + u"|";
  }
  plat::TFileDialogRequest request;
  request.Title = u"Open Photo Files as Jpg, Png, Gif, etc.";
  request.Filter = WKFILTER;
  const auto file = Dialogs().OpenFile(request);
  if (file) OpenPicture(*file);
}

void TDrawingsTab::OpenPicture(const std::filesystem::path& file) {
  plat::TBitmap picture;
  picture.LoadFromFile(file);  // a picture that cannot be read leaves everything as it was
  Image1->SetBitmap(picture);
  // The trimmed path goes to the status label first, because PictureLoaded takes its paths from
  // that label.
  SetStatus(Trimmed(plat::FromUtf8(file.string())));
  PictureLoaded();
}

void TDrawingsTab::PictureLoaded() {
  // Both the undo copy and the drag base take the loaded picture.
  Image3 = Image1->Bitmap();
  Image6 = Image1->Bitmap();
  if (OnPictureLoaded) OnPictureLoaded(Image1->Bitmap());
  const UString status = StatusText();
  // The main window's three picture paths all come from the status text and are empty when there
  // is no label.
  main_.CURR_PICTURE = status;
  main_.HLDPATH2 = status;
  main_.LAST_PICTURE = status;
}

void TDrawingsTab::DNewBtnClick() {
  // A new 640 by 448 black picture. The status label and undo copy stay as they were, so Add,
  // Print and Undo still refer to the previous picture.
  plat::TBitmap picture(640, 448);
  picture.Clear(plat::TAlphaColors::Black);
  Image1->SetBitmap(picture);
  PictureChanged();
}

void TDrawingsTab::DSavePicBtnClick() {
  WKFILTER.clear();
  for (int i = 0; i < 9; ++i) {
    WKFILTER += main_.FileTypes.FILELABEL_ARR[static_cast<size_t>(i)] + u"|" +
                main_.FileTypes.FILEFILTR_ARR[static_cast<size_t>(i)] + u"|";
  }
  plat::TFileDialogRequest request;
  request.Title = u"Enter Name and Extension to Save Image";
  request.Filter = WKFILTER;
  auto file = Dialogs().SaveFile(request);
  if (!file) return;
  const int chosen = Dialogs().ChosenFilterIndex();
  // A name without a dot gets the chosen filter's extension: filter 5 adds ".PNG". A name with any
  // dot, or a filter outside 1 to 8, is saved as typed.
  if (file->filename().string().find('.') == std::string::npos) {
    static const char* const kExtensions[] = {"JPG", "TIF", "BMP", "ICO", "PNG", "PSD", "WMF", "GIF"};
    if (chosen >= 1 && chosen <= 8) *file += std::string(".") + kExtensions[chosen - 1];
  }
  Image1->Bitmap().SaveToFile(*file);
  // The saved picture becomes what Undo returns to.
  Image3 = Image1->Bitmap();
}

void TDrawingsTab::DUndoBtnClick() {
  // Undo restores the last loaded or saved picture and makes it the drag base.
  Image1->SetBitmap(Image3);
  Image6 = Image3;
}

void TDrawingsTab::RunFilterButton(UStringView code) {
  // The filter's code is stored in FRMEDIT_FLG before the window is shown. CANCEL_FLG is read
  // after the modal window closes.
  FRMEDIT_FLG = UString(code);
  TPictPrmt1& dialog = PictPrmt1();
  dialog.ShowModal();
  if (CANCEL_FLG) return;
  try {
    Image1->SetBitmap(dialog.Image1->Bitmap());
    NeedSave();
    // The next drag starts from the filtered picture.
    PictureChanged();
  } catch (...) {
    // The picture stays as it was.
  }
}

void TDrawingsTab::DAddBtnClick() {
  // The file named on the status label is read again from disk, so edits not yet saved are not
  // inserted.
  const std::filesystem::path file = plat::ToUtf8(StatusText());
  plat::TBitmap picture;
  picture.LoadFromFile(file);
  // The picture's own size, reduced to at most 1400 on its longer side.
  int w = picture.Width(), h = picture.Height();
  // For example, 2800 by 1000 becomes 1400 by 500, and 5000 by 2 becomes 1400 by 1, because the
  // thin side's 0.56 rounds to 1 and is kept at least 1.
  const int longer = std::max(w, h);
  if (longer > kMaxInsertSide) {
    w = std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * kMaxInsertSide / longer)));
    h = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * kMaxInsertSide / longer)));
  }
  main_.RichEditor1().InsertPicture(picture, w, h);
  // A line break follows the picture, then the Documents tab comes to the front.
  main_.RichEditor1().AddText(u"\n\r");
  main_.TabControl1->setCurrentWidget(main_.TabDocuments);
}

void TDrawingsTab::DPrintBtnClick() {
  // The print window gets the file to print through PRINT_PATH.
  main_.PRINT_PATH = StatusText();
  PrintFle1().Execute();
}

void TDrawingsTab::DSendBtnClick() {
  const plat::TBitmap& picture = Image1->Bitmap();
  // An empty picture, or a main window without a share stage, sends nothing.
  if (picture.Width() <= 0 || picture.Height() <= 0 || !main_.LanStage) return;
  main_.LanStage->Image13->SetBitmap(picture);
  // The name sent is CURR_PICTURE from the position InStrRev gives for the last FILE_DELIM2. When
  // that position is not positive, the whole path is sent.
  const int32_t at = TDravix1::InStrRev(main_.CURR_PICTURE, main_.FILE_DELIM2);
  const UString name = at > 0 ? main_.CURR_PICTURE.substr(static_cast<size_t>(at)) : main_.CURR_PICTURE;
  main_.LanStage->Edit13C->setText(plat::ToQString(Trimmed(name)));
  main_.TabControl1->setCurrentWidget(main_.TabShare);
}

void TDrawingsTab::DHelpBtnClick() { main_.ShowHelp(u"Edit_Add_Images.htm"); }

}  // namespace app
