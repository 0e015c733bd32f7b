#pragma once
// The BIFF8 records that complete a shape outside its drawing data: the
// OBJ record every shape has (with the chart substream of a chart or the
// IMDATA record of an old picture) and the TXO record of a shape with text,
// such as a comment, with its text and formatting runs. The shape's client
// data and client text box atoms own them.
//
// CONTINUE records found after a client record's own data carry further
// drawing bytes: they are split off as RemainingData for the drawing to
// read.

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/XlsMessages.h"
#include "platform/rtl/UString.h"

namespace legacyxls {

class TBaseRecord;
class TContinueRecord;
class TDzvChart;
class TOle2File;

class TBaseClientData {
 public:
  TBaseClientData();
  virtual ~TBaseClientData();
  TBaseClientData(const TBaseClientData&) = delete;
  TBaseClientData& operator=(const TBaseClientData&) = delete;

  // CONTINUE records after the client data's own records: drawing bytes.
  std::unique_ptr<TContinueRecord> RemainingData;

  virtual uint16_t GetId() const { return 0; }
  virtual void SetId(uint16_t) {}
  // Takes MaxId + 1 as its id.
  virtual void ArrangeId(uint16_t& MaxId) { (void)MaxId; }
  virtual void Clear() = 0;
  virtual std::unique_ptr<TBaseClientData> CopyTo() const = 0;
  // First is the client record just read, RecordHeader the header of the
  // record that follows it in the stream.
  virtual void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                              std::unique_ptr<TBaseRecord> First) = 0;
  virtual void SaveToStream(TOle2File& DataStream) const = 0;
  virtual int64_t TotalSize() const = 0;
  virtual void ArrangeCopyRowsAndCols(int32_t RowOfs, int32_t ColOfs) {
    (void)RowOfs;
    (void)ColOfs;
  }
  virtual void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                        const TSheetInfo& SheetInfo) = 0;
  virtual void ArrangeCopySheet(const TSheetInfo& SheetInfo) = 0;
  // The id of the record that starts this kind of client data.
  virtual uint16_t ObjRecord() const = 0;
};

// An OBJ record: the object's id and type in its first sub-record (common
// object data).
class TMsObj : public TBaseClientData {
 public:
  TMsObj();
  ~TMsObj() override;

  // New objects from the engine's templates, with id MaxId + 1.
  static std::unique_ptr<TMsObj> CreateEmptyImg(uint16_t& MaxId);
  static std::unique_ptr<TMsObj> CreateEmptyNote(uint16_t& MaxId);
  static std::unique_ptr<TMsObj> CreateEmptyAutoFilter(uint16_t& MaxId);

  uint16_t GetId() const override;
  void SetId(uint16_t aId) override;
  void ArrangeId(uint16_t& MaxId) override;
  void Clear() override;
  std::unique_ptr<TBaseClientData> CopyTo() const override;
  void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First) override;
  void SaveToStream(TOle2File& DataStream) const override;
  int64_t TotalSize() const override;
  // A chart's AI formulas follow.
  void ArrangeCopyRowsAndCols(int32_t RowOfs, int32_t ColOfs) override;
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo) override;
  void ArrangeCopySheet(const TSheetInfo& SheetInfo) override;
  uint16_t ObjRecord() const override;

  const TBaseRecord* ObjRecordData() const { return FObjRecord.get(); }
  // The object type of the common object data, 0 without it.
  uint16_t ObjType() const;
  bool IsAutoFilter() const;
  bool HasPictFmla = false;
  // The chart substream after a chart's OBJ, from its BOF to its EOF.
  TDzvChart* Chart() const { return FChart.get(); }
  const TBaseRecord* ImData() const { return FImData.get(); }

 private:
  static std::unique_ptr<TMsObj> CreateEmpty(uint16_t& MaxId, const plat::TBytes& aData);
  void ScanSubrecords();
  std::unique_ptr<TBaseRecord> FObjRecord;
  std::unique_ptr<TDzvChart> FChart;
  std::unique_ptr<TBaseRecord> FImData;
};

// One formatting run of a text: the first character it covers and its font.
struct TTXORun {
  uint16_t FirstChar = 0;
  uint16_t Font = 0;
};

// A TXO record: the text and runs of a shape, in the CONTINUE records that
// follow it.
class TTXO : public TBaseClientData {
 public:
  TTXO();
  ~TTXO() override;
  // An empty text box record.
  static std::unique_ptr<TTXO> CreateFromData();

  void Clear() override;
  std::unique_ptr<TBaseClientData> CopyTo() const override;
  void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First) override;
  void SaveToStream(TOle2File& DataStream) const override;
  int64_t TotalSize() const override;
  void ArrangeInsertRowsAndCols(int32_t, int32_t, int32_t, int32_t, const TSheetInfo&) override {}
  void ArrangeCopySheet(const TSheetInfo&) override {}
  uint16_t ObjRecord() const override;

  const TBaseRecord* TxoRecord() const { return FTXO.get(); }
  plat::UString Value() const;
  // Longer texts than MaxTextLength are refused.
  void SetValue(plat::UStringView aValue);
  static constexpr size_t MaxTextLength = 32767;

 private:
  // Splits off what follows the text and runs as RemainingData.
  void ReadTextAndRuns(plat::UString& Text, std::vector<TTXORun>* Runs);
  std::unique_ptr<TBaseRecord> FTXO;
};

}  // namespace legacyxls
