#pragma once
// The picture filter dialog "Photo Settings": one filter effect, chosen by
// the drawings tab's one-letter code, shown on a preview of the tab's picture
// with one slider for its main parameter.

#include <QDialog>
#include <QSlider>
#include <functional>
#include <memory>

#include "platform/graphics/ImageFilters.h"
#include "platform/rtl/UString.h"
#include "platform/ui/ImageView.h"

class QLabel;
class QPushButton;

namespace app {

class TDrawingsTab;

// A slider over a range of real numbers (1000 steps).
class TTrackBar : public QSlider {
 public:
  explicit TTrackBar(QWidget* parent);
  float Min() const { return min_; }
  float Max() const { return max_; }
  float Value() const { return value_; }
  void SetMin(float v);
  void SetMax(float v);
  // Clamps into the range; runs OnChange when the value changes.
  void SetValue(float v);
  std::function<void()> OnChange;

 private:
  void Place();
  float min_ = 0, max_ = 10, value_ = 0;
};

// One row of the filter table.
struct TFilterChoice {
  plat::UString Code, Label, FilterName;
  int Parameter;  // 0-based position in the filter's parameters; -1 for none
  float Min, Max, Start;
};
// The row for a code ("B", "C", "H", "I", "E", "D", "P", "T"); null for others.
const TFilterChoice* FilterChoice(plat::UStringView code);

class TPictPrmt1 : public QDialog {
 public:
  explicit TPictPrmt1(TDrawingsTab& tab, QWidget* parent = nullptr);
  ~TPictPrmt1() override;

  std::unique_ptr<plat::TFilter> Filter;
  plat::TFilterRec Rec;
  plat::TImageView* Image1 = nullptr;  // the preview
  TTrackBar* TrackBar1 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;

  // Shows the dialog modally for the tab's FRMEDIT_FLG.
  void ShowModal();
  // Tests: runs in place of the modal loop, after FormShow.
  static std::function<void(TPictPrmt1&)> ModalScript;

  void FormShow();
  void TrackBar1Change();
  void OKBtnClick();
  void CancelBtnClick();

 private:
  void ApplyInvert();

  TDrawingsTab& tab_;
};

}  // namespace app
