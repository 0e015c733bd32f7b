#pragma once
// The printed page of a sheet or custom view: header and footer texts,
// centring, margins, the SETUP record with paper and scaling, the printer's
// private data (PLS), the chart print size and the extended header/footer
// settings (HEADERFOOTER), with the readers of the page records' bodies.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/formulas/HeaderAndFooter.h"

namespace dzv {

namespace PageRecordIds {
inline constexpr int32_t Header = 0x0014;
inline constexpr int32_t Footer = 0x0015;
inline constexpr int32_t HCenter = 0x0083;
inline constexpr int32_t VCenter = 0x0084;
inline constexpr int32_t LeftMargin = 0x0026;
inline constexpr int32_t RightMargin = 0x0027;
inline constexpr int32_t TopMargin = 0x0028;
inline constexpr int32_t BottomMargin = 0x0029;
inline constexpr int32_t Pls = 0x004D;
inline constexpr int32_t Setup = 0x00A1;
inline constexpr int32_t PrintSize = 0x0033;
inline constexpr int32_t HeaderFooter = 0x089C;
}  // namespace PageRecordIds

// SETUP (0x00A1), 34 bytes read and written through accessors. Fields past
// the end of a short body read as 0; setters complete the body.
class TSetupRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kSize = 34;
  static constexpr int32_t Portrait = 0x0002;
  static constexpr int32_t NoPrinterData = 0x0004;
  static constexpr int32_t UsePageStart = 0x0080;

  // The defaults of a new sheet.
  TSetupRecord();
  TSetupRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& chain)
      : TxBaseRecord(id, std::move(data), chain) {}
  TSetupRecord(int32_t id, plat::TBytes data) : TxBaseRecord(id, std::move(data)) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override;

  int32_t GetPaperSize() const { return HasNoPrinterData() ? 0 : Word(0); }
  void SetPaperSize(int32_t v);
  int32_t GetPrintScale() const { return HasNoPrinterData() ? 100 : Word(2); }
  void SetPrintScale(int32_t v);
  Nullable<int32_t> GetPageStart() const;
  void SetPageStart(Nullable<int32_t> v);
  int32_t GetFitWidth() const { return Word(6); }
  void SetFitWidth(int32_t v);
  int32_t GetFitHeight() const { return Word(8); }
  void SetFitHeight(int32_t v);
  int32_t GetPrintXResolution() const { return HasNoPrinterData() ? 100 : Word(12); }
  void SetPrintXResolution(int32_t v);
  int32_t GetPrintYResolution() const { return HasNoPrinterData() ? 100 : Word(14); }
  void SetPrintYResolution(int32_t v);
  double GetHeaderMargin() const { return Double(16); }
  void SetHeaderMargin(double v) { SetDouble(16, v); }
  double GetFooterMargin() const { return Double(24); }
  void SetFooterMargin(double v) { SetDouble(24, v); }
  int32_t GetPrintCopies() const { return HasNoPrinterData() ? 1 : Word(32); }
  void SetPrintCopies(int32_t v);
  bool GetLandscape(bool defaultValue) const {
    return HasNoPrinterData() ? defaultValue : (Word(10) & Portrait) == 0;
  }
  void SetLandscape(bool v);
  int32_t GetPrintOptions(bool defaultPortrait);
  void SetPrintOptions(int32_t v) { SetWord(10, v); }
  bool HasNoPrinterData() const { return (Word(10) & NoPrinterData) != 0; }
  void SetNoPrinterData() { SetWord(10, Word(10) | NoPrinterData); }
  // Paper 1 and 600 x 600 dpi; the option bits stay.
  void SetPrinterDefaults();

 private:
  int32_t Word(int32_t pos) const;
  void SetWord(int32_t pos, int32_t value);
  double Double(int32_t pos) const;
  void SetDouble(int32_t pos, double value);
  // Message 31 outside min..max.
  void SetChecked(int32_t pos, int32_t value, int32_t min, int32_t max, const char16_t* name);
  // Without printer data the record first gets its usual printer values.
  void MakePrinterDataValid();
};

// PLS (0x004D): the printer's private settings, written back unchanged.
class TPlsRecord final : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  // 8224 bytes in the PLS body, each further run in a CONTINUE record.
  static std::unique_ptr<TPlsRecord> CreateFromBytes(const plat::TBytes& bytes);
};

// Readers of the page records' bodies; short bodies read as false, 0 or
// empty text.
bool ReadBoolRecord(const plat::TBytes& body);
double ReadDoubleRecord(const plat::TBytes& body);
int32_t ReadUInt16Record(const plat::TBytes& body);
// A BIFF8 string with a 16-bit count; a string cut short is message 14.
plat::UString ReadHeaderText(const plat::TBytes& body);

using TViewGuid = std::array<uint8_t, 16>;

class TPageSetup final : public TDudoZovObject {
 public:
  TPageSetup();

  std::unique_ptr<TSetupRecord> Setup;
  THeaderAndFooter HeaderFooter;
  bool HCenter = false;
  bool VCenter = false;
  // Inches; negative when not set.
  double LeftMargin = -1;
  double RightMargin = -1;
  double TopMargin = -1;
  double BottomMargin = -1;
  std::unique_ptr<TPlsRecord> Pls;
  // -1: no PRINTSIZE record.
  int32_t PrintSize = -1;

  // Texts, centring, margins and print size; no SETUP or PLS.
  std::unique_ptr<TPageSetup> Clone() const;
  void SetSetup(std::unique_ptr<TSetupRecord> record) { Setup = std::move(record); }
  void EnsureSetup(bool isChart);
  void CopyFrom(const TPageSetup& source, TSheetInfo* sheetInfo);

  // The view a HEADERFOOTER body belongs to (all zero: the sheet itself);
  // false for a body of 27 bytes or less, which is ignored.
  static bool HeaderFooterTarget(const plat::TBytes& body, TViewGuid& guid);
  // The even-page and first-page texts and the switches of a HEADERFOOTER
  // body; the default texts stay.
  void LoadHeaderFooter(const plat::TBytes& body);

  // Message 64 for a text of 256 characters or more.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, const TViewGuid& viewGuid) const;
  int32_t TotalSize() const;

 private:
  bool WritesHeaderFooter() const;
};

}  // namespace dzv
