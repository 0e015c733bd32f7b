// Saving: the format chosen from the request, the extension, the default
// and the format the workbook was read in; the xls write around the kept
// compound file; text; the repeatable image; and file saves that write a
// temporary file beside the target and rename it, so that a failed save
// leaves the old file as it was.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/ApiCodes.h"
#include "engine/api/WorkbookOwners.h"
#include "engine/api/XlsSaveColors.h"
#include "engine/biff8/HLinks.h"
#include "engine/biff8/PassThroughParts.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/TextImportExport.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FileProps.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/OleProperties.h"
#include "engine/containers/PasswordHash.h"
#include "engine/containers/XlsEncryption.h"
#include "engine/containers/XlsxEncryption.h"
#include "engine/core/CellRange.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/Encodings.h"
#include "engine/core/SaveData.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/xlsx/XlsxPivots.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxWriter.h"
#include "platform/rtl/SaveFile.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

constexpr int32_t kStrictMacrosError = 203;
constexpr int32_t kNoSheetLeftMessage = 42;
constexpr char kRepeatableHeader[] = "DudoZov Repeatable File Format 1.0";
constexpr char kRepeatableWorkbookMark[] = "*DZVWORKBOOK*";

plat::UString LowerExtension(const plat::UString& fileName) {
  const std::filesystem::path path(plat::ToUtf8(fileName));
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return plat::FromUtf8(ext);
}

void WriteAscii(plat::TStream& stream, const char* text) { stream.WriteBuffer(text, static_cast<int64_t>(std::strlen(text))); }

// Restores the template flag whatever happens to the save.
class TTemplateFlagGuard {
 public:
  explicit TTemplateFlagGuard(TWorkbookGlobals& globals) : globals_(globals), saved_(globals.IsTemplate) {}
  ~TTemplateFlagGuard() { globals_.IsTemplate = saved_; }
  TTemplateFlagGuard(const TTemplateFlagGuard&) = delete;
  TTemplateFlagGuard& operator=(const TTemplateFlagGuard&) = delete;

 private:
  TWorkbookGlobals& globals_;
  bool saved_;
};

// Writes text in an encoding, the byte-order mark first when the stream is
// at its start.
class TStreamTextWriter final : public ITextWriter {
 public:
  TStreamTextWriter(plat::TStream& stream, const TDzvEncoding& encoding) : stream_(stream), encoding_(encoding) {
    if (stream.Position() == 0) stream.WriteBytes(encoding.Preamble());
  }
  void Write(plat::UStringView text) override { stream_.WriteBytes(encoding_.GetBytes(text)); }

 private:
  plat::TStream& stream_;
  const TDzvEncoding& encoding_;
};

[[noreturn]] void RaiseFileExists(const std::filesystem::path& target) {
  throw plat::EFCreateError(u"Cannot create file \"" + plat::FromUtf8(target.string()) + u"\". " +
                            plat::FromUtf8(std::strerror(EEXIST)));
}

}  // namespace

TFileFormats TDzvSpreadsheet::ResolveSaveFormat(const plat::UString& fileName, TFileFormats format,
                                                bool& isTemplate) {
  const plat::UString ext = fileName.empty() ? plat::UString() : LowerExtension(fileName);
  if (ext == u".xlt" || ext == u".xltm" || ext == u".xltx")
    isTemplate = true;
  else if (ext == u".xls" || ext == u".xlsm" || ext == u".xlsx")
    isTemplate = false;
  if (format != TFileFormats::Automatic) return format;
  if (ext == u".csv" || ext == u".txt") return TFileFormats::Text;
  if (ext == u".pxl") return TFileFormats::Pxl;
  if (ext == u".xls" || ext == u".xlt") return TFileFormats::Xls;
  if (ext == u".xlsm" || ext == u".xltm") return TFileFormats::Xlsm;
  if (ext == u".xlsx" || ext == u".xltx") return TFileFormats::Xlsx;
  if (DefaultSaveFormat != TFileFormats::Automatic) return DefaultSaveFormat;
  return openedFormat_;
}

std::unique_ptr<plat::TStream> TDzvSpreadsheet::CreateSaveStream(const plat::UString& temporaryFile) {
  return std::make_unique<plat::TFileStream>(plat::ToUtf8(temporaryFile), plat::TFileMode::fmOpenWrite);
}

