/*
 * Checks what each integer answer to the close and focus prompts does to a run with a Live
 * Preview. Answers and plain commands share one callable type, so a table row can hold either. A
 * row expects a fixed status and message with the run untouched, or names a command; that command
 * is then run on a second scene arranged alike, and the two outcomes are compared.
 */
#include "tests/run/ListenRunPreparationFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tonvik {
namespace {

using fixture::PreparedRunScene;
using Command = std::function<ListenRunCommandResult(ListenRunCoordinator&)>;

// The panel casts its prompts' answers from an int.
template <typename Decision>
Command answer(ListenRunCommandResult (ListenRunCoordinator::*handle)(Decision, bool),
               std::int32_t value, bool confirm) {
    // Decision is deduced from the handler, so one helper serves both prompts' enums. The cast
    // also carries numbers outside the known answers, such as 5 and -1, to the handler, as an int
    // from the panel could.
    return [handle, value, confirm](ListenRunCoordinator& c) {
        return (c.*handle)(static_cast<Decision>(value), confirm);
    };
}

Command close(std::int32_t value, bool confirm = false) {
    return answer(&ListenRunCoordinator::handleCloseDecision, value, confirm);
}

Command focus(std::int32_t value, bool confirm = false) {
    return answer(&ListenRunCoordinator::handleFocusDecision, value, confirm);
}

// Each answer of the close and focus prompts on a heard run with a Live Preview whose first
// target replaces automation: either a fixed answer that leaves the run as it is, or exactly
// what the command it stands for does.
TEST(ListenRunCoordinatorDecisions, EachAnswerDoesWhatItsCommandDoes) {
    const Command cancel = [](ListenRunCoordinator& c) { return c.cancelRun(); };
    const Command apply = [](ListenRunCoordinator& c) { return c.applyPreviewCandidate(true); };
    // Kept apart from the confirmed apply because the preview replaces automation: an answer must
    // pass its confirm flag on, and close(3) is compared with this command while close(3, true) is
    // compared with the one above.
    const Command applyUnconfirmed = [](ListenRunCoordinator& c) {
        return c.applyPreviewCandidate(false);
    };
    const Command restore = [](ListenRunCoordinator& c) { return c.restorePreview(); };
    const Command stop = [](ListenRunCoordinator& c) { return c.stopAudition(); };
    struct Case {
        const char* label;
        Command decide;
        Command sameAs; // empty: the run is kept as it is, with this answer
        ListenRunCommandStatus status;
        const char* message;
    };
    // Leaves sameAs empty, which is how the loop recognises a row with a fixed answer.
    const auto kept = [](const char* label, Command decide, ListenRunCommandStatus status,
                         const char* message) {
        return Case{label, std::move(decide), {}, status, message};
    };
    // The status and the null message are placeholders: the loop reads them only when sameAs is
    // empty.
    const auto as = [](const char* label, Command decide, Command sameAs) {
        return Case{label, std::move(decide), std::move(sameAs), {}, nullptr};
    };
    constexpr ListenRunCommandStatus kRejected = ListenRunCommandStatus::rejected;
    // For both prompts the rows run from 0 to 4, with 3 tried confirmed and unconfirmed, and add
    // one number on either side, -1 and 5, which must be rejected as unknown.
    const std::vector<Case> cases = {
        kept("close 0", close(0), kRejected, "Close cancelled."),
        kept("close 1", close(1), kRejected,
             "Closing ends the comparison; restore output before closing."),
        as("close 2", close(2), cancel),
        as("close 3", close(3, true), apply),
        as("close 3 unconfirmed", close(3), applyUnconfirmed),
        as("close 4", close(4), cancel),
        kept("close 5", close(5), kRejected, "Unknown close decision."),
        kept("close -1", close(-1), kRejected, "Unknown close decision."),
        kept("focus 0", focus(0), ListenRunCommandStatus::applied, "Active Listen state retained."),
        as("focus 1", focus(1), restore),
        as("focus 2", focus(2), stop),
        as("focus 3", focus(3, true), apply),
        as("focus 3 unconfirmed", focus(3), applyUnconfirmed),
        as("focus 4", focus(4), cancel),
        kept("focus 5", focus(5), kRejected, "Unknown focus decision."),
        kept("focus -1", focus(-1), kRejected, "Unknown focus decision."),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new scene for each row, since an answer may end the run or change the project.
        PreparedRunScene scene;
        scene.previewWithReplaceAutomation();
        // Drops what the arrangement wrote, so that the emptiness check below sees only writes
        // made by the answer.
        scene.host.writes.clear();
        // Read before the answer, because a kept run must leave the output as it was, whichever
        // state that is.
        const bool outputActive = scene.snapshot().outputActive;
        const ListenRunCommandResult result = c.decide(*scene.coordinator);
        if (!c.sameAs) {
            EXPECT_EQ(result.status, c.status);
            EXPECT_EQ(result.message, c.message);
            EXPECT_TRUE(scene.host.writes.empty());
            EXPECT_TRUE(scene.run().hasPreparedCandidates());
            EXPECT_TRUE(scene.snapshot().preview.liveApplyActive);
            EXPECT_EQ(scene.snapshot().outputActive, outputActive);
            continue;
        }
        // The expected outcome comes from running the command itself, so its status and message
        // are not repeated in the table. It needs its own scene: the first one has already been
        // changed by the answer.
        PreparedRunScene reference;
        reference.previewWithReplaceAutomation();
        const ListenRunCommandResult expected = c.sameAs(*reference.coordinator);
        EXPECT_EQ(result.status, expected.status);
        EXPECT_EQ(result.message, expected.message);
        EXPECT_EQ(scene.projectValues(), reference.projectValues());
        EXPECT_EQ(scene.run().hasPreparedCandidates(), reference.run().hasPreparedCandidates());
        EXPECT_EQ(scene.snapshot().preview.liveApplyActive,
                  reference.snapshot().preview.liveApplyActive);
        EXPECT_EQ(scene.snapshot().outputActive, reference.snapshot().outputActive);
    }
}

} // namespace
} // namespace tonvik
