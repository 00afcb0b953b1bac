#pragma once

// The hidden files the library keeps beside a preset file while it changes it, and the writer
// that made each one, named so that whoever lists the folder later can tell, after the writer
// was killed, what each file holds and where its content belongs.

#include "presets/FxPresetFingerprint.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tonvik::presetfiles {

// A running process on one machine, by what survives its death in a file name: the machine's
// host name and boot (hashed), its process id and its start time.
struct FileWriter {
    std::uint32_t host = 0;
    std::uint32_t boot = 0;
    std::int64_t pid = 0;
    std::uint64_t started = 0;

    bool operator==(const FileWriter&) const = default;
};

// This process.
const FileWriter& thisWriter();

// Whether the writer has surely ended: it ran on this machine and either before its last boot,
// or no process of its id and start time runs now. A writer of another machine, or one whose
// state cannot be told, is taken as running.
bool writerGone(const FileWriter& writer);

// What a hidden file is for.
enum class HiddenRole {
    part,   // the new bytes while they are written
    swap,   // the whole new bytes, about to be exchanged with the file; afterwards what that held
    aside,  // the file moved aside where the system exchanges nothing, until the new one is placed
    drop,   // the file moved aside to be deleted
    folder, // beside a missing folder: that folder with its first file, until it takes its name
};

// "." place "." role "." listed "." written "." writer "." sequence: the place is the name of
// the file it belongs to, or "#" and the 16 hex digits of that name's hash when the name is
// too long to carry; listed and written are the hashes of the bytes the change found there and
// of those it writes (16 hex digits each), the writer is host-boot-pid-start. The name ends in
// a number, so it is never listed as a preset.
struct HiddenFileName {
    std::string place; // "#" and 16 hex digits where it is carried as a hash
    HiddenRole role = HiddenRole::part;
    std::uint64_t listed = 0;
    std::uint64_t written = 0;
    FileWriter writer;
    std::uint64_t sequence = 0;
};

// A fresh name for this process, its sequence number taken from one process-wide counter.
HiddenFileName newHiddenFileName(std::string_view place, HiddenRole role, std::uint64_t listed,
                                 std::uint64_t written);
std::string hiddenFileText(const HiddenFileName& name);
// Nothing for any other name.
std::optional<HiddenFileName> parseHiddenFileName(std::string_view text);

// The backup and temporary names of earlier versions: "." the 16 hex digits of the hash of the
// file's name "." "bak" or "tmp" "." clock "." sequence. They name no writer.
struct OldHiddenFileName {
    std::uint64_t placeHash = 0;
    bool backup = false; // "bak": a listed file moved aside; otherwise new bytes never placed
};
std::optional<OldHiddenFileName> parseOldHiddenFileName(std::string_view text);

// The 16 hex digits of the hash, zero-padded.
std::string hex16(std::uint64_t value);

} // namespace tonvik::presetfiles
