#pragma once

// The run scenes of the panel for the window's prompts, optionally over targets whose
// automation an apply would replace; and an alert runner that answers from a script and keeps
// what it was shown.

#include "mac/logic/ProductAlertContent.h"
#include "tests/panel/RunPanelScene.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tonvik::fixture {

struct PanelWindowScene : PreviewScene {
    // Both stored targets replace their automation when kept; Gain can be written into it.
    void replaceTargetAutomation() {
        AdjustTargetList list = deserializeAdjustTargets(*host.activeProject().storedTargetsText);
        for (CapturedTarget& target : list.targets) {
            target.automationPolicy = AutomationTargetPolicy::replaceAutomation;
        }
        host.activeProject().storedTargetsText = serializeAdjustTargets(list);
        host.control(gainId()).automationWriteCapability = 1;
    }

    // The audition of a fresh preparation, its output handed to the audition tracks.
    void openInAudition() {
        open();
        prepareFromReview();
        beginAudition();
        ASSERT_TRUE(host.audition.routingHandoffActive);
    }
};

// Answers each alert with the next scripted answer (Cancel-like 0 once the script runs out).
struct ScriptedAlerts {
    std::deque<long> answers;
    std::vector<mac::ProductAlertContent> shown;

    explicit ScriptedAlerts(std::deque<long> script = {}) : answers(std::move(script)) {}

    mac::ProductAlertRunner runner() {
        return [this](const mac::ProductAlertContent& alert) {
            shown.push_back(alert);
            if (answers.empty()) {
                return 0L;
            }
            const long answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const mac::ProductAlertContent& alert : shown) {
            texts.push_back(alert.messageText);
        }
        return texts;
    }
};

} // namespace tonvik::fixture
