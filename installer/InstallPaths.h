#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>

namespace tonvik {

// Every path the installer touches, relative to REAPER's resource folder with "/" between
// components. Nothing outside this table is ever read, written or removed there.

// The installed files, in the order of every change list.
inline constexpr std::string_view libraryPath = "UserPlugins/reaper_tonvik.dylib";
inline constexpr std::string_view normGainPath = "Effects/Tonvik_Norm_Gain_Static.jsfx";
inline constexpr std::string_view templatePath =
    "Tonvik/Factory Preset Templates/Tone Finder with LP and HP.json";
inline constexpr std::array<std::string_view, 3> installPaths{libraryPath, normGainPath,
                                                              templatePath};

// An earlier probe build of the extension; an install removes it so REAPER loads one copy.
inline constexpr std::string_view legacyPath = "UserPlugins/reaper_tonvik_probe.dylib";
inline constexpr std::string_view receiptPath = "Tonvik/install-manifest-mac.json";
inline constexpr std::string_view journalPath = "Tonvik/install-pending-mac.json";

inline constexpr std::string_view installerFolder = "Tonvik";
inline constexpr std::string_view lockPath = "Tonvik/.installer-lock";
inline constexpr std::string_view backupsPath = "Tonvik/Install Backups";

// The paths a change may name: the install paths, the legacy probe and the record. The
// journal is not among them, so no change can overwrite it.
const std::set<std::string, std::less<>>& allowedPaths();

} // namespace tonvik
