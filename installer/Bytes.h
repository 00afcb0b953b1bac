#pragma once

#include <cstdint>
#include <vector>

namespace tonvik {

// The whole content of one file, as the installer reads, hashes and writes it.
using Bytes = std::vector<std::uint8_t>;

} // namespace tonvik
