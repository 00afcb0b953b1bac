// Loudness matching: the gain that brings a render to the Level Target, measured with REAPER's
// normalisation of the file, and the audition level every retained render is matched to.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"
#include "reaper/audition/ReaperAuditionTrack.h"

#include <cmath>
#include <filesystem>

namespace tonvik {

namespace {

constexpr double kLoudnessLowest = -35.0;
constexpr double kLoudnessHighest = -3.0;

// Both ends belong to the range, so -35 and -3 pass; a missing, infinite or NaN value does not.
bool loudnessInRange(const std::optional<double>& value) {
    return value && std::isfinite(*value) && *value >= kLoudnessLowest &&
           *value <= kLoudnessHighest;
}

// One normalisation of an open source, as a gain in dB.
struct SourceNormalizer {
    const NativeOperation& operation;
    reaperapi::Fetched<reaperapi::CalculateNormalization> calculate;
    PCM_source* source;

    std::optional<double> gainDb(int normalizeTo, double target) const {
        if (!operation.current()) {
            return std::nullopt;
        }
        // The factor is linear and becomes decibels below: 2.0 gives about +6.02 dB, 0.5 about
        // -6.02 dB. Zero, negative or non-finite factors have no usable logarithm and are turned
        // away first.
        const double factor = calculate(source, normalizeTo, target, 0.0, 0.0);
        if (!operation.current() || !std::isfinite(factor) || !(factor > 0.0)) {
            return std::nullopt;
        }
        const double db = 20.0 * std::log10(factor);
        return std::isfinite(db) ? std::optional(db) : std::nullopt;
    }

    // The gain for the target, when the normalisation follows its target: silence and other
    // files REAPER cannot measure answer one factor for every target, or none.
    std::optional<double> followingGainDb(int normalizeTo, double target) const {
        // Asking again one dB lower is the test: for a file that measures -20, targets of -14 and
        // -15 give +6 and +5, which differ, so +6 is the answer. A file that gets the same factor
        // twice differs by 0 and has none.
        const std::optional<double> g1 = gainDb(normalizeTo, target);
        const std::optional<double> g2 = gainDb(normalizeTo, target - 1.0);
        return g1 && g2 && std::fabs(*g1 - *g2) >= 1e-9 ? g1 : std::nullopt;
    }

