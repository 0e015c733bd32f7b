/*
 * Builds a non-modal options window with Styles, EMail and Backup/Restore tabs that writes the
 * user's choices into the main window object Dravix1 and its settings files. Some controls take
 * effect at once: the style list, the grid-line check boxes and the LAN download folder. The rest
 * apply only when Save is clicked, which copies the fields into Dravix1, stores a new message key
 * as a secret, updates the options file and pairing code, and rebuilds the trees when the grid
 * font colour changed. The first instance registers itself in SetOptions1 and clears it when
 * destroyed. Colour boxes take the colour chosen in ColorPanel4 when clicked.
 */
#include "app/SetOptions.h"

#include <algorithm>

#include <QCheckBox>
#include <QShowEvent>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "app/HelpWin.h"
#include "app/LanShare.h"
#include "app/MailPanel.h"
#include "app/MainWindow.h"
#include "platform/graphics/QtBridge.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"

namespace app {

using plat::UString;

// Points to the first live options window; only that instance clears it again.
TSetOptions1* SetOptions1 = nullptr;

namespace {

// Copies the QColor's alpha, red, green and blue channels into the platform colour type.
plat::TAlphaColor FromQColor(const QColor& c) {
  return plat::MakeAlphaColor(static_cast<uint8_t>(c.alpha()), static_cast<uint8_t>(c.red()),
                              static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

}  // namespace

// ---- colour controls ----

TColorBox::TColorBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
  // Read-only, so a click picks a colour rather than starting an edit.
  setReadOnly(true);
  SetFontColor(plat::TAlphaColors::Black);
}

void TColorBox::SetFontColor(plat::TAlphaColor color) {
  color_ = color;
  QPalette p = palette();
  p.setColor(QPalette::Text, plat::qt::ToQColor(color));
  setPalette(p);
}

void TColorBox::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  // Qt's own press handling runs first; OnClick runs only when it has been set.
  if (OnClick) plat::RunGuarded(OnClick);
}

TColorPanel::TColorPanel(QWidget* parent) : QWidget(parent), button_(new QPushButton(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  SetColor(plat::TAlphaColors::White);
  QObject::connect(button_, &QPushButton::clicked, this, [this] {
    // The alpha channel is offered in the picker; cancelling returns an invalid colour, so the
    // current one is kept.
    QColor chosen = QColorDialog::getColor(plat::qt::ToQColor(color_), this, QString(), QColorDialog::ShowAlphaChannel);
    if (chosen.isValid()) SetColor(FromQColor(chosen));
  });
}

void TColorPanel::SetColor(plat::TAlphaColor color) {
  color_ = color;
  // The colour shows as the button's background, written with HexArgb so the alpha channel is
  // kept.
  button_->setStyleSheet(QString("background-color: %1").arg(plat::qt::ToQColor(color).name(QColor::HexArgb)));
}

// ---- the window ----

const std::array<const char16_t*, 26>& TSetOptions1::StyleNames() {
  // Each of the 26 names starts with a space, which ListBox1ItemClick trims before applying the
  // style.
  static const std::array<const char16_t*, 26> names{
      u" Air.Style",          u" Amakrits.Style",    u" AquaGraphite.style",    u" Blend.Style",
      u" Dark.style",         u" FMX.Platform.iOS.style", u" FMX.Platform.Mac.style", u" FMX.Platform.Win.style",
      u" GoldenGraphite.style", u" iOS.Style",       u" iOSNative.Style",       u" Light.Style",
      u" Mac.Style",          u" MacBlue.Style",     u" MacGraphite.Style",     u" RubyGraphite.style",
      u" Windows7.Style",     u" CoralCrystal.Style", u" CoralDark.Style",      u" EmeraldCrystal.Style",
      u" EmeraldDark.Style",  u" Diamond.Style",     u" Jet.Style",             u" Radiant.Style",
      u" Sterling.Style",     u" Vapor.Style"};
  return names;
}

TSetOptions1::TSetOptions1(QWidget* parent) : QWidget(parent, Qt::Window) {
  // A second window leaves the global pointing at the first.
  if (!SetOptions1) SetOptions1 = this;
  setWindowTitle("Set Dravix Options");
  setAttribute(Qt::WA_QuitOnClose, false);  // closing the main window ends the program
  resize(999, 744);
  auto* root = new QVBoxLayout(this);
  auto* toolBar = new QToolBar(this);
  SaveBtn = new QPushButton("Save", toolBar);
  HelpBtn = new QPushButton("Help", toolBar);
  toolBar->addWidget(SaveBtn);
  auto* spacer = new QWidget(toolBar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolBar->addWidget(spacer);
  toolBar->addWidget(HelpBtn);
  root->addWidget(toolBar);
  TabControl2 = new QTabWidget(this);
  root->addWidget(TabControl2);

  // Styles
  auto* styles = new QWidget(TabControl2);
  auto* stylesLayout = new QVBoxLayout(styles);
  ListBox1 = new QListWidget(styles);
  for (const char16_t* name : StyleNames()) ListBox1->addItem(plat::ToQString(name));
  stylesLayout->addWidget(ListBox1);
  auto* form = new QFormLayout();
  form->setLabelAlignment(Qt::AlignRight);
  Edit34 = new QLineEdit(styles);
  Edit1 = new QLineEdit(styles);
  Edit4 = new QLineEdit(styles);
  form->addRow("Display LAN User Name:", Edit34);
  EditPairingCode = new QLineEdit(styles);
  EditPairingCode->setObjectName("EditPairingCode");
  EditPairingCode->setEchoMode(QLineEdit::Password);
  EditPairingCode->setToolTip("Type the same code on every computer that shares on the LAN");
  CHKSHOWCODE = new QCheckBox("Show", styles);
  auto* codeRow = new QHBoxLayout();
  codeRow->addWidget(EditPairingCode, 1);
  codeRow->addWidget(CHKSHOWCODE);
  form->addRow("LAN Pairing Code:", codeRow);
  form->addRow("LAN File Transfer Download Folder:", Edit1);
  form->addRow("Social Media File Download Folder:", Edit4);
  SpinBox1 = new QDoubleSpinBox(styles);
  SpinBox2 = new QDoubleSpinBox(styles);
  for (QDoubleSpinBox* box : {SpinBox1, SpinBox2}) {
    // Whole numbers from 10 to 1500, with 640 by 480 as the starting image size.
    box->setRange(10, 1500);
    box->setDecimals(0);
  }
  SpinBox1->setValue(640);
  SpinBox2->setValue(480);
  auto* sizes = new QHBoxLayout();
  sizes->addWidget(SpinBox1);
  sizes->addWidget(SpinBox2);
  form->addRow("Image Width and Height in Document:", sizes);
  form->addRow(new QLabel("Click Field Below to Set Schedule Item Colors", styles));
  Edit38 = new TColorBox("Default RTE Editor Font Color", styles);
  Edit39 = new TColorBox("Default Letter Editor Font Color", styles);
  Edit41 = new TColorBox("Tree & Grid Font Color", styles);
  ColorPanel4 = new TColorPanel(styles);
  form->addRow(Edit38);
  form->addRow(Edit39);
  form->addRow(Edit41);
  form->addRow(ColorPanel4);
  CHKHORZLINES = new QCheckBox("Grid Horizontal Lines", styles);
  CHKVERTLINES = new QCheckBox("Grid Vertical Lines", styles);
  form->addRow(CHKHORZLINES);
  form->addRow(CHKVERTLINES);
  stylesLayout->addLayout(form);
  TabControl2->addTab(styles, "Styles");

  // EMail
  auto* mail = new QWidget(TabControl2);
  auto* mailForm = new QFormLayout(mail);
  Edit32 = new QLineEdit(mail);
  mailForm->addRow("From EMail Address:", Edit32);
  mailForm->addRow(new QLabel("To EMail Addresses:", mail));
  // The reference lets each slot of ToEMail receive its own new line edit.
  for (QLineEdit*& box : ToEMail) {
    box = new QLineEdit(mail);
    mailForm->addRow(box);
  }
  CHKTOEMAIL = new QCheckBox("Automatically Fill To EMail Address with above Addresses", mail);
  mailForm->addRow(CHKTOEMAIL);
  EditCipherKey = new QLineEdit(mail);
  EditCipherKey->setEchoMode(QLineEdit::Password);
  EditCipherKey->setMaxLength(32);
  EditCipherKey->setToolTip("The key of the message body Encrypt and Decrypt button: 32 characters, the same in "
                            "every copy that is to read the messages");
  mailForm->addRow("Message Encryption Key:", EditCipherKey);
  // Hidden until ShowSecretsState decides whether there is anything to say.
  SecretsNote = new QLabel(mail);
  SecretsNote->setWordWrap(true);
  SecretsNote->hide();
  mailForm->addRow(SecretsNote);
  TabControl2->addTab(mail, "EMail");

  // Backup/Restore
  auto* backup = new QWidget(TabControl2);
  auto* backupLayout = new QVBoxLayout(backup);
  RDBACKUP = new QRadioButton("Backup Files", backup);
  RDRESTORE = new QRadioButton("Restore Files", backup);
  RDBACKUP->setChecked(true);
  OKBtn2 = new QPushButton("OK", backup);
  Panel3 = new QWidget(backup);
  auto* panelLayout = new QHBoxLayout(Panel3);
  Label7 = new QLabel("Copy Files", Panel3);
  Label7->setAlignment(Qt::AlignCenter);
  panelLayout->addWidget(Label7);
  Panel3->hide();
  for (QWidget* w : {static_cast<QWidget*>(RDBACKUP), static_cast<QWidget*>(RDRESTORE),
                     static_cast<QWidget*>(OKBtn2), Panel3})
    backupLayout->addWidget(w);
  backupLayout->addStretch();
  TabControl2->addTab(backup, "Backup/Restore");

  // Handlers
  connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ListBox1ItemClick(item); });
  // The grid-line flags change in Dravix1 at once, without waiting for Save, and nothing happens
  // while Dravix1 is null.
  connect(CHKHORZLINES, &QCheckBox::toggled, this, [](bool on) {
    if (Dravix1) Dravix1->HGRIDLINES_FLG = on;
  });
  connect(CHKVERTLINES, &QCheckBox::toggled, this, [](bool on) {
    if (Dravix1) Dravix1->VGRIDLINES_FLG = on;
  });
  // The LAN download folder is likewise copied to Dravix1 on every keystroke.
  connect(Edit1, &QLineEdit::textChanged, this, [](const QString& text) {
    if (Dravix1) Dravix1->SAVETOFLDR = plat::FromQString(text);
  });
  connect(CHKSHOWCODE, &QCheckBox::toggled, this, [this](bool on) {
    EditPairingCode->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
  });
  // Each box is captured by its lambda, so a click recolours the box that was clicked.
  for (TColorBox* box : {Edit38, Edit39, Edit41}) box->OnClick = [this, box] { ColorBoxClick(box); };
  // The filter turns double-clicks on either folder box into a folder picker.
  Edit1->installEventFilter(this);
  Edit4->installEventFilter(this);
  connect(SaveBtn, &QPushButton::clicked, this, [this] { plat::RunGuarded([this] { SaveBtnClick(); }); });
  connect(OKBtn2, &QPushButton::clicked, this, [this] { plat::RunGuarded([this] { OKBtn2Click(); }); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { plat::RunGuarded([this] { HelpBtnClick(); }); });
}

TSetOptions1::~TSetOptions1() {
  if (SetOptions1 == this) SetOptions1 = nullptr;
}

bool TSetOptions1::eventFilter(QObject* watched, QEvent* event) {
  // The double-click event is still passed on to QWidget after the picker runs.
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == Edit1) plat::RunGuarded([this] { Edit1DblClick(); });
    if (watched == Edit4) plat::RunGuarded([this] { Edit4DblClick(); });
  }
  return QWidget::eventFilter(watched, event);
}

