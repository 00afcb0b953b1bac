/*
 * Decides whether two identities mean one stage; a stage with a GUID never matches one found by
 * slot, whatever their slots.
 */
#include "model/NormGainStage.h"

namespace tonvik {

bool sameNormGainStageIdentity(const NormGainStageIdentity& a, const NormGainStageIdentity& b) {
    if (a.trackKey != b.trackKey || a.placement != b.placement) {
        return false;
    }
    if (!a.fxGuid.empty()) {
        return a.fxGuid == b.fxGuid && a.bySlot == 0 && b.bySlot == 0;
    }
    return b.fxGuid.empty() && a.bySlot != 0 && b.bySlot != 0 && a.fxSlot == b.fxSlot;
}

} // namespace tonvik
