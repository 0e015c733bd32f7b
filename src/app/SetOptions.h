#pragma once
// The options window TSetOptions1: style, user name, download folders, image
// size, default colours, grid lines, default e-mail addresses, the LAN
// pairing code, and backup or restore of the data files. It holds no model of its own: the main window
// fills its controls from Options.cds and reads them back when it saves.

#include <QLineEdit>
#include <QWidget>

#include <array>
#include <functional>

#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/UString.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace app {

// A read-only box whose font colour is a setting; clicking it runs OnClick.
class TColorBox : public QLineEdit {
 public:
  TColorBox(const QString& text, QWidget* parent);
  plat::TAlphaColor FontColor() const { return color_; }
  void SetFontColor(plat::TAlphaColor color);
  std::function<void()> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  plat::TAlphaColor color_ = plat::TAlphaColors::Black;
};

// The colour the colour boxes take when clicked; a button that opens a picker.
class TColorPanel : public QWidget {
 public:
  explicit TColorPanel(QWidget* parent);
  plat::TAlphaColor Color() const { return color_; }
  void SetColor(plat::TAlphaColor color);

 private:
  QPushButton* button_;
  plat::TAlphaColor color_ = plat::TAlphaColors::White;
};

class TSetOptions1 : public QWidget {
 public:
  explicit TSetOptions1(QWidget* parent = nullptr);
  ~TSetOptions1() override;

  // The 26 style names, each with its leading blank, as the list shows them.
  static const std::array<const char16_t*, 26>& StyleNames();

  QPushButton *SaveBtn, *HelpBtn;
  QTabWidget* TabControl2;
  QListWidget* ListBox1;
  QLineEdit *Edit34, *Edit1, *Edit4, *Edit32;
  // The LAN pairing code: hidden unless CHKSHOWCODE is ticked; Save stores
  // a changed one.
  QLineEdit* EditPairingCode;
  QCheckBox* CHKSHOWCODE;
  std::array<QLineEdit*, 10> ToEMail;  // Edit22 to Edit31
  QDoubleSpinBox *SpinBox1, *SpinBox2;
  TColorBox *Edit38, *Edit39, *Edit41;
  TColorPanel* ColorPanel4;
  QCheckBox *CHKHORZLINES, *CHKVERTLINES, *CHKTOEMAIL;
  // The message encryption key: typed here and saved as a secret; the box
  // never shows a stored key, its placeholder says whether one is set.
  QLineEdit* EditCipherKey;
  // Shown when no desktop keyring answers: where passwords and keys are kept.
  QLabel* SecretsNote;
  QRadioButton *RDBACKUP, *RDRESTORE;
  QPushButton* OKBtn2;
  QWidget* Panel3;
  QLabel* Label7;

  // Handlers, as the controls run them.
  void ListBox1ItemClick(QListWidgetItem* item);
  void ColorBoxClick(TColorBox* box);
  void Edit1DblClick();
  void Edit4DblClick();
  void SaveBtnClick();
  void OKBtn2Click();
  void HelpBtnClick();
  // Shows whether a key is set and where secrets are kept.
  void ShowSecretsState();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void PickFolderInto(QLineEdit* box);
};

// The options window of the running program.
extern TSetOptions1* SetOptions1;

}  // namespace app
