#pragma once

#include "model/AdjustTargetText.h"

// One scene for the row commands and gestures, driven by small scripts. The host holds four
// controls, each with a row in the list (in this order), and the commands work over both:
//   cutoff  FX parameter "Cutoff"  continuous 0.2..0.8, centre 0.5
//   volume  track volume           continuous 0.2..0.8, centre 0.5
//   pan     track pan              discrete: pill-1 0.25 (weight 1), pill-2 0.5 (1), pill-3 0.75
//   (2) wet     FX Wet                 discrete like pan
// and a send volume that is not in the list yet. Every control stands at 0.5, the current value
// of its row. A script is a list of steps; the bench records what each step said.

#include "rows/AdjustTargetRowCommands.h"

#include "tests/rows/RowFixtures.h"
#include "tests/support/FakeHostAdapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tonvik::fixture {

class RowCommandBench {
  public:
    RowCommandBench()
        : cutoff(host.addFxParameter("T1", "F1", 3, "Cutoff", "EQ")),
          volume(host.addTrackControl(TargetKind::trackVolume, "T2", "Bass")),
          pan(host.addTrackControl(TargetKind::trackPan, "T3", "Keys")),
          wet(host.addFxWet("T1", "F2", "Verb")),
          send(host.addSendControl(TargetKind::sendVolume, "T2", "T3")) {
        for (fake::FakeControl* control : {&cutoff, &volume, &pan, &wet, &send}) {
            control->value = 0.5;
        }
        list.targets = {continuousTarget(cutoff, 0.2, 0.8, 0.5),
                        continuousTarget(volume, 0.2, 0.8, 0.5), threePills(pan), threePills(wet)};
        commands = std::make_unique<AdjustTargetRowCommands>(list, host);
    }

    static CapturedTarget threePills(const fake::FakeControl& control) {
        return discreteTarget(
            control,
            {pill("pill-1", 0.25, 1.0), pill("pill-2", 0.5, 1.0), pill("pill-3", 0.75, 2.0)}, 0.5);
    }

    static std::string id(const fake::FakeControl& control) { return control.capture.stableId; }

    // The row of a control in the live list; fails the test when there is none.
    CapturedTarget& row(const fake::FakeControl& control) {
        for (CapturedTarget& target : list.targets) {
            if (target.stableId == id(control)) {
                return target;
            }
        }
        ADD_FAILURE() << "no row for " << id(control);
        return list.targets.front();
    }

    void removeRow(const fake::FakeControl& control) {
        std::erase_if(list.targets,
                      [&](const CapturedTarget& target) { return target.stableId == id(control); });
    }

    // The undo log as text: "begin", or an end's label with "(applied)" or "(not applied)".
    std::vector<std::string> undoTrail() const {
        std::vector<std::string> trail;
        for (const fake::FakeUndoEvent& event : host.undoLog) {
            trail.push_back(event.begin
                                ? "begin"
                                : event.label + (event.applied ? " (applied)" : " (not applied)"));
        }
        return trail;
    }

    // The values the host took, in order.
    std::vector<double> writtenValues() const {
        std::vector<double> values;
        for (const fake::FakeWrite& write : host.writes) {
            values.push_back(write.value);
        }
        return values;
    }

    // The list's text as the project holds it: the last save, or the list the scene began with.
    std::string storedTextOr(const AdjustTargetList& initial) {
        return host.activeProject().storedTargetsText.value_or(serializeAdjustTargets(initial));
    }

    fake::FakeHostAdapter host;
    fake::FakeControl& cutoff;
    fake::FakeControl& volume;
    fake::FakeControl& pan;
    fake::FakeControl& wet;
    fake::FakeControl& send;
    AdjustTargetList list;
    std::unique_ptr<AdjustTargetRowCommands> commands;
};

// One step of a script: what it does, and whether it should succeed.
struct RowStep {
    const char* what;
    std::function<bool(RowCommandBench&)> run;
    bool succeeds = true;
};

// Runs the steps in order, expecting each one's result; answers the last step's result.
inline bool runSteps(RowCommandBench& bench, const std::vector<RowStep>& steps) {
    bool result = true;
    for (const RowStep& step : steps) {
        SCOPED_TRACE(step.what);
        result = step.run(bench);
        EXPECT_EQ(result, step.succeeds) << bench.commands->lastError();
        EXPECT_EQ(bench.commands->lastStatus(), "");
    }
    return result;
}

// A command as one step of a script.
inline RowStep act(std::function<bool(AdjustTargetRowCommands&, RowCommandBench&)> run,
                   bool succeeds = true) {
    return {"the command",
            [run = std::move(run)](RowCommandBench& b) { return run(*b.commands, b); }, succeeds};
}

// The undo log of one block that closed, applied or not.
inline std::vector<std::string> applied(const std::string& label) {
    return {"begin", label + " (applied)"};
}
inline std::vector<std::string> notApplied(const std::string& label) {
    return {"begin", label + " (not applied)"};
}

// A script over the bench, and what must follow: the last step's error, the undo log, the
// values the host took, and whatever else the case checks. Unless the script itself edits the
// list (or leaves a drag running), the list must end as the project stores it: it changes only
// with a successful save.
struct RowCase {
    const char* name;
    std::function<void(RowCommandBench&)> scene;
    std::vector<RowStep> steps;
    std::string error;
    std::vector<std::string> undo;
    std::vector<double> writes;
    std::function<void(RowCommandBench&)> check;
    bool listLeftUnsaved = false;
};

