/*
 * Compares plug-in identities and processor states by exact text.
 */
#include "model/FxInstance.h"

namespace tonvik {

bool operator!=(const FxPluginIdentity& a, const FxPluginIdentity& b) {
    // Without the empty test, two unidentified plug-ins would match.
    return a.fxIdent.empty() || a.fxIdent != b.fxIdent;
}

bool operator!=(const FxProcessorState& a, const FxProcessorState& b) {
    return a.kind != b.kind || a.base64 != b.base64;
}

} // namespace tonvik
