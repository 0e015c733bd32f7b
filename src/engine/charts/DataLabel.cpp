/*
 * Deep copy of a data label: values are copied, and the owned and shared parts are duplicated
 * rather than handed on.
 */
#include "engine/charts/DataLabel.h"

#include "engine/charts/ChartClone.h"

namespace dzv {

TDataLabelRef TDataLabel::CreateIntf() { return std::make_shared<TDataLabel>(); }

TDataLabelRef TDataLabel::Clone() const {
  auto copy = std::make_shared<TDataLabel>();
  copy->labelPosition_ = labelPosition_;
  copy->layout_ = layout_;
  copy->textOptions_ = CloneOwned(textOptions_);
  // The frame is shared between holders, but the copy gets its own frame, so changing one label's
  // frame leaves the other alone.
  copy->frame_ = CloneShared(frame_);
  copy->labelOptions_ = CloneOwned(labelOptions_);
  copy->textValues_ = textValues_;
  copy->linkedFormula_ = linkedFormula_;
  copy->linkKind_ = linkKind_;
  copy->seriesIndex_ = seriesIndex_;
  copy->pointIndex_ = pointIndex_;
  copy->numberFormat_ = numberFormat_;
  copy->showLeaderLines_ = showLeaderLines_;
  copy->leaderLines_ = CloneOwned(leaderLines_);
  copy->bounds_ = bounds_;
  return copy;
}

}  // namespace dzv
