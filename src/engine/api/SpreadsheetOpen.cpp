// Opening: a new workbook from the built-in template, or a workbook read
// from a file or stream. Automatic detection tries xls (BIFF8, and the older
// forms), then an xlsx package, then Pocket Excel; text is opened only when
// asked for.

#include <memory>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/ApiCodes.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/EmptyWorkbooks.h"
#include "engine/biff8/FormulaCache.h"
#include "engine/biff8/PxlRecordLoader.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SmallRecords.h"
#include "engine/biff8/TextImportExport.h"
#include "engine/biff8/VirtualReader.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/biff8/Xls2_4RecordLoader.h"
#include "engine/biff8/Xls95RecordLoader.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/FileProps.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/PasswordHash.h"
#include "engine/containers/XlsEncryption.h"
#include "engine/core/Encodings.h"
#include "engine/core/VirtualCells.h"
#include "engine/core/XlsMessages.h"
#include "engine/xlsx/XlsxFileProps.h"
#include "engine/xlsx/XlsxRecordLoader.h"
#include "engine/xlsx/XlsxRootParts.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

constexpr int32_t kZeroBytesMessage = 84;
constexpr int32_t kStreamAtEndMessage = 85;
constexpr int32_t kRecalcModeManual = 2;
constexpr uint16_t kBofId = 0x0809;

uint16_t Word(const plat::TBytes& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The first bytes of the selected stream, at most count.
plat::TBytes StreamHead(TOle2File& ole, int64_t count) {
  const int64_t size = std::min<int64_t>(ole.GetStreamSize(), count);
  plat::TBytes head(static_cast<size_t>(std::max<int64_t>(size, 0)));
  if (size > 0) ole.Read(head, size);
  return head;
}

// A BIFF8 workbook BOF: id 0x0809 (the length is not looked at), version
// 0x0600, type 5 (workbook globals).
bool IsBiff8WorkbookBof(const plat::TBytes& head) {
  return head.size() >= 8 && Word(head, 0) == kBofId && Word(head, 4) == 0x0600 && Word(head, 6) == 5;
}

// The encryption kind a workbook stream starts with: -1 none, 0 XOR
// obfuscation, 1 RC4, 2 RC4 with CryptoAPI keys.
int32_t FileEncryptionKind(const plat::TBytes& head) {
  if (head.size() < 4) return -1;
  const size_t next = 4 + static_cast<size_t>(Word(head, 2));
  if (head.size() < next + 6 || Word(head, next) != kFilePassId) return -1;
  if (Word(head, next + 4) == 0) return 0;
  return head.size() >= next + 8 && Word(head, next + 6) == 1 ? 1 : 2;
}

// The compound file with its "Workbook" stream emptied: what an xls save
// writes the new workbook stream into.
plat::TBytes ContainerWithoutWorkbook(plat::TStream& source) {
  // The file writes into kept until it is gone, also when a failure
  // unwinds past both.
  plat::TMemoryStream kept;
  TOle2File ole(source);
  ole.PrepareForWrite(kept, u"Workbook", {});
  ole.FinishWrite();
  return std::move(kept.Bytes());
}

plat::TBytes EmptyKeptContainer() {
  std::unique_ptr<plat::TMemoryStream> empty = GetEmptyWorkbookStream(TSpreadsheetFormat::v2003);
  return ContainerWithoutWorkbook(*empty);
}

// Text bytes decoded: a byte-order mark picks the encoding when allowed,
// else the encoding given, else UTF-8.
plat::UString DecodeText(const plat::TBytes& bytes, const TDzvEncoding* encoding, bool detectBom) {
  size_t skip = 0;
  uint32_t codePage = encoding ? encoding->CodePage() : 65001;
  if (detectBom) {
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
      codePage = 65001;
      skip = 3;
    } else if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
      codePage = 1200;
      skip = 2;
    } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
      codePage = 1201;
      skip = 2;
    }
  }
  return TDzvEncoding(codePage, false).GetString(plat::TBytes(bytes.begin() + static_cast<ptrdiff_t>(skip), bytes.end()));
}

constexpr char16_t kInvalidXmlMessage[] = u"Invalid XML file.";

}  // namespace

