#pragma once

// Lowers the process's limit of open files for a scope, to a few above the descriptors it
// holds, as a login's usual limit leaves a process that already holds many. Opens that need
// more than that room fail while the scope lasts; the limit is back after it.

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tonvik::test {

class OpenFileRoom {
  public:
    explicit OpenFileRoom(rlim_t room) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(limitLeaving(room), saved_.rlim_cur);
        lowered_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~OpenFileRoom() { setrlimit(RLIMIT_NOFILE, &saved_); }
    OpenFileRoom(const OpenFileRoom&) = delete;
    OpenFileRoom& operator=(const OpenFileRoom&) = delete;

    bool lowered() const { return lowered_; }

  private:
    // New descriptors take the lowest free numbers below the limit, and the process may hold
    // some far up (inherited ones): the lowest limit with that many free numbers below it.
    static rlim_t limitLeaving(rlim_t room) {
        std::vector<rlim_t> open;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/fd")) {
            open.push_back(std::stoul(entry.path().filename().string()));
        }
        rlim_t limit = room;
        for (;;) {
            const auto below = static_cast<rlim_t>(
                std::count_if(open.begin(), open.end(), [&](rlim_t fd) { return fd < limit; }));
            if (limit - below >= room) {
                return limit;
            }
            limit = room + below;
        }
    }

    rlimit saved_{};
    bool lowered_ = false;
};

} // namespace tonvik::test
