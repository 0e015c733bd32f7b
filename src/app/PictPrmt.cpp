/*
 * Shows one picture filter on a preview, driven by a table row chosen by the drawings tab's
 * FRMEDIT_FLG code. TTrackBar maps its 0–1000 integer positions onto a real range and runs
 * OnChange when the real value changes. Each change re-applies the filter to a fresh copy of the
 * tab's picture. ShowModal runs FormShow before the modal loop, and FormShow sets the tab's
 * CANCEL_FLG. Only OK clears that flag and calls NeedSave, so any other way of closing leaves it
 * set.
 */
#include "app/PictPrmt.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "app/DrawingsTab.h"
#include "app/MainWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtText.h"

namespace app {

using plat::UString;
using plat::UStringView;

// When set, this hook runs in place of exec(), so the dialog never blocks.
std::function<void(TPictPrmt1&)> TPictPrmt1::ModalScript;

namespace {

constexpr int kSteps = 1000;

// Each row gives code, label, filter name, parameter index, minimum, maximum and starting value.
// Invert has index -1 because it has no parameter.
const TFilterChoice kChoices[] = {
    {u"B", u"BrightNess", u"Contrast", 0, -1, 1, 0},
    {u"C", u"Contrast", u"Contrast", 1, 0, 2, 1},
    {u"H", u"Hue", u"HueAdjust", 0, -1, 1, 0},
    {u"I", u"Invert", u"Invert", -1, 0, 1, 0},
    {u"E", u"Emboss", u"EmBoss", 0, 0, 1, 0},
    {u"D", u"PaperSketch", u"PaperSketch", 0, 0.6f, 10, 0.6f},
    {u"P", u"PencilStroke", u"PencilStroke", 0, 1, 19, 1},
    {u"T", u"Toon", u"Toon", 0, 3, 15, 3},
};

}  // namespace

const TFilterChoice* FilterChoice(UStringView code) {
  for (const TFilterChoice& c : kChoices) {
    if (c.Code == code) return &c;
  }
  return nullptr;
}

// ---------------------------------------------------------------- track bar

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(0, kSteps);
  connect(this, &QSlider::valueChanged, this, [this](int pos) {
    // For example, in the range 0.6 to 10, position 500 gives 0.6 + 9.4 × 0.5 = 5.3.
    const float v = min_ + (max_ - min_) * static_cast<float>(pos) / kSteps;
    if (v == value_) return;
    value_ = v;
    if (OnChange) OnChange();
  });
}

void TTrackBar::Place() {
  // Blocking valueChanged keeps the rounded position from being turned back into value_ and firing
  // OnChange again.
  const QSignalBlocker block(this);
  const float span = max_ - min_;
  // For example, 5.3 in 0.6 to 10 gives 4.7 / 9.4 × 1000 = 500. An empty range puts the slider at
  // 0.
  setSliderPosition(span > 0 ? static_cast<int>(std::lround((value_ - min_) / span * kSteps)) : 0);
}

void TTrackBar::SetMin(float v) {
  min_ = v;
  // If the new minimum exceeds the maximum, the maximum is raised to match. The value is then
  // re-clamped, and that may run OnChange.
  if (max_ < min_) max_ = min_;
  SetValue(value_);
  // Place is called here because SetValue returns early without placing the slider when the value
  // is unchanged.
  Place();
}

void TTrackBar::SetMax(float v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  SetValue(value_);
  Place();
}

void TTrackBar::SetValue(float v) {
  // For example, the default value 0 becomes 1 when the range is 1 to 19.
  v = std::clamp(v, min_, max_);
  if (v == value_) return;
  value_ = v;
  Place();
  if (OnChange) OnChange();
}

// ---------------------------------------------------------------- dialog

TPictPrmt1::TPictPrmt1(TDrawingsTab& tab, QWidget* parent) : QDialog(parent), tab_(tab) {
  setFixedSize(320, 186);
  Image1 = new plat::TImageView(this);
  Image1->setGeometry(42, 8, 241, 103);
  TrackBar1 = new TTrackBar(this);
  TrackBar1->setGeometry(52, 114, 219, 19);
  Label1 = new QLabel(this);
  Label1->setGeometry(52, 130, 221, 15);
  Label1->setAlignment(Qt::AlignCenter);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setToolTip("Select");
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setToolTip("Close Window");
  HelpBtn = new QPushButton("Help", this);
  OKBtn->setGeometry(16, 148, 56, 22);
  CancelBtn->setGeometry(138, 148, 56, 22);
  HelpBtn->setGeometry(252, 148, 56, 22);
  TrackBar1->OnChange = [this] { TrackBar1Change(); };
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

TPictPrmt1::~TPictPrmt1() = default;

void TPictPrmt1::ShowModal() {
  FormShow();
  if (ModalScript) {
    ModalScript(*this);
    return;
  }
  exec();
}

void TPictPrmt1::ApplyInvert() {
  try {
    Filter = plat::TFilterManager::FilterByName(u"Invert");
    Rec = Filter->FilterAttr();
    Filter->SetFilterValuesAsBitmap(u"Input", Image1->Bitmap());
    Image1->SetBitmap(Filter->GetFilterValuesAsBitmap(u"output"));
  } catch (...) {
    // The preview keeps what it holds.
  }
}

void TPictPrmt1::FormShow() {
  tab_.CANCEL_FLG = true;
  TrackBar1->setVisible(true);
  // An unknown code leaves the label and the slider as they were.
  if (const TFilterChoice* c = FilterChoice(tab_.FRMEDIT_FLG)) {
    Label1->setText(plat::ToQString(c->Label));
    TrackBar1->SetMin(c->Min);
    TrackBar1->SetMax(c->Max);
    TrackBar1->SetValue(c->Start);
  }
  // The preview starts from the tab's own picture.
  Image1->SetBitmap(tab_.Image1->Bitmap());
  if (tab_.FRMEDIT_FLG == u"I") {
    TrackBar1->setVisible(false);
    // Invert has nothing to adjust, so the slider is hidden and the filter is applied once.
    ApplyInvert();
  }
  setWindowTitle("Photo Settings - " + Label1->text());
}

void TPictPrmt1::TrackBar1Change() {
  try {
    // The filter is always applied to the tab's original picture, so slider moves do not stack
    // effects.
    Image1->SetBitmap(tab_.Image1->Bitmap());
    const TFilterChoice* c = FilterChoice(tab_.FRMEDIT_FLG);
    if (!c) return;
    if (c->Parameter < 0) {
      ApplyInvert();
      return;
    }
    Filter = plat::TFilterManager::FilterByName(c->FilterName);
    Rec = plat::TFilterManager::FilterAttr(c->FilterName);
    // at() throws when the filter has fewer parameters than the index; the catch below then leaves
    // the preview unchanged.
    Filter->SetFilterValuesAsFloat(Rec.Values.at(static_cast<size_t>(c->Parameter)).Name, TrackBar1->Value());
    Filter->SetFilterValuesAsBitmap(u"Input", Image1->Bitmap());
    Image1->SetBitmap(Filter->GetFilterValuesAsBitmap(u"output"));
  } catch (...) {
    // A filter that cannot run leaves the preview as it is.
  }
}

void TPictPrmt1::OKBtnClick() {
  tab_.CANCEL_FLG = false;
  tab_.NeedSave();
  accept();
}

void TPictPrmt1::CancelBtnClick() { reject(); }

}  // namespace app
