#pragma once
// The loader of workbooks in the Excel 5.0 / Excel 95 form: the "Book" stream
// of a compound file. Each record is turned into the BIFF8 record the model
// keeps (8-bit texts decoded, formulas rewritten) and filed by the BIFF8
// record switch. Cell text is decoded with the code page of the character set
// of the cell's font, other text with the workbook's code page. Notes are
// kept per sheet and become comments once the file is open.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/biff8/ExternSheetList.h"
#include "engine/biff8/FontCodepageCache.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/core/Encodings.h"

namespace dzv {

class TBorderList;
class TMsObj95;
class TOle2File;
class TPatternList;
class TWorkbook;

// A cell note of the older forms: 1-based row and column, its text.
struct TBiff5Note {
  int32_t Row = 0;
  int32_t Col = 0;
  plat::UString Text;
};

class TXls95RecordLoader final : public TBinRecordLoader {
 public:
  // ole has the "Book" stream selected. encoding: the caller's code page for
  // every text (CODEPAGE records are then ignored), or null.
  TXls95RecordLoader(TOle2File& ole, TWorkbookGlobals* globals, const TDzvEncoding* encoding,
                     TVirtualReader* virtualReader, TNameRecordList* names, int32_t option,
                     std::unique_ptr<TEncryptionData> encryption, TPatternList* patterns, TBorderList* borders,
                     IWorkbookApi* workbook, TSST* sst, TBiff8XFMap* xfMap);
  ~TXls95RecordLoader() override;

  bool IsBiff8() const override { return false; }
  void LoadRecord(TRCX& rcx, int32_t sectionKind) override;
  // A BOF raises depth and an EOF lowers it; other records are dropped.
  void LoadRawRecord(TBaseRecordList<TBaseRecord>& list, int32_t& depth) override;
  void SkipRecord() override;
  void ReadHeader() override;
  std::unique_ptr<TxBaseRecord> LoadChartRecord(TRCX& rcx) override;
  // Neither has a meaning here: xls message 0.
  std::unique_ptr<TxBaseRecord> ReadRawRecord() override;
  std::unique_ptr<TxBaseRecord> LoadObjOrTxo() override;
  // The BIFF8 BOF standing for the file's: the globals BOF for a globals
  // substream, else a sheet BOF of the file's substream type.
  std::unique_ptr<TBOFRecord> ReadBOF() override;
  bool Eof() override;
  bool AtStreamEnd() const override;
  // Registers the 3-D references the formulas made with the workbook.
  void AfterWorkbookLoaded(TWorkbookGlobals* globals) override;
  // Forward only, as the BIFF8 loader.
  void SeekToSheet(int64_t streamOffset) override;
  // The notes become comments, sheet by sheet.
  void AfterFileOpened() override;

  TPatternList* GetPatterns() const override { return patterns_; }
  TBorderList* GetBorders() const override { return borders_; }

  const TDzvEncoding& WorkbookEncoding() const { return *encoding_; }
  TFontCodepageCache* CodepageCache() const { return cache_.get(); }
  const TExternSheetList& ExternSheets() const { return externSheets_; }
  // Notes kept so far by sheet index.
  const std::map<int32_t, std::vector<TBiff5Note>>& Notes() const { return notes_; }

 protected:
  // FILEPASS: this form's encryption is not read (message 54).
  void InstallFilePass(std::unique_ptr<TxBaseRecord> record) override;
  TSectionBytes SectionBytes() const override {
    return SectionBytesAt(globals_, ole_.ReadPosition(), ole_.GetStreamSize());
  }

 private:
  plat::TBytes ReadBody(int32_t size);
  std::unique_ptr<TxBaseRecord> ReadRecord(TRCX* rcx);
  void NextHeader();
  void Convert(std::unique_ptr<TxBaseRecord> record, TRCX& rcx);
  // The encoding of a cell record's text: its XF's font character set.
  const TDzvEncoding& CellEncoding(const plat::TBytes& body, int32_t xfOffset);
  // header bytes kept, the token length word just before tokenStart, tokens
  // and array data rewritten.
  plat::TBytes ConvertFormulaBody(const plat::TBytes& body, int32_t tokenStart, const TDzvEncoding& encoding);
  plat::TBytes ConvertName(const plat::TBytes& body);
  void AddNote(const plat::TBytes& body);
  // Drawing objects other than pictures, and pictures that cannot be read,
  // are left out: the trace names what went.
  void TraceDroppedObject(plat::UStringView kind, int32_t object) const;
  // Passes the records of a substream inside a sheet (an embedded chart).
  void SkipSubstream();

  TOle2File& ole_;
  TWorkbookGlobals* globals_;
  TPatternList* patterns_;
  TBorderList* borders_;
  int64_t headerPos_ = 0;
  const TDzvEncoding* encoding_;
  std::unique_ptr<TDzvEncoding> ownEncoding_;
  std::unique_ptr<TFontCodepageCache> cache_;
  TExternSheetList externSheets_;
  std::map<int32_t, std::vector<TBiff5Note>> notes_;
  bool picturePending_ = false;
  int32_t pictureId_ = -1;
  // The OBJ record of the picture whose IMDATA comes next.
  std::unique_ptr<TMsObj95> pictureObj_;
};

// Reads a BIFF5/BIFF7 workbook from the "Book" stream that ole has selected
// into book, registers its 3-D references and turns its notes into comments.
// encoding: the caller's code page for every text, or null. beforeNotes runs
// once the model is complete, before the notes go to the workbook (which may
// then need to know its sheets and active sheet).
void LoadXls95Workbook(TWorkbook& book, TOle2File& ole, const TDzvEncoding* encoding = nullptr,
                       const std::function<void()>& beforeNotes = {});

}  // namespace dzv
