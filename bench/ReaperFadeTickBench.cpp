// One 30 Hz fade tick of a blind audition on the REAPER side: the host calls the run engine's
// tick makes (the project's change key, its full routing validation with the render-context
// comparison only when that key moved, the transport read and the audition gain write), each
// followed by the engine's context check, beside the full validation on every tick, over the
// simulated host with eight tracks of real WAV sources of 10 s, 60 s and 3 min. The goal is
// the fake host's tick (tonvik_run_bench): a median within 1 ms and no tick of a fade above
// 3.3 ms, whatever the length of the sources; after a vote whose histograms were stored, the
// same tick with the same calls. Beside it, a fresh render context (as each
// preparation, audition start and decision point takes) over 32 s and 256 s sources that did
// not change since the last one.

#include "reaper/ReaperHostAdapter.h"
#include "reaper/render/ReaperRenderFiles.h"
#include "standin/reaper/ReaperStandin.h"
#include "standin/reaper/StandinPcmSource.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace tonvik;

constexpr double kRate = 48000.0;
constexpr int kTracks = 8;
constexpr int kFadeTicks = 8; // 0.25 s at 30 Hz

void require(bool condition, const char* what) {
    if (!condition) {
        throw std::runtime_error(what);
    }
}

// A project of eight tracks of sources of the given length, one loaded audition pair and the
// audition routing handed over, with the render context the run committed.
struct AuditionScene {
    standin::ReaperStandin host;
    ReaProject* project = host.addProject("/Users/mix/Songs/Bench.rpp");
    std::unique_ptr<HostAdapter> adapter = makeReaperHostAdapter(*host.api());
    std::filesystem::path folder = probeRenderDir(*host.api());
    ResolvedListenWindow window{.start = 1.0, .end = 9.0};
    std::optional<std::string> committed;

    explicit AuditionScene(double sourceSeconds) {
        std::filesystem::create_directories(folder);
        host.addHardwareOutput(project->master, "Output 1/2");
        for (int i = 0; i < kTracks; ++i) {
            MediaTrack* track = host.addTrack(project, "Track");
            host.addSourceItem(
                track, standin::StandinPcmSource::fromFile(
                           wav("source" + std::to_string(i), 110.0 * (i + 1), sourceSeconds)));
        }
        ReaperHostAdapter& reaper = static_cast<ReaperHostAdapter&>(*adapter);
        RetainedAuditionMedia& media = reaper.retainedAuditionMedia();
        media.window = window;
        media.candidateRenders = {wav("candidate1", 440.0, 8.0), wav("candidate2", 660.0, 8.0)};
        media.gains = {{-6.0, true}, {6.0, true}};
        require(reaper.loadAuditionCandidatePair(0, 1), "the pair does not load");
        require(adapter->applyAuditionRoutingHandoff(window), "the hand-off is refused");
        committed = adapter->renderRelevantProjectContext(window, true);
        require(committed.has_value(), "no render context");
    }

    std::string wav(const std::string& name, double frequency, double seconds) {
        const std::string path = (folder / (name + ".wav")).string();
        const auto tone = standin::StandinPcmSource::tone(frequency, 0.1, kRate, seconds);
        require(standin::writeAudioFile(path, tone->interleaved(), 2, kRate), "no source");
        return path;
    }

    // The host side of the engine's full routing check, as a fade tick made it on every tick
    // and still makes it once the change key moved; false where the engine would stop the
    // audition.
    bool fullCheck() {
        const HostAdapter::ControlOperation operation(*adapter);
        const bool fingerprint = !adapter->renderRelevantProjectStateFingerprint().empty();
        if (!fingerprint || !operation.current()) {
            return false;
        }
        const bool unchanged = adapter->renderRelevantProjectContext(window, false) == committed;
        if (!unchanged || !operation.current()) {
            return false;
        }
        const bool handedOver = adapter->auditionRoutingHandoffActive() && operation.current();
        const bool muted = handedOver && adapter->auditionMuteAwaitingConfirmation();
        if (!handedOver || muted || !operation.current() ||
            !adapter->auditionRoutingInvariantHolds() || !operation.current()) {
            return false;
        }
        changeKey = adapter->projectChangeKey(window);
        return changeKey.has_value() && operation.current();
    }

