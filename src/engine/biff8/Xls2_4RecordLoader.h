#pragma once
// The loader of Excel 2, 3 and 4 worksheet files: a plain record stream (no
// compound file) holding one worksheet with the formats, fonts and names it
// uses. Every record it understands becomes the BIFF8 record the engine
// keeps and goes through the BIFF8 record-id switch; notes become comments
// after the load.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/biff8/RecordLoader.h"
#include "engine/core/Encodings.h"

namespace plat {
class TStream;
}

namespace dzv {

class TExternSheetInFileList;
class TExternSheetList;
class TFontRecord;
class TMsObj95;
class TWorkbook;

// A note of an older file: 1-based row and column and its text. Kept until
// the load ends; never saved.
class TBiff5NoteRecord : public TBaseRecord {
 public:
  static constexpr int32_t kId = 0x001C;
  TBiff5NoteRecord(int32_t row, int32_t col, plat::UString text)
      : Row(row), Col(col), Text(std::move(text)) {}
  // Row and column at offsets 0 and 2, the text from offset 6: decoded with
  // encoding, or read as 8-bit characters without one.
  static std::unique_ptr<TBiff5NoteRecord> FromBody(const plat::TBytes& body, const TDzvEncoding* encoding);
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  uint16_t GetId() const override { return kId; }
  // Core error 0: notes of older files are saved as comments.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override { return 0; }
  int32_t TotalSizeNoHeaders() const override { return 0; }
  int32_t Row;
  int32_t Col;
  plat::UString Text;
};

class TXls2_4RecordLoader final : public TBinRecordLoader {
 public:
  // The globals receive the fonts, formats, XFs and names; their XF map
  // (made when missing) numbers the file's XFs.
  TXls2_4RecordLoader(plat::TStream& stream, TWorkbookGlobals* globals, IWorkbookApi* workbook,
                      TVirtualReader* virtualReader = nullptr);
  ~TXls2_4RecordLoader() override;

  // Reads the first record: true for the BOF of a worksheet of versions 2 to
  // 4 (or a BIFF8-style BOF of a worksheet), which then waits pre-read.
  bool Detect();
  // The caller's text encoding (borrowed, never replaced by CODEPAGE), or
  // none: Windows-1252 until a CODEPAGE record says otherwise.
  void Prepare(const TDzvEncoding* encoding);
  int32_t Version() const { return version_; }

  // Loads the worksheet on stream into book (emptied first), its one sheet
  // named after fileName (folder and extension dropped; "Sheet" without
  // one); encoding as for Prepare. False, with the stream where it was,
  // when the stream holds no such worksheet. beforeNotes runs once the
  // sheet is loaded, before the notes go to the workbook (which then has
  // its sheet to put them on).
  static bool LoadWorkbook(TWorkbook& book, plat::TStream& stream, const plat::UString& fileName,
                           const TDzvEncoding* encoding = nullptr,
                           const std::function<void()>& beforeNotes = nullptr);
  static plat::UString SheetNameForFile(const plat::UString& fileName);

  bool IsBiff8() const override { return false; }
  void LoadRecord(TRCX& rcx, int32_t sectionKind) override;
  void LoadRawRecord(TBaseRecordList<TBaseRecord>& /*list*/, int32_t& /*depth*/) override {}
  void SkipRecord() override;
  void ReadHeader() override;
  bool HasGlobalsSection() const override { return false; }
  std::unique_ptr<TxBaseRecord> LoadChartRecord(TRCX& rcx) override;
  std::unique_ptr<TxBaseRecord> LoadObjOrTxo() override;
  std::unique_ptr<TxBaseRecord> ReadRawRecord() override;
  std::unique_ptr<TBOFRecord> ReadBOF() override;
  bool Eof() override;
  bool AtStreamEnd() const override;
  // Globals completed and the 3-D targets of the formulas registered.
  void AfterWorkbookLoaded(TWorkbookGlobals* globals) override;
  void SeekToSheet(int64_t streamOffset) override;
  // The notes become comments of the workbook API.
  void AfterFileOpened() override;

 protected:
  void InstallFilePass(std::unique_ptr<TxBaseRecord> record) override;

 private:
  struct TRawRecord {
    int32_t Id = 0;
    plat::TBytes Body;
  };
  TRawRecord ReadRecord(TRCX* rcx);
  void NextHeader();
  void Convert(TRawRecord& raw, TRCX& rcx);
  void Deliver(int32_t id, plat::TBytes body, TRCX& rcx);
  void DeliverPendingXFs(TRCX& rcx);

  const TDzvEncoding* Encoding() const;
  TBiff8XFMap* GetXFMapOrGlobals() const;
  plat::UString Decode(std::span<const uint8_t> bytes) const;
  // An 8-bit string with a lengthSize-byte count at pos.
  plat::UString ReadText(const plat::TBytes& body, size_t pos, int32_t lengthSize) const;
  void SetCodePage(int32_t codePage);

  // The cell header of a record: row, column and XF (the BIFF2 XF from its
  // attribute bytes, shifted by the two XFs the first XF adds).
  plat::TBytes CellHeader(const plat::TBytes& body) const;
  int32_t Biff2XF(int32_t attribute) const;

  void ConvertFont(int32_t id, const plat::TBytes& body);
  void ConvertXF(int32_t id, const plat::TBytes& body);
  void AddXF(const plat::TBytes& biff5Body, bool counted);
  void ConvertFormula(int32_t id, const plat::TBytes& body, TRCX& rcx);
  void ConvertArray(int32_t id, const plat::TBytes& body, TRCX& rcx);
  void ConvertName(int32_t id, const plat::TBytes& body, TRCX& rcx);
  plat::TBytes ConvertTokens(const plat::TBytes& body, size_t start, size_t end, bool isName, int32_t version,
                             int32_t& tokenSize);

  plat::TStream& stream_;
  TWorkbookGlobals* globals_;
  int64_t size_ = 0;
  int64_t position_ = 0;
  int64_t headerPos_ = 0;
  std::optional<TRawRecord> preRead_;
  bool preReadWaiting_ = false;
  int32_t version_ = 0;
  const TDzvEncoding* callerEncoding_ = nullptr;
  std::optional<TDzvEncoding> ownEncoding_;
  int32_t ixfe_ = 0;
  int32_t formatIndex_ = 0;
  int32_t biff2XFs_ = 0;
  TFontRecord* currentFont_ = nullptr;
  std::vector<plat::TBytes> pendingXFs_;
  // The OBJ record of the picture whose IMDATA comes next.
  std::unique_ptr<TMsObj95> pictureObj_;
  std::unique_ptr<TExternSheetList> externSheets_;
  std::unique_ptr<TExternSheetInFileList> inFileList_;
  std::vector<std::unique_ptr<TBiff5NoteRecord>> notes_;
};

}  // namespace dzv
