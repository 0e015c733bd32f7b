#pragma once
// Structured references have no BIFF8 form. For the time of an .xls save
// each one in a cell or array formula, a defined name, a data validation or
// a conditional format gets the area it stands for then (a 3-D area when its
// table is on another sheet, as a name's always is); one that stands for
// nothing stays the error #REF!.

#include <vector>

namespace dzv {

class TStructRefToken;
class TWorkbook;

class TStructRefSaveImages {
 public:
  // Sets the images; the EXTERNSHEET entries they need are added to the
  // workbook's references, so this comes before the globals are measured.
  explicit TStructRefSaveImages(TWorkbook& book);
  // Clears them again.
  ~TStructRefSaveImages();
  TStructRefSaveImages(const TStructRefSaveImages&) = delete;
  TStructRefSaveImages& operator=(const TStructRefSaveImages&) = delete;

 private:
  std::vector<const TStructRefToken*> tokens_;
};

}  // namespace dzv
