/*
 * Builds and checks OBJ record bytes for tests. FromHex and ToHex convert between text and bytes,
 * ReadObj parses a record body with no continuation, and WriteObj saves a record, checks its
 * four-byte header and returns the body. Cmo gives the hexadecimal text of one subrecord, to be
 * fed to FromHex. TFakeWorkbook answers sheet, external sheet and defined name lookups from a
 * sheet count and a map. RangeText prints the ranges that formulas give back, so tests can compare
 * them as text.
 */
#pragma once
// Helpers of the OBJ record tests: bodies from hexadecimal text, records
// read and written back, and a workbook that answers the sheet and name
// questions of object formulas.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/DzvFont.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawingrecords/ObjRecord.h"

namespace dzv::obj_test {

using plat::TBytes;

// Hexadecimal text, blanks and semicolons ignored.
inline TBytes FromHex(const std::string& hex) {
  // Any character that is not a hexadecimal digit is skipped, not only blanks and semicolons. The
  // digits are then read in pairs, so "0a 1B" gives the bytes 0x0A and 0x1B, and a lone final
  // digit is dropped.
  TBytes out;
  std::string digits;
  for (char c : hex)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// Lower case, two digits per byte and no separator, so the bytes 0x0A 0xFF give "0aff"; FromHex
// reads this text back to the same bytes.
inline std::string ToHex(const TBytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

inline std::unique_ptr<TObjRecord> ReadObj(const TBytes& body) {
  // No continuation record is passed and both pointer arguments are null, so the body alone must
  // hold the whole record.
  std::unique_ptr<TContinueRecord> none;
  return TObjRecord::Create(none, nullptr, nullptr, body);
}

// The body the record writes, its size checked against TotalSize.
inline TBytes WriteObj(TObjRecord& record, const TObjSaveData& data = TObjSaveData()) {
  TCollectingStream out;
  record.SaveWith(out, data);
  // The stream holds a four-byte header and then the body: bytes 0-1 are the record id and bytes
  // 2-3 the body length, both low byte first. The returned copy leaves the header out.
  EXPECT_EQ(static_cast<size_t>(record.TotalSize()), out.Bytes.size());
  EXPECT_EQ(record.GetId(), out.Bytes[0] | out.Bytes[1] << 8);
  EXPECT_EQ(out.Bytes.size() - 4, static_cast<size_t>(out.Bytes[2] | out.Bytes[3] << 8));
  return TBytes(out.Bytes.begin() + 4, out.Bytes.end());
}

// ftCmo of an object type, id and flags.
inline std::string Cmo(int32_t ot, int32_t id, int32_t flags) {
  // Each value is written low byte first, so ot 25, id 1 and flags 0x4011 give "1900 0100 1140".
  // The leading fixed text and the twelve zero bytes that close the string are kept as they stand.
  char buf[64];
  std::snprintf(buf, sizeof buf, "15001200 %02x%02x %02x%02x %02x%02x", ot & 0xFF, ot >> 8, id & 0xFF, id >> 8,
                flags & 0xFF, flags >> 8);
  return std::string(buf) + " 000000000000000000000000 ";
}

// Sheets "Sheet1", "Sheet2" ...; external sheet n names sheet n + 1; the
// defined names are given as ranges.
class TFakeWorkbook : public IWorkbookApi {
 public:
  explicit TFakeWorkbook(int32_t sheets = 2) : sheets_(sheets) {}
  // Defined names keyed by index; GetNamedRange returns false for an index missing from the map
  // and leaves its outputs untouched.
  std::map<int32_t, std::pair<TCellAddress, TCellAddress>> Names;

  TDzvFont GetFont(int32_t) override { return TDzvFont(); }
  int32_t AddFont(const TDzvFont&) override { return 0; }
  int32_t GetSheetCount() override { return sheets_; }
  plat::UString GetSheetName(int32_t sheet) override {
    return plat::FromUtf8("Sheet" + std::to_string(sheet));
  }
  int32_t GetSheetIndex(const plat::UString& name) override {
    for (int32_t i = 1; i <= sheets_; ++i)
      if (GetSheetName(i) == name) return i;
    return 0;
  }
  // Sheets are numbered from 1 and GetSheetIndex gives 0 for an unknown name, so an unknown name's
  // external index is -1. External sheet n maps back to sheet n + 1.
  int32_t GetExternSheetIndex(const plat::UString& name) override { return GetSheetIndex(name) - 1; }
  int32_t GetSheetIndexOfExternSheet(int32_t externSheet) override { return externSheet + 1; }
  bool GetNamedRange(int32_t index, TCellAddress& topLeft, TCellAddress& bottomRight) override {
    auto it = Names.find(index);
    if (it == Names.end()) return false;
    topLeft = it->second.first;
    bottomRight = it->second.second;
    return true;
  }

 private:
  int32_t sheets_;
};

// Absolute parts get a $ and a cell with a sheet gets a "sheet!" prefix. An empty range prints as
// "" and a one-cell range prints once. The last cell's sheet prefix is dropped, so two ends on
// sheet S print as S!<first>:<last>.
inline std::string RangeText(const TCellAddressRange& range) {
  if (range.IsEmpty()) return "";
  auto cell = [](const TCellAddress& a) {
    std::string s = a.Sheet.empty() ? "" : plat::ToUtf8(a.Sheet) + "!";
    return s + (a.ColAbsolute ? "$" : "") + plat::ToUtf8(ColToLetters(a.Col)) + (a.RowAbsolute ? "$" : "") +
           std::to_string(a.Row);
  };
  const std::string first = cell(range.TopLeft), last = cell(range.BottomRight);
  if (first == last) return first;
  const std::string lastNoSheet = range.BottomRight.Sheet.empty() ? last : last.substr(last.find('!') + 1);
  return first + ":" + lastNoSheet;
}

}  // namespace dzv::obj_test