    // The host side of one fade tick: the change key, which stays the same while nothing the
    // full check reads moved, the transport read and the audition gain write.
    bool tick(double gain, bool full) {
        const HostAdapter::ControlOperation operation(*adapter);
        if (full || adapter->projectChangeKey(window) != changeKey || !operation.current()) {
            if (!fullCheck()) {
                return false;
            }
        } else if (!adapter->auditionRoutingHandoffActive() || !operation.current()) {
            return false;
        }
        const bool playing = adapter->captureAuditionTransport().has_value();
        return playing && operation.current() &&
               adapter->setAuditionCandidateGainScale(ProbeCandidateSide::A, gain) &&
               operation.current();
    }

    std::optional<std::string> changeKey;
};

// The histograms a vote stores right before the fade it starts, over eight targets.
VoteHistogramMap votesAfter(int votes) {
    VoteHistogramMap histograms;
    for (int target = 0; target < 8; ++target) {
        histograms["fx:{T" + std::to_string(target) + "}:{F}:" + std::to_string(target)] = {
            TargetRowOutcomeSite{0.25, votes, 0, 0, std::nullopt}};
    }
    return histograms;
}

enum class Before { nothing, vote };

// Ticks of whole fades, each timed alone: the median and the slowest tick are reported beside
// the mean, with the host calls one tick makes. After a vote, each fade begins with the
// histograms it stored, outside the time.
void FadeTick(benchmark::State& state, bool full, Before before = Before::nothing) {
    AuditionScene scene(static_cast<double>(state.range(0)));
    require(scene.fullCheck(), "the first check stops the audition");
    scene.host.clearCallLog();
    require(scene.tick(0.5, full), "the tick stops the audition");
    state.counters["host calls"] = static_cast<double>(scene.host.callLogSize());
    std::vector<double> ticks;
    int step = 0;
    bool allHeld = true;
    std::int64_t calls = 0;
    for (auto _ : state) {
        if (before == Before::vote && step % kFadeTicks == 0) {
            require(scene.adapter->saveVoteHistograms(votesAfter(step / kFadeTicks + 1)),
                    "the votes are not stored");
            scene.host.clearCallLog();
        }
        const auto start = std::chrono::steady_clock::now();
        const bool held = scene.tick(static_cast<double>(step % kFadeTicks) / kFadeTicks, full);
        ticks.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        allHeld = allHeld && held;
        calls += static_cast<std::int64_t>(scene.host.callLogSize());
        scene.host.clearCallLog();
        ++step;
    }
    if (!allHeld) {
        state.SkipWithError("a tick stopped the audition");
        return;
    }
    // The slowest tick of each whole fade, and the median of those over the fades.
    std::vector<double> fadeSlowest;
    for (std::size_t fade = 0; fade + kFadeTicks <= ticks.size(); fade += kFadeTicks) {
        const auto begin = ticks.begin() + static_cast<std::ptrdiff_t>(fade);
        fadeSlowest.push_back(*std::max_element(begin, begin + kFadeTicks));
    }
    std::sort(ticks.begin(), ticks.end());
    std::sort(fadeSlowest.begin(), fadeSlowest.end());
    state.counters["median ms"] = ticks[ticks.size() / 2];
    state.counters["slowest of a fade ms"] =
        fadeSlowest.empty() ? ticks.back() : fadeSlowest[fadeSlowest.size() / 2];
    state.counters["slowest ms"] = ticks.back();
    state.counters["mean host calls"] = static_cast<double>(calls) / static_cast<double>(step);
}

// A fresh render context of a project none of whose media changed since the last one.
void FreshContext(benchmark::State& state) {
    AuditionScene scene(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.adapter->renderRelevantProjectContext(scene.window, true));
    }
}

BENCHMARK_CAPTURE(FadeTick, changeKey, false)
    ->Arg(10)
    ->Arg(60)
    ->Arg(180)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FadeTick, fullCheck, true)
    ->Arg(10)
    ->Arg(60)
    ->Arg(180)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FadeTick, changeKeyAfterVote, false, Before::vote)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FreshContext)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace
