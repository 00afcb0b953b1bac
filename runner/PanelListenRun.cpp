#include "runner/PanelListenRun.h"

#include "candidates/CandidateRandomStream.h"
#include "extension/FixedPreparationSeedEntry.h"
#include "reaper/ReaperHostAdapter.h"
#include "runner/HeardSides.h"
#include "runner/MatchFadeCheck.h"
#include "runner/OutputListener.h"
#include "runner/PanelSurface.h"
#include "runner/PillDraws.h"
#include "runner/RunRecording.h"
#include "runner/SceneRowSetup.h"
#include "standin/reaper/appkit/StandinReaperScreen.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

namespace tonvik::host {

namespace fs = std::filesystem;

namespace {

using PluginEntry = int (*)(void* instance, reaper_plugin_info_t* record);

constexpr double kStepSeconds = 30.0; // the longest any one step of the user may take
constexpr double kPressSeconds = 3.0; // for a press to show
constexpr int kPressClicks = 5;
constexpr double kRenderSeconds = 120.0; // for a preparation to render
// The panel re-reads the project on its timer, at least four times a second.
constexpr double kRefreshSeconds = 2.0;
// After a switch, for the fade to have ended on a machine that is busy.
constexpr double kFadeSlackSeconds = 0.1;
// Of a side's steady level, heard before a vote and after the next match's fade-in.
constexpr double kSteadySeconds = 0.15;
constexpr const char* kPanelTitle = "Tonvik Panel";
constexpr const char* kPanelMenuItem = "Open Tonvik Panel";
constexpr std::uint16_t kLeftArrowKeyCode = 123;
constexpr std::uint16_t kRightArrowKeyCode = 124;
constexpr std::uint16_t kReturnKeyCode = 36;
constexpr std::uint16_t kSpaceKeyCode = 49;

// The extension library, opened once for the program as REAPER does; never closed. Beside
// REAPER's entry, the way in that fixes the preparations' seed, which REAPER never calls.
struct ExtensionLibrary {
    void* handle = nullptr;
    PluginEntry entry = nullptr;
    FixedPreparationSeedEntry fixPreparationSeed = nullptr;
    explicit ExtensionLibrary(const std::string& path) {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        const char* error = handle == nullptr ? dlerror() : nullptr;
        require(handle != nullptr,
                "the extension does not load: " + std::string(error ? error : ""));
        entry = reinterpret_cast<PluginEntry>(dlsym(handle, "ReaperPluginEntry"));
        require(entry != nullptr, "the extension exports no ReaperPluginEntry");
        fixPreparationSeed = reinterpret_cast<FixedPreparationSeedEntry>(
            dlsym(handle, kFixedPreparationSeedEntryName));
        require(fixPreparationSeed != nullptr,
                "the extension exports no " + std::string(kFixedPreparationSeedEntryName));
    }
};

// The preparations' seed of a scene: SplitMix64's first output from the scene's seed, which
// spreads its small number over 64 bits.
std::uint64_t scenePreparationSeed(std::uint64_t sceneSeed) {
    return splitMix64Finalizer(sceneSeed + 0x9e3779b97f4a7c15ULL);
}

class PanelRun final : public ListenerControls {
  public:
    PanelRun(const ListenScene& scene, const std::string& output, const ExtensionLibrary& library,
             RunLog& log)
        : scene_(scene), output_(output), library_(library), log_(log), folder_(""),
          recorder_(host_, scene_, output, folder_.path(), log_), screen_(host_) {
        host_.setCallLogWindow(kRunCallLogWindow);
    }

    ~PanelRun() {
        if (loaded_) {
            library_.entry(library_.handle, nullptr);
            screen_.run(0.1);
        }
    }
    PanelRun(const PanelRun&) = delete;
    PanelRun& operator=(const PanelRun&) = delete;

    std::vector<std::string> lastCalls() const { return recorder_.lastCalls(); }