void TDzvSpreadsheet::NewFile(int32_t sheetCount, TSpreadsheetFormat version) {
  CheckParameterRange(sheetCount, 1, 65531, DzvParam::SheetCount);
  activeFileName_.clear();
  std::unique_ptr<plat::TMemoryStream> empty = GetEmptyWorkbookStream(version);
  LoadXls(*empty, false, true);
  if (sheetCount >= 2) InsertAndCopySheets(0, 2, nullptr, sheetCount - 1);
  recalcNeeded_ = false;
  recalculating_ = false;
}

void TDzvSpreadsheet::OpenFile(const plat::UString& fileName, const TOpenArguments& arguments) {
  activeFileName_.clear();
  try {
    plat::TFileStream file(plat::ToUtf8(fileName), plat::TFileMode::fmOpenRead);
    OpenStream(file, arguments);
    activeFileName_ = fileName;
  } catch (const std::bad_alloc&) {
    RefuseForLackOfMemory(fileName);
  }
}

void TDzvSpreadsheet::CheckStreamReadable(plat::TStream& stream) const {
  const int64_t size = stream.Size();
  if (size == 0) DzvRaiseXlsError(kZeroBytesMessage);
  if (stream.Position() >= size) DzvRaiseXlsError(kStreamAtEndMessage);
}

void TDzvSpreadsheet::OpenStream(plat::TStream& stream, const TOpenArguments& arguments) {
  activeFileName_.clear();
  bool accepted = false;
  try {
    switch (arguments.Format) {
      case TFileFormats::Automatic:
        CheckStreamReadable(stream);
        accepted = LoadXls(stream, true, false, arguments.Encoding) || LoadXlsx(stream, true) || LoadPxl(stream, true);
        break;
      case TFileFormats::Xls:
        CheckStreamReadable(stream);
        accepted = LoadXls(stream, false, false, arguments.Encoding);
        break;
      case TFileFormats::Text:
        LoadText(stream, arguments);
        accepted = true;
        break;
      case TFileFormats::Pxl:
        CheckStreamReadable(stream);
        accepted = LoadPxl(stream, false);
        break;
      case TFileFormats::Xlsx:
      case TFileFormats::Xlsm:
        CheckStreamReadable(stream);
        accepted = LoadXlsx(stream, false);
        break;
      default: break;
    }
  } catch (const EDudoZovException&) {
    activeSheet_ = 0;
    activeSheetObject_ = nullptr;
    throw;
  } catch (const std::bad_alloc&) {
    RefuseForLackOfMemory(FileNameOf(stream));
  } catch (const std::exception& e) {
    // A damaged file that a reader below did not catch as one; the place
    // the reader stopped at stays named.
    activeSheet_ = 0;
    activeSheetObject_ = nullptr;
    EDudoZovDirIvevideException damaged(DzvGetXlsMessage(XlsMsg::ErrExcelInvalid), XlsMsg::ErrExcelInvalid);
    // The places, without the parentheses around them.
    if (const auto* located = dynamic_cast<const plat::Exception*>(&e); located && !located->PlaceText().empty())
      damaged.AddPlace(located->PlaceText().substr(2, located->PlaceText().size() - 3));
    throw damaged;
  }
  if (!accepted) DzvRaiseXlsError(kUnsupportedFormatMessage);
  try {
    if (auto* file = dynamic_cast<plat::TFileStream*>(&stream)) activeFileName_ = FileNameOf(*file);
    AfterOpen();
  } catch (const std::bad_alloc&) {
    RefuseForLackOfMemory(FileNameOf(stream));
  }
}

void TDzvSpreadsheet::RefuseForLackOfMemory(const plat::UString& fileName) {
  // What the load built goes first, which gives back the memory the
  // refusal needs; the workbook stays usable, empty as after any failed open.
  DropModel();
  activeFileName_.clear();
  DzvRaiseNoMemoryToOpen(fileName);
}

void TDzvSpreadsheet::AfterOpen() {
  recalcNeeded_ = model_->Globals->GetForceFullCalculation();
  recalculating_ = false;
  // In manual recalculation no result the file carried is trusted: every
  // formula waits for a forced recalculation.
  if (recalcMode_ == kRecalcModeManual) {
    for (int32_t i = 0; i < model_->SheetCount(); ++i) {
      TSheet& sheet = model_->Sheet(i);
      if (sheet.Cells) sheet.Cells->FormulaCache().ClearResults();
    }
  }
  // In virtual mode the record reader announces the end itself.
  if (!VirtualMode) {
    TVirtualCellEndReadingEventArgs args;
    DoVirtualCellEndReading(args);
  }
}

