// Operations whose REAPER side does not stand yet refuse, rather than answer success for work
// they never did.

#include "ReaperScene.h"

#include <functional>

namespace tonvik::test {
namespace {

using ReaperNotYetBuiltTest = ReaperScene;

TEST_F(ReaperNotYetBuiltTest, EveryOperationNotBuiltYetRefuses) {
    const ResolvedListenWindow window{};
    HostAdapter& a = *adapter;

    struct Operation {
        const char* name;
        std::function<bool()> refuses;
    };
    const std::vector<Operation> operations = {
        {"applyAuditionRoutingHandoff", [&] { return !a.applyAuditionRoutingHandoff(window); }},
        {"restoreAuditionRoutingHandoff", [&] { return !a.restoreAuditionRoutingHandoff(); }},
        {"auditionRoutingHandoffActive", [&] { return !a.auditionRoutingHandoffActive(); }},
        {"selectAuditionCandidate",
         [&] { return !a.selectAuditionCandidate(ProbeCandidateSide::A); }},
    };
    const int changes = project->changeCount;
    for (const Operation& operation : operations) {
        EXPECT_TRUE(operation.refuses()) << operation.name;
    }
    EXPECT_EQ(project->changeCount, changes);
}

} // namespace
} // namespace tonvik::test