    void run() {
        log_.beforeValues = recorder_.projectValues();
        log_.goalMeasure = recorder_.windowMeasure(&scene_.listener.goal);
        log_.beforeMeasure = recorder_.windowMeasure(nullptr);
        require(log_.goalMeasure && log_.beforeMeasure, "the Listen window is silent");
        storeUserSettings();
        load();
        openPanel();
        captureTargets();
        setUpRows();
        const ProjectState beforeRun = recorder_.state();
        playRun(scene_.iterations);
        // What the run must leave: the project before it, but for the values applied.
        ProjectState expected = beforeRun;
        if (selected() == Selection::candidate) {
            const ProjectState applied = applyAndUndo(beforeRun);
            std::vector<std::string> keys = recorder_.targetEntries();
            keys.push_back("norm gain "); // the stage takes the level heard: checked apart
            for (const auto& entry : applied.entries) {
                if (std::any_of(keys.begin(), keys.end(),
                                [&](const std::string& k) { return entry.first.starts_with(k); })) {
                    expected.entries[entry.first] = entry.second;
                }
            }
        } else {
            log_.keptBefore = true;
            keepBefore();
        }
        const std::string given = stateDifference(expected, recorder_.state());
        log_.checks.push_back(
            {"After the run every entry of the project is as before but the applied values: "
             "every FX parameter and bypass, the Norm Gain stage, routing and hardware outputs, "
             "render settings, solo and mute, transport, loop and repeat, and the project folder",
             given.empty(), given});
        keepBeforeRun();
        log_.checks.push_back(batchCountCheck(log_, scene_, batchNotes_));
        log_.checks.push_back({"Every switch from one match to the next is heard as the match "
                               "fade: no step, and a fade of the scene's length",
                               fadeFault_.empty(),
                               !fadeFault_.empty() ? fadeFault_
                               : fadesHeard_ == 0
                                   ? "no match followed another"
                                   : std::to_string(fadesHeard_) + " switches heard"});
        log_.checks.push_back(voteCheck(log_));
        if (std::optional<CheckResult> draws = pillDrawsCheck(log_)) {
            log_.checks.push_back(std::move(*draws));
        }
        log_.checks.push_back(
            heardLevelCheck(log_, scene_.levelTargetLufs, output_, scene_.timeSelectionStart));
    }

    // The picture comes after REAPER's main loop has turned for the seconds: the panel re-reads
    // the project on its own timer, not at once.
    void screenshot(const std::string& stage, double seconds = 0.05) {
        if (panel_ == nullptr) {
            return;
        }
        screen_.run(seconds);
        char name[96];
        std::snprintf(name, sizeof name, "screens/%02zu-%s.png", log_.screenshots.size() + 1,
                      stage.c_str());
        fs::create_directories(fs::path(output_) / "screens");
        if (panel_->screenshot((fs::path(output_) / name).string())) {
            log_.screenshots.push_back({stage, name});
        }
    }

    // --- The listener's hands: the panel's keys ---

    // The arrow of the strip's side the panel does not mark as heard, then the fade through.
    bool switchSide(int toSide) override {
        const int active = panel_->activeDecisionSide();
        if (active == toSide) {
            return true;
        }
        if (active == 1) {
            panel_->key(kLeftArrowKeyCode, PanelSurface::leftArrowCharacters());
        } else if (active == 0) {
            panel_->key(kRightArrowKeyCode, PanelSurface::rightArrowCharacters());
        } else {
            return false;
        }
        if (!screen_.runUntil([&] { return panel_->activeDecisionSide() == toSide; },
                              kStepSeconds)) {
            return false;
        }
        fadeThrough();
        return true;
    }

    // REAPER plays on for the match fade, as the user waits for it to end.
    void fadeThrough() { screen_.run(scene_.fadeSeconds + kFadeSlackSeconds); }

