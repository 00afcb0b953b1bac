#pragma once

// What the preset tests compare: faults as (subject, message) pairs, and that a preflight
// only read the host.

#include "presets/FxTargetPreset.h"
#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::fixture {

using FaultPairs = std::vector<std::pair<std::string, std::string>>;

inline FaultPairs faultPairs(const std::vector<FxPresetPreflightFault>& faults) {
    FaultPairs pairs;
    for (const FxPresetPreflightFault& fault : faults) {
        pairs.emplace_back(fault.subject, fault.message);
    }
    return pairs;
}

// The reason in a listing's fault for a file that does not read, without the preset it names
// and what the user is told to do with the file.
inline std::string faultReason(const std::string& message) {
    const std::string lead = "does not read: ";
    const std::size_t reason = message.find(lead);
    const std::size_t from = reason == std::string::npos ? 0 : reason + lead.size();
    return message.substr(from, message.find(". The file is kept unchanged at ") - from);
}

// A preflight only reads: these are all it may ask of the host.
inline void expectOnlyReads(const fake::FakeHostAdapter& host) {
    static const std::set<std::string> reads = {
        "captureFxProcessorState", "currentProjectIdentity", "fxParameterFromIdent",
        "fxParameterIdent",        "getTargetValue",         "resolveTargetSearchValue",
        "revalidateFxInstance",    "targetHasAutomation",    "targetSearchCapabilities",
        "targetValueLabel"};
    for (const std::string& call : host.calls) {
        EXPECT_TRUE(reads.contains(call)) << call;
    }
    EXPECT_TRUE(host.writes.empty());
    EXPECT_TRUE(host.undoLog.empty());
}

} // namespace tonvik::fixture