bool TDzvSpreadsheet::LoadXls(plat::TStream& stream, bool trying, bool newFile, const TDzvEncoding* encoding) {
  const int64_t start = stream.Position();
  TOle2File ole(stream, true);
  if (ole.NotOle2()) {
    // A bare record stream: Excel 2 to 4, one worksheet named after the file.
    stream.SetPosition(start);
    DropModel();
    if (!TXls2_4RecordLoader::LoadWorkbook(*model_, stream, FileNameOf(stream), encoding,
                                           [this] { SetActiveFromModel(); })) {
      stream.SetPosition(start);
      return false;
    }
    FinishLoad(TFileFormats::Xls, EmptyKeptContainer(), false);
    return true;
  }
  bool workbookStream = ole.SelectStream(u"Workbook", true);
  if (!workbookStream) {
    if (!ole.SelectStream(u"Book", trying)) {
      stream.SetPosition(start);
      return false;
    }
    // "Book" holds a BIFF8 workbook or an Excel 95 one.
    const bool biff8 = IsBiff8WorkbookBof(StreamHead(ole, 8));
    ole.SelectStream(u"Book", false);
    if (!biff8) {
      DropModel();
      LoadXls95Workbook(*model_, ole, encoding, [this] { SetActiveFromModel(); });
      FinishLoad(TFileFormats::Xls, EmptyKeptContainer(), false);
      return true;
    }
  }
  const int32_t encryptionKind = [&] {
    const int32_t kind = FileEncryptionKind(StreamHead(ole, 64));
    ole.SelectStream(workbookStream ? u"Workbook" : u"Book", false);
    return kind;
  }();

  DropModel();
  // In virtual mode the strings go with the cells to the reader: a table of
  // their own (freed after the reader) keeps them out of the model.
  std::unique_ptr<TSST> privateStrings;
  std::unique_ptr<TVirtualReader> virtualReader;
  if (VirtualMode && !newFile) {
    privateStrings = std::make_unique<TSST>();
    virtualReader = std::make_unique<TVirtualReader>(this, model_.get());
  }
  const plat::UString password = model_->LoadFromOle(ole, std::make_unique<TEncryptionData>(Protection.get()),
                                                     virtualReader.get(), privateStrings.get());

  // The password that opened the file is the one a save encrypts with; the
  // encryption kind follows the file, so that only a workbook read from an
  // obfuscated file is obfuscated again.
  if (encryptionKind >= 0) {
    if (password != kDefaultEncryptionPassword) Protection->OpenPassword = password;
    Protection->EncryptionType = encryptionKind;
  }
  plat::TBytes kept;
  if (workbookStream && !newFile) {
    stream.SetPosition(start);
    kept = ContainerWithoutWorkbook(stream);
  } else {
    kept = EmptyKeptContainer();
  }
  FinishLoad(TFileFormats::Xls, std::move(kept), encryptionKind >= 0);
  if (newFile) {
    // A new workbook starts with nothing selected on its sheet and its
    // filters not kept private.
    if (model_->SheetCount() > 0) model_->Sheet(0).Window.Selection = std::make_unique<TSheetSelection>();
    if (model_->Globals->BookExt) model_->Globals->BookExt->SetFilterPrivacy(false);
  }
  return true;
}