    // The vote is taken when the panel's run status moves on: it says where the vote went, or
    // that the next match comes, even where the next match is the same pair on the same sides.
    // What the outputs carry from the vote to the next match's end of fade-in is kept and heard
    // against the renders played before and after.
    ListenRunCommandResult vote() override {
        const std::string fromFile = auditionFile(host_, panel_->activeDecisionSide());
        tap_->start();
        screen_.run(kSteadySeconds); // the steady level before the vote
        const std::string said = panel_->statusTexts();
        panel_->key(kReturnKeyCode, "\r");
        ListenRunCommandResult result;
        const bool taken =
            screen_.runUntil([&] { return panel_->statusTexts() != said; }, kStepSeconds);
        result.status = taken ? ListenRunCommandStatus::applied : ListenRunCommandStatus::rejected;
        result.message = taken ? "taken" : "the panel did not take the vote";
        settle();
        if (matchReady()) {
            screen_.run(kSteadySeconds); // and after the next match's fade-in
        }
        const std::vector<OutputBlock> blocks = tap_->stop();
        if (taken && nextMatchAtHand()) {
            const std::string toFile = auditionFile(host_, panel_->activeDecisionSide());
            const std::string refusal = fadeRefusal(
                hearFade(blocks, fromFile, toFile, scene_.timeSelectionStart), scene_.fadeSeconds);
            ++fadesHeard_;
            if (!refusal.empty() && fadeFault_.empty()) {
                fadeFault_ = "the switch after vote " + std::to_string(log_.matches.size() + 1) +
                             " " + refusal;
            }
        }
        return result;
    }

  private:
    enum class Selection { none, candidate, before };

    // The settings the user keeps between sessions, as the scene gives them.
    void storeUserSettings() {
        const std::unique_ptr<HostAdapter> settings = makeReaperHostAdapter(*host_.api());
        CandidateAppliedGainRequest levelTarget;
        levelTarget.mode = CandidateAppliedGainMode::lufsIExact;
        levelTarget.lufsIExactTarget = scene_.levelTargetLufs;
        require(settings->saveOptimizerLevelTarget(levelTarget), "the Level Target is not stored");
        require(settings->saveMatchFadeDurationSeconds(scene_.fadeSeconds),
                "the match fade is not stored");
        require(settings->saveListenRenderCapSeconds(scene_.renderCapSeconds),
                "the render cap is not stored");
        require(settings->savePreparationCount(false, scene_.candidates),
                "the candidate count is not stored");
        require(settings->savePreparationCount(true, scene_.refinementCandidates),
                "the refinement batch's count is not stored");
    }

    // Every preparation of the run takes the scene's seed: the same scene gives the same run.
    void load() {
        const std::uint64_t seed = scenePreparationSeed(scene_.seed);
        require(library_.fixPreparationSeed(seed) == 1,
                "the extension did not take the scene's preparation seed");
        require(library_.entry(library_.handle, host_.api()) == 1, "the extension refused to load");
        loaded_ = true;
        host_.pumpTimers();
        log_.events.push_back("Loaded the extension through ReaperPluginEntry, its preparations' "
                              "seed fixed at " +
                              std::to_string(seed));
    }

    void openPanel() {
        require(screen_.openExtensionsMenu() != nullptr, "REAPER's Extensions menu has no items");
        require(screen_.chooseExtensionsMenuItem(kPanelMenuItem),
                "the Extensions menu has no \"" + std::string(kPanelMenuItem) + "\"");
        void* window = nullptr;
        require(screen_.runUntil([&] { return (window = PanelSurface::findWindow(kPanelTitle)); },
                                 kStepSeconds),
                "the panel window did not open");
        panel_ = std::make_unique<PanelSurface>(window);
        const double listenSeconds =
            std::min({scene_.timeSelectionEnd - scene_.timeSelectionStart, scene_.renderCapSeconds,
                      scene_.listener.listenSeconds});
        listener_ = std::make_unique<OutputListener>(
            host_, recorder_.listenerGoal(scene_.listener.goal), listenSeconds,
            [this](const std::function<bool()>& done, double seconds) {
                return screen_.runUntil(done, seconds);
            });
        tap_ = std::make_unique<OutputTap>(host_);
        log_.events.push_back("Opened the panel from Extensions > " + std::string(kPanelMenuItem));
        screenshot("opened");
    }

