#pragma once

#include "model/ResolvedTargetValue.h"
#include "model/TargetSearchSetup.h"

#include <functional>
#include <optional>
#include <string>

namespace tonvik {

// The edits of one search setup. Callers hand in host-confirmed values; nothing here talks to
// the host except through the resolver given to moveContinuousCenter. A refused edit leaves
// the setup exactly as it was and says why in the result's message.

// Maps a search coordinate to the value the host resolves there; no value when it cannot.
using TargetSearchCoordinateResolver =
    std::function<std::optional<ResolvedTargetValue>(double coordinate)>;

// Makes `mode` the active mode, building the missing part from `value`, the control's current
// value. The inactive part is kept. Only a setup that validates is committed.
SearchSetupEditResult setActiveSearchMode(TargetSearchSetup& setup, TargetSearchMode mode,
                                          const ResolvedTargetValue& value,
                                          const TargetSearchCapabilities& capabilities,
                                          bool targetHasAutomation);

// Continuous range edits. The center is left alone and may end up detached.
SearchSetupEditResult setContinuousMinimum(TargetSearchSetup& setup,
                                           const ResolvedTargetValue& value,
                                           const TargetSearchCapabilities& capabilities);
SearchSetupEditResult setContinuousMaximum(TargetSearchSetup& setup,
                                           const ResolvedTargetValue& value,
                                           const TargetSearchCapabilities& capabilities);

// Moves the Target Search Center inside the range; with translateRange the range follows a
// center moved past its ends, keeping its width within 0..1, at the values the resolver gives.
SearchSetupEditResult moveContinuousCenter(ContinuousSearchSetup& continuous,
                                           const ResolvedTargetValue& value,
                                           const TargetSearchCapabilities& capabilities,
                                           const TargetSearchCoordinateResolver& resolver,
                                           bool translateRange);

// The control moved outside the extension: the center follows it, wherever it is on the axis.
// A read-back that is not finite or lies off the axis is not followed.
void applyExternalContinuousReadback(ContinuousSearchSetup& continuous,
                                     const ResolvedTargetValue& value);

// Appends a pill; an empty or taken id is replaced by the next free one. The first pill of an
// empty setup also becomes the current value.
SearchSetupEditResult addDiscretePill(DiscreteSearchSetup& discrete, DiscreteValuePill pill);
// Appends a pill for `value`; without a weight it gets the mean of the positive weights (1.0
// when there are none).
SearchSetupEditResult addDiscretePill(DiscreteSearchSetup& discrete,
                                      const ResolvedTargetValue& value,
                                      std::optional<double> weight = std::nullopt);

// Writes the host-confirmed `value` into the named pill and makes it the current value. This
// and the next two refuse a value that is not finite or lies off the axis, as adding a pill does.
SearchSetupEditResult selectCurrentPill(DiscreteSearchSetup& discrete, const std::string& pillId,
                                        const ResolvedTargetValue& value);
// Writes `value` into the pill that holds the current value.
SearchSetupEditResult moveCurrentPill(DiscreteSearchSetup& discrete,
                                      const ResolvedTargetValue& value);

// Follows a host read-back; always applied. Without automation the current value is kept on a
// pill: a matching pill takes it (dropping the old zero-weight pill), else a zero-weight pill
// is added or moved to show it.
SearchSetupEditResult applyExternalDiscreteReadback(DiscreteSearchSetup& discrete,
                                                    const ResolvedTargetValue& value,
                                                    bool targetHasAutomation);

SearchSetupEditResult setDiscretePillWeight(DiscreteSearchSetup& discrete,
                                            const std::string& pillId, double weight);
// Gives the pill `share` of the total weight, scaling the other positive pills to keep the
// total.
SearchSetupEditResult setDiscretePillNormalizedShare(DiscreteSearchSetup& discrete,
                                                     const std::string& pillId, double share);
// Takes the pill out; the pill holding the current value is kept with weight 0 instead.
SearchSetupEditResult removeDiscretePill(DiscreteSearchSetup& discrete, const std::string& pillId);

// The same edits on the active discrete part of a whole setup; refused when discrete is not
// the active mode or its part is missing.
SearchSetupEditResult applyActiveDiscreteReadback(TargetSearchSetup& setup,
                                                  const ResolvedTargetValue& value,
                                                  bool targetHasAutomation);
SearchSetupEditResult selectActiveDiscretePill(TargetSearchSetup& setup, const std::string& pillId,
                                               const ResolvedTargetValue& value);
// While a pill's value is dragged.
SearchSetupEditResult previewActiveDiscretePill(TargetSearchSetup& setup, const std::string& pillId,
                                                const ResolvedTargetValue& value);
// When the drag completes: the pill keeps its own stored value and becomes the current value;
// its suggested flag is cleared when the host confirmed something else.
SearchSetupEditResult finalizeActiveDiscretePill(TargetSearchSetup& setup,
                                                 const std::string& pillId,
                                                 const ResolvedTargetValue& value);
SearchSetupEditResult moveActiveDiscreteCurrentPill(TargetSearchSetup& setup,
                                                    const ResolvedTargetValue& value);

} // namespace tonvik
