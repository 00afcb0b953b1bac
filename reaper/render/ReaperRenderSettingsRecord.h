#pragma once

// The crash-safe record of the render settings a probe render takes over, kept in the
// project's extension state ("Tonvik", "render_settings_restore_v1"): written before the first
// setting changes, cleared once every setting reads back as the user had it, so that a project
// saved in between and opened after a crash still gets its own settings back. Its text is a
// header and one TAB-separated line per setting: "D", whether the device rate was recorded and
// the rate; "N", the name and the number; "T", the name and the text with backslash, TAB and
// line feed escaped as the adjust-target text escapes its fields.

#include "reaper/ReaperRecordRead.h"
#include "reaper/render/ReaperRenderSettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

class NativeOperation;

inline constexpr const char* kRenderSettingsRecordKey = "render_settings_restore_v1";

// The project is not part of the text.
std::string serializeRenderSettingsRecord(const RenderSettingsSnapshot& snapshot);
// None when the text breaks the format or a number is not finite.
std::optional<RenderSettingsSnapshot> deserializeRenderSettingsRecord(std::string_view text);
bool sameRenderSettings(const RenderSettingsSnapshot& a, const RenderSettingsSnapshot& b);

// With status present, the record is of the project read.
using RenderSettingsRecordRead = RecordRead<RenderSettingsSnapshot>;

// The record of an open project, whether active or not.
RenderSettingsRecordRead loadRenderSettingsRecord(const reaper_plugin_info_t& api,
                                                  ReaProject* project);
// The record of the operation's project, through what its adapter kept of the project's state.
RenderSettingsRecordRead loadRenderSettingsRecord(const NativeOperation& operation);
// Refuses, storing nothing, a record that would not read back as itself; an empty text clears.
bool saveRenderSettingsRecord(const reaper_plugin_info_t& api,
                              const RenderSettingsSnapshot& snapshot);
bool clearRenderSettingsRecord(const reaper_plugin_info_t& api, ReaProject* project);

} // namespace tonvik