    // Clicks the button until the press is taken (a click may land while the panel still
    // ignores the mouse, as after a decision), a few times at most. A button that went away
    // after a click took it: what the press should have done is then named as what failed.
    void press(const std::string& title, const std::function<bool()>& taken,
               double seconds = kPressSeconds) {
        for (int click = 0; click < kPressClicks; ++click) {
            void* button = nullptr;
            const bool shown =
                screen_.runUntil([&] { return (button = panel_->button(title)); }, kStepSeconds);
            require(shown || click == 0, "a press of \"" + title +
                                             "\" was taken (the button went away) but did not "
                                             "do what it shows");
            require(shown, "the panel shows no \"" + title + "\" button");
            panel_->click(button);
            if (screen_.runUntil(taken, seconds)) {
                log_.events.push_back("Pressed " + title);
                return;
            }
        }
        throw RunStopped("the panel did not take a press of \"" + title + "\"");
    }

    // The stable id of the row the last touch added: the one not known before.
    std::string newRowId() const {
        const std::optional<AdjustTargetList> list = storedAdjustTargets(host_, project());
        for (const CapturedTarget& target : list ? list->targets : std::vector<CapturedTarget>{}) {
            if (std::find(rowIds_.begin(), rowIds_.end(), target.stableId) == rowIds_.end()) {
                return target.stableId;
            }
        }
        throw RunStopped("the project holds no new target");
    }

    std::size_t storedTargets() const {
        const std::optional<AdjustTargetList> list = storedAdjustTargets(host_, project());
        return list ? list->targets.size() : 0;
    }

    // The user sets up each row as the scene gives it: its range, or its pills and weights.
    void setUpRows() {
        SceneRowSetup(scene_, rowIds_, host_, project(), screen_, *panel_, log_).setUp();
        screenshot("rows-set");
    }

    // With capture on, the user touches each target's control in REAPER.
    void captureTargets() {
        void* capture = nullptr;
        press("Capture touched", [&] {
            return (capture = panel_->button("Capture touched")) && panel_->checked(capture);
        });
        const SceneProject& built = recorder_.project();
        for (std::size_t k = 0; k < built.targets.size(); ++k) {
            const TargetPlace& place = built.targets[k];
            const SceneTarget& target = scene_.targets[k];
            const std::string name = target.track + " / " + target.fx + " / " + target.parameter;
            host_.touchParameter(place.track, place.fx, place.parameter);
            require(screen_.runUntil([&] { return storedTargets() == k + 1; }, kStepSeconds),
                    "touching " + name + " added no target to the project");
            rowIds_.push_back(newRowId());
            log_.events.push_back("Captured " + name);
        }
        press("Capture touched", [&] {
            return (capture = panel_->button("Capture touched")) && !panel_->checked(capture);
        });
        screenshot("targets-captured");
    }

    // The panel's run status says "Next match..." from a vote's fade-out to the end of the next
    // match's fade-in.
    bool betweenMatches() const {
        return panel_->statusTexts().find("Next match...") != std::string::npos;
    }

    // A match at hand: the strip marks the side heard, REAPER's outputs carry sound, and no
    // fade between matches runs.
    bool matchReady() const {
        return panel_->decisionStripShown() && panel_->activeDecisionSide() >= 0 &&
               listener_->hearsSound() && !betweenMatches();
    }

    // A match of the run follows the one decided, not the winner's audition at a decision point,
    // where no fade runs.
    bool nextMatchAtHand() const {
        const std::string status = panel_->statusTexts();
        return matchReady() && !nextStepOffered() &&
               status.find("Tournament winner") == std::string::npos &&
               status.find("Winner selected") == std::string::npos;
    }

