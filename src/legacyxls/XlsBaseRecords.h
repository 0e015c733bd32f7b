#pragma once
// The record layer of the older engine: one BIFF8 record kept as its raw
// body with its chain of CONTINUE records, the record kinds that save
// differently, reading values that run across a chain, and the factory that
// turns the "Workbook" stream into record objects one header at a time.
//
// Bodies come from files: record classes read their fields through the
// bounds-checked accessors of XlsMessages.h, so a body shorter than what its
// class reads raises "Error reading Excel records. File invalid" and nothing
// is read past a body.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "legacyxls/RecordBytes.h"
#include "legacyxls/XlsMessages.h"
#include "platform/rtl/UString.h"

namespace legacyxls {

class TOle2File;
class TContinueRecord;
class TBaseRecordList;

namespace recid {
inline constexpr uint16_t Formula = 0x0006;
inline constexpr uint16_t Eof = 0x000A;
inline constexpr uint16_t FilePass = 0x002F;
inline constexpr uint16_t Continue = 0x003C;
inline constexpr uint16_t String = 0x0207;
inline constexpr uint16_t Array = 0x0221;
inline constexpr uint16_t Table = 0x0236;
inline constexpr uint16_t ShrFmla = 0x04BC;
inline constexpr uint16_t HLink = 0x01B8;
inline constexpr uint16_t HLinkTooltip = 0x0800;
}  // namespace recid

class TBaseRecord {
 public:
  // Create: takes the body; the chain starts empty.
  TBaseRecord(uint16_t aId, TRecordBytes aData);
  virtual ~TBaseRecord();
  TBaseRecord(const TBaseRecord&) = delete;
  TBaseRecord& operator=(const TBaseRecord&) = delete;

  // Record objects come from pooled blocks: a loaded sheet makes one object
  // per cell, and the pool spares the general heap most of that traffic.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  uint16_t Id;
  TRecordBytes Data;  // the body; empty for a body of 0 bytes
  uint16_t DataSize() const { return static_cast<uint16_t>(Data.size()); }
  TContinueRecord* Continue() const { return FContinue.get(); }

  // Null in, null out; otherwise DoCopyTo.
  static std::unique_ptr<TBaseRecord> CopyTo(const TBaseRecord* aRecord);
  // Deep copy through the class's own constructor: body and chain.
  virtual std::unique_ptr<TBaseRecord> DoCopyTo() const;
  virtual void SaveToStream(TOle2File& Workbook) const;
  // Bytes in the stream, headers included.
  virtual int64_t TotalSize() const;
  // Body bytes of the record and its chain.
  virtual int64_t TotalSizeNoHeaders() const;

  void AddContinue(std::unique_ptr<TContinueRecord> aContinue);
  // Takes the chain off the record.
  std::unique_ptr<TContinueRecord> DetachContinue();
  // Header (Id, DataSize) then the DataSize bytes of aData.
  void SaveDataToStream(TOle2File& Workbook, std::span<const uint8_t> aData) const;

  // The records the factory hangs on the record before them (TABLE, ARRAY
  // after a formula, a tooltip after a link): a class that takes the record
  // of id nextId says so here and receives it through TakeFollowing.
  virtual bool TakesFollowing(uint16_t nextId) const;
  virtual void TakeFollowing(std::unique_ptr<TBaseRecord> aRecord);

 protected:
  // A new record of this same class (the virtual constructor of DoCopyTo).
  virtual std::unique_ptr<TBaseRecord> Recreate(uint16_t aId, TRecordBytes aData) const;
  // Bounds-checked fields of the body.
  uint16_t Word(size_t pos) const { return GetWord(Data, pos); }
  void SetWordAt(size_t pos, uint16_t v) { SetWord(Data, pos, v); }

 private:
  std::unique_ptr<TContinueRecord> FContinue;
};

// A record class's virtual constructor.
#define LEGACYXLS_RECREATE(T)                                                                            \
 protected:                                                                                              \
  std::unique_ptr<TBaseRecord> Recreate(uint16_t aId, TRecordBytes aData) const override {              \
    return std::make_unique<T>(aId, std::move(aData));                                                   \
  }                                                                                                      \
                                                                                                         \
 public:

class TContinueRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  LEGACYXLS_RECREATE(TContinueRecord)
};

// A record dropped on save: it occupies nothing and writes nothing.
class TIgnoreRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  void SaveToStream(TOle2File&) const override {}
  int64_t TotalSize() const override { return 0; }
  LEGACYXLS_RECREATE(TIgnoreRecord)
};

// Stands in a list for a whole other list, saved at its place; counts 0
// bytes (the owner counts the list). Not copied.
class TSubListRecord : public TBaseRecord {
 public:
  static std::unique_ptr<TSubListRecord> CreateAndAssign(TBaseRecordList* aSubList);
  explicit TSubListRecord(TBaseRecordList* aSubList);
  void SaveToStream(TOle2File& Workbook) const override;
  int64_t TotalSize() const override { return 0; }
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;

 private:
  TBaseRecordList* FSubList;  // not owned
};

// Copies aSize bytes at aPos of the chain into pResult (skips them when
// pResult is null), entering the next record of the chain at its offset 0
// whenever a body is used up. "Error reading record" when aPos lies past
// the body or the chain ends first.
void ReadRecordBytes(const TBaseRecord*& aRecord, int64_t& aPos, int64_t aSize, void* pResult);

// The characters of a BIFF8 string across the chain (StrLen characters,
// DestPos of them read already): a continuation starts with a flag byte
// that chooses 8- or 16-bit characters for its segment; once a 16-bit
// segment is met the whole string becomes 16-bit (ActualOptionFlags bit 0)
// and what ShortData held moves into WideData. Both buffers hold StrLen.
void ReadRecordChars(const TBaseRecord*& aRecord, int64_t& aPos, plat::TBytes& ShortData, plat::UString& WideData,
                     uint8_t& ActualOptionFlags, uint8_t& SegmentFlags, int64_t& DestPos, int64_t StrLen);

// The record at RecordHeader (just read), built by its id, with the records
// that belong to it; RecordHeader then holds the next header, or Id EOF
// Size 0 marked StreamEnd when fewer than 4 bytes remain.
std::unique_ptr<TBaseRecord> LoadRecord(TOle2File& DataStream, TRecordHeader& RecordHeader);
// LoadRecord in steps, for readers that look at a body before building its
// record: the next header (Id EOF Size 0 when fewer than 4 bytes remain);
// whether a record of aId belongs to the record before it; and the records
// at RecordHeader that belong to Record, taken on (CONTINUE, TABLE, ARRAY,
// a tooltip) or refused where they cannot follow it.
void ReadRecordHeader(TOle2File& DataStream, TRecordHeader& RecordHeader);
bool FollowsRecord(uint16_t aId);
void LoadFollowing(TBaseRecord& Record, TOle2File& DataStream, TRecordHeader& RecordHeader);
// A section reads on to its own EOF: at the EOF made up at the stream's end
// it was cut short, and is refused with ErrExcelInvalid.
void CheckSectionGoesOn(const TRecordHeader& RecordHeader);

// The record class of an id built on a body (the factory's table).
std::unique_ptr<TBaseRecord> CreateRecordOfId(uint16_t aId, TRecordBytes aData);

}  // namespace legacyxls