// The key and keyring state are re-read each time the window is shown.
void TSetOptions1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  plat::RunGuarded([this] { ShowSecretsState(); });
}

void TSetOptions1::ShowSecretsState() {
  if (!Dravix1) return;
  TAppSettings settings(Dravix1->ConfigFile(u"Settings.ini"));
  // Only whether a key is stored is read; the key itself is never shown in the field.
  const bool keySet = !settings.Secret(kMailSettingsSection, kBodyCipherKeyName, u"").empty();
  settings.Save();
  EditCipherKey->setPlaceholderText(keySet ? "(a key is set; type a new one to replace it)" : "(no key set)");
  const bool locked = settings.KeyringLocked();
  // The note shows the locked-keyring message, nothing when the keyring is in use, the
  // missing-keyring message, or otherwise where secrets are kept on disk.
  SecretsNote->setText(locked                      ? plat::ToQString(KeyringLockedMessage())
                       : settings.UsesKeyring()    ? QString()
                       : settings.KeyringMissing() ? plat::ToQString(KeyringMissingMessage())
                                                   : "No desktop keyring answered: passwords and keys are kept in " +
                                                         QString::fromStdString(settings.FileName().string()) +
                                                         " and the e-mail account file, readable only by you.");
  // The note is visible only when the keyring is locked or not in use.
  SecretsNote->setVisible(locked || !settings.UsesKeyring());
}

