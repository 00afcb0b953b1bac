#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tonvik {

// A path under the host's user resource folder. The host hands the folder out as UTF-8; the
// relative part is written with "/" between its folders.
std::filesystem::path resourceSubpath(const std::string& resourcePath, std::string_view relative);

} // namespace tonvik
