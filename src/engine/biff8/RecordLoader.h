#pragma once
// Record loaders turn a stream of BIFF records into record objects. The
// header buffer always describes the record that comes next: every read of a
// body ends by reading the following header, or by a synthetic EOF header
// when fewer than four bytes are left, so section loops end cleanly.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "engine/biff8/ImDataRecords.h"
#include "engine/core/BaseRecordList.h"
#include "engine/core/CoreRecordLoader.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

class IWorkbookApi;
class TBaseSection;
class TSheet;
class TBiff8XFMap;
class TBorderList;
class TPatternList;
class TBOFRecord;
class TEncryptionData;
class TFormatRecordList;
class TFunctionCache;
class TNameRecordList;
class TSST;
class TVirtualReader;
class TWorkbookGlobals;
class TWorkbookLoader;
class RecordDispatcher;

// Row, column and XF of the record just loaded. Row is the first 16-bit value
// of any body of at least 3 bytes; column and XF are set for cell records.
struct TRCX {
  int32_t Row = 0;
  int32_t Col = 0;
  int32_t XF = 0;

  // Column at offset 2 and XF at offset 4 of a cell record body, the XF
  // mapped to the model's cell XF when a map is given. A body too short for
  // them is message 14.
  void ReadCell(const TxBaseRecord& record, const TBiff8XFMap* xfMap);
  void ReadCell(std::span<const uint8_t> body, const TBiff8XFMap* xfMap);
};

// The largest record size accepted in a header.
inline constexpr int32_t kMaxRecordSize = 8233;

// Ids of records that carry the rest of the record before them: CONTINUE,
// the continuation of BIGNAME, CONTINUEFRT, CONTINUEFRT11, CONTINUEFRT12 and
// the continuation of CRTMLFRT.
inline bool IsContinuationId(int32_t id) {
  return id == 0x003C || id == 0x043C || id == 0x0812 || id == 0x0875 || id == 0x087F || id == 0x089F;
}

class TBaseRecordLoader : public TCoreBaseRecordLoader {
 public:
  TBaseRecordLoader(TSST* sst, IWorkbookApi* workbook, std::unique_ptr<TEncryptionData> encryption, int32_t option,
                    TBiff8XFMap* xfMap, TNameRecordList* names, TVirtualReader* virtualReader,
                    TFunctionCache* functionCache, TFormatRecordList* formats);
  ~TBaseRecordLoader() override;

  virtual bool IsBiff8() const = 0;
  // Reads one record and dispatches it.
  virtual void LoadRecord(TRCX& rcx, int32_t sectionKind) = 0;
  // Reads one record unparsed into list: a BOF raises depth, an EOF lowers it.
  virtual void LoadRawRecord(TBaseRecordList<TBaseRecord>& list, int32_t& depth) = 0;
  virtual void SkipRecord() = 0;
  virtual void ReadHeader() = 0;
  virtual bool HasGlobalsSection() const { return true; }
  virtual std::unique_ptr<TxBaseRecord> LoadChartRecord(TRCX& rcx) = 0;
  // An OBJ or TXO record, read for the drawing; nothing for another id.
  virtual std::unique_ptr<TxBaseRecord> LoadObjOrTxo() = 0;
  // Reads a record; a BOF is returned, anything else dropped.
  virtual std::unique_ptr<TBOFRecord> ReadBOF() = 0;
  virtual void BeginSheet(TBaseSection* /*section*/) {}
  virtual void EndSheet() {}
  // The record when it is a BLANK, NUMBER, LABEL or BOOLERR cell (virtual
  // mode), else nothing.
  virtual std::unique_ptr<TxBaseRecord> LoadCellRecord(TRCX& rcx);
  virtual void FinishConditionalFormats() {}
  virtual bool Eof() = 0;
  // The header buffer holds the stand-in EOF of a stream read to its end.
  virtual bool AtStreamEnd() const { return false; }

  // The header of the record that comes next.
  int32_t RecordId() const { return header_[0] | (header_[1] << 8); }
  // The stand-in EOF header of a stream read to its end.
  void SetEofHeader() { header_[0] = 0x0A, header_[1] = header_[2] = header_[3] = 0; }
  // Its size: above 8233 is message 4.
  int32_t RecordSize() const {
    const int32_t size = header_[2] | (header_[3] << 8);
    if (size > kMaxRecordSize) RaiseRecordTooLarge();
    return size;
  }

  int32_t GetOption() const { return option_; }
  TEncryptionData* GetEncryption() const { return encryption_.get(); }
  // A FILEPASS record installs a new encryption context.
  void SetEncryption(std::unique_ptr<TEncryptionData> encryption);
  TBiff8XFMap* GetXFMap() const { return xfMap_; }
  IWorkbookApi* GetWorkbook() const { return workbook_; }
  TSST* GetSST() const { return sst_; }
  TNameRecordList* GetNames() const { return names_; }
  TVirtualReader* GetVirtualReader() const { return virtualReader_; }
  TFunctionCache* GetFunctionCache() const { return functionCache_; }
  TFormatRecordList* GetFormats() const { return formats_; }

  // The XFs read so far and the checksum over their bodies.
  int32_t XFCount() const { return xfCount_; }
  uint32_t XFChecksum() const { return xfChecksum_; }
  void UpdateXFChecksum(std::span<const uint8_t> body);

