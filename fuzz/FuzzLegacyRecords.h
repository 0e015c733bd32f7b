// The older engine's record stream as the fuzz targets load it.
#pragma once

#include <cstdlib>
#include <memory>
#include <vector>

#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsHyperlinks.h"
#include "platform/rtl/Exception.h"

namespace fuzzlegacy {

using RecordVector = std::vector<std::unique_ptr<legacyxls::TBaseRecord>>;

// Records until an EOF with fewer than 4 bytes after it, or the zero
// padding of the stream; what was loaded before an error stays in out.
inline void LoadRecords(legacyxls::TOle2File& file, RecordVector& out) {
  legacyxls::TRecordHeader header{legacyxls::recid::Eof, 0};
  if (!file.NextEof(3)) file.ReadMem(&header, 4);
  while (!(header.Id == 0 && header.Size == 0)) {
    out.push_back(legacyxls::LoadRecord(file, header));
    if (out.back()->Id == legacyxls::recid::Eof && file.NextEof(3)) return;
  }
}

// A link's stream read, written anew from what was read and read again: the
// texts must come back.
inline void RoundTripLink(const legacyxls::THLinkRecord& l) {
  try {
    const legacyxls::THyperLink h = l.GetProperties();
    std::unique_ptr<legacyxls::TBaseRecord> copy = l.DoCopyTo();
    auto* c = static_cast<legacyxls::THLinkRecord*>(copy.get());
    c->SetProperties(h);
    const legacyxls::THyperLink back = c->GetProperties();
    if (back.Hint != h.Hint || back.TextMark != h.TextMark || back.Description != h.Description) std::abort();
  } catch (const plat::Exception&) {
  }
}

}  // namespace fuzzlegacy
