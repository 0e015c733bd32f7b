#pragma once
// The main window TDravix1: its life cycle (create, show, close), the state
// the other windows read and write, the data files it owns, the options
// record and the backup and restore of the data files.

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/AppPaths.h"
#include "app/FileTypeTables.h"
#include "app/PasswordTables.h"
#include "platform/data/ClientDataSet.h"
#include "platform/graphics/AlphaColor.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/UString.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace plat {
class IDialogService;
struct TTetheringSettings;
class TTextListModel;
class TTextRows;
class TTree;
}

namespace app {

class TDocumentEditor;
class TDocumentsTab;
class THelpWin1;
class TDBLogin1;
class TDrawingsTab;
class TEMailAddr1;
class TEMailSet1;
class TMailPanelView;
class TCloudStoragePage;
class TCloudPhotos;
class TGroup1;
class TLanStage;
class TLanShare;
class TOrganize1;
class TSpreadSheetsTab;

// Start-up steps that belong to the tabs and dialogs of later work; each is
// skipped while it is empty.
struct TShellHooks {
  std::function<void()> LoadFirstMailAccount;  // after EMailCfg.cds is open and on its first record
  // Opens a spreadsheet or database file of the catalogue in the grid.
  std::function<void(const plat::UString& path)> OpenGridFile;
  std::function<void()> ApplyGridOptions;      // grid lines and font colour into the database grids
};

// A named bitmap of the icon cache.
struct TBitmapItem {
  plat::UString Name;
  plat::TBitmap Bitmap;
};

// What the window is started with; tests pin the caption's number.
struct TMainWindowSetup {
  TAppPaths Paths;
  // A number from 0 to 149 for the caption; a seeded generator by default.
  std::function<int()> CaptionNumber;
  TShellHooks Hooks;
  // Changes the LAN exchange's settings after they are read from
  // Settings.ini; tests keep it on loopback with this.
  std::function<void(plat::TTetheringSettings&)> AdjustTethering;
};

class TDravix1 : public QMainWindow {
 public:
  // Runs FormCreate. Needs a plat::TApplication for its dialogs.
  explicit TDravix1(TMainWindowSetup setup, QWidget* parent = nullptr);
  ~TDravix1() override;

  TShellHooks Hooks;

  // ---- state other windows read and write ----
  plat::UString ROOTPATH;      // data folder, no trailing delimiter
  plat::UString CONFIGPATH;    // settings folder, no trailing delimiter
  plat::UString FILE_DELIM = u"/";
  char16_t FILE_DELIM2 = u'/';
  plat::UString HELPPATH, STYLE_PATH, DWNLDPICTPATH, HLDCAPTION;
  // The file of each tab (documents, drawings, spreadsheets, sharing),
  // shown on the status bar when its tab comes to the front.
  plat::UString CURR_EDITDOC, CURR_PICTURE, CURR_DATABASE, CURR_DOCUMENT;
  plat::UString NODE_MODE, NODE_PATH, FONT_NAME;
  int32_t FONT_SIZE = 0;
  plat::TAlphaColor GRIDFONT_COLOR = plat::TAlphaColors::Black;
  bool PICPRMPT_FLG = false, HELPWIN_FLG = false, NEEDSAVE_FLG = false, SOCNETWIN_FLG = false,
       USETOEMAIL_FLG = false, EMSETUP_FLG = false, EMAILADDR_FLG = false, WKCONNECTED_FLG = false,
       DATABASE_FLG = false, ABOUTWIN_FLG = false, USEGMAIL_FLG = false, HGRIDLINES_FLG = false,
       VGRIDLINES_FLG = false, MAC_FLG = false, CANCEL_FLG = false;
  plat::UString PASSWORD;  // the database password of the sign-on window, kept in memory only
  plat::UString FAttachPath, FROM_EMAIL, REPLYFORWRD_FLG, SELECT_EMAILADDR, PRINT_PATH, HLDPATH2, LOCAL_USER,
      HELP_FILE, EMAIL_MODE;
  int32_t HLDFILTER_INDEX2 = 0, NUMEMAIL_READ = 0;
  plat::UString STYLE_NAME, LAST_PICTURE, WKDWNLD_PATH, SAVETOFLDR, WKFOLDER;
  int32_t WINLEFT = 0, WINTOP = 0, WINHEIGHT = 0, WINWIDTH = 0;
  // The mail account in use (the setup window's OK sets it).
  plat::UString POP_SERVER, POP_ACCOUNT, POP_PASSWORD, SMTP_SERVER, SMTP_ACCOUNT, SMTP_PASSWORD;
  int32_t POP_PORT = 110, SMTP_PORT = 25, SMTP_AUTHTYPE = 1;
  TFileTypeTables FileTypes;
  TPasswordTables Passwords;

