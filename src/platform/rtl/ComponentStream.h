#pragma once
// Component streaming: the "TPF0" record that stores one component as a class
// name, a component name and a list of named property values, followed by its
// child components. The writer produces the compact value tags; the reader
// accepts every tag and is bounded by the bytes it is given.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/BinaryIO.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace plat {

enum class TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

// One property value as read. Only the member that matches Type is set:
// integers in Int, floating values in Float, strings in Str, identifiers in
// Ident, set members in Members, binary data in Binary, lists and collection
// items in Items.
struct TStreamValue {
  TValueType Type = TValueType::vaNull;
  int64_t Int = 0;
  double Float = 0;
  UString Str;
  std::string Ident;
  std::vector<std::string> Members;
  TBytes Binary;
  std::vector<TStreamValue> Items;

  bool IsInteger() const;
  bool IsString() const;
  bool IsBoolean() const { return Type == TValueType::vaFalse || Type == TValueType::vaTrue; }
  bool AsBoolean() const { return Type == TValueType::vaTrue; }
};

struct TStreamProperty {
  std::string Name;
  TStreamValue Value;
};

struct TStreamComponent {
  uint8_t Flags = 0;  // filer flags of a child (inherited, child, inline)
  std::string ClassName;
  std::string Name;
  std::vector<TStreamProperty> Properties;
  std::vector<TStreamComponent> Children;
};

// Builds one record at a time and writes it to the target stream when ended.
class TComponentWriter {
 public:
  explicit TComponentWriter(TStream& target) : target_(target) {}

  // "TPF0", the class name and the component name.
  void BeginRecord(std::string_view className, std::string_view name = {});
  // Integers take the smallest of the 8, 16 and 32-bit tags (64-bit beyond).
  void WriteInteger(std::string_view prop, int64_t value);
  // Pure ASCII as a short (up to 255 bytes) or long string; other text as
  // UTF-8 when that is shorter than twice its UTF-16 length, else UTF-16.
  void WriteString(std::string_view prop, UStringView value);
  void WriteIdent(std::string_view prop, std::string_view ident);
  void WriteBoolean(std::string_view prop, bool value);
  void WriteSet(std::string_view prop, const std::vector<std::string_view>& members);
  void WriteBinary(std::string_view prop, std::span<const uint8_t> data);
  // Ends the property list and the (empty) child list, and writes the record.
  void EndRecord();

 private:
  void Name(std::string_view name);
  TBytes buf_;
  TStream& target_;
};

// Reads records from a block of bytes. Every length is checked against the
// bytes that remain; damage raises EReadError.
class TComponentReader {
 public:
  explicit TComponentReader(std::span<const uint8_t> data) : r_(data), itemBudget_(kSpareItems + data.size() / 8) {}
  bool AtEnd() const { return r_.AtEnd(); }
  size_t Position() const { return r_.Position(); }
  // Throws EReadError "Invalid stream format" when no "TPF0" signature
  // stands at the position, and EReadError for a truncated or damaged record.
  TStreamComponent ReadRecord();

 private:
  TStreamComponent ReadComponent(int depth, bool child);
  TStreamValue ReadValue(int depth);
  std::string ReadShortName();
  // A list item decodes into a value many times the one byte it may take:
  // the items of all lists together get one per 8 bytes of input (and a few
  // to spare), so a stream cannot decode into a hundred times its size.
  static constexpr size_t kSpareItems = 4096;
  void CountItem();
  ByteReader r_;
  size_t itemBudget_;
};

inline constexpr const char* kInvalidStreamFormat = "Invalid stream format";
inline constexpr const char* kInvalidPropertyValue = "Invalid property value";

}  // namespace plat
