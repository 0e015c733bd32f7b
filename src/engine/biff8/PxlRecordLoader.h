#pragma once
// The loader of Pocket Excel workbooks: records of a one-byte id and a body
// whose length the id and the file version fix, followed by the characters
// or formula tokens the body counts. Each record becomes the BIFF8 record
// the engine keeps and goes through the BIFF8 record-id switch.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/biff8/RecordLoader.h"

namespace plat {
class TStream;
}

namespace dzv {

class TExternSheetList;
class TWorkbook;

class TPxlRecordLoader final : public TBinRecordLoader {
 public:
  // xfBase is added to every XF number of the file; the extern sheet list
  // collects the 3-D targets of the formulas (borrowed).
  TPxlRecordLoader(plat::TStream& stream, TWorkbookGlobals* globals, IWorkbookApi* workbook, int32_t xfBase,
                   TExternSheetList* externSheets, plat::UString fileName = {});
  ~TPxlRecordLoader() override;

  // Loads the Pocket Excel workbook on stream into book (emptied first).
  // False, with the stream where it was, when the stream is no such file.
  static bool LoadWorkbook(TWorkbook& book, plat::TStream& stream, const plat::UString& fileName = {});

  // The first five bytes: a globals BOF of a known version, which then
  // waits pre-read.
  bool Detect();
  // 1 (8-bit text) or 2 (UTF-16 text); 0 before the first BOF.
  int32_t FileVersion() const { return version_; }

  bool IsBiff8() const override { return false; }
  void LoadRecord(TRCX& rcx, int32_t sectionKind) override;
  // Message 4: records of this form are not copied or skipped.
  void LoadRawRecord(TBaseRecordList<TBaseRecord>& list, int32_t& depth) override;
  void SkipRecord() override;
  void ReadHeader() override;
  std::unique_ptr<TxBaseRecord> LoadChartRecord(TRCX& rcx) override;
  std::unique_ptr<TxBaseRecord> LoadObjOrTxo() override;
  std::unique_ptr<TxBaseRecord> ReadRawRecord() override;
  std::unique_ptr<TBOFRecord> ReadBOF() override;
  bool Eof() override;
  bool AtStreamEnd() const override;
  void SeekToSheet(int64_t streamOffset) override;

 protected:
  // Message 5 naming the file.
  void InstallFilePass(std::unique_ptr<TxBaseRecord> record) override;

 private:
  plat::TBytes ReadBytes(int64_t count);
  plat::TBytes ReadBody(TRCX* rcx);
  void NextHeader();
  // count characters after the body: bytes in version 1, UTF-16 in 2.
  plat::UString ReadChars(int64_t count);
  // count token bytes after the body, converted to BIFF8.
  plat::TBytes ReadTokens(int64_t count, int32_t& tokenSize);
  void Convert(int32_t id, const plat::TBytes& body, TRCX& rcx);
  void Deliver(int32_t id, plat::TBytes body, TRCX& rcx);
  plat::TBytes CellHeader(const plat::TBytes& body) const;
  uint32_t XF(uint32_t fileXF) const { return fileXF + static_cast<uint32_t>(xfBase_); }
  uint32_t Biff8FormatId(uint32_t pxlIndex);
  void ConvertXF(const plat::TBytes& body, TRCX& rcx);
  void ConvertName(const plat::TBytes& body, TRCX& rcx);
  void ConvertColInfo(const plat::TBytes& body, TRCX& rcx);

  plat::TStream& stream_;
  TWorkbookGlobals* globals_;
  int32_t xfBase_;
  TExternSheetList* externSheets_;
  plat::UString fileName_;
  int64_t size_ = 0;
  int64_t position_ = 0;
  int64_t headerPos_ = 0;
  std::optional<plat::TBytes> preRead_;
  int32_t version_ = 0;
  int32_t formatId_ = 233;
};

// The BIFF8 colour index of a Pocket Excel colour: bit 7 is the automatic
// colour 64, others are palette positions counted from 0.
uint32_t PxlColorToBiff8(uint32_t color);

}  // namespace dzv