    bool nextStepOffered() const {
        return panel_->button("Apply winner") != nullptr || baselineButton() != nullptr ||
               (baselineStarted_ && panel_->button("Keep Before") != nullptr);
    }

    // Until no match fade or change of match is left: a match ready, or the next step offered.
    void settle() {
        screen_.runUntil([&] { return matchReady() || nextStepOffered(); }, kStepSeconds);
        if (matchReady()) {
            fadeThrough();
        }
    }

    void startPlaying() {
        if ((host_.playState & 1) == 0) {
            panel_->key(kSpaceKeyCode, " ");
            require(screen_.runUntil([&] { return (host_.playState & 1) != 0; }, kStepSeconds),
                    "Space in the panel did not start REAPER's transport");
            log_.events.push_back("Space: REAPER plays");
        }
        settle();
    }

    void prepare(const std::string& button) {
        recorder_.batch = ++batch_;
        log_.batchSearches.push_back(storedSearch(host_, project(), rowIds_));
        log_.batchSearches.back().run = run_;
        log_.batchSearches.back().batch = batch_;
        const std::size_t renders = log_.renders.size();
        press(button, [&] { return log_.renders.size() > renders; }, kRenderSeconds);
        require(screen_.runUntil([&] { return panel_->decisionStripShown(); }, kRenderSeconds),
                "the preparation gave no match");
        log_.events.push_back("Rendered batch " + std::to_string(batch_));
        startPlaying();
        batchNotes_[{run_, batch_}] = shortfallLines(panel_->statusTexts());
        screenshot("run" + std::to_string(run_) + "-batch" + std::to_string(batch_) + "-match");
    }

    // The strip shows Before on a side: the run is in its Baseline Match.
    bool baselineAtHand() const {
        return panel_->candidateNumberShown(0) == 0 || panel_->candidateNumberShown(1) == 0;
    }

    void listenToMatch() {
        MatchRecord match;
        match.run = run_;
        match.batch = batch_;
        match.decision = baselineAtHand() ? "Baseline Match" : "blind match";
        // The numbers the visual mode shows on the strip's sides.
        for (int side = 0; side < 2; ++side) {
            match.candidateNumbers[static_cast<std::size_t>(side)] =
                panel_->candidateNumberShown(side);
        }
        // For the record of the renders: the strip's left side plays audition track A.
        const std::array<std::string, 2> files = {auditionFile(host_, 0), auditionFile(host_, 1)};
        const std::string statusBefore = panel_->statusTexts();
        const std::optional<int> beforeSide = match.candidateNumbers[0] == 0   ? std::optional(0)
                                              : match.candidateNumbers[1] == 0 ? std::optional(1)
                                                                               : std::nullopt;
        const std::optional<ListenerVote> vote =
            listener_->decide(*this, panel_->activeDecisionSide(), beforeSide);
        require(vote.has_value(), "the listener could not hear both sides of the match");
        match.vote = *vote;
        match.vote.a.file = files[0];
        match.vote.b.file = files[1];
        log_.events.push_back("Vote (" + match.decision + "): " + (vote->chosen == 0 ? "A" : "B") +
                              ", " + vote->result.message);
        require(vote->result.status == ListenRunCommandStatus::applied,
                "the vote was refused: " + vote->result.message);
        // The panel says where the vote went on its next refresh.
        screen_.runUntil([&] { return panel_->statusTexts() != statusBefore; }, kRefreshSeconds);
        match.votedForShown = votedForShown(panel_->statusTexts());
        recordMatch(log_, recorder_, std::move(match));
    }

    // What the Baseline Match selected, once it has.
    Selection selected() const {
        if (!baselineStarted_ || matchReady()) {
            return Selection::none;
        }
        if (panel_->button("Apply winner") != nullptr) {
            return Selection::candidate;
        }
        return panel_->button("Keep Before") != nullptr ? Selection::before : Selection::none;
    }

