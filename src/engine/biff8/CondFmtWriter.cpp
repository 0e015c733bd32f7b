/*
 * Writes a sheet's conditional-format blocks as BIFF8 records in two passes and returns the bytes
 * written, headers included. The first pass splits each block's saved ranges into chunks of
 * kCondFmtRangesPerRecord and writes, per chunk, either a CONDFMT12 with a CF12 per rule or a
 * CONDFMT with up to three CF records. Each CONDFMT leaves a TPendingCFEx that records which rule
 * went to which CF slot. The second pass, after all blocks, writes a CFEX per rule of each pending
 * CONDFMT and a CF12 after the CFEX of any rule that filled no slot. TCondFmtOutput either writes
 * or only counts, so CondFmtsSize runs the same path with a null writer.
 */
#include "engine/biff8/CondFmtWriter.h"

#include <algorithm>
#include <vector>

#include "engine/biff8/ConditionalFormatsImpl.h"
#include "engine/core/CellRange.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvMessages.h"

namespace dzv {

// A slot is the position of a CF record after its CONDFMT, so only 0, 1 and 2 exist.
void TPendingCFEx::SetSlot(int32_t slot, const TConditionalFormatRuleDXF* rule) {
  if (slot < 0 || slot > 2) DzvRaiseCoreError(0);
  slots_[static_cast<size_t>(slot)] = rule;
}

// Matches by pointer identity and skips empty slots, so a null rule never matches. The -1 for a
// rule in no slot makes the second pass write a CF12 announcement for it.
int32_t TPendingCFEx::IndexOf(const TConditionalFormatRuleDXF* rule) const {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i] != nullptr && slots_[i] == rule) return static_cast<int32_t>(i);
  return -1;
}

namespace {

class TCondFmtOutput {
 public:
  explicit TCondFmtOutput(IDataStream* writer) : writer_(writer) {}
  // Size grows by the 4-byte header plus the body even without a writer; a 20-byte body adds 24.
  // The body length is cast to 16 bits.
  void Write(uint16_t id, const plat::TBytes& body) {
    if (writer_ != nullptr) {
      writer_->WriteRecordHeader(id, static_cast<uint16_t>(body.size()));
      writer_->WriteBytes(body, static_cast<int32_t>(body.size()));
    }
    Size += 4 + static_cast<int64_t>(body.size());
  }
  int64_t Size = 0;

 private:
  IDataStream* writer_;
};

// Items(0) seeds the result, so the list must not be empty. For example, rows 0-1 cols 0-1 and
// rows 4-5 col 3 give rows 0-5, cols 0-3.
TExcelRange BoundsOf(const TRangeValuesList& ranges) {
  TExcelRange b = ranges.Items(0);
  for (const TExcelRange& r : ranges.Ranges()) {
    b.FirstRow = std::min(b.FirstRow, r.FirstRow);
    b.LastRow = std::max(b.LastRow, r.LastRow);
    b.FirstCol = std::min(b.FirstCol, r.FirstCol);
    b.LastCol = std::max(b.LastCol, r.LastCol);
  }
  return b;
}

// Ranges crossing saveRange are kept whole, not clipped to it.
TRangeValuesList SavedRanges(const TConditionalFormatDXF& block, const TXlsCellRange& saveRange) {
  TRangeValuesList kept;
  if (!saveRange.NotNull) {
    kept.CopyFrom(block.Ranges);
    return kept;
  }
  for (const TExcelRange& r : block.Ranges.Ranges())
    if (r.Intersects(saveRange)) kept.Add(r);
  return kept;
}

}  // namespace