  // ---- data files ----
  plat::TClientDataSet ClientDataSet1;  // Favorites.cds
  plat::TClientDataSet ClientDataSet3;  // Groups.cds
  plat::TClientDataSet ClientDataSet4;  // scratch of the restore
  plat::TClientDataSet ClientDataSet6;  // EMailCfg.cds
  plat::TClientDataSet ClientDataSet7;  // Options.cds
  plat::TClientDataSet ClientDataSet8;  // EMailAddr.cds

  // ---- components ----
  QTabWidget* TabControl1 = nullptr;
  QWidget *TabDocuments = nullptr, *TabDrawings = nullptr, *TabSprdShts = nullptr, *TabShare = nullptr;
  QLabel* Label1 = nullptr;  // current file
  QLabel* Label2 = nullptr;  // clock
  QTimer* Timer1 = nullptr;
  QPushButton* DOptionsBtn = nullptr;  // "Options" on the documents tab
  QPushButton *DCHelpBtn = nullptr, *SPHelpBtn = nullptr;  // "Help" on the documents and spreadsheets tabs
  TDocumentEditor& RichEditor1() { return *richEditor_; }
  TDocumentsTab& DocumentsTab() { return *documentsTab_; }
  TLanShare& LanShare() { return *lanShare_; }  // the LAN exchange and its buttons
  THelpWin1* HelpWin1 = nullptr;  // created at start, shown without waiting
  TDBLogin1* DBLogin1 = nullptr;
  TDrawingsTab* DrawingsTab = nullptr;  // the drawings tab's picture and tools
  TLanStage* LanStage = nullptr;        // the LAN tab's staging pictures
  // The catalogue trees: documents, pictures, spreadsheets and databases.
  plat::TTree *TreeView1 = nullptr, *TreeView2 = nullptr, *TreeView4 = nullptr;
  QComboBox* CMBGROUP = nullptr;  // group chooser of the spreadsheets tab
  plat::TTextListModel* GroupChooserModel = nullptr;  // its items, read as the chooser shows them
  std::vector<TBitmapItem> BitmapContainer1;  // icons of the trees, by file path
  QPushButton *DCMaintBtn = nullptr, *DCGroupBtn = nullptr, *SFavorteBtn = nullptr, *SPGroupBtn = nullptr;
  TOrganize1* Organize1 = nullptr;  // catalogue entry window
  TGroup1* Group1 = nullptr;        // groups window
  // The e-mail panel's setup and contacts buttons and its "To" box.
  QPushButton *EMSetupBtn = nullptr, *EMAddress = nullptr;
  QLineEdit* Edit18 = nullptr;
  TEMailSet1* EMailSet1 = nullptr;    // made on first use
  TEMailAddr1* EMailAddr1 = nullptr;
  TMailPanelView* MailPanel = nullptr;  // receiving, reading, composing and sending
  QTabWidget* TabControl3 = nullptr;    // the cloud services' pages
  TCloudStoragePage* TabDropBox = nullptr;
  TCloudPhotos* CloudPhotos = nullptr;  // the photo pages and the staging commands
  TSpreadSheetsTab* SpreadSheets = nullptr;  // the spreadsheets tab's grids and tool bar