void TSetOptions1::ListBox1ItemClick(QListWidgetItem* item) {
  if (!item || !Dravix1) return;
  // Trimmed, because each list entry starts with a space.
  UString name = plat::Trim(plat::FromQString(item->text()));
  try {
    Dravix1->ApplyStyleFile(name);
  } catch (...) {
    // A style that cannot be applied leaves the current one.
  }
  // The name is stored even when applying the style failed.
  Dravix1->STYLE_NAME = name;
}

void TSetOptions1::ColorBoxClick(TColorBox* box) { box->SetFontColor(ColorPanel4->Color()); }

// Uses an open-file dialog as a folder picker with the file name "a" suggested. When a delimiter
// is found (p above zero), the name is cut to its first p characters, the folder part; otherwise
// the whole chosen path is kept.
void TSetOptions1::PickFolderInto(QLineEdit* box) {
  plat::TFileDialogRequest request;
  request.Title = u"Find Folder and Click Open";
  request.FileName = u"a";
  auto chosen = plat::TApplication::Instance()->Dialogs().OpenFile(request);
  if (!chosen) return;
  UString name = plat::FromUtf8(chosen->string());
  // Without a main window, '/' serves as the delimiter.
  int32_t p = TDravix1::InStrRev(name, Dravix1 ? Dravix1->FILE_DELIM2 : u'/');
  if (p > 0) name = plat::Copy(name, 1, p);
  box->setText(plat::ToQString(name));
}

