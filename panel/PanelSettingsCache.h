#pragma once

// The global settings the views show, as last read, so that a refresh with nothing changed asks
// the host for none of them again. REAPER tells no one when a setting changes, so a refresh
// answers what was kept only while the host's settings key and its generation stand (no save
// by this process, no switch of tabs) and the panel was not opened, raised or given its focus
// back since: the moments after which the user may have changed one elsewhere, a script run
// from REAPER's own window. Every read outside a refresh (a command, a prompt, a preparation)
// asks the host and keeps what it answered. A host without a settings key is asked every time.

#include <cstdint>
#include <optional>
#include <utility>

namespace tonvik {

class HostAdapter;

class PanelSettingsCache {
  public:
    // Set while the views gather what one refresh shows.
    void setRefreshing(bool refreshing) { refreshing_ = refreshing; }
    // The next refresh asks the host again.
    void forget() { kept_ = {}; }

    double listenRenderCapSeconds(HostAdapter& host);
    std::int32_t preparationCount(HostAdapter& host, bool further);
    double matchFadeDurationSeconds(HostAdapter& host);
    bool lowerQualityCandidateRendering(HostAdapter& host);
    bool auditionDiscardWarningVisible(HostAdapter& host);

  private:
    struct Kept {
        std::optional<double> listenRenderCapSeconds;
        std::optional<std::int32_t> initialCount;
        std::optional<std::int32_t> furtherCount;
        std::optional<double> matchFadeDurationSeconds;
        std::optional<bool> lowerQualityCandidateRendering;
        std::optional<bool> auditionDiscardWarningVisible;
    };

    template <typename T, typename Read>
    T read(HostAdapter& host, std::optional<T> Kept::* slot, const Read& ask);

    bool refreshing_ = false;
    // The host's settings key and generation the kept values were read under.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> key_;
    Kept kept_;
};

} // namespace tonvik
