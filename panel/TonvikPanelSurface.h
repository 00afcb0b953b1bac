#pragma once

#include <cstdint>

namespace tonvik {

// The face the panel window shows.
enum class TonvikPanelSurface : std::int32_t {
    product = 0,
    diagnostics = 1,
};

} // namespace tonvik