inline void runRowCases(const std::vector<RowCase>& cases) {
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        RowCommandBench bench;
        if (c.scene) {
            c.scene(bench);
        }
        const AdjustTargetList initial = bench.list;
        runSteps(bench, c.steps);
        EXPECT_EQ(bench.commands->lastError(), c.error);
        EXPECT_EQ(bench.undoTrail(), c.undo);
        EXPECT_EQ(bench.writtenValues(), c.writes);
        if (!c.listLeftUnsaved) {
            EXPECT_EQ(serializeAdjustTargets(bench.list), bench.storedTextOr(initial));
        }
        if (c.check) {
            c.check(bench);
        }
    }
}

// Names a control of a bench that does not exist yet, for scripts written ahead.
using ControlOf = fake::FakeControl& (*)(RowCommandBench&);
inline fake::FakeControl& cutoffControl(RowCommandBench& b) {
    return b.cutoff;
}
inline fake::FakeControl& volumeControl(RowCommandBench& b) {
    return b.volume;
}
inline fake::FakeControl& panControl(RowCommandBench& b) {
    return b.pan;
}
inline fake::FakeControl& wetControl(RowCommandBench& b) {
    return b.wet;
}

// Steps of the gestures, by what the user does, and the undo labels of the gestures.
namespace gesture {

inline constexpr const char* kMinimum = "Tonvik: Adjust Continuous Minimum";
inline constexpr const char* kMaximum = "Tonvik: Adjust Continuous Maximum";
inline constexpr const char* kCenter = "Tonvik: Adjust Continuous Center";
inline constexpr const char* kTarget = "Tonvik: Adjust Continuous Target";
inline constexpr const char* kPillValue = "Tonvik: Adjust Discrete Value Pill";
inline constexpr const char* kPillWeight = "Tonvik: Adjust Value Pill Weight";

inline RowStep press(ControlOf control, ContinuousTargetGesture role, bool succeeds = true) {
    return {"press a handle",
            [=](RowCommandBench& b) {
                return b.commands->beginContinuousGesture(RowCommandBench::id(control(b)), role);
            },
            succeeds};
}
inline RowStep drag(double coordinate, bool succeeds = true) {
    return {"drag a handle",
            [=](RowCommandBench& b) {
                return b.commands->updateContinuousGestureCoordinate(coordinate);
            },
            succeeds};
}
inline RowStep dragToValue(double hostValue, bool succeeds = true) {
    return {"drag a handle to a host value",
            [=](RowCommandBench& b) { return b.commands->updateContinuousGesture(hostValue); },
            succeeds};
}
inline RowStep release(bool succeeds = true) {
    return {"release a handle",
            [](RowCommandBench& b) { return b.commands->completeContinuousGesture(); }, succeeds};
}
inline RowStep escape(bool succeeds = true) {
    return {"cancel a handle drag",
            [](RowCommandBench& b) { return b.commands->cancelContinuousGesture(); }, succeeds};
}
inline RowStep pressPill(ControlOf control, std::string pillId, bool succeeds = true) {
    return {"press a pill",
            [=](RowCommandBench& b) {
                return b.commands->beginDiscreteValueGesture(RowCommandBench::id(control(b)),
                                                             pillId);
            },
            succeeds};
}
inline RowStep dragPill(double coordinate, bool succeeds = true) {
    return {"drag a pill",
            [=](RowCommandBench& b) {
                return b.commands->updateDiscreteValueGestureCoordinate(coordinate);
            },
            succeeds};
}
inline RowStep releasePill(bool succeeds = true) {
    return {"release a pill",
            [](RowCommandBench& b) { return b.commands->completeDiscreteValueGesture(); },
            succeeds};
}
inline RowStep escapePill(bool succeeds = true) {
    return {"cancel a pill drag",
            [](RowCommandBench& b) { return b.commands->cancelDiscreteGesture(); }, succeeds};
}
inline RowStep pressWeight(ControlOf control, std::string pillId, bool succeeds = true) {
    return {"press a weight",
            [=](RowCommandBench& b) {
                return b.commands->beginDiscreteWeightGesture(RowCommandBench::id(control(b)),
                                                              pillId);
            },
            succeeds};
}
inline RowStep share(double value, bool succeeds = true) {
    return {"drag a weight",
            [=](RowCommandBench& b) { return b.commands->updateDiscreteWeightGesture(value); },
            succeeds};
}
inline RowStep releaseWeight(bool succeeds = true) {
    return {"release a weight",
            [](RowCommandBench& b) { return b.commands->completeDiscreteWeightGesture(); },
            succeeds};
}
// A change of the scene between two events; always succeeds.
inline RowStep meanwhile(const char* what, std::function<void(RowCommandBench&)> change) {
    return {what, [change = std::move(change)](RowCommandBench& b) {
                change(b);
                return true;
            }};
}

// Checks what the step before said.
inline RowStep expectError(std::string message) {
    return meanwhile("the step before said why",
                     [message = std::move(message)](RowCommandBench& b) {
                         EXPECT_EQ(b.commands->lastError(), message);
                     });
}

} // namespace gesture

} // namespace tonvik::fixture
