// Operations whose REAPER side does not stand yet refuse, rather than answer success for work
// they never did.

#include "ReaperScene.h"

#include <functional>

namespace tonvik::test {
namespace {

using ReaperNotYetBuiltTest = ReaperScene;

TEST_F(ReaperNotYetBuiltTest, EveryOperationNotBuiltYetRefuses) {
    TargetIdentity volume;
    volume.kind = TargetKind::trackVolume;
    volume.trackGuid = host.trackGuidText(host.addTrack(project, "Vocal"));
    const ResolvedListenWindow window{};
    const AutomationTargetPolicy policy{};
    HostAdapter& a = *adapter;

    struct Operation {
        const char* name;
        std::function<bool()> refuses;
    };
    const std::vector<Operation> operations = {
        {"captureCandidateValueRollback",
         [&] { return !a.captureCandidateValueRollback(volume, 0.5, policy, window); }},
        {"restorePendingProjectEdits", [&] { return !a.restorePendingProjectEdits(); }},
        {"applyAuditionRoutingHandoff", [&] { return !a.applyAuditionRoutingHandoff(window); }},
        {"restoreAuditionRoutingHandoff", [&] { return !a.restoreAuditionRoutingHandoff(); }},
        {"auditionRoutingHandoffActive", [&] { return !a.auditionRoutingHandoffActive(); }},
        {"selectAuditionCandidate",
         [&] { return !a.selectAuditionCandidate(ProbeCandidateSide::A); }},
        {"renderProbeCandidates", [&] { return !a.renderProbeCandidates({}, window); }},
    };
    const int changes = project->changeCount;
    for (const Operation& operation : operations) {
        EXPECT_TRUE(operation.refuses()) << operation.name;
    }
    EXPECT_EQ(project->changeCount, changes);
}

} // namespace
} // namespace tonvik::test
