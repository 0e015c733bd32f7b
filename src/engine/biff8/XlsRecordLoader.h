#pragma once
// The BIFF8 loader: records of the "Workbook" stream of a compound file,
// decrypted when a FILEPASS record installed an engine, with their CONTINUE
// chains gathered.

#include <cstring>

#include "engine/biff8/RecordLoader.h"
#include "engine/containers/Ole2File.h"

namespace dzv {

class TBorderList;
class TPatternList;

class TXlsRecordLoader final : public TBinRecordLoader {
 public:
  // ole has the "Workbook" stream selected; the loader owns the encryption
  // data.
  TXlsRecordLoader(TOle2File& ole, TWorkbookGlobals* globals, TFunctionCache* functionCache,
                   TVirtualReader* virtualReader, TNameRecordList* names, int32_t option,
                   std::unique_ptr<TEncryptionData> encryption, TPatternList* patterns, TBorderList* borders,
                   IWorkbookApi* workbook, TSST* sst, TBiff8XFMap* xfMap, TFormatRecordList* formats = nullptr);

  bool IsBiff8() const override { return true; }
  // Reads the next record, builds it by its id and files it through the
  // dispatcher (sectionKind 0 a sheet, 1 the globals).
  void LoadRecord(TRCX& rcx, int32_t sectionKind) override;
  // The record of a chart, returned unfiled.
  std::unique_ptr<TxBaseRecord> LoadChartRecord(TRCX& rcx) override;
  std::unique_ptr<TxBaseRecord> LoadObjOrTxo() override;

  void LoadRawRecord(TBaseRecordList<TBaseRecord>& list, int32_t& depth) override;
  void SkipRecord() override;
  void ReadHeader() override;
  std::unique_ptr<TBOFRecord> ReadBOF() override;
  std::unique_ptr<TxBaseRecord> LoadCellRecord(TRCX& rcx) override;
  // Fewer than 4 bytes left.
  bool Eof() override;
  // Forward only: an offset before the stream position is message 4; bytes
  // in between are read and dropped. The offset of the next record reads
  // nothing.
  void SeekToSheet(int64_t streamOffset) override;

  // The next record with its CONTINUE chain.
  std::unique_ptr<TxBaseRecord> ReadRawRecord() override;
  // The same, filling rcx.
  std::unique_ptr<TxBaseRecord> ReadRecord(TRCX* rcx);

  // The header buffer holds the synthetic EOF of a stream read to its end.
  bool AtStreamEnd() const override { return atStreamEnd_; }

  TWorkbookGlobals* GetGlobals() const { return globals_; }
  TPatternList* GetPatterns() const override { return patterns_; }
  TBorderList* GetBorders() const override { return borders_; }

 protected:
  TSectionBytes SectionBytes() const override {
    return SectionBytesAt(globals_, ole_.ReadPosition(), ole_.GetStreamSize());
  }

 private:
  plat::TBytes ReadBody(int32_t id, int32_t size);
  void InstallFilePass(std::unique_ptr<TxBaseRecord> record) override;
  void NextHeader();
  // The next header when the sector held has it whole; false reads nothing.
  bool NextHeaderInPlace() {
    const uint8_t* next = ole_.ReadInPlace(4);
    if (next == nullptr) return false;
    headerPos_ = ole_.ReadPosition() - 4;
    atStreamEnd_ = false;
    std::memcpy(header_, next, 4);
    RecordSize();  // rejects a size above the largest record
    return true;
  }
  // Copies a body read in place into the reused buffer.
  const uint8_t* CopyCellBody(const uint8_t* body, int32_t size);
  // NUMBER, RK, LABELSST and BLANK of an unencrypted stream: read into one
  // reused buffer and filed without a record object. False leaves the record
  // to the general path.
  bool LoadPlainCell(TRCX& rcx);

  TOle2File& ole_;
  TWorkbookGlobals* globals_;
  TPatternList* patterns_;
  TBorderList* borders_;
  // Stream offset of the record the header buffer describes.
  int64_t headerPos_ = 0;
  // The header buffer holds the stand-in EOF of a stream read to its end.
  bool atStreamEnd_ = false;
  plat::TBytes cellBody_;
  // The cell XF the last plain cell's file XF mapped to, through that map;
  // forgotten at every other record.
  const TBiff8XFMap* lastXFMap_ = nullptr;
  int32_t lastFileXF_ = -1;
  int32_t lastCellXF_ = 0;
};

}  // namespace dzv