void TDzvSpreadsheet::SaveToFile(const plat::UString& fileName, TFileFormats format, char16_t delimiter,
                                 const TDzvEncoding* encoding) {
  cellsSavedAsValues_.clear();
  CheckActiveSheet();
  const std::filesystem::path target(plat::ToUtf8(fileName));
  if (!AllowOverwritingFiles && std::filesystem::exists(target)) RaiseFileExists(target);
  try {
    TTemplateFlagGuard keep(*model_->Globals);
    bool isTemplate = model_->Globals->IsTemplate;
    const TFileFormats resolved = ResolveSaveFormat(fileName, format, isTemplate);
    model_->Globals->IsTemplate = isTemplate;
    plat::TSaveFile temporary(target);
    {
      std::unique_ptr<plat::TStream> out = CreateSaveStream(plat::FromUtf8(temporary.TemporaryPath().string()));
      try {
        SaveCore(*out, resolved, delimiter, encoding);
      } catch (const plat::EWriteError& e) {
        // A full disk or a failing device: name the file, and say the old one stays.
        const auto* file = dynamic_cast<const plat::TFileStream*>(out.get());
        const int error = file ? file->LastWriteError() : 0;
        throw plat::EWriteError(temporary.FailureText(error ? plat::FromUtf8(std::strerror(error)) : e.Message()));
      }
    }
    temporary.Commit(AllowOverwritingFiles);
  } catch (...) {
    cellsSavedAsValues_.clear();  // nothing was saved
    throw;
  }
  activeFileName_ = fileName;
}

void TDzvSpreadsheet::SaveToStream(plat::TStream& stream, TFileFormats format, char16_t delimiter,
                                   const TDzvEncoding* encoding) {
  cellsSavedAsValues_.clear();
  CheckActiveSheet();
  TTemplateFlagGuard keep(*model_->Globals);
  plat::UString fileName;
  if (auto* file = dynamic_cast<plat::TFileStream*>(&stream)) fileName = plat::FromUtf8(file->FileName().string());
  bool isTemplate = model_->Globals->IsTemplate;
  const TFileFormats resolved = ResolveSaveFormat(fileName, format, isTemplate);
  model_->Globals->IsTemplate = isTemplate;
  try {
    SaveCore(stream, resolved, delimiter, encoding);
  } catch (...) {
    cellsSavedAsValues_.clear();  // nothing was saved
    throw;
  }
}

void TDzvSpreadsheet::MarkSheetSelection() {
  for (int32_t i = 1; i <= model_->SheetCount(); ++i) {
    TSheet& sheet = model_->Sheet(i - 1);
    if (i == activeSheet_) {
      sheet.Window.EnsureWindow2(sheet.GetSheetKind());
      sheet.Window.Window2->SetSelected(true);
    } else if (GetSheetVisibility(i) != TXlsSheetVisible::Visible && sheet.Window.Window2) {
      sheet.Window.Window2->SetSelected(false);
    }
  }
}

void TDzvSpreadsheet::SaveCore(plat::TStream& stream, TFileFormats format, char16_t delimiter,
                               const TDzvEncoding* encoding) {
  if (keptContainer_.empty()) DzvRaiseCoreError(2);
  MarkSheetSelection();
  if (recalcNeeded_) Recalc(false);
  // Pivot tables without a cache, and caches no pivot table uses, go.
  if (format == TFileFormats::Xls || format == TFileFormats::Xlsx || format == TFileFormats::Xlsm)
    RemoveUnusedXlsxPivots(*model_);
  switch (format) {
    case TFileFormats::Xls: SaveXls(stream); break;
    case TFileFormats::Text: SaveTextTo(stream, delimiter, encoding); break;
    case TFileFormats::Pxl: model_->SaveToPxl(stream, &cellsSavedAsValues_); break;
    case TFileFormats::Xlsm:
      if (xlsxStrict_) DzvRaiseCoreError(kStrictMacrosError);
      [[fallthrough]];
    case TFileFormats::Xlsx: {
      TXlsxSaveOptions options;
      options.Strict = xlsxStrict_;
      options.UseRIdPrefix = GetRelIdPrefixMode() != 0;
      options.MacroEnabled = format == TFileFormats::Xlsm;
      // A workbook with macros carries its project: an xlsx one's, or the
      // VBA storage of the compound file it came from.
      plat::TBytes vbaProject;
      if (options.MacroEnabled && model_->Globals->HasMacros()) vbaProject = GetVbaProject();
      options.VbaProject = &vbaProject;
      options.ErrorActions = OptionFlags;
      options.RowColSizePercent = GetScreenScaling();
      options.RowColSizeFactor1 = GetRowColSizeFactor1();
      options.RowColSizeFactor2 = GetRowColSizeFactor2();
      // A set the file did not bring is built from the document properties
      // (those of the compound file an .xls came from).
      std::unique_ptr<TCoreFileProps> core;
      std::unique_ptr<TExtendedFileProps> extended;
      if (!fileProps_->CoreProps) core = GetCoreFileProps(*owners_);
      if (!fileProps_->ExtendedProps) extended = GetExtendedFileProps(*owners_);
      options.CoreProps = core ? core.get() : fileProps_->CoreProps.get();
      options.ExtendedProps = extended ? extended.get() : fileProps_->ExtendedProps.get();
      options.CustomProps = fileProps_->CustomProps.get();
      options.CellsSavedAsValues = &cellsSavedAsValues_;
      options.DocSecurity = (owners_->HasWorkbookProtection() ? 1 : 0) | (owners_->GetReadOnlyRecommended() ? 2 : 0) |
                            (owners_->HasSharedWorkbookProtection() ? 8 : 0);
      if (Protection->OpenPassword.empty()) {
        SaveXlsxPackage(*model_, stream, options);
      } else {
        // With a password to open, the package is collected and written
        // encrypted inside a compound file.
        TXlsxCryptoStreamWriter encrypted(stream, *Protection);
        SaveXlsxPackage(*model_, encrypted, options);
        encrypted.Finish();
      }
      break;
    }
    default: DzvRaiseXlsError(kUnsupportedFormatMessage);
  }
}

