#pragma once
// The documents tab's glue: opening a file into RichEditor1 by its
// extension, saving the document in the chosen format with a native twin,
// the IO components with their settings, and the PDF conversion window.
// A document is only replaced once the new one has loaded completely, and
// never while it holds changes the user did not agree to drop.

#include <filesystem>
#include <memory>
#include <set>

#include "platform/rtl/UString.h"

class QPushButton;
class QWidget;

namespace richedit {
class TDvxRichEditor;
class TDvxRichEditorBase;
class TDvxRichEditorRTFIO;
class TDvxRichEditorHTMLIO;
class TDvxRichEditorPDFIO;
class TDvxRichEditorSpellCheck;
class TDvxRichEditorSpellCheckPanel;
class TDvxRichEditorEditToolBar;
class TDvxRichEditorFormatToolBar;
class TDvxRichEditorProofingToolBar;
}  // namespace richedit

namespace app {

class TDravix1;
class TCnvPDF1;

class TDocumentsTab {
 public:
  TDocumentsTab(TDravix1& main, richedit::TDvxRichEditor& editor, QWidget* tab);
  ~TDocumentsTab();
  TDocumentsTab(const TDocumentsTab&) = delete;
  TDocumentsTab& operator=(const TDocumentsTab&) = delete;

  QPushButton *DCOpenBtn, *DCSaveBtn;
  // Children of the tab; the main window places them.
  richedit::TDvxRichEditorEditToolBar* DvxRichEditorEditToolBar1;
  richedit::TDvxRichEditorFormatToolBar* DvxRichEditorFormatToolBar1;
  richedit::TDvxRichEditorProofingToolBar* DvxRichEditorProofingToolBar1;
  richedit::TDvxRichEditorSpellCheckPanel* RichEditorSpellCheckPanel1;  // hidden until a check is done
  richedit::TDvxRichEditorRTFIO& DvxRichEditorRTFIO1() { return *rtfIO_; }
  richedit::TDvxRichEditorHTMLIO& DvxRichEditorHTMLIO1() { return *htmlIO_; }
  richedit::TDvxRichEditorPDFIO& DvxRichEditorPDFIO1() { return *pdfIO_; }
  TCnvPDF1& CnvPDF1() { return *cnvPDF_; }
  richedit::TDvxRichEditor& RichEditor1() { return editor_; }
  richedit::TDvxRichEditorSpellCheck& RichEditorSpellCheck1() { return *spellCheck_; }

  void DCOpenBtnClick();
  // Opens a file by its upper-cased extension: the native stream, RTF
  // (plain text when it cannot be read as RTF), HTML, PDF through the
  // conversion window, anything else as plain text. Asks first when the
  // document has changes.
  void OpenDocument(plat::UStringView path);
  void DCSaveBtnClick();
  // Before the window closes: with changes since the document was last
  // loaded or saved, asks once whether to save them (Yes saves as the Save
  // button does). False keeps the window open: Cancel, or a save that was
  // cancelled or failed.
  bool QueryCloseDocument();
  // Replaces the document by the RTF file (the conversion's result), which
  // becomes the document's file; throws and leaves the document as it was
  // when the file cannot be read.
  void LoadConvertedRTF(const std::filesystem::path& rtfFile);
  // The document was replaced by one received from a peer: it is named as
  // a received document in the downloads folder.
  void DocumentReceived();
  // A word just typed: a misspelt one becomes the checker's first
  // suggestion; error tells that it stays wrong.
  void RichEditor1CorrectWord(plat::UString& word, bool& error);
  // The document check is done: the first spelling error is selected and
  // the correction panel shows it.
  void RichEditorSpellCheck1RequestsProcessed();
  // The edit bar's paste: the editor's own paste of the clipboard.
  void DvxRichEditorEditToolBar1Paste();
  // The proofing bar's cancel hides the correction panel.
  void DvxRichEditorProofingToolBar1Cancel();

  // The native twin of a chosen save name: beside it, its last extension
  // replaced by ".RTE" (".RTE" appended when it has none); a bare name goes
  // into rootPath.
  static plat::UString TwinFileName(plat::UStringView chosen, plat::UStringView rootPath, char16_t delimiter);

 private:
  // Replaces the document by scratch's.
  void TakeDocument(richedit::TDvxRichEditorBase& scratch);
  void PrepareScratch(richedit::TDvxRichEditorBase& scratch) const;
  // The name the save dialog proposes: the document's own, or for a new
  // document an untitled one in the data folder. Never the status label's
  // text, which the other tabs set to their own files.
  plat::UString ProposedSaveName() const;
  // The document's file, shown on the status bar while the tab is in front.
  void SetDocumentName(plat::UStringView name);
  // Another document came in: of the files on disk, it owns the one it was
  // read from (none when it was not read from a file).
  void StartOwnFiles(const std::filesystem::path* readFrom);
  // What a save does with the native twin's name: writes the file there
  // (through a link, the file it points to), puts a file of its own in
  // place of a link there, or keeps what is there.
  enum class TTwinWrite { Write, ReplaceLink, Keep };
  // Write where no file is there or this document owns it; through a link,
  // only to a twin this document wrote (or the file it was opened from by
  // that link); the link itself when it points to the file the document
  // came from, and any other file, when the user agrees to what the
  // question names as the file that changes.
  TTwinWrite TwinWriteFor(const std::filesystem::path& twin, plat::UStringView twinName);

  TDravix1& main_;
  richedit::TDvxRichEditor& editor_;
  std::unique_ptr<richedit::TDvxRichEditorRTFIO> rtfIO_;
  std::unique_ptr<richedit::TDvxRichEditorHTMLIO> htmlIO_;
  std::unique_ptr<richedit::TDvxRichEditorPDFIO> pdfIO_;
  std::unique_ptr<richedit::TDvxRichEditorSpellCheck> spellCheck_;
  TCnvPDF1* cnvPDF_;  // owned by the main window
  // The file the document was last opened from or saved to; empty for a
  // new document. An opened PDF's is the RTF it was converted to.
  plat::UString documentName_;
  // The files the document stands in on disk (the file it was read from and
  // the twins it wrote), absolute: its twin replaces one of them without a
  // question, any other file only when the user agrees.
  std::set<std::filesystem::path> ownFiles_;
  // The file the document was read from, and the name it was opened by
  // (its folder resolved, a link in its place not): empty for none.
  std::filesystem::path sourceFile_, sourceEntry_;
};

}  // namespace app