int64_t SaveCondFmts(const TConditionalFormatDXFList& list, const TDXFRecordList& dxfs, IDataStream* writer,
                     const TCondFmtRecordContext& context, const TXlsCellRange& saveRange,
                     const TCondFmtRuleFilter& keep) {
  TCondFmtOutput out(writer);
  std::vector<std::unique_ptr<TPendingCFEx>> pendingList;
  // The rules written of each block that has a pending CFEX list.
  std::vector<std::vector<const TConditionalFormatRuleDXF*>> pendingRules;
  // One nId per CONDFMT or CONDFMT12, counting from 1 across both kinds; CFEX records name their
  // CONDFMT by it.
  int32_t nId = 1;
  for (int32_t b = 0; b < list.GetCount(); ++b) {
    const TConditionalFormatDXF& block = list.GetItem(b);
    std::vector<const TConditionalFormatRuleDXF*> rules;
    for (const auto& rule : block.Rules)
      if (!keep || keep(*rule)) rules.push_back(rule.get());
    // A block with no kept rules or no saved range writes nothing and uses no nId.
    if (rules.empty()) continue;
    const TRangeValuesList ranges = SavedRanges(block, saveRange);
    if (ranges.Count() == 0) continue;
    const TExcelRange bounds = BoundsOf(ranges);
    const TExcelRange& firstRange = ranges.Items(0);

    // True only when every kept rule needs CF12; such a block gets no CFEX pass.
    bool allCF12 = true;
    for (const auto* rule : rules) allCF12 = allCF12 && RuleNeedsCF12(*rule, block, dxfs);

    // The CF bodies are the same for every record of the block: build them
    // first, so that the count in CONDFMT is the number of CF records that
    // really follow (a rule with an empty body writes none).
    std::vector<const TConditionalFormatRuleDXF*> cfRules;
    std::vector<plat::TBytes> cfBodies;
    if (!allCF12) {
      std::vector<const TConditionalFormatRuleDXF*> sorted = rules;
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const auto* a, const auto* c) { return a->CompareTo(c) < 0; });
      for (const auto* rule : sorted) {
        // At most three CF records follow a CONDFMT; later rules are written only as CFEX
        // announcements with a CF12.
        if (cfBodies.size() == 3) break;
        if (RuleNeedsCF12(*rule, block, dxfs)) continue;
        plat::TBytes body = TCFRecord::GetBytes(*rule, dxfs, firstRange, context);
        if (body.empty()) continue;
        cfRules.push_back(rule);
        cfBodies.push_back(std::move(body));
      }
    }

    // Each chunk repeats the same rule records. For example, 1100 ranges give chunks of 513, 513
    // and 74, with three consecutive nIds.
    for (int32_t first = 0; first < ranges.Count(); first += kCondFmtRangesPerRecord) {
      const int32_t count = std::min(kCondFmtRangesPerRecord, ranges.Count() - first);
      if (allCF12) {
        // For CONDFMT12 the count is every kept rule, since each gets a CF12.
        out.Write(TCondFmtRecord::kCondFmt12Id,
                  TCondFmtRecord::GetBytes(true, static_cast<int32_t>(rules.size()), nId, bounds, ranges, first,
                                           count));
        for (const auto* rule : rules) out.Write(TCF12Record::kId, TCF12Record::GetBytes(*rule, dxfs, firstRange, context));
      } else {
        // Every CONDFMT gets its pending object, so that the rules that went
        // to no CF still follow as CFEX announcements with their CF12.
        auto pending = std::make_unique<TPendingCFEx>();
        out.Write(TCondFmtRecord::kCondFmtId,
                  TCondFmtRecord::GetBytes(false, static_cast<int32_t>(cfBodies.size()), nId, bounds, ranges, first,
                                           count));
        for (size_t i = 0; i < cfBodies.size(); ++i) {
          out.Write(TCFRecord::kId, cfBodies[i]);
          pending->SetSlot(static_cast<int32_t>(i), cfRules[i]);
        }
        pending->CondFmtId = nId;
        pending->Definition = &block;
        pendingList.push_back(std::move(pending));
        // pendingRules stays aligned by index with pendingList, one entry per CONDFMT.
        pendingRules.push_back(rules);
      }
      ++nId;
    }
  }

  for (size_t p = 0; p < pendingList.size(); ++p) {
    const TPendingCFEx& pending = *pendingList[p];
    const TConditionalFormatDXF& block = *pending.Definition;
    // The saved ranges and bounds are recomputed from the block with the same saveRange, so they
    // equal those of the first pass.
    const TRangeValuesList ranges = SavedRanges(block, saveRange);
    const TExcelRange bounds = BoundsOf(ranges);
    for (const auto* rule : pendingRules[p]) {
      const int32_t slot = pending.IndexOf(rule);
      const bool isCF12 = slot < 0;
      // An announcement gets no rule and slot -1; a rule in a slot gets its slot as the index.
      out.Write(TCFExRecord::kId, TCFExRecord::GetBytes(isCF12 ? nullptr : rule, dxfs, slot, pending.CondFmtId,
                                                        isCF12, bounds, context.Colors));
      // The CF12 takes the first saved range as base, as the CF records of the first pass do.
      if (isCF12) out.Write(TCF12Record::kId, TCF12Record::GetBytes(*rule, dxfs, ranges.Items(0), context));
    }
  }
  return out.Size;
}

int64_t CondFmtsSize(const TConditionalFormatDXFList& list, const TDXFRecordList& dxfs,
                     const TCondFmtRecordContext& context, const TXlsCellRange& saveRange) {
  return SaveCondFmts(list, dxfs, nullptr, context, saveRange);
}

}  // namespace dzv
