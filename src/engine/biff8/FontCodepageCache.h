#pragma once
// Which character set the font of each XF uses, learned as cell records ask
// for it, and the encoding made for the character set asked for last: cells
// in a row of one script then share one encoding.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/Encodings.h"

namespace dzv {

class TBiff8XFMap;
class TWorkbookGlobals;

class TFontCodepageCache : public TDudoZovObject {
 public:
  // The map turns a file's XF index into the model's; the fonts and XFs are
  // those of globals.
  TFontCodepageCache(const TBiff8XFMap& xfMap, TWorkbookGlobals& globals) : xfMap_(xfMap), globals_(globals) {}

  // The character set of the font of file XF xfIndex; 0 for an index off the
  // XF table.
  int32_t CharsetOfXF(int32_t xfIndex);
  // The encoding kept for charset, when it is the one asked for last.
  const TDzvEncoding* Lookup(int32_t charset) const;
  // Keeps encoding for charset, in place of the previous pair.
  void Store(int32_t charset, const TDzvEncoding& encoding);

 private:
  const TBiff8XFMap& xfMap_;
  TWorkbookGlobals& globals_;
  // Character set + 1 per file XF; 0 while not yet known.
  std::vector<int16_t> charsets_;
  bool tableMade_ = false;
  int32_t lastCharset_ = -1;
  std::unique_ptr<TDzvEncoding> lastEncoding_;
};

}  // namespace dzv
