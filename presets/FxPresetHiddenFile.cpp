/*
 * Writes and reads the names of hidden files that stand beside a place, and tells whether the
 * process that wrote one has ended. A name carries the place, a role, two 64-bit values, the
 * writer's identity and a sequence number, so a later process can judge the file from its name
 * alone. The identity joins host, boot, process id and start time, because a process id by itself
 * is reused. The parser counts fields from the right end, so the writer and the parser must change
 * together.
 */
#include "presets/FxPresetHiddenFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#ifdef __APPLE__
#include <sys/sysctl.h>
#endif

namespace tonvik::presetfiles {

namespace {

// Taken once per name, so that two names of one process never meet.
std::atomic<std::uint64_t> sequence{0};

// Longer place names travel as their hash, so that the whole name stays far below the
// file system's limit on one name.
constexpr std::size_t kLongestCarriedPlace = 96;

// A tag's position is the numeric value of its HiddenRole, both when writing and when parsing, so
// reordering the tags would change what existing names mean. No tag may hold a dot, which
// separates the fields.
constexpr std::array<std::string_view, 5> kRoleTags{"part", "swap", "aside", "drop", "folder"};

std::uint32_t hash32(std::string_view text) {
    return static_cast<std::uint32_t>(fingerprintPresetBytes(text).hash);
}

std::uint32_t hostHash() {
    // One byte is held back from gethostname, so the zeroed array stays terminated even when the
    // host name is cut.
    std::array<char, 256> host{};
    if (::gethostname(host.data(), host.size() - 1) != 0) {
        return 0;
    }
    return hash32(host.data());
}

#ifdef __APPLE__
std::uint32_t bootHash() {
    struct timeval boot{};
    std::size_t size = sizeof boot;
    int query[] = {CTL_KERN, KERN_BOOTTIME};
    if (::sysctl(query, 2, &boot, &size, nullptr, 0) != 0) {
        return 0;
    }
    return hash32(std::string_view(reinterpret_cast<const char*>(&boot), sizeof boot));
}

std::optional<std::uint64_t> processStart(std::int64_t pid) {
    struct kinfo_proc info{};
    std::size_t size = sizeof info;
    int query[] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, static_cast<int>(pid)};
    // The query can succeed with no data when no process has this id, hence the test of size as
    // well.
    if (::sysctl(query, 4, &info, &size, nullptr, 0) != 0 || size == 0) {
        return std::nullopt;
    }
    const struct timeval& start = info.kp_proc.p_starttime;
    // Seconds and microseconds become one count: 12 s and 34 us give 12000034.
    return static_cast<std::uint64_t>(start.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(start.tv_usec);
}
#else
std::string wholeText(const char* path) {
    // Read to the end of the stream, as files under /proc report no useful size. A file that does
    // not open gives an empty text.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t bootHash() {
    return hash32(wholeText("/proc/sys/kernel/random/boot_id"));
}

// The start time in clock ticks since boot: the 22nd field of the process's stat line, the
// 20th after the command name, which ends with the line's last ')'.
std::optional<std::uint64_t> processStart(std::int64_t pid) {
    const std::string stat = wholeText(("/proc/" + std::to_string(pid) + "/stat").c_str());
    const std::size_t command = stat.rfind(')');
    if (command == std::string::npos) {
        return std::nullopt;
    }
    // Starts at the space before field 3. Each of the 19 steps moves to the next space, ending at
    // the one before field 22.
    std::size_t at = command + 1;
    for (int field = 0; field < 19 && at != std::string::npos; ++field) {
        at = stat.find(' ', at + 1);
    }
    std::uint64_t start = 0;
    if (at == std::string::npos ||
        std::from_chars(stat.data() + at + 1, stat.data() + stat.size(), start).ec != std::errc{}) {
        return std::nullopt;
    }
    return start;
}
#endif

// Empty parts are kept, so "a..b" gives three parts and an empty text gives one. The views point
// into the given text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(text.substr(from));
    return parts;
}

// Accepts only a text that is a number from end to end and fits the type. Base 16 demands exactly
// the 16 digits hex16 writes, and a sign is refused even for signed types.
template <typename Integer> bool parseNumber(std::string_view text, Integer& value, int base = 10) {
    if (text.empty() || (base == 16 && text.size() != 16)) {
        return false;
    }
    const auto end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc{} && ptr == end && text.front() != '-' && text.front() != '+';
}

std::optional<FileWriter> parseWriter(std::string_view text) {
    const std::vector<std::string_view> parts = split(text, '-');
    FileWriter writer;
    if (parts.size() != 4 || !parseNumber(parts[0], writer.host) ||
        !parseNumber(parts[1], writer.boot) || !parseNumber(parts[2], writer.pid) ||
        !parseNumber(parts[3], writer.started)) {
        return std::nullopt;
    }
    return writer;
}

template <typename Integer> void appendDecimal(std::string& out, Integer value) {
    // A 64-bit integer takes at most 20 characters, so the conversion cannot run out of room.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

} // namespace

std::string hex16(std::uint64_t value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    // Pads on the left to a fixed width: 255 converts to "ff" and gets 14 zeros in front.
    std::string out(static_cast<std::size_t>(digits + sizeof digits - end), '0');
    out.append(digits, end);
    return out;
}

const FileWriter& thisWriter() {
    // Made again in a child a fork made, which is a writer of its own.
    thread_local FileWriter writer;
    if (writer.pid != ::getpid()) {
        writer = {hostHash(), bootHash(), static_cast<std::int64_t>(::getpid()),
                  processStart(::getpid()).value_or(0)};
    }
    return writer;
}

// Answers true only on evidence that the writer ended; whatever cannot be determined counts as
// still running.
bool writerGone(const FileWriter& writer) {
    const FileWriter& self = thisWriter();
    // A process id from another host means nothing here, so nothing can be concluded.
    if (writer.host != self.host) {
        return false;
    }
    // No process outlives a restart of its host.
    if (writer.boot != self.boot) {
        return true;
    }
    // kill treats zero and negative ids as process groups, and an id that does not survive the
    // cast would ask about a different process.
    if (writer.pid <= 0 || writer.pid != static_cast<pid_t>(writer.pid)) {
        return false;
    }
    // Signal 0 delivers nothing and only tests for existence. Other errors, such as a lack of
    // permission, do not show that the process is gone.
    if (::kill(static_cast<pid_t>(writer.pid), 0) != 0 && errno == ESRCH) {
        return true;
    }
    // The id is in use, but perhaps by a later process: a different start time shows that the
    // writer's id was reused.
    const std::optional<std::uint64_t> started = processStart(writer.pid);
    return started && *started != writer.started;
}

HiddenFileName newHiddenFileName(std::string_view place, HiddenRole role, std::uint64_t listed,
                                 std::uint64_t written) {
    // A place of 96 bytes is carried as it is; one of 97 becomes '#' and 16 hex digits, from which
    // the place cannot be read back.
    HiddenFileName name{place.size() <= kLongestCarriedPlace
                            ? std::string(place)
                            : "#" + hex16(fingerprintPresetBytes(place).hash),
                        role,
                        listed,
                        written,
                        thisWriter(),
                        sequence.fetch_add(1)};
    return name;
}

// Place "a.json" with the first role, values 1 and 2, writer 7-8-9-10 and sequence 3 gives
// ".a.json.part.0000000000000001.0000000000000002.7-8-9-10.3".
std::string hiddenFileText(const HiddenFileName& name) {
    std::string text = ".";
    text += name.place;
    text += '.';
    text += kRoleTags[static_cast<std::size_t>(name.role)];
    text += '.';
    text += hex16(name.listed);
    text += '.';
    text += hex16(name.written);
    text += '.';
    appendDecimal(text, name.writer.host);
    text += '-';
    appendDecimal(text, name.writer.boot);
    text += '-';
    appendDecimal(text, name.writer.pid);
    text += '-';
    appendDecimal(text, name.writer.started);
    text += '.';
    appendDecimal(text, name.sequence);
    return text;
}

std::optional<HiddenFileName> parseHiddenFileName(std::string_view text) {
    if (text.size() < 2 || text.front() != '.') {
        return std::nullopt;
    }
    std::vector<std::string_view> parts = split(text.substr(1), '.');
    if (parts.size() < 6) {
        return std::nullopt;
    }
    // The index of the role tag: ".a.json.part" and its four further fields split into 7 parts, so
    // the tag is parts[2].
    const std::size_t fields = parts.size() - 5; // the place may hold dots of its own
    HiddenFileName name;
    const auto role = std::find(kRoleTags.begin(), kRoleTags.end(), parts[fields]);
    const std::optional<FileWriter> writer = parseWriter(parts[fields + 3]);
    if (role == kRoleTags.end() || !writer || !parseNumber(parts[fields + 1], name.listed, 16) ||
        !parseNumber(parts[fields + 2], name.written, 16) ||
        !parseNumber(parts[fields + 4], name.sequence)) {
        return std::nullopt;
    }
    // The parts are views into text, so the pointer difference is the tag's offset. Taking off the
    // leading dot and the dot before the tag leaves the place: 8 - 2 = 6 for "a.json".
    const std::size_t placeLength =
        static_cast<std::size_t>(parts[fields].data() - text.data()) - 2;
    name.place = std::string(text.substr(1, placeLength));
    // Any program may name a file so: its place must be a name in the same folder.
    if (name.place.empty() || name.place == "." || name.place == ".." ||
        name.place.find('/') != std::string::npos) {
        return std::nullopt;
    }
    name.role = static_cast<HiddenRole>(role - kRoleTags.begin());
    name.writer = *writer;
    return name;
}

// Reads a form with exactly four fields: a 16-digit hash, "bak" or "tmp", and two decimal numbers
// that are checked but not kept. parseHiddenFileName needs at least six fields, so no text
// satisfies both.
std::optional<OldHiddenFileName> parseOldHiddenFileName(std::string_view text) {
    if (text.empty() || text.front() != '.') {
        return std::nullopt;
    }
    const std::vector<std::string_view> parts = split(text.substr(1), '.');
    OldHiddenFileName name;
    std::uint64_t number = 0;
    if (parts.size() != 4 || !parseNumber(parts[0], name.placeHash, 16) ||
        (parts[1] != "bak" && parts[1] != "tmp") || !parseNumber(parts[2], number) ||
        !parseNumber(parts[3], number)) {
        return std::nullopt;
    }
    name.backup = parts[1] == "bak";
    return name;
}

} // namespace tonvik::presetfiles