void TSetOptions1::Edit1DblClick() { PickFolderInto(Edit1); }

void TSetOptions1::Edit4DblClick() { PickFolderInto(Edit4); }

void TSetOptions1::SaveBtnClick() {
  // Dravix1 must be set before Save is clicked.
  TDravix1& main = *Dravix1;
  main.SAVETOFLDR = plat::FromQString(Edit1->text());
  main.DWNLDPICTPATH = plat::FromQString(Edit4->text());
  main.LOCAL_USER = plat::FromQString(Edit34->text());
  main.WKDWNLD_PATH = main.DWNLDPICTPATH;
  main.FROM_EMAIL = plat::FromQString(Edit32->text());
  main.USETOEMAIL_FLG = CHKTOEMAIL->isChecked();
  const UString key = plat::FromQString(EditCipherKey->text());
  // An empty key field leaves the stored key unchanged.
  if (!key.empty()) {
    // The key must be exactly 32 characters from '!' to '~'. A bad key throws after the fields
    // above are already copied into Dravix1, but before the options file is updated.
    const bool printable = std::all_of(key.begin(), key.end(), [](char16_t c) { return c > u' ' && c < 0x7f; });
    if (key.size() != 32 || !printable)
      throw plat::Exception(u"The message encryption key must be 32 characters: letters, digits and marks, no blanks.");
    TAppSettings settings(main.ConfigFile(u"Settings.ini"));
    settings.SetSecret(kMailSettingsSection, kBodyCipherKeyName, key);
    settings.Save();
    // The field is cleared so the key stays hidden, and the placeholder then reports that a key is
    // set.
    EditCipherKey->clear();
    ShowSecretsState();
  }
  main.UpDateOptionsFile();
  const UString code = plat::FromQString(EditPairingCode->text());
  // The pairing code changes only when it differs; a reported failure is shown as an error, and
  // Save continues.
  if (code != main.LanShare().PairingCode()) {
    const UString fault = main.LanShare().SetPairingCode(code);
    if (!fault.empty()) plat::TApplication::Instance()->Dialogs().ShowMessage(fault, plat::TMsgDlgType::mtError);
  }
  // The trees are rebuilt only when the colour actually changed.
  if (Edit41->FontColor() != main.GRIDFONT_COLOR) {
    // The trees are rebuilt in the new colour.
    main.GRIDFONT_COLOR = Edit41->FontColor();
    main.OpenDataFile3();
    main.AddFavoritestoGroups();
  }
}

void TSetOptions1::HelpBtnClick() {
  if (Dravix1) THelpWin1::ShowModal(*Dravix1, this, u"setting_dravix_options.htm");
}

// Backup asks for a save target and Restore for a .CDS file. Only the folder of the chosen path is
// kept, in WKFOLDER, without its trailing delimiter, or the whole name if it has no delimiter.
void TSetOptions1::OKBtn2Click() {
  TDravix1& main = *Dravix1;
  auto& dialogs = plat::TApplication::Instance()->Dialogs();
  bool backup = RDBACKUP->isChecked();
  plat::TFileDialogRequest request;
  std::optional<std::filesystem::path> chosen;
  if (backup) {
    request.FileName = u"Backup.d";
    chosen = dialogs.SaveFile(request);
  } else {
    request.Filter = u"CDS Files|*.CDS";
    request.FileName = u"Restore.d";
    chosen = dialogs.OpenFile(request);
  }
  if (!chosen) return;
  UString name = plat::FromUtf8(chosen->string());
  int32_t p = TDravix1::InStrRev(name, main.FILE_DELIM2);
  main.WKFOLDER = p > 0 ? plat::Copy(name, 1, p - 1) : name;
  Panel3->show();
  // repaint draws the panel at once, so "Copy Files" shows before the copy starts.
  Panel3->repaint();
  if (backup) {
    main.BackupDatabase();
    Label7->setText(" Files Copied.");
  } else {
    main.RestoreDatabase();
    Label7->setText(" Files Restored.");
  }
}

}  // namespace app
