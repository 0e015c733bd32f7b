#pragma once
// Directory entries of a compound file: routines over a directory sector
// held as bytes, one entry's own copy (TOle2Directory) and the decoded
// entry list that tree walks use (TOneDirEntry, TDirEntryList).

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/MicroCollections.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

inline constexpr int32_t kDirEntrySize = 128;

// Object types.
inline constexpr uint8_t kEntryEmpty = 0;
inline constexpr uint8_t kEntryStorage = 1;
inline constexpr uint8_t kEntryStream = 2;
inline constexpr uint8_t kEntryRoot = 5;

// Each takes the sector bytes and the entry's byte offset in them.
plat::UString EntryName(std::span<const uint8_t> bytes, int32_t offset);
uint8_t EntryNameLength(std::span<const uint8_t> bytes, int32_t offset);
uint8_t EntryType(std::span<const uint8_t> bytes, int32_t offset);
uint8_t EntryColour(std::span<const uint8_t> bytes, int32_t offset);
void SetEntryColour(std::span<uint8_t> bytes, int32_t offset, uint8_t colour);
uint32_t EntryLeft(std::span<const uint8_t> bytes, int32_t offset);
void SetEntryLeft(std::span<uint8_t> bytes, int32_t offset, uint32_t value);
uint32_t EntryRight(std::span<const uint8_t> bytes, int32_t offset);
void SetEntryRight(std::span<uint8_t> bytes, int32_t offset, uint32_t value);
uint32_t EntryChild(std::span<const uint8_t> bytes, int32_t offset);
void SetEntryChild(std::span<uint8_t> bytes, int32_t offset, uint32_t value);
uint32_t EntryStartSector(std::span<const uint8_t> bytes, int32_t offset);
void SetEntryStartSector(std::span<uint8_t> bytes, int32_t offset, uint32_t value);
// The low 32 bits of the stream size; the high half is never read or written.
uint32_t EntrySize(std::span<const uint8_t> bytes, int32_t offset);
void SetEntrySize(std::span<uint8_t> bytes, int32_t offset, uint32_t value);
// An empty entry: zero name, type and colour, no links, zero tail.
void ClearEntry(std::span<uint8_t> bytes, int32_t offset);

class TOle2Directory : public TDudoZovObject {
 public:
  explicit TOle2Directory(std::span<const uint8_t> bytes);

  // Stores the cached size and writes the 128 bytes at the stream's position.
  void WriteTo(plat::TStream& stream);
  uint8_t GetType() const { return EntryType(data_, 0); }
  plat::UString GetName() const { return EntryName(data_, 0); }
  uint32_t StartSector() const { return EntryStartSector(data_, 0); }
  void SetStartSector(uint32_t v) { SetEntryStartSector(data_, 0, v); }
  void SetSizeField(uint32_t v) { SetEntrySize(data_, 0, v); }
  uint32_t Left() const { return EntryLeft(data_, 0); }
  void SetLeft(uint32_t v) { SetEntryLeft(data_, 0, v); }
  uint32_t Right() const { return EntryRight(data_, 0); }
  void SetRight(uint32_t v) { SetEntryRight(data_, 0, v); }
  uint32_t Child() const { return EntryChild(data_, 0); }
  void SetChild(uint32_t v) { SetEntryChild(data_, 0, v); }
  void SetColour(uint8_t v) { SetEntryColour(data_, 0, v); }
  const uint8_t* Bytes() const { return data_.data(); }

  // Size of the stream, read from the entry and moved by writes.
  int64_t StreamSize = 0;

 private:
  std::vector<uint8_t> data_;
};

class TOneDirEntry : public TDudoZovObject {
 public:
  TOneDirEntry(plat::UString name, std::unique_ptr<TOle2Directory> directory, uint8_t objectType, uint8_t colour,
               uint32_t child, uint32_t right, uint32_t left)
      : Name(std::move(name)),
        Left(left),
        Right(right),
        Child(child),
        Colour(colour),
        ObjectType(objectType),
        Directory(std::move(directory)) {}

  plat::UString Name;
  uint32_t Left;
  uint32_t Right;
  uint32_t Child;
  bool Deleted = false;
  uint8_t Colour;
  uint8_t ObjectType;
  std::unique_ptr<TOle2Directory> Directory;
};

// One entry per directory slot, list index = entry index.
class TDirEntryList : public TFVList<TOneDirEntry> {
 public:
  // The entry of a link; a link outside the list raises xls message 4.
  TOneDirEntry& Entry(uint32_t index) const;
};

}  // namespace dzv
