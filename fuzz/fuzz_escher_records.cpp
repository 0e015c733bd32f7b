// Drawing record streams: a drawing group or a sheet drawing loaded from the
// BIFF records that carry it, then saved (the bytes written must be the size
// planned), every picture of a blip store written as a file, and the tree
// copied into a drawing of its own.
// Input: a kind byte (bits 0-1: MSODRAWINGGROUP, MSODRAWING, HFPicture
// group, HFPicture drawing; bit 2: the rest in CONTINUE records rather than
// in more records of the drawing's type), the first record's length
// (16-bit little-endian), then the record stream; the rest is cut into
// records of 8,224 bytes. Every shape property table of the tree is read
// as the drawing model sees it (line, option list, hyperlink, geometry),
// and every tertiary table's package read and its tooltip changed.

#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRecordWriter.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/BreakList.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/EscherLoader.h"
#include "engine/drawingrecords/XlsxShapeRecord.h"
#include "platform/rtl/Exception.h"

// fuzz-seeds: tests/data/drawingrecords/seeds

namespace {

constexpr int32_t kIds[] = {dzv::kDrawingGroupRecordId, dzv::kDrawingRecordId, dzv::kHeaderPictureRecordId,
                            dzv::kHeaderPictureRecordId};

// The tables of the tree, without recursion.
void ReadTables(dzv::TEscherRecord* root) {
  std::vector<dzv::TEscherRecord*> pending{root};
  while (!pending.empty()) {
    dzv::TEscherRecord* r = pending.back();
    pending.pop_back();
    if (auto* container = dynamic_cast<dzv::TEscherContainerRecord*>(r)) {
      for (int32_t i = 0; i < container->ContainedRecords.Count(); ++i)
        pending.push_back(container->ContainedRecords[i]);
      continue;
    }
    if (auto* kept = dynamic_cast<dzv::TEscherXlsxShapeRecord*>(r)) {
      // The tertiary table: its package, then the tooltip set and taken away.
      try {
        kept->GetTooltip(nullptr);
        kept->GetShapeOptions(nullptr);
        kept->SetTooltip(u"tip");
        kept->SetTooltip(u"");
      } catch (const plat::Exception&) {
      }
      continue;
    }
    auto* opt = dynamic_cast<dzv::TEscherOPTRecord*>(r);
    if (opt == nullptr) continue;
    try {
      opt->GetLine(nullptr, false, false, 0, false, true);
      opt->GetLineForced(nullptr);
      opt->GetShapeOptions();
      opt->GetGeometryForXlsx(nullptr);
      opt->GetCropArea();
      opt->GetDescription();
      opt->GetShapeHyperlink();
      opt->GetLineForXlsx(nullptr);
      opt->GetFillForXlsx(nullptr);
    } catch (const plat::Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const uint8_t kind = input.Take<uint8_t>();
  const uint16_t firstLength = input.Take<uint16_t>();
  const plat::TBytes rest = input.RestBytes();
  const int32_t id = kIds[kind & 3];
  const bool group = (kind & 3) == 0 || (kind & 3) == 2;

  size_t pos = std::min<size_t>(firstLength, rest.size());
  auto first = std::make_unique<dzv::TxBaseRecord>(id, plat::TBytes(rest.begin(), rest.begin() + pos));
  dzv::TRecordQueueReader more;
  dzv::TxBaseRecord* tail = first.get();
  while (pos < rest.size()) {
    const size_t n = std::min<size_t>(dzv::kMaxBiffDataSize, rest.size() - pos);
    plat::TBytes body(rest.begin() + pos, rest.begin() + pos + n);
    if (kind & 4) {
      tail->AddContinue(std::make_unique<dzv::TContinueRecord>(dzv::kContinueRecordId, std::move(body)));
      tail = tail->Continue.get();
    } else {
      more.Records.push_back(std::make_unique<dzv::TxBaseRecord>(id, std::move(body)));
    }
    pos += n;
  }

  dzv::TEscherDwgGroupCache groupCache;
  dzv::TEscherDrawingStream drawing(id, group, &groupCache);
  try {
    dzv::TEscherLoadContext context;
    context.Loader = &more;
    drawing.Load(context, *first);
  } catch (const plat::Exception&) {
    return 0;
  }
  if (drawing.Root() != nullptr) ReadTables(drawing.Root());
  try {
    fuzz::TCountingWriter out;
    fuzz::CheckWritten(out, drawing.SaveToStream(out, nullptr));
  } catch (const plat::Exception&) {
  }
  if (groupCache.BStore != nullptr) {
    for (int32_t i = 0; i < groupCache.BStore->GetBlipCount(); ++i) {
      if (auto* bse = dynamic_cast<dzv::TEscherBSERecord*>(groupCache.BStore->ContainedRecords[i])) {
        plat::TMemoryStream file;
        try {
          bse->SaveGraphicToStream(file);
        } catch (const plat::Exception&) {
        }
      }
    }
  }
  try {
    dzv::TEscherDrawingStream copy(id, group, &groupCache);
    auto root = drawing.Root()->CopyTo(1, 1, nullptr, &groupCache, &copy.DwgCache());
    copy.SetRoot(
        std::unique_ptr<dzv::TEscherContainerRecord>(static_cast<dzv::TEscherContainerRecord*>(root.release())));
  } catch (const plat::Exception&) {
  }
  return 0;
}
