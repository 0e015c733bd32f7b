// The options record: defaults, reading it at show, writing it from the
// options window and at close.

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>

#include "app/DataFiles.h"
#include "app/AppCommon.h"
#include "app/DocumentEditor.h"
#include "app/MainWindow.h"
#include "app/SetOptions.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Math.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"

namespace app {

namespace fs = std::filesystem;
using plat::UString;

namespace {

// Present only asks whether the field holds a value; NonEmpty also turns down an empty text, so a
// blank text stored in the record leaves the current value in place.
bool Present(const plat::TClientDataSet& ds, int32_t field) { return !ds.IsNull(field); }
bool NonEmpty(const plat::TClientDataSet& ds, int32_t field) { return !ds.IsNull(field) && !ds.AsString(field).empty(); }

// Colours are stored as the non-negative number of their 32 bits and read
// back from the low 32 bits.
plat::TAlphaColor ColorOf(const plat::TClientDataSet& ds, int32_t field) {
  // Only the low 32 bits are kept: a stored 4278190080 (0xFF000000) comes back unchanged, and any
  // bits above bit 31 are dropped.
  return static_cast<plat::TAlphaColor>(static_cast<uint64_t>(ds.AsInteger(field)) & 0xFFFFFFFFu);
}

}  // namespace

// Only the style, the window rectangle and the last picture are reset here; every other option
// keeps the value it already has until the record is read.
void TDravix1::SetDefaultOptions() {
  STYLE_NAME = u"Air.Style";
  WINLEFT = 100;
  WINTOP = 100;
  WINHEIGHT = 755;
  WINWIDTH = 1350;
  LAST_PICTURE.clear();
}

// Returns false for an empty name, a missing file or one that cannot be opened, and the current
// style sheet then stays. The name is added straight onto STYLE_PATH, so STYLE_PATH must carry its
// own trailing separator.
bool TDravix1::ApplyStyleFile(plat::UStringView name) {
  if (name.empty()) return false;
  QFile file(plat::ToQString(STYLE_PATH + UString(name)));
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return false;
  qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
  return true;
}

// An active dataset is left as it is, on its current record. The file name is bound before
// opening, so a later Close or SaveToBoundFile writes to that file.
void TDravix1::OpenOptionsDataSet() {
  plat::TClientDataSet& ds = ClientDataSet7;
  if (ds.Active()) return;
  fs::path path = ConfigFile(kOptionsFile);
  ds.SetFileName(path);
  ds.SetFileMode(kDataFileMode);
  // An existing file must open and match OptionsFields. A missing file gets an empty dataset built
  // from those fields.
  if (fs::exists(path)) {
    try {
      ds.Open();
      CheckFields(ds, OptionsFields());
    } catch (...) {
      // Keep the file as it is: nothing is written back to it this run.
      ds.SetFileName({});
      ds.Close();
      // Setting this flag makes SaveWindowOptions write nothing for the rest of the run. The
      // exception is then rethrown for the caller to report.
      optionsFileFaulty_ = true;
      throw;
    }
  } else {
    ds.FieldDefs() = OptionsFields();
    ds.CreateDataSet();
  }
  // First then moves to the lowest ID, which is the record that every reader and writer here uses.
  ds.SetIndexFieldNames(u"ID");
}

// Each value is taken only when the record holds it, so any missing field keeps its default. With
// no options dialog, only the main window's own values are read.
void TDravix1::LoadOptionsFile() {
  plat::TClientDataSet& ds = ClientDataSet7;
  TSetOptions1* dialog = SetOptions1;
  // This is checked before opening, because OpenOptionsDataSet creates the dataset when the file
  // is missing.
  bool existed = fs::exists(ConfigFile(kOptionsFile));
  try {
    OpenOptionsDataSet();
  } catch (const plat::Exception& e) {
    plat::TApplication::Instance()->Dialogs().ShowMessage(e.Message() + kDataFileLeftUnchanged,
                                                          plat::TMsgDlgType::mtError);
    return;  // the defaults stay
  }
  // On this path the dialog, the grid colour and the grid hooks are not set from the defaults.
  if (!existed) {
    ds.Close();  // writes the empty file
    return;
  }
  if (!ds.IsEmpty()) {
    ds.First();
    if (NonEmpty(ds, ofStyle)) STYLE_NAME = ds.AsString(ofStyle);
    ApplyStyleFile(STYLE_NAME);
    // The window moves only when all four numbers are stored, so a partly stored rectangle never
    // mixes with the defaults.
    if (Present(ds, ofLeft) && Present(ds, ofTop) && Present(ds, ofHeight) && Present(ds, ofWidth)) {
      WINLEFT = static_cast<int32_t>(ds.AsInteger(ofLeft));
      WINTOP = static_cast<int32_t>(ds.AsInteger(ofTop));
      WINHEIGHT = static_cast<int32_t>(ds.AsInteger(ofHeight));
      WINWIDTH = static_cast<int32_t>(ds.AsInteger(ofWidth));
      setGeometry(WINLEFT, WINTOP, WINWIDTH, WINHEIGHT);
    }
    if (Present(ds, ofUseHGrid)) HGRIDLINES_FLG = ds.AsBoolean(ofUseHGrid);
    if (Present(ds, ofUseVGrid)) VGRIDLINES_FLG = ds.AsBoolean(ofUseVGrid);
    if (dialog) {
      if (NonEmpty(ds, ofFromEMail)) dialog->Edit32->setText(plat::ToQString(ds.AsString(ofFromEMail)));
      // The ten recipient addresses sit in consecutive fields starting at ofToEMail1, so
      // ofToEMail1 + i is the i-th address.
      for (int32_t i = 0; i < 10; ++i)
        if (NonEmpty(ds, ofToEMail1 + i)) dialog->ToEMail[i]->setText(plat::ToQString(ds.AsString(ofToEMail1 + i)));
    }
    if (Present(ds, ofUseToEMail)) USETOEMAIL_FLG = ds.AsBoolean(ofUseToEMail);
    if (dialog) {
      if (Present(ds, ofImageWidth)) dialog->SpinBox1->setValue(static_cast<double>(ds.AsInteger(ofImageWidth)));
      if (Present(ds, ofImageHeight)) dialog->SpinBox2->setValue(static_cast<double>(ds.AsInteger(ofImageHeight)));
      if (Present(ds, ofRTEColor)) dialog->Edit38->SetFontColor(ColorOf(ds, ofRTEColor));
      if (Present(ds, ofGridFontClr)) dialog->Edit41->SetFontColor(ColorOf(ds, ofGridFontClr));
      if (Present(ds, ofLetterColor)) dialog->Edit39->SetFontColor(ColorOf(ds, ofLetterColor));
    }
    if (NonEmpty(ds, ofCloudTrnpath)) WKDWNLD_PATH = ds.AsString(ofCloudTrnpath);
    if (NonEmpty(ds, ofLANFileDwnPath)) SAVETOFLDR = ds.AsString(ofLANFileDwnPath);
    if (NonEmpty(ds, ofLastPhoto)) LAST_PICTURE = ds.AsString(ofLastPhoto);
    if (NonEmpty(ds, ofLocalUser)) LOCAL_USER = ds.AsString(ofLocalUser);
    ds.Close();
  }
  // These fields are filled whether or not a record was read, so they show either the stored
  // values or the defaults.
  if (dialog) {
    dialog->Edit34->setText(plat::ToQString(LOCAL_USER));
    dialog->Edit1->setText(plat::ToQString(SAVETOFLDR));
    dialog->Edit4->setText(plat::ToQString(WKDWNLD_PATH));
  }
  // Without a folder in the options the download folder stays DownLoads.
  if (!WKDWNLD_PATH.empty()) DWNLDPICTPATH = WKDWNLD_PATH;
  if (dialog) {
    dialog->CHKHORZLINES->setChecked(HGRIDLINES_FLG);
    dialog->CHKVERTLINES->setChecked(VGRIDLINES_FLG);
    dialog->CHKTOEMAIL->setChecked(USETOEMAIL_FLG);
    // GRIDFONT_COLOR is read from the dialog only after the stored colour has been loaded into it.
    // BuildGroupTrees uses it as the text colour of the catalogue trees.
    GRIDFONT_COLOR = dialog->Edit41->FontColor();
    RichEditor1().SetFontColor(dialog->Edit38->FontColor());
  }
  if (Hooks.ApplyGridOptions) Hooks.ApplyGridOptions();
}

// Writes every option into the first record, appending one when the dataset is empty, and saves it
// to the file. An exception from OpenOptionsDataSet reaches the caller. The sender address is
// taken from FROM_EMAIL, not from the dialog's edit.
void TDravix1::UpDateOptionsFile() {
  plat::TClientDataSet& ds = ClientDataSet7;
  TSetOptions1* dialog = SetOptions1;
  OpenOptionsDataSet();
  if (ds.IsEmpty()) {
    ds.Append();
  } else {
    ds.First();
    ds.Edit();
  }
  ds.SetValue(ofStyle, STYLE_NAME);
  ds.SetValue(ofUseHGrid, HGRIDLINES_FLG);
  ds.SetValue(ofUseVGrid, VGRIDLINES_FLG);
  ds.SetValue(ofFromEMail, FROM_EMAIL);
  ds.SetValue(ofUseToEMail, USETOEMAIL_FLG);
  // Without the dialog, the recipients, the image size and the colours keep what the record held,
  // which is null on a freshly appended record.
  if (dialog) {
    for (int32_t i = 0; i < 10; ++i) ds.SetValue(ofToEMail1 + i, plat::FromQString(dialog->ToEMail[i]->text()));
    // The image size is stored as whole numbers, because LoadOptionsFile reads it back with
    // AsInteger.
    ds.SetValue(ofImageWidth, plat::Round(dialog->SpinBox1->value()));
    ds.SetValue(ofImageHeight, plat::Round(dialog->SpinBox2->value()));
    // Each colour is widened to int64 from its 32 bits, so it stays non-negative and matches
    // ColorOf.
    ds.SetValue(ofRTEColor, static_cast<int64_t>(dialog->Edit38->FontColor()));
    ds.SetValue(ofGridFontClr, static_cast<int64_t>(dialog->Edit41->FontColor()));
    ds.SetValue(ofLetterColor, static_cast<int64_t>(dialog->Edit39->FontColor()));
  }
  ds.SetValue(ofCloudTrnpath, WKDWNLD_PATH);
  ds.SetValue(ofLANFileDwnPath, SAVETOFLDR);
  ds.SetValue(ofLastPhoto, LAST_PICTURE);
  ds.SetValue(ofLocalUser, LOCAL_USER);
  ds.SetValue(ofLeft, int64_t{WINLEFT});
  ds.SetValue(ofTop, int64_t{WINTOP});
  ds.SetValue(ofHeight, int64_t{WINHEIGHT});
  ds.SetValue(ofWidth, int64_t{WINWIDTH});
  ds.SetValue(ofLastUpdated, plat::FormatDateTime(u"yyyy-mm-dd hh:nn:ss", plat::Now()));
  ds.Post();
  ds.SaveToBoundFile();
}

// Only the window rectangle, the last picture and the local user are updated. When the file is
// missing, an empty file is written and no record is added.
void TDravix1::SaveWindowOptions() {
  if (optionsFileFaulty_) return;  // reported at start; the file stays as it is
  plat::TClientDataSet& ds = ClientDataSet7;
  if (!fs::exists(ConfigFile(kOptionsFile))) {
    OpenOptionsDataSet();
    ds.Close();  // an empty file, no record
    return;
  }
  OpenOptionsDataSet();
  // Nothing is appended here; UpDateOptionsFile is what creates the record.
  if (!ds.IsEmpty()) {
    ds.First();
    ds.Edit();
    ds.SetValue(ofLeft, int64_t{WINLEFT});
    ds.SetValue(ofTop, int64_t{WINTOP});
    ds.SetValue(ofHeight, int64_t{WINHEIGHT});
    ds.SetValue(ofWidth, int64_t{WINWIDTH});
    ds.SetValue(ofLastPhoto, LAST_PICTURE);
    ds.SetValue(ofLocalUser, LOCAL_USER);
    ds.Post();
  }
  // Written when the dataset closes as the program ends.
}

}  // namespace app
