#pragma once

// Small readers and writers of names, GUIDs and info values. A missing REAPER function or a
// missing object gives the neutral value (an empty text, 0.0, false, null).

#include "reaper/ReaperExtensionApi.h"

#include <cstddef>
#include <string>

namespace tonvik {

class HostAdapter;
class NativeOperation;

// Stands for the master track wherever a track GUID text is expected.
inline constexpr const char* kMasterTrackKey = "MASTER";

std::string guidToString(const reaper_plugin_info_t& api, const GUID* guid);
// The text REAPER wrote into a name buffer of the size; when it filled the buffer, a last
// character it had to cut is left out, so the text is whole UTF-8.
std::string nameBufferText(char* buffer, std::size_t size);
std::string readTrackName(const reaper_plugin_info_t& api, MediaTrack* track);
std::string readFxName(const reaper_plugin_info_t& api, MediaTrack* track, int fx);
std::string readParamName(const reaper_plugin_info_t& api, MediaTrack* track, int fx,
                          int parameter);
double readTrackInfoValue(const reaper_plugin_info_t& api, MediaTrack* track, const char* key);
bool writeTrackInfoValue(const reaper_plugin_info_t& api, MediaTrack* track, const char* key,
                         double value);
double readSendInfoValue(const reaper_plugin_info_t& api, MediaTrack* track, int send,
                         const char* key);
bool writeSendInfoValue(const reaper_plugin_info_t& api, MediaTrack* track, int send,
                        const char* key, double value);
MediaTrack* readSendDestinationTrack(const reaper_plugin_info_t& api, MediaTrack* track, int send);
// REAPER's change count of the operation's project. A failed call answers 0, as a project not
// yet edited may, so a 0 is asked once more while the operation holds, and that answer stands.
int readProjectChangeCount(const NativeOperation& operation);
// Whether REAPER still lists the track, held since an earlier call, in the operation's project:
// an undo or an edit between two calls can have deleted it. False also when the operation no
// longer holds; true when this REAPER cannot tell.
bool trackInProject(const NativeOperation& operation, MediaTrack* track);

// Guarded: the track's braced GUID text; empty when the project moved meanwhile.
std::string readTrackGuid(const reaper_plugin_info_t& api, MediaTrack* track, HostAdapter* adapter);
// The GUID text; when it is empty, "MASTER" if allowMaster is set.
std::string trackGuidOrMasterFallback(const reaper_plugin_info_t& api, MediaTrack* track,
                                      bool allowMaster, HostAdapter* adapter);
// Guarded: the send's destination GUID text, "MASTER" for a master without readable GUID.
std::string sendDestinationTrackGuid(const reaper_plugin_info_t& api, MediaTrack* track, int send,
                                     HostAdapter* adapter);
// Guarded: the destination track's name when it has one, else REAPER's name of the send.
std::string sendDisplayName(const reaper_plugin_info_t& api, MediaTrack* track, int send,
                            HostAdapter* adapter);

} // namespace tonvik