    // In every mode a file whose normalisation ignores the target has no gain.
    std::optional<double> levelTargetGain(const CandidateAppliedGainRequest& target) const {
        // The targets are dereferenced unchecked, so validLevelTarget must have accepted the
        // request before.
        switch (target.mode) {
        case CandidateAppliedGainMode::lufsIExact:
            return followingGainDb(reaperapi::kNormalizeLoudness, *target.lufsIExactTarget);
        case CandidateAppliedGainMode::lufsIRange: {
            const std::optional<double> lo =
                followingGainDb(reaperapi::kNormalizeLoudness, *target.lufsIRangeMinimum);
            // The lower end has already shown that the normalisation follows its target, so the
            // upper end needs no second probe.
            const std::optional<double> hi =
                gainDb(reaperapi::kNormalizeLoudness, *target.lufsIRangeMaximum);
            if (!lo || !hi) {
                return std::nullopt;
            }
            // The smallest move into the range wins. With a range of -16 to -12, a file at -20 has
            // lo +4 and is raised by 4; one at -10 has hi -2 and is lowered by 2; one at -14 has
            // lo -2 and hi +2 and stays at 0.
            return *lo > 0.0 ? *lo : *hi < 0.0 ? *hi : 0.0;
        }
        case CandidateAppliedGainMode::truePeakCeiling: {
            // Renders are only ever lowered to the ceiling.
            const std::optional<double> g =
                followingGainDb(reaperapi::kNormalizeTruePeak, *target.truePeakCeiling);
            // With a ceiling of -1, a peak of +0.5 gives -1.5, which is applied; a peak of -3
            // would give +2, which is capped to 0.
            return g ? std::optional(std::fmin(*g, 0.0)) : std::nullopt;
        }
        case CandidateAppliedGainMode::off:
            break;
        }
        return 0.0;
    }
};

// A failed measurement becomes 0 dB with the measured flag off, so it can be told from a measured
// gain of 0 dB.
CandidateAppliedGain measuredOrUnity(const std::optional<double>& gain) {
    return gain ? CandidateAppliedGain{*gain, true} : CandidateAppliedGain{0.0, false};
}

} // namespace

// Looks only at the fields of the chosen mode. A range whose ends are equal is accepted, and a
// mode outside the listed ones falls past the switch to false.
bool validLevelTarget(const CandidateAppliedGainRequest& target) {
    switch (target.mode) {
    case CandidateAppliedGainMode::off:
        return true;
    case CandidateAppliedGainMode::lufsIExact:
        return loudnessInRange(target.lufsIExactTarget);
    case CandidateAppliedGainMode::lufsIRange:
        return loudnessInRange(target.lufsIRangeMinimum) &&
               loudnessInRange(target.lufsIRangeMaximum) &&
               *target.lufsIRangeMinimum <= *target.lufsIRangeMaximum;
    case CandidateAppliedGainMode::truePeakCeiling:
        return target.truePeakCeiling && std::isfinite(*target.truePeakCeiling) &&
               *target.truePeakCeiling <= 0.0;
    }
    return false;
}

std::optional<double>
ReaperHostAdapter::measureRenderedSourceGainDb(const std::string& path,
                                               const CandidateAppliedGainRequest& target) {
    const NativeOperation operation(api_, this);
    std::error_code error;
    // The file is checked before the mode, so a missing file has no gain even when matching is
    // off.
    if (!validLevelTarget(target) || path.empty() ||
        !std::filesystem::is_regular_file(path, error) || error) {
        return std::nullopt;
    }
    if (target.mode == CandidateAppliedGainMode::off) {
        return 0.0;
    }
    const auto calculate = reaperapi::fetch<reaperapi::CalculateNormalization>(api_);
    const auto length = reaperapi::fetch<reaperapi::GetMediaSourceLength>(api_);
    const auto create = reaperapi::fetch<reaperapi::PCM_Source_CreateFromFile>(api_);
    const auto destroy = reaperapi::fetch<reaperapi::PCM_Source_Destroy>(api_);
    // All four functions must be there before the source is created; without the destroy function
    // it could not be released.
    if (calculate == nullptr || length == nullptr || create == nullptr || destroy == nullptr) {
        return std::nullopt;
    }
    PCM_source* source = create(path.c_str());
    std::optional<double> gain;
    if (source != nullptr && operation.current()) {
        const double seconds = length(source, nullptr);
        if (operation.current() && std::isfinite(seconds) && seconds > 0.0) {
            gain = SourceNormalizer{operation, calculate, source}.levelTargetGain(target);
        }
    }
    // Released whenever it was created, also when the operation stopped being current while
    // measuring.
    if (source != nullptr) {
        destroy(source);
    }
    return operation.current() && gain && std::isfinite(*gain) ? gain : std::nullopt;
}

std::optional<CandidateAppliedGain>
ReaperHostAdapter::measureRenderedCandidateAppliedGain(std::int32_t candidate,
                                                       const CandidateAppliedGainRequest& target) {
    if (candidate < 0 ||
        static_cast<std::size_t>(candidate) >= retainedMedia_.candidateRenders.size()) {
        return std::nullopt;
    }
    // Measured anew from the file; the retained gains are neither read nor changed.
    const std::optional<double> gain = measureRenderedSourceGainDb(
        retainedMedia_.candidateRenders[static_cast<std::size_t>(candidate)], target);
    return gain ? std::optional(CandidateAppliedGain{*gain, true}) : std::nullopt;
}

std::optional<CandidateAppliedGain>
ReaperHostAdapter::measureRenderedBaselineAuditionGain(const CandidateAppliedGainRequest& target) {
    if (!retainedMedia_.beforeRender) {
        return std::nullopt;
    }
    const std::optional<double> gain =
        measureRenderedSourceGainDb(*retainedMedia_.beforeRender, target);
    return gain ? std::optional(CandidateAppliedGain{*gain, true}) : std::nullopt;
}

std::optional<CandidateAppliedGain>
ReaperHostAdapter::retainedRenderedCandidateAppliedGain(std::int32_t candidate) {
    if (candidate < 0 || static_cast<std::size_t>(candidate) >= retainedMedia_.gains.size()) {
        return std::nullopt;
    }
    // Answers what is stored without asking REAPER; a gain that fell back to 0 dB comes out with
    // its measured flag off.
    return retainedMedia_.gains[static_cast<std::size_t>(candidate)];
}

std::optional<CandidateAppliedGain>
ReaperHostAdapter::retainedRenderedCandidateAppliedGainHandle(std::uint64_t handle) {
    const auto found = retainedMedia_.auditions.find(handle);
    return found == retainedMedia_.auditions.end() ? std::nullopt
                                                   : std::optional(found->second.gain);
}

std::optional<CandidateAppliedGain> ReaperHostAdapter::retainedRenderedBaselineAuditionGain() {
    return retainedMedia_.gainsMeasured ? std::optional(retainedMedia_.beforeGain) : std::nullopt;
}

// Moves the before render, the auditions, the candidates and the loaded pair to a new level, all
// or nothing: the new values are worked out on copies and reach the members only after the last
// check. When not final it just adds the shift, which needs no measuring; when final it measures
// the files again.
bool ReaperHostAdapter::setRetainedAuditionLevel(double previousLevel, double newLevel,
                                                 bool final) {
    const auto inRange = [](double level) { return loudnessInRange(level); };
    if (!inRange(previousLevel) || !inRange(newLevel) || !retainedMedia_.beforeRender ||
        !retainedMedia_.gainsMeasured) {
        return false;
    }
    const NativeOperation operation(api_, this);
    CandidateAppliedGainRequest target;
    target.mode = CandidateAppliedGainMode::lufsIExact;
    target.lufsIExactTarget = newLevel;
    // From -18 to -16 the shift is +2, so a kept gain of +3.5 becomes +5.5. previousLevel must
    // therefore be the level the kept gains stand at.
    const double shift = newLevel - previousLevel;
    const auto moved = [&](const std::string& path, CandidateAppliedGain gain) {
        return final ? measuredOrUnity(measureRenderedSourceGainDb(path, target))
                     : CandidateAppliedGain{gain.gainDb + shift, gain.measured};
    };

    const std::string& before = *retainedMedia_.beforeRender;
    const CandidateAppliedGain beforeGain = moved(before, retainedMedia_.beforeGain);
    if (!operation.current()) {
        return false;
    }
    auto auditions = retainedMedia_.auditions;
    for (auto& [handle, audition] : auditions) {
        audition.gain = moved(audition.path, audition.gain);
        if (!operation.current()) {
            return false;
        }
    }
    // Looked up by path, so a candidate and an audition of the same file get the same gain.
    const auto gainOf = [&](const std::string& path) -> std::optional<CandidateAppliedGain> {
        if (path == before) {
            return beforeGain;
        }
        for (const auto& [handle, audition] : auditions) {
            if (audition.path == path) {
                return audition.gain;
            }
        }
        return std::nullopt;
    };
    std::optional<std::pair<double, double>> pairGains;
    if (loadedPair_.paths) {
        const std::optional<CandidateAppliedGain> a = gainOf(loadedPair_.paths->first);
        const std::optional<CandidateAppliedGain> b = gainOf(loadedPair_.paths->second);
        const std::optional<double> linearA = a ? auditionGainDbToLinear(a->gainDb) : std::nullopt;
        const std::optional<double> linearB = b ? auditionGainDbToLinear(b->gainDb) : std::nullopt;
        // A side of the pair without a usable gain stops the change before any member is written,
        // and the old level stays complete.
        if (!linearA || !linearB) {
            return false;
        }
        pairGains = std::pair(*linearA, *linearB);
    }
    if (!operation.current()) {
        return false;
    }
    // A candidate whose path is neither the before render nor among the auditions keeps the gain
    // it had.
    for (std::size_t i = 0;
         i < retainedMedia_.candidateRenders.size() && i < retainedMedia_.gains.size(); ++i) {
        if (const std::optional<CandidateAppliedGain> gain =
                gainOf(retainedMedia_.candidateRenders[i])) {
            retainedMedia_.gains[i] = *gain;
        }
    }
    retainedMedia_.beforeGain = beforeGain;
    retainedMedia_.gainsMeasured = true;
    retainedMedia_.auditions = std::move(auditions);
    if (pairGains) {
        loadedPair_.gainA = pairGains->first;
        loadedPair_.gainB = pairGains->second;
        loadedPair_.loaded = true;
    }
    return true;
}

} // namespace tonvik