bool TDzvSpreadsheet::LoadXlsx(plat::TStream& stream, bool /*trying*/) {
  const int64_t start = stream.Position();
  bool strict = false;
  std::unique_ptr<TOpenXmlReader> reader =
      TOpenXmlReader::CreateForPackage(stream, strict, true, false, OptionFlags, FileNameOf(stream),
                                       std::make_unique<TEncryptionData>(Protection.get()), true, DecompressedBudget);
  if (reader->IsNotPackage()) {
    stream.SetPosition(start);
    return false;
  }
  // The package fills the empty workbook's model.
  NewFile(1, TSpreadsheetFormat::v2010);
  std::unique_ptr<TVirtualReader> virtualReader;
  if (VirtualMode) virtualReader = std::make_unique<TVirtualReader>(this, model_.get());
  bool macroEnabled = false;
  try {
    macroEnabled = LoadXlsxPackage(*model_, *reader, this, virtualReader.get());
  } catch (const EDudoZovException&) {
    throw;
  } catch (const plat::Exception& e) {
    // Malformed XML keeps the XML reader's message.
    if (e.BareMessage() == kInvalidXmlMessage) throw EDudoZovException(e.Message());
    throw;
  }
  TFileProps props;
  ReadXlsxFileProps(*reader, props);
  xlsxStrict_ = strict;
  FinishLoad(macroEnabled ? TFileFormats::Xlsm : TFileFormats::Xlsx, EmptyKeptContainer(), false);
  // The package's VBA project goes to this object, which holds it.
  if (const auto& kept = model_->Globals->XlsxKeptPackage; kept && kept->VbaProjectTree)
    SetVbaProject(*kept->VbaProjectTree->Data);
  fileProps_->CoreProps = std::move(props.CoreProps);
  fileProps_->ExtendedProps = std::move(props.ExtendedProps);
  fileProps_->CustomProps = std::move(props.CustomProps);
  return true;
}

bool TDzvSpreadsheet::LoadPxl(plat::TStream& stream, bool /*trying*/) {
  const int64_t start = stream.Position();
  DropModel();
  if (!TPxlRecordLoader::LoadWorkbook(*model_, stream, FileNameOf(stream))) {
    stream.SetPosition(start);
    return false;
  }
  FinishLoad(TFileFormats::Pxl, EmptyKeptContainer(), false);
  return true;
}

void TDzvSpreadsheet::DropModel() {
  activeSheetObject_ = nullptr;
  activeSheet_ = 0;
  model_->Clear();
}

plat::UString TDzvSpreadsheet::FileNameOf(plat::TStream& stream) {
  if (auto* file = dynamic_cast<plat::TFileStream*>(&stream)) return plat::FromUtf8(file->FileName().string());
  return {};
}

// The state every successful read ends with: the container a later xls save
// writes into, no macros or file properties, the selected sheet active. A
// plain file puts an obfuscation kind back to RC4.
void TDzvSpreadsheet::FinishLoad(TFileFormats format, plat::TBytes keptContainer, bool encrypted) {
  if (!encrypted && Protection->EncryptionType == 0) Protection->EncryptionType = 1;
  keptContainer_ = std::move(keptContainer);
  macroProject_.clear();
  fileProps_->Clear();
  SetActiveFromModel();
  openedFormat_ = format;
  // Option buttons show what their linked cells hold, read through this
  // object now that it stands on the loaded workbook.
  model_->UpdateRadioButtons();
}

void TDzvSpreadsheet::LoadText(plat::TStream& stream, const TOpenArguments& arguments) {
  const plat::UString text =
      DecodeText(stream.ReadBytes(0), arguments.Encoding, arguments.DetectBom);
  NewFile(1, TSpreadsheetFormat::v2003);
  TStringCharReader reader(text);
  ImportText(reader, arguments.FirstRow, arguments.FirstCol, arguments.Delimiter, u'"', arguments.ColumnTypes,
             arguments.DateFormats);
  openedFormat_ = TFileFormats::Xls;
}

void TDzvSpreadsheet::ImportText(ITextCharReader& reader, int32_t firstRow, int32_t firstCol, char16_t delimiter,
                                 char16_t quote, const std::vector<int32_t>& columnTypes,
                                 const std::vector<plat::UString>& /*dateFormats*/) {
  CheckActiveSheet();
  TextDelim::Import(reader, *this, delimiter, 0, columnTypes, firstCol, firstRow, quote);
}

void TDzvSpreadsheet::ImportFixedWidthText(ITextCharReader& reader, const std::vector<int32_t>& columnWidths,
                                           int32_t firstRow, int32_t firstCol, const std::vector<int32_t>& columnTypes,
                                           const std::vector<plat::UString>& /*dateFormats*/) {
  CheckActiveSheet();
  TextFixedWidth::Import(reader, *this, columnWidths, 0, columnTypes, firstCol, firstRow);
}

}  // namespace dzv
