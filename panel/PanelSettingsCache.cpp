/*
 * Passes each setting through one template, which finds the slot by a pointer to member and asks
 * the host through a lambda. During a refresh a filled slot answers; otherwise the host is asked,
 * and its answer fills the slot.
 */
#include "panel/PanelSettingsCache.h"

#include "model/HostAdapter.h"

namespace tonvik {

template <typename T, typename Read>
T PanelSettingsCache::read(HostAdapter& host, std::optional<T> Kept::* slot, const Read& ask) {
    const std::optional<std::uint64_t> settings = host.settingsKey();
    const auto key = settings ? std::optional(std::pair(*settings, host.generation)) : std::nullopt;
    // A moved key empties every slot, not just the one asked for: settings key 7 with generation 2
    // becoming 7 with 3 drops all the values.
    if (key != key_) {
        kept_ = {};
        key_ = key;
    }
    std::optional<T>& kept = kept_.*slot;
    if (refreshing_ && kept) {
        return *kept;
    }
    const T value = ask();
    // Without a settings key the slot stays empty, so even a refresh asks again.
    if (key_) {
        kept = value;
    }
    return value;
}

double PanelSettingsCache::listenRenderCapSeconds(HostAdapter& host) {
    return read(host, &Kept::listenRenderCapSeconds, [&] { return host.listenRenderCapSeconds(); });
}

std::int32_t PanelSettingsCache::preparationCount(HostAdapter& host, bool further) {
    return read(host, further ? &Kept::furtherCount : &Kept::initialCount,
                [&] { return host.preparationCount(further); });
}

double PanelSettingsCache::matchFadeDurationSeconds(HostAdapter& host) {
    return read(host, &Kept::matchFadeDurationSeconds,
                [&] { return host.matchFadeDurationSeconds(); });
}

bool PanelSettingsCache::lowerQualityCandidateRendering(HostAdapter& host) {
    return read(host, &Kept::lowerQualityCandidateRendering,
                [&] { return host.lowerQualityCandidateRendering(); });
}

bool PanelSettingsCache::auditionDiscardWarningVisible(HostAdapter& host) {
    return read(host, &Kept::auditionDiscardWarningVisible,
                [&] { return host.auditionDiscardWarningVisible(); });
}

} // namespace tonvik
