/*
 * Builds a function row and answers three questions about it: the class of a given argument
 * position, the argument limit in the current file mode, and the "_xlfn." name of a function
 * outside the BIFF8 table.
 */
#include "engine/formulas/FunctionData.h"

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"

namespace dzv {

TCellFunctionData::TCellFunctionData(int32_t id, plat::UString name, int32_t minArgCount, int32_t maxArgCount,
                                     bool notVolatile, int32_t returnClass, plat::UString argClasses, bool keepsArray,
                                     bool future, bool xlsxPrefix)
    : Id(id), Name(std::move(name)), MinArgCount(minArgCount), MaxArgCount(maxArgCount), Volatile(!notVolatile),
      ReturnClass(returnClass), ArgClasses(std::move(argClasses)), KeepsArray(keepsArray), Future(future),
      XlsxPrefix(xlsxPrefix) {}

int32_t TCellFunctionData::GetArgClass(int32_t i) const {
  const int64_t n = static_cast<int64_t>(ArgClasses.size());
  const size_t open = ArgClasses.find(u'(');
  const int64_t p = open == plat::UString::npos ? -1 : static_cast<int64_t>(open);
  // Example with "VR(VA)": n=6 and p=2. i=0 reads 'V'. i=3 becomes at=4 and reads 'A'. i=5 becomes
  // at=6, which is past last=4, so it wraps to (6-3)%2+3=4 and reads 'A'. With "VR", i=5 falls
  // back to the last letter, 'R'.
  int64_t at = i, last = n - 1;
  if (p >= 0 && at >= p) {
    last = n - 2;  // the closing parenthesis is no class
    ++at;          // step over the opening one
  }
  if (at > last) {
    if (p < 0)
      at = n - 1;  // the last letter repeats
    else if (n - p - 2 > 0)
      at = (at - p - 1) % (n - p - 2) + p + 1;  // the group repeats
  }
  // An empty class string reaches here with at=-1 and raises.
  if (at < 0 || at >= n) DzvRaiseCoreError(0);
  switch (ArgClasses[static_cast<size_t>(at)]) {
    // "-", used by functions that take no arguments, counts as the value class.
    case u'-':
    case u'V': return FunctionClassValue;
    case u'R': return FunctionClassRef;
    case u'A': return FunctionClassArray;
    default: DzvRaiseCoreError(0);
  }
}

int32_t TCellFunctionData::GetMaxArgCount() const {
  // A row of 255, meaning any number of arguments, also drops to 30 in that mode.
  return FileFormatMode() == 1 && MaxArgCount > 30 ? 30 : MaxArgCount;
}

plat::UString TCellFunctionData::GetXlfnFunctionName() const {
  // Any row that is not a future function gives an empty string.
  return Future ? u"_xlfn." + Name : plat::UString();
}

}  // namespace dzv