// The kept container with the summary's creation and last-saved times set
// to the time of saving, each unless the core properties keep that date.
plat::TBytes TDzvSpreadsheet::PrepareKeptContainer() const {
  const TCoreFileProps* core = fileProps_->CoreProps.get();
  const bool keepCreated = core && core->CreatedSet && !core->Created.empty();
  const bool keepModified = core && core->ModifiedSet && !core->Modified.empty();
  if (keepCreated && keepModified) return keptContainer_;
  constexpr double kUnixEpochDays = 25569;  // 1970-01-01 as days since 1899-12-30
  const plat::TDateTime now = static_cast<double>(std::time(nullptr)) / 86400.0 + kUnixEpochDays;
  plat::TMemoryStream container(keptContainer_);
  try {
    TOle2File ole(container);
    if (!ole.SelectStream(u"\x05" u"SummaryInformation", true)) return keptContainer_;
    TOle2Properties::UpdateDates(ole, !keepCreated, !keepModified, now, now);
  } catch (const plat::Exception&) {
    // A summary that cannot be read is written back as it came.
    return keptContainer_;
  }
  return std::move(container.Bytes());
}

namespace {

// The chart sheets whose chart exists only as an .xlsx chart space: the
// .xls format has no records for it, and an empty chart substream is no
// chart to any reader.
std::vector<int32_t> XlsxOnlyChartSheets(TWorkbook& model) {
  std::vector<int32_t> sheets;
  for (int32_t i = 0; i < model.SheetCount(); ++i) {
    const TSheet& sheet = model.Sheet(i);
    if (sheet.IsChartSheet() && sheet.ChartDef && sheet.ChartDef->HasXlsxChartSpace() && sheet.ChartDef->IsEmpty())
      sheets.push_back(i);
  }
  return sheets;
}

}  // namespace

void TDzvSpreadsheet::SaveXls(plat::TStream& stream) {
  const std::vector<int32_t> dropped = XlsxOnlyChartSheets(*model_);
  if (dropped.empty()) {
    WriteXls(*model_, PrepareKeptContainer(), stream, true);
  } else {
    // The sheet list is written from the model as it stands: the save is
    // made from a copy of the workbook (its own .xls image, read back) with
    // those sheets deleted, so that names, 3-D references and the sheet
    // tabs follow as they do for any deleted sheet.
    if (static_cast<int32_t>(dropped.size()) >= model_->SheetCount()) DzvRaiseXlsError(kNoSheetLeftMessage);
    plat::TMemoryStream image;
    WriteXls(*model_, PrepareKeptContainer(), image, false);
    image.SetPosition(0);
    TDzvSpreadsheet copy;
    CopySettingsTo(copy);
    copy.VirtualMode = false;
    copy.Open(image, TFileFormats::Xls);
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
      if (DudoZovTrace::HasListener())
        DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
            kXlsxDroppedPartTrace, u"The chart sheet \"" + model_->Globals->GetSheetName(*it) +
                                       u"\" holds an .xlsx chart only and was left out of the .xls file."));
      copy.DeleteSheet(*it + 1, 1);
    }
    // The active sheet must be a visible one: the first visible sheet left,
    // or, when the chart sheets were the only visible ones, the first sheet
    // made visible.
    if (copy.GetSheetVisibility(copy.GetActiveSheet()) != TXlsSheetVisible::Visible) {
      int32_t shown = 1;
      while (shown <= copy.GetSheetCount() && copy.GetSheetVisibility(shown) != TXlsSheetVisible::Visible) ++shown;
      if (shown > copy.GetSheetCount()) {
        copy.SetActiveSheet(1);
        copy.SetSheetVisible(TXlsSheetVisible::Visible);
        if (DudoZovTrace::HasListener())
          DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
              kXlsxDroppedPartTrace, u"The sheet \"" + copy.GetActiveSheetName() +
                                         u"\" is visible and active in the .xls file, since the chart sheets left "
                                         u"out were the only visible sheets."));
      } else {
        copy.SetActiveSheet(shown);
      }
    }
    copy.MarkSheetSelection();
    WriteXls(*copy.model_, copy.keptContainer_, stream, true);
  }
  // The drawings, comments and tables kept from an .xlsx sheet have no
  // records in this format.
  if (DudoZovTrace::HasListener())
    for (int32_t i = 0; i < model_->SheetCount(); ++i)
      if (HasXlsxKeptSheetParts(model_->Sheet(i)))
        DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
            kXlsxDroppedPartTrace, XlsxKeptSheetPartsNote(model_->Sheet(i), model_->Globals->GetSheetName(i))));
}

