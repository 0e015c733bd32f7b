#pragma once
// Reading one section of an OLE property set stream ("\005SummaryInformation",
// "\005DocumentSummaryInformation") of a compound file, forward only, and
// updating the creation and last-saved times of such a stream in place.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/containers/PropertyValues.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TOle2File;

struct TPropIdOffset {
  int32_t Id = 0;
  uint32_t Offset = 0;
};

class TOle2Properties : public TDudoZovObject {
 public:
  // The property stream must be selected in file at position 0. Reads the
  // section sectionIndex; an index beyond the section list leaves the table
  // empty. With skipHeadingPairs the properties 12 and 13 are left out.
  void Load(TOle2File& file, bool skipHeadingPairs, int32_t sectionIndex);
  // The values of id (the dictionary is id 0), empty when absent.
  std::vector<TOleProperty> GetValues(int32_t id) const;
  // The values as texts joined with ";".
  plat::UString GetPropertyText(int32_t id) const;
  const std::map<int32_t, TOleValAndType>& Properties() const { return properties_; }
  int32_t CodePage() const;

  // Rewrites, through PatchBytes, the FILETIME values of the creation (12)
  // and last-saved (13) times of section 0; times are taken as UTC.
  static void UpdateDates(TOle2File& file, bool setCreated, bool setModified, plat::TDateTime modified,
                          plat::TDateTime created);

 private:
  void ReadHeader(TOle2File& file);
  bool SeekSection(TOle2File& file, int32_t index);
  void ReadSection(TOle2File& file, bool skipHeadingPairs);
  void ConvertValues();

  std::vector<uint8_t> header_;
  std::vector<uint8_t> sections_;
  std::map<int32_t, TOleValAndType> properties_;
};

// The custom-property type code of a value (0 string, 1 number, 2 integer,
// 3 boolean, 4 date, 5 other) and its text.
int32_t OleValueToText(const TOleValAndType& values, plat::UString& text);

}  // namespace dzv