    // From the first preparation to a selection in the Baseline Match.
    void playRun(std::int32_t iterations) {
        recorder_.batch = batch_ = 0;
        baselineStarted_ = false;
        panel_->click(requireButtonOfClass("TonvikProductModeButton"));
        require(screen_.runUntil([&] { return panel_->button("Prepare"); }, kStepSeconds),
                "the primary action opened no preparation review");
        screenshot("run" + std::to_string(run_) + "-review");
        prepare("Prepare");
        for (int step = 0; step < 1000; ++step) {
            if (selected() != Selection::none) {
                screenshot("run" + std::to_string(run_) + "-selected");
                return;
            }
            // A batch more while batches remain: during the tournament, or once it has ended,
            // never during the Baseline Match.
            if (batch_ < iterations && !baselineAtHand() && panel_->button("Prepare") != nullptr &&
                (matchReady() || baselineButton() != nullptr)) {
                prepare("Prepare");
            } else if (matchReady()) {
                listenToMatch();
            } else if (void* baseline = baselineButton()) {
                panel_->click(baseline);
                baselineStarted_ = true;
                log_.events.push_back("Pressed the Baseline Match");
                require(
                    screen_.runUntil([&] { return panel_->decisionStripShown(); }, kStepSeconds),
                    "the Baseline Match gave no match");
                startPlaying();
                screenshot("run" + std::to_string(run_) + "-baseline-match");
            } else {
                throw RunStopped("the panel offers neither a match nor a next step");
            }
        }
        throw RunStopped("the run did not reach a decision");
    }

    void* baselineButton() const {
        void* button = panel_->button("Winner vs. Before");
        return button != nullptr ? button : panel_->button("Candidate vs. Before");
    }

    void* requireButtonOfClass(const char* name) {
        void* button = nullptr;
        require(
            screen_.runUntil([&] { return (button = panel_->buttonOfClass(name)); }, kStepSeconds),
            std::string("the panel shows no ") + name);
        return button;
    }

    ReaProject* project() const { return recorder_.project().project; }

    // Applies the winner, then REAPER's Undo (which gives back the project before the run) and
    // Redo; the project as applied is returned.
    ProjectState applyAndUndo(const ProjectState& beforeRun) {
        log_.votesToWinner = static_cast<std::int32_t>(log_.matches.size());
        const std::vector<double> winner = baselineCandidateValues(log_);
        log_.checks.push_back(baselineBeforeApplyCheck(log_, batch_));
        const ProjectState beforeApply = recorder_.state();
        const std::size_t undoStates = project()->undoStates.size();
        // The press is taken when the panel moves on; the undo step is the Apply Winner check's.
        press("Apply winner with audition level",
              [&] { return panel_->button("Apply winner with audition level") == nullptr; });
        log_.checks.push_back(
            appliedLevelCheck(recorder_.windowLoudness(), scene_.levelTargetLufs));
        log_.winnerApplied = true;
        log_.winnerValues = recorder_.projectValues();
        log_.winnerMeasure = recorder_.windowMeasure(nullptr);
        screenshot("winner-applied");
        const ProjectState applied = recorder_.state();
        log_.checks.push_back(applyWinnerCheck(undoStates, project()->undoStates.size(),
                                               log_.winnerValues, winner, beforeApply, applied));

        // REAPER's Undo and Redo, each followed by REAPER's main loop turning until the host holds
        // the step and the panel shows it.
        const std::string appliedTexts = panel_->shownTexts();
        host_.undo(project());
        screen_.runUntil(
            [&] {
                return stateDifference(beforeRun, recorder_.state(), kTimelineAndFiles).empty();
            },
            2.0);
        const std::string undone = stateDifference(beforeRun, recorder_.state(), kTimelineAndFiles);
        log_.checks.push_back({"Undo gives back the project as it was before the run, every value "
                               "and the Norm Gain gain",
                               undone.empty(), undone});
        screen_.runUntil([&] { return panel_->shownTexts() != appliedTexts; }, kRefreshSeconds);
        screenshot("undone");
        const std::string undoneTexts = panel_->shownTexts();
        host_.redo(project());
        screen_.runUntil(
            [&] { return stateDifference(applied, recorder_.state(), kTimelineAndFiles).empty(); },
            2.0);
        const std::string redone = stateDifference(applied, recorder_.state(), kTimelineAndFiles);
        log_.checks.push_back({"Redo applies the winner again", redone.empty(), redone});
        screen_.runUntil([&] { return panel_->shownTexts() != undoneTexts; }, kRefreshSeconds);
        screenshot("redone");
        return applied;
    }