  // ---- operations ----
  void SetDefaultOptions();
  void OpenFavoritesFile();
  void OpenMailAccounts();
  // The account file's current record becomes the mail account in use.
  void LoadMailAccount();
  // Shows the help window with the page `page`.
  void ShowHelp(plat::UStringView page);
  void OpenContactsFile();
  // Reopens Groups.cds, refills the group chooser and rebuilds the group
  // nodes of the three trees.
  void OpenDataFile3();
  // Rereads Favorites.cds and hangs every entry under its group's node.
  void AddFavoritestoGroups();
  // The group chooser shows these names (the first text of each row).
  void ShowGroupNames(std::shared_ptr<const plat::TTextRows> rows);
  // What the group chooser shows; null before the first groups were read.
  std::shared_ptr<const plat::TTextRows> GroupNames() const;
  void AddEntryNode(plat::TTree& tree, plat::UStringView group, plat::UStringView path,
                    plat::UStringView lastUpdated, plat::UStringView iconPath, plat::UStringView description);
  // Index of the icon named by the path; -1 after adding it (last item).
  int FindOrAddIcon(plat::UStringView iconPath);
  void TreeView1DblClick();
  void TreeView2DblClick();
  void TreeView4DblClick();
  // The Delete key on a tree.
  void TreeViewKeyDown(plat::TTree& tree, int key);
  void DCMaintBtnClick();
  void SFavorteBtnClick();
  void DCGroupBtnClick();
  void EMSetupBtnClick();
  void EMAddressClick();
  void LoadOptionsFile();
  void UpDateOptionsFile();
  void SaveWindowOptions();
  void BackupDatabase();
  void RestoreDatabase();
  // Applies the style file STYLE_PATH + name when it exists; false otherwise.
  bool ApplyStyleFile(plat::UStringView name);
  // 1-based position of the last c in text, -1 when it does not occur.
  static int32_t InStrRev(plat::UStringView text, char16_t c);

  std::filesystem::path DataFile(plat::UStringView name) const;
  std::filesystem::path ConfigFile(plat::UStringView name) const;

  // Life cycle, as the window runs them.
  void FormCreate();
  void FormShow();
  void FormClose();
  void TabControl1Change();
  void Timer1Timer();
  // Shows the options window without waiting.
  void DOptionsBtnClick();
  void DCHelpBtnClick();
  void SPHelpBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  plat::IDialogService& Dialogs() const;
  // Binds and opens a data file, or creates it empty when missing. A file
  // that cannot be read is reported and left alone: the dataset stays empty
  // and unbound for this run. Returns true when the file existed and was read.
  bool OpenDataFile(plat::TClientDataSet& dataSet, const std::filesystem::path& path,
                    const std::vector<plat::TFieldDef>& fields, unsigned mode);
  // Opens Options.cds into ClientDataSet7, creating it empty when missing;
  // throws when the file cannot be read.
  void OpenOptionsDataSet();
  // Shows the exception being handled.
  void ReportCurrentFault();
  void BuildCatalogueControls();
  // Steps of OpenDataFile3: the trees and the chooser emptied before
  // Groups.cds is read, and built after.
  void ReleaseGroupViews();
  void BuildGroupTrees();
  // The path of the tree's focused entry node; empty when the tree is
  // empty, no node has the focus or the focused node is a group.
  static plat::UString FocusedEntryPath(const plat::TTree& tree);
  void ShowOrganize(plat::UStringView path);
  const plat::TBitmap* IconFor(plat::UStringView iconPath);

  TMainWindowSetup setup_;
  std::unique_ptr<TDocumentEditor> richEditor_;
  std::unique_ptr<TDocumentsTab> documentsTab_;
  std::unique_ptr<TLanShare> lanShare_;
  std::unordered_map<plat::UString, int> iconIndex_;  // BitmapContainer1 by name
  bool shown_ = false;
  bool optionsFileFaulty_ = false;
};

// The main window of the running program (the first form).
extern TDravix1* Dravix1;

}  // namespace app