void TDzvSpreadsheet::WriteXls(TWorkbook& model, const plat::TBytes& keptContainer, plat::TStream& stream,
                               bool encrypt) {
  plat::TMemoryStream container(keptContainer);
  TOle2File ole(container);
  plat::UString password = encrypt ? Protection->OpenPassword : plat::UString();
  if (encrypt && password.empty() && Protection->HasWorkbookPassword()) password = kDefaultEncryptionPassword;
  TSaveData save;
  save.SaveOptions = OptionFlags;
  if (!password.empty()) {
    TEncryptionData& encryption = ole.GetEncryptionData();
    encryption.Engine = CreateEncryptionEngine(Protection->EncryptionType, password);
    encryption.Password = password;
    save.Encryption = &encryption;
  }
  const TXlsSaveColors colors(model);
  model.SaveToOle(ole, stream, &save);
}

void TDzvSpreadsheet::SaveTextTo(plat::TStream& stream, char16_t delimiter, const TDzvEncoding* encoding) {
  const TDzvEncoding utf8(65001, true);
  TStreamTextWriter writer(stream, encoding ? *encoding : utf8);
  TextDelim::Export(writer, *this, delimiter, true, TXlsCellRange::Null());
}

void TDzvSpreadsheet::ExportText(ITextWriter& writer, const TXlsCellRange& range, bool exportHidden,
                                 char16_t delimiter) {
  CheckActiveSheet();
  TextDelim::Export(writer, *this, delimiter, exportHidden, range);
}

void TDzvSpreadsheet::ExportFixedWidthText(ITextWriter& writer, const TXlsCellRange& range, bool useFormats,
                                           bool exportHidden, int32_t charsFirstCol,
                                           const std::vector<int32_t>& columnWidths) {
  CheckActiveSheet();
  TextWithPos::Export(writer, *this, range, useFormats, exportHidden, charsFirstCol, columnWidths);
}

void TDzvSpreadsheet::SaveRepeatable(plat::TStream& stream, int32_t flag) {
  CheckActiveSheet();
  WriteAscii(stream, kRepeatableHeader);
  if (!keptContainer_.empty()) {
    // The kept streams in ordinal order of their paths, each after its
    // path; the workbook, the summaries and the VBA project left out.
    plat::TMemoryStream container(keptContainer_);
    TOle2File ole(container);
    std::vector<plat::UString> paths = ole.GetStreamPaths();
    std::sort(paths.begin(), paths.end());
    for (const plat::UString& path : paths) {
      const size_t cut = path.rfind(u'\0');
      const plat::UString last = cut == plat::UString::npos ? path : path.substr(cut + 1);
      if (last == u"Workbook" || last == u"\x05" u"DocumentSummaryInformation" ||
          last == u"\x05" u"SummaryInformation" || last == u"PROJECT")
        continue;
      std::string name = "*DZV";
      for (char16_t c : path) name.push_back(c < 128 ? static_cast<char>(c) : '?');
      name.push_back('*');
      stream.WriteBuffer(name.data(), static_cast<int64_t>(name.size()));
      ole.SelectStream(path, false);
      plat::TBytes bytes(static_cast<size_t>(ole.GetStreamSize()));
      ole.Read(bytes, ole.GetStreamSize());
      stream.WriteBytes(bytes);
    }
  }
  if (!macroProject_.empty()) stream.WriteBytes(macroProject_);
  WriteAscii(stream, kRepeatableWorkbookMark);
  MarkSheetSelection();
  MemOle2 records(stream);
  TSaveData save;
  save.SaveOptions = OptionFlags;
  save.Repeatable = true;
  save.RepeatableFlag = flag;
  model_->SaveToStream(records, &save);
}

}  // namespace dzv
