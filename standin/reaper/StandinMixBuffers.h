#pragma once

// Mix buffers kept across renders: a render of a long window needs one buffer per track, and
// taking fresh memory for each of them every render costs more than the mix itself.

#include <cstddef>
#include <utility>
#include <vector>

namespace tonvik::standin {

class MixBufferPool {
  public:
    // A buffer of `size` zeros, in the memory of a returned buffer when there is one.
    std::vector<double> zeros(std::size_t size) {
        std::vector<double> buffer = reuse();
        buffer.assign(size, 0.0);
        return buffer;
    }

    // A copy of the samples, in the memory of a returned buffer when there is one.
    std::vector<double> copyOf(const std::vector<double>& samples) {
        std::vector<double> buffer = reuse();
        buffer.assign(samples.begin(), samples.end());
        return buffer;
    }

    void giveBack(std::vector<double> buffer) { free_.push_back(std::move(buffer)); }

  private:
    std::vector<double> reuse() {
        if (free_.empty()) {
            return {};
        }
        std::vector<double> buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }

    std::vector<std::vector<double>> free_;
};

} // namespace tonvik::standin
