#pragma once

// What a batch of pure reads learned once: the project's master track and change count, which
// every lookup stands under, and answers the batch's reads already had of a track or a control.
// Pure reads on REAPER's UI thread edit nothing, so within the batch each holds for the
// project, the adapter's generation and the function set it was read under.

#include "model/TargetIdentity.h"
#include "reaper/ReaperExtensionApi.h"
#include "reaper/ReaperLookup.h"
#include "reaper/ReaperLookupCache.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace tonvik {

struct ReaperFxParameterSteps {
    double step = 0.0;
    bool toggle = false;

    // A plug-in may report a step that is zero, negative, infinite or not a number.
    bool stepped() const { return toggle || (step > 0.0 && std::isfinite(step)); }
};

// What the batch keeps of one kind of read, by what was read: each answer, or the last only.
template <typename Map> struct ReaperBatchAnswers {
    using Answer = typename Map::mapped_type;
    Map answers;

    const Answer* find(const typename Map::key_type& key) const {
        const auto known = answers.find(key);
        return known == answers.end() ? nullptr : &known->second;
    }
    void keep(const typename Map::key_type& key, const Answer& answer) {
        answers.emplace(key, answer);
    }
};

template <typename Key, typename AnswerType> struct ReaperBatchLastAnswer {
    using Answer = AnswerType;
    std::optional<std::pair<Key, Answer>> last;

    // The key may be a tuple of references to a key's parts, so that nothing is copied to ask.
    template <typename Probe> const Answer* find(const Probe& key) const {
        return last && last->first == key ? &last->second : nullptr;
    }
    // The kept key is assigned over, so that its texts reuse their storage.
    template <typename Probe> void keep(const Probe& key, const Answer& answer) {
        if (last) {
            last->first = key;
            last->second = answer;
        } else {
            last.emplace(Key(key), answer);
        }
    }
};

struct ReaperReadBatch {
    // The key of the batch's first lookup in the project; its count of doubts is not kept,
    // since that moves with the lookups of the batch.
    ReaperLookupKey key;

    // The last track looked up, by its GUID text and the count of unsure lookups when it was
    // found.
    ReaperBatchLastAnswer<std::tuple<std::string, std::uint64_t>, MediaTrack*> track;
    // The last FX control looked up, by its kind and address, and what it resolved to.
    ReaperBatchLastAnswer<std::tuple<TargetKind, FxParameterAddress>,
                          std::optional<ResolvedFxTargetParameter>>
        control;
    ReaperBatchAnswers<std::unordered_map<MediaTrack*, bool>> auditionTracks;
    ReaperBatchAnswers<std::unordered_map<MediaTrack*, std::string>> trackNames;
    // Each FX's type, empty where REAPER could not say.
    ReaperBatchAnswers<std::map<std::pair<MediaTrack*, int>, std::string>> fxTypes;
    // The last target's automation, asked for again by the reads of its row.
    ReaperBatchLastAnswer<TargetIdentity, bool> automation;
    // The last control's steps; none inside when REAPER could not say.
    ReaperBatchLastAnswer<std::tuple<MediaTrack*, int, int>, std::optional<ReaperFxParameterSteps>>
        steps;
};

} // namespace tonvik