    // The user goes back to the Baseline Match, hears Before (the visual mode names it) and
    // selects it.
    void selectBefore() {
        press("Continue Match", [&] { return panel_->decisionStripShown(); });
        startPlaying();
        require(matchReady(), "Continue Match gave no match to hear");
        const int before = panel_->candidateNumberShown(0) == 0   ? 0
                           : panel_->candidateNumberShown(1) == 0 ? 1
                                                                  : -1;
        require(before >= 0, "the Baseline Match does not show Before");
        require(switchSide(before), "the panel did not switch to Before");
        require(vote().status == ListenRunCommandStatus::applied,
                "the panel did not select Before");
        log_.events.push_back("Selected Before in the Baseline Match");
        screenshot("run2-before-selected");
    }

    void keepBefore() {
        press("Keep Before", [&] { return panel_->button("Keep Before") == nullptr; });
        screen_.run(0.1);
    }

    // A second run on the applied project, ended with Keep Before: the project stays as it was.
    void keepBeforeRun() {
        recorder_.run = run_ = 2;
        const ProjectState before = recorder_.state();
        playRun(1);
        if (selected() == Selection::candidate) {
            selectBefore();
        }
        keepBefore();
        screenshot("run2-kept-before");
        const std::string kept = stateDifference(before, recorder_.state());
        log_.checks.push_back({"After a run ended with Keep Before the project is as before, "
                               "values, routing, render settings, transport and folder alike",
                               kept.empty(), kept});
    }

    const ListenScene& scene_;
    std::string output_;
    const ExtensionLibrary& library_;
    RunLog& log_;
    ProjectFolder folder_;
    standin::ReaperStandin host_;
    RunRecorder recorder_;
    standin::StandinReaperScreen screen_;
    std::unique_ptr<PanelSurface> panel_;
    std::unique_ptr<OutputListener> listener_;
    std::vector<std::string> rowIds_; // each scene target's row, in scene order
    BatchNotes batchNotes_;
    std::unique_ptr<OutputTap> tap_; // the switches between matches, as the outputs play them
    int fadesHeard_ = 0;
    std::string fadeFault_; // the first switch that was no match fade
    bool loaded_ = false;
    bool baselineStarted_ = false;
    std::int32_t run_ = 1;
    std::int32_t batch_ = 0;
};

} // namespace

RunLog runListenSceneThroughPanel(const ListenScene& scene, const std::string& outputFolder,
                                  const std::string& extensionLibrary) {
    RunLog log;
    const PanelSurface::Application application;
    try {
        static const ExtensionLibrary library(extensionLibrary);
        PanelRun run(scene, outputFolder, library, log);
        try {
            run.run();
        } catch (const RunStopped& stopped) {
            log.failure = stopped.what();
            log.lastCalls = run.lastCalls();
            run.screenshot("stopped");
        }
    } catch (const RunStopped& stopped) {
        log.failure = stopped.what();
    }
    identifyHeardSides(log, outputFolder, scene.timeSelectionStart);
    log.checks.push_back(heardSidesCheck(log));
    log.checks.push_back(baselineSidesCheck(log));
    addResultCheck(log);
    return log;
}

} // namespace tonvik::host