  // The record being read, for the place a refusal names: its id and, when
  // body is given and the record is one of a cell (its row and column
  // first, as in every form but Pocket Excel's, or a formula range's), the
  // cell.
  void MarkRecord(int32_t id, std::span<const uint8_t> body = {});
  void MarkCell(int32_t id, int32_t row, int32_t col) {
    placeId_ = id;
    placeRow_ = row;
    placeCol_ = col;
  }
  // "cell B3" for the record of a cell, else "record 0x00E5"; nothing
  // before the first record.
  plat::UString RecordPlace() const;
  // Raises the error being handled again naming the record being read,
  // unless a reader nearer to it named a place. Only inside a catch.
  [[noreturn]] void RethrowAtRecord() const;

 protected:
  // Reads the record whose header was read and the CONTINUE records behind
  // it, each body through readBody(id, size) and each next header through
  // nextHeader; the cell position goes to rcx when given.
  std::unique_ptr<TxBaseRecord> ReadRecordWithContinues(
      TRCX* rcx, const std::function<plat::TBytes(int32_t id, int32_t size)>& readBody,
      const std::function<void()>& nextHeader);

  uint8_t header_[4] = {0, 0, 0, 0};

 private:
  [[noreturn]] static void RaiseRecordTooLarge();

  TSST* sst_;
  IWorkbookApi* workbook_;
  std::unique_ptr<TEncryptionData> encryption_;
  int32_t option_;
  TBiff8XFMap* xfMap_;
  TNameRecordList* names_;
  TVirtualReader* virtualReader_;
  TFunctionCache* functionCache_;
  TFormatRecordList* formats_;
  int32_t xfCount_ = 0;
  uint32_t xfChecksum_ = 0;
  int32_t placeId_ = -1;
  int32_t placeRow_ = -1;
  int32_t placeCol_ = -1;
};

class TBinRecordLoader;

// Tells the loader's dispatcher which record came last once the record is
// filed or has failed.
class TLastRecordMark {
 public:
  TLastRecordMark(TBinRecordLoader& loader, int32_t id) : loader_(loader), id_(id) {}
  ~TLastRecordMark();
  TLastRecordMark(const TLastRecordMark&) = delete;
  TLastRecordMark& operator=(const TLastRecordMark&) = delete;

 private:
  TBinRecordLoader& loader_;
  int32_t id_;
};

class TBinRecordLoader : public TBaseRecordLoader {
 public:
  using TBaseRecordLoader::TBaseRecordLoader;
  ~TBinRecordLoader() override;

  // The dispatcher's section stack: a sheet begins and ends.
  void BeginSheet(TBaseSection* section) override;
  void EndSheet() override;
  // The collector of XFEXT records while the globals load.
  void SetXFLoadInfo(TWorkbookLoader* info);
  // Made on the workbook globals by the loader that has them.
  std::unique_ptr<RecordDispatcher> Dispatcher;

  virtual void AfterWorkbookLoaded(TWorkbookGlobals* /*globals*/) {}
  // Moves the stream to a sheet's substream, whose offset the sheet's
  // BOUNDSHEET record holds.
  virtual void SeekToSheet(int64_t streamOffset) = 0;
  virtual void AfterFileOpened() {}

  // Files a record in BIFF8 form by its id: the BIFF8 loader's record-id
  // switch, shared by the loaders of the older forms.
  void DispatchBiff8(std::unique_ptr<TxBaseRecord> record, TRCX& rcx);
  // The pools that loaded XFs go to; none means the globals' own.
  virtual TPatternList* GetPatterns() const { return nullptr; }
  virtual TBorderList* GetBorders() const { return nullptr; }

  // -1 until the first sheet begins.
  int32_t SheetIndex = -1;

 protected:
  // FILEPASS: installs decryption for the rest of the stream.
  virtual void InstallFilePass(std::unique_ptr<TxBaseRecord> record);

  // Where the record read last stands in its stream: the bytes from it to
  // the end of its sheet's substream (the next sheet's BOUNDSHEET offset
  // after it, else the stream's end) and the stream's size; -1 for what the
  // loader cannot tell.
  struct TSectionBytes {
    int64_t Section = -1;
    int64_t Stream = -1;
  };
  virtual TSectionBytes SectionBytes() const { return {}; }
  TSectionBytes SectionBytesAt(const TWorkbookGlobals* globals, int64_t position, int64_t streamSize) const;

 private:
  // The stream offsets of the BOUNDSHEET records of sheetStartsOf_ read so
  // far (the first sheetStartsSeen_ of them), in order, so that the end of
  // a sheet's substream is found without looking through every sheet.
  mutable std::set<int64_t> sheetStarts_;
  mutable int32_t sheetStartsSeen_ = 0;
  mutable const TWorkbookGlobals* sheetStartsOf_ = nullptr;

  // A sheet's DIMENSIONS reserves its row index ahead of the rows, but no
  // more than its substream's bytes can fill, within one bound for the
  // whole workbook.
  void ReserveSheetRows(TSheet& sheet, int64_t lastRowPlus1);
  int64_t rowIndexBudget_ = -1;  // bytes; -1 until the first reservation

  // Pictures in the older form (an OBJ record that holds its anchor, then
  // an IMDATA record with the picture), as some writers put them into BIFF8
  // sheets. An old picture object waits for the IMDATA record right after
  // it; the pictures join their sheet's drawing when the sheet ends, after
  // its own drawing records. Other old objects, and pictures that cannot be
  // read, are left out with a trace naming the sheet. True when record was
  // taken.
  bool TakeOldObjectRecord(std::unique_ptr<TxBaseRecord>& record);
  void AddOldPictures();
  void TraceOldObjectLeftOut(plat::UStringView kind, int32_t object) const;
  std::unique_ptr<TMsObj95> oldPictureObj_;
  std::vector<std::pair<TSheet*, std::unique_ptr<TImDataRecord>>> oldPictures_;
};

}  // namespace dzv
