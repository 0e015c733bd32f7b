/*
 * Drives the documents tab. It builds the toolbars, the spell-check panel, the Open and Save
 * buttons and the PDF conversion window around a shared editor, and implements open, save and
 * conversion. Each load goes into a scratch editor set up like the real one, and only TakeDocument
 * moves the result into the editor, so a failed load leaves the editor's content as it was. A save
 * in any format other than RTE also writes an ".RTE" twin beside the file. sourceFile_,
 * sourceEntry_ and ownFiles_ record where the document came from and what it wrote, so
 * TwinWriteFor can overwrite those files silently and asks before touching any other.
 */
#include "app/DocumentsTab.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "app/CnvPDF.h"
#include "app/MainWindow.h"
#include "app/PdfConverter.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/DvxRichEditorProofing.h"
#include "richedit/DvxRichEditorSpellCheck.h"
#include "richedit/DvxRichEditorToolBar.h"
#include "richedit/RichEditorIO.h"
#include "richedit/RichEditorPDFIO.h"

namespace app {

namespace fs = std::filesystem;
using plat::UString;
using plat::UStringView;

namespace {

// An ARGB value with full alpha.
constexpr plat::TAlphaColor kOpaqueBlack = 0xFF000000u;
constexpr char16_t kUserWordFile[] = u"DvxSPELLCHECK.words";

// The extension with its point, upper-cased; empty without one.
UString UpperExtension(UStringView name) {
  // Only a dot after the last slash or backslash counts. For example, "a/b.rtf" gives ".RTF",
  // while "c:\x.d\note" gives an empty string because its dot comes before the file name.
  const size_t slash = name.find_last_of(u"/\\");
  const size_t start = slash == UStringView::npos ? 0 : slash + 1;
  const size_t dot = name.rfind(u'.');
  if (dot == UStringView::npos || dot < start) return {};
  return plat::UpperCase(name.substr(dot));
}

fs::path PathOf(UStringView text) { return fs::path(plat::ToUtf8(text)); }

// A file's path as one compares with another: absolute, without "." and "..".
fs::path ComparablePath(const fs::path& file) {
  std::error_code failed;
  // weakly_canonical resolves the part of the path that exists. If it fails, the lexically
  // normalised absolute path is used, so a comparison always has a path to work with.
  fs::path out = fs::weakly_canonical(file, failed);
  return failed ? fs::absolute(file).lexically_normal() : out;
}

// The name of a directory entry as one compares with another: its folder
// absolute and resolved, the entry itself as it stands (a link is not
// followed).
fs::path EntryPath(const fs::path& file) {
  // Only the folder is resolved. A link named x.lnk is therefore compared as x.lnk in its real
  // folder, not as the file it points to.
  const fs::path absolute = fs::absolute(file).lexically_normal();
  return ComparablePath(absolute.parent_path()) / absolute.filename();
}

// Whether a file starts as an RTF document does ("{\rtf" after blanks or a
// UTF-8 byte-order mark).
bool LooksLikeRTF(const fs::path& file) {
  // Reads the whole file. A file holding a UTF-8 byte-order mark, then "\r\n{\rtf1", counts as
  // RTF.
  const plat::TBytes bytes = plat::ReadFileBytes(file);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\r' || text.front() == '\n' || text.front() == '\t'))
    text.remove_prefix(1);
  return text.starts_with("{\\rtf");
}

// The busy cursor for the length of a load or save, also when it fails.
struct BusyCursor {
  // Set in the constructor and restored in the destructor, so the cursor comes back even when a
  // load or save throws.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Header and footer text and the fonts, margins and page-number format used by every PDF save.
void SetupPDFOptions(richedit::TDvxRichEditorPDFIO& io) {
  pdf::TDvxPDFIOOptions& o = io.Options();
  o.DefaultFont.SetName(u"Arial");
  o.Header = u"PDF Header";
  o.Footer = u"PDF Footer";
  o.HeaderFont.SetName(u"Arial");
  o.FooterFont.SetName(u"Arial");
  o.PageNumberFont.SetName(u"Arial");
  o.Margins = {20, 50, 20, 50};
  o.HeaderMargins = {5, 5, 5, 5};
  o.FooterMargins = {5, 5, 5, 5};
  o.PageNumberMargins = {10, 5, 10, 5};
  o.PageNumberFormat = u"%d";
}

}  // namespace

// The PDF writer gets the editor when it is constructed; the RTF and HTML writers are bound to it
// just below.
TDocumentsTab::TDocumentsTab(TDravix1& main, richedit::TDvxRichEditor& editor, QWidget* tab)
    : main_(main),
      editor_(editor),
      rtfIO_(std::make_unique<richedit::TDvxRichEditorRTFIO>()),
      htmlIO_(std::make_unique<richedit::TDvxRichEditorHTMLIO>()),
      pdfIO_(std::make_unique<richedit::TDvxRichEditorPDFIO>(&editor)),
      spellCheck_(std::make_unique<richedit::TDvxRichEditorSpellCheck>()) {
  rtfIO_->SetRichEditor(&editor_);
  htmlIO_->SetRichEditor(&editor_);
  SetupPDFOptions(*pdfIO_);
  editor_.Font.Size = 14;
  editor_.SelectionColor = 0xFF2A96FFu;
  editor_.WantTab = true;

  // English, with the user's added and ignored words in the data folder.
  spellCheck_->SetLanguage("en_US");
  spellCheck_->SetUserWordFile(main_.DataFile(kUserWordFile));
  spellCheck_->SetRichEditor(&editor_);
  // When spell-check results arrive, the first error is selected and the correction panel is
  // shown.
  spellCheck_->OnRequestsProcessed = [this] { RichEditorSpellCheck1RequestsProcessed(); };
  editor_.OnCorrectWord = [this](UString& word, bool& error) { RichEditor1CorrectWord(word, error); };

  DvxRichEditorEditToolBar1 = new richedit::TDvxRichEditorEditToolBar(tab);
  DvxRichEditorEditToolBar1->setObjectName("DvxRichEditorEditToolBar1");
  DvxRichEditorEditToolBar1->SetOptions(richedit::etoCut | richedit::etoCopy | richedit::etoPaste |
                                        richedit::etoUndo | richedit::etoRedo);
  DvxRichEditorEditToolBar1->SetRichEditor(&editor_);
  DvxRichEditorEditToolBar1->OnPaste = [this] { DvxRichEditorEditToolBar1Paste(); };
  DvxRichEditorFormatToolBar1 = new richedit::TDvxRichEditorFormatToolBar(tab);
  DvxRichEditorFormatToolBar1->setObjectName("DvxRichEditorFormatToolBar1");
  DvxRichEditorFormatToolBar1->SetRichEditor(&editor_);
  DvxRichEditorProofingToolBar1 = new richedit::TDvxRichEditorProofingToolBar(tab);
  DvxRichEditorProofingToolBar1->setObjectName("DvxRichEditorProofingToolBar1");
  DvxRichEditorProofingToolBar1->SetRichEditor(&editor_);
  DvxRichEditorProofingToolBar1->SetSpellCheck(spellCheck_.get());
  DvxRichEditorProofingToolBar1->OnCancel = [this] { DvxRichEditorProofingToolBar1Cancel(); };
  RichEditorSpellCheckPanel1 = new richedit::TDvxRichEditorSpellCheckPanel(tab);
  RichEditorSpellCheckPanel1->setObjectName("RichEditorSpellCheckPanel1");
  RichEditorSpellCheckPanel1->SetSpellCheck(spellCheck_.get());
  RichEditorSpellCheckPanel1->SetRichEditor(&editor_);
  RichEditorSpellCheckPanel1->hide();

  DCOpenBtn = new QPushButton("Open", tab);
  DCOpenBtn->setObjectName("DCOpenBtn");
  DCOpenBtn->setToolTip("Open RTE files for editing.");
  DCSaveBtn = new QPushButton("Save", tab);
  DCSaveBtn->setObjectName("DCSaveBtn");
  DCSaveBtn->setToolTip("Save Document File as RTE, RTF, HTML or PDF");
  auto* application = plat::TApplication::Instance();
  QObject::connect(DCOpenBtn, &QPushButton::clicked, DCOpenBtn,
                   [this, application] { application->Guarded([this] { DCOpenBtnClick(); }); });
  QObject::connect(DCSaveBtn, &QPushButton::clicked, DCSaveBtn,
                   [this, application] { application->Guarded([this] { DCSaveBtnClick(); }); });

  // Parented to the main window but flagged as a window of its own. The factory runs at each
  // conversion, so Settings.ini is read every time.
  cnvPDF_ = new TCnvPDF1(&main_);
  cnvPDF_->setWindowFlag(Qt::Window);
  cnvPDF_->ConverterFactory = [this] { return CreatePdfConverter(main_.ConfigFile(u"Settings.ini")); };
  cnvPDF_->LoadResult = [this](const fs::path& rtf) { LoadConvertedRTF(rtf); };
}

TDocumentsTab::~TDocumentsTab() {
  // The editor is not owned by this tab and outlives it. Its callback is cleared and the checker's
  // worker is stopped before spellCheck_ is destroyed, so nothing calls into a tab that is gone.
  editor_.OnCorrectWord = nullptr;
  spellCheck_->StopWorker();
  spellCheck_->SetRichEditor(nullptr);
}

void TDocumentsTab::RichEditor1CorrectWord(UString& word, bool& error) {
  // The word counts as an error unless it validates; capitalised words and case differences are
  // accepted.
  error = spellCheck_->Validate(word, plat::TWordLocation::wlMiddle,
                                plat::wlcStartWithCapitalWords | plat::wlcCaseInsensitive) !=
          plat::TWordValidationResult::wvrValidated;
  // A word the checker accepts is left alone.
  if (!error) return;
  // An empty suggestion, or one equal to the word, keeps the error. "teh" with the suggestion
  // "the" is replaced, and error becomes false.
  UString suggestion = spellCheck_->FirstSuggestion(word, true);
  if (suggestion.empty()) return;
  if (suggestion != word) {
    word = std::move(suggestion);
    error = false;
  }
}

bool TDocumentsTab::QueryCloseDocument() {
  // Returns whether the caller may drop the document; an unmodified document may always be
  // dropped.
  if (!editor_.Modified) return true;
  plat::IDialogService& dialogs = plat::TApplication::Instance()->Dialogs();
  switch (dialogs.AskYesNoCancel(u"Save changes to the document?", plat::TMsgDlgType::mtConfirmation)) {
    case plat::TMsgDlgResult::mrNo: return true;
    case plat::TMsgDlgResult::mrCancel: return false;
    case plat::TMsgDlgResult::mrYes: break;
  }
  // Yes runs the full save dialog. If the user cancels it or the save fails, Modified stays set
  // and the close is refused.
  DCSaveBtnClick();
  return !editor_.Modified;
}

void TDocumentsTab::RichEditorSpellCheck1RequestsProcessed() {
  // Selects the first error before the panel is refreshed and shown, so the panel opens on that
  // error.
  editor_.SelectError(richedit::TErrorSelection::esFirst);
  RichEditorSpellCheckPanel1->Refresh();
  RichEditorSpellCheckPanel1->show();
}

void TDocumentsTab::DvxRichEditorEditToolBar1Paste() {
  editor_.PasteFromClipboard();
  editor_.UpdateToolBars();
}

void TDocumentsTab::DvxRichEditorProofingToolBar1Cancel() { RichEditorSpellCheckPanel1->hide(); }

void TDocumentsTab::PrepareScratch(richedit::TDvxRichEditorBase& scratch) const {
  // The scratch takes the editor's font, colours, bullet spacing and measurer, so loaded text is
  // laid out as the editor would lay it out.
  scratch.Font = editor_.Font;
  scratch.FontColor = editor_.FontColor;
  scratch.Color = editor_.Color;
  scratch.BulletSpacing = editor_.BulletSpacing;
  scratch.SetMeasurer(editor_.Measurer());
}

void TDocumentsTab::TakeDocument(richedit::TDvxRichEditorBase& scratch) {
  // The document goes across through a memory stream in the editor's own format.
  plat::TMemoryStream stream;
  scratch.SaveToStream(stream);
  stream.SetPosition(0);
  // The editor is cleared and its undo history reset before loading, so undo cannot step back into
  // the previous document.
  editor_.Clear();
  editor_.ResetUndoRedo();
  editor_.LoadFromStream(stream);
  editor_.KeepBaseStep();
  // A document that was just loaded has no unsaved changes.
  editor_.Modified = false;
  // The correction panel shows nothing of the document that went.
  RichEditorSpellCheckPanel1->Refresh();
}

void TDocumentsTab::LoadConvertedRTF(const fs::path& rtfFile) {
  // A failing read throws before TakeDocument runs; Execute reports the error, and the editor
  // keeps its content.
  richedit::TDvxRichEditorBase scratch;
  PrepareScratch(scratch);
  richedit::TDvxRichEditorRTFIO reader;
  reader.SetRichEditor(&scratch);
  reader.Load(rtfFile);
  TakeDocument(scratch);
  // What is on screen is the converted document: its file is the RTF the
  // conversion wrote, never the PDF it came from.
  SetDocumentName(plat::FromUtf8(rtfFile.string()));
  // The RTF becomes the document's source file, which TwinWriteFor then treats as its own.
  StartOwnFiles(&rtfFile);
}

void TDocumentsTab::DocumentReceived() {
  RichEditorSpellCheckPanel1->Refresh();
  // A new document with a name of its own in the downloads folder, so that
  // saving it never proposes the file the document before it came from.
  const UString base = main_.DWNLDPICTPATH + u"Received";
  // Tries "Received.RTE", then "Received (2).RTE", "Received (3).RTE" and so on until a name is
  // free.
  UString name = base + u".RTE";
  constexpr int kMaxTries = 1000;
  for (int n = 2; n <= kMaxTries && fs::exists(PathOf(name)); ++n) name = base + u" (" + plat::IntToStr(n) + u").RTE";
  SetDocumentName(name);
  // A received document has no source, so no file counts as its own yet.
  StartOwnFiles(nullptr);
}

void TDocumentsTab::StartOwnFiles(const fs::path* readFrom) {
  // All three records are reset together; with a null readFrom they stay empty.
  ownFiles_.clear();
  sourceFile_.clear();
  sourceEntry_.clear();
  if (readFrom) {
    sourceFile_ = ComparablePath(*readFrom);
    sourceEntry_ = EntryPath(*readFrom);
    // The source is also the first of the document's own files.
    ownFiles_.insert(sourceFile_);
  }
}

TDocumentsTab::TTwinWrite TDocumentsTab::TwinWriteFor(const fs::path& twin, UStringView twinName) {
  std::error_code failed;
  // symlink_status does not follow a link, so a link that points nowhere still counts as existing;
  // a path with no entry is written without asking.
  const fs::file_status entry = fs::symlink_status(twin, failed);
  if (!fs::exists(entry)) return TTwinWrite::Write;
  plat::IDialogService& dialogs = plat::TApplication::Instance()->Dialogs();
  auto ask = [&](const UString& question, TTwinWrite yes) {
    return dialogs.AskYesNo(question, plat::TMsgDlgType::mtWarning) ? yes : TTwinWrite::Keep;
  };
  if (fs::is_symlink(entry)) {
    // A save never writes through a link what the user did not name: the
    // file it points to may be the document's own source in another format,
    // or anyone's file.
    const fs::path target = ComparablePath(twin);
    const UString targetName = plat::FromUtf8(target.string());
    // Written silently in two cases: the document was opened through this very link, or the link
    // points at a file the document wrote that is not its source.
    if (EntryPath(twin) == sourceEntry_ || (target != sourceFile_ && ownFiles_.count(target)))
      return TTwinWrite::Write;
    // For a link to the source, Yes means ReplaceLink, which removes the link and leaves the
    // source as it is.
    if (target == sourceFile_)
      return ask(UString(twinName) + u" is a link to " + targetName +
                     u", the file this document was opened from, which is kept as it is.\nDo you want to replace the "
                     u"link with the native copy of this document?",
                 TTwinWrite::ReplaceLink);
    return ask(UString(twinName) + u" is a link to " + targetName + u".\nDo you want to replace " + targetName +
                   u" with the native copy of this document?",
               TTwinWrite::Write);
  }
  // A plain file that is the source or that this document wrote is overwritten without asking.
  if (ownFiles_.count(ComparablePath(twin))) return TTwinWrite::Write;
  // A file the document did not come from nor write: the user's, perhaps
  // another document's own copy. It is replaced only when the user says so,
  // as the save dialog asks about the chosen file.
  return ask(UString(twinName) + u" already exists.\nDo you want to replace it with the native copy of this document?",
             TTwinWrite::Write);
}

void TDocumentsTab::SetDocumentName(UStringView name) {
  documentName_ = UString(name);
  main_.CURR_EDITDOC = documentName_;
  // The label changes only while the documents tab is in front.
  if (main_.TabControl1->currentWidget() == main_.TabDocuments) main_.Label1->setText(plat::ToQString(documentName_));
}

void TDocumentsTab::DCOpenBtnClick() {
  plat::IDialogService& dialogs = plat::TApplication::Instance()->Dialogs();
  plat::TFileDialogRequest request;
  request.Title = u"Open RTF, RTE, HTML, or Text Files";
  request.Filter = u"Rich Edit Files|*.rte|Rich Text Files|*.RTF|Web Pages Files|*.Htm|Text Files|*.Txt";
  const auto chosen = dialogs.OpenFile(request);
  // A cancelled dialog does nothing.
  if (chosen) OpenDocument(plat::FromUtf8(chosen->string()));
}

void TDocumentsTab::OpenDocument(UStringView path) {
  plat::IDialogService& dialogs = plat::TApplication::Instance()->Dialogs();
  const fs::path chosenPath(plat::ToUtf8(path));
  const fs::path* chosen = &chosenPath;
  const UString name = plat::Trim(path);
  if (editor_.Modified &&
      !dialogs.AskYesNo(u"The document has changes that are not saved. Drop them and open " + name + u"?",
                        plat::TMsgDlgType::mtConfirmation))
    return;
  // The font colour is reset before any load, including a PDF conversion.
  editor_.FontColor = kOpaqueBlack;
  const UString ext = UpperExtension(path);
  const fs::path file = PathOf(name);

  if (ext == u".PDF") {
    // The conversion window replaces the document when it succeeds.
    main_.Label1->setText(plat::ToQString(name));
    main_.CURR_EDITDOC = name;
    cnvPDF_->Start(name);
    return;
  }
  // The busy cursor stays until the function returns or throws.
  BusyCursor busy;
  richedit::TDvxRichEditorBase scratch;
  PrepareScratch(scratch);
  if (ext == u".RTE") {
    scratch.LoadFromFile(file);
  } else if (ext == u".RTF") {
    try {
      // The reader takes what it can of anything; a file that is not RTF,
      // or RTF it can make nothing of, counts as a failed load.
      if (!LooksLikeRTF(*chosen)) throw plat::Exception(std::string_view("not an RTF document"));
      richedit::TDvxRichEditorRTFIO reader;
      reader.SetRichEditor(&scratch);
      reader.Load(*chosen);
      if (scratch.IsEmpty()) throw plat::Exception(std::string_view("nothing could be read as RTF"));
    } catch (...) {
      // Not readable as RTF: the file's text as it stands.
      scratch.Clear();
      scratch.LoadFromTextFile(file);
    }
  } else if (ext == u".HTM" || ext == u".HTML") {
    richedit::TDvxRichEditorHTMLIO reader;
    reader.SetRichEditor(&scratch);
    reader.Load(*chosen);
  } else {
    // Any other extension, or none, is read as plain text.
    scratch.LoadFromTextFile(file);
  }
  TakeDocument(scratch);
  documentName_ = name;
  main_.Label1->setText(plat::ToQString(name));
  main_.CURR_EDITDOC = name;
  // Records the opened file as the source for later twin decisions.
  StartOwnFiles(&file);
}

UString TDocumentsTab::TwinFileName(UStringView chosen, UStringView rootPath, char16_t delimiter) {
  const int32_t at = TDravix1::InStrRev(chosen, delimiter);
  // When InStrRev gives no position above 0, the twin goes under rootPath followed by the
  // delimiter.
  const UString folder = at > 0 ? UString(chosen.substr(0, at)) : UString(rootPath) + delimiter;
  const UString base = plat::Trim(at > 0 ? chosen.substr(at) : chosen);
  const size_t dot = base.rfind(u'.');
  // Only the last dot is replaced, so "C:\d\a.b.pdf" gives "C:\d\a.b.RTE". A name with no dot gets
  // ".RTE" appended.
  if (dot != UString::npos) return folder + base.substr(0, dot) + u".RTE";
  return folder + base + u".RTE";
}

UString TDocumentsTab::ProposedSaveName() const {
  // A blank name proposes Untitled.RTE under ROOTPATH.
  if (!plat::Trim(documentName_).empty()) return documentName_;
  return main_.ROOTPATH + main_.FILE_DELIM + u"Untitled.RTE";
}

void TDocumentsTab::DCSaveBtnClick() {
  plat::IDialogService& dialogs = plat::TApplication::Instance()->Dialogs();
  plat::TFileDialogRequest request;
  request.FileName = ProposedSaveName();
  request.Title = u"Select Rich Text Edit Files for Enhancement Save. Please Include File Extension.";
  request.Filter = u"Rich Text Files|*.RTF|Rich Text Edit Files|*.RTE|Web Pages Files|*.Htm|Text Files|*.Txt|PDF "
                   u"Files|*.Pdf";
  // The index is 1-based over the filters in this order: RTF, RTE, HTML, text, PDF. Index 2
  // preselects RTE.
  request.FilterIndex = 2;
  const auto chosen = dialogs.SaveFile(request);
  if (!chosen) return;
  const int32_t filterIndex = dialogs.ChosenFilterIndex();
  const UString name = plat::FromUtf8(chosen->string());
  UString ext = UpperExtension(name);
  // Without an extension, the format follows the chosen filter: index 5 gives ".PDF", and any
  // index outside 1 to 5 gives RTE. The file keeps the name as chosen, with no extension added.
  if (plat::Trim(ext).empty()) {
    static const char16_t* const kByFilter[] = {u".RTF", u".RTE", u".HTML", u".TXT", u".PDF"};
    const int32_t index = filterIndex >= 1 && filterIndex <= 5 ? filterIndex : 2;
    ext = kByFilter[index - 1];
  }
  const fs::path file = *chosen;
  // Only formats other than RTE get a twin, built with FILE_DELIM2.
  const UString twinName = ext != u".RTE" ? TwinFileName(name, main_.ROOTPATH, main_.FILE_DELIM2) : UString();
  const fs::path twin = PathOf(twinName);
  const TTwinWrite twinWrite = twinName.empty() ? TTwinWrite::Keep : TwinWriteFor(twin, twinName);
  const bool writeTwin = twinWrite != TTwinWrite::Keep;
  BusyCursor busy;
  if (writeTwin) {
    // The link goes, not the file it points to: the twin is a file of its own.
    if (twinWrite == TTwinWrite::ReplaceLink) fs::remove(twin);
    // The twin is written first and recorded as the document's own, so later saves overwrite it
    // without asking.
    editor_.SaveToFile(twin);
    ownFiles_.insert(ComparablePath(twin));
  }
  // The format follows the extension; anything not listed is saved as plain text.
  if (ext == u".RTF") {
    rtfIO_->Save(file);
  } else if (ext == u".PDF") {
    pdfIO_->Save(file);
  } else if (ext == u".HTM" || ext == u".HTML") {
    htmlIO_->Save(file);
  } else if (ext == u".RTE") {
    editor_.SaveToFile(file);
  } else {
    editor_.SaveToText(file);
  }
  // Cleared only after every write has succeeded; a throw above leaves Modified set.
  editor_.Modified = false;
  // The bar shows the file the document now has, also when the tab comes
  // back to the front.
  documentName_ = name;
  main_.CURR_EDITDOC = name;
  main_.Label1->setText(plat::ToQString(name));
  // Tells the user when an existing twin was kept instead of written.
  if (!twinName.empty() && !writeTwin)
    plat::TApplication::Instance()->Dialogs().ShowMessage(
        u"The document was saved as " + name + u" only: " + twinName + u" was kept as it was, without the native copy.",
        plat::TMsgDlgType::mtInformation);
}

}  // namespace app
