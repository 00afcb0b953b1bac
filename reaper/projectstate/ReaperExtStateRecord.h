#pragma once

// What the crash-safe records in the project's extension state share: their TAB-separated
// fields, and a read and a write tied to the operation's project.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik {

class NativeOperation;

std::vector<std::string_view> recordFieldsOf(std::string_view line);
// 0 or 1 only: any other flag is a damaged record.
std::optional<bool> recordFlagOf(std::string_view field);

struct ExtStateRecordText {
    enum class Status { absent, present, unavailable };
    Status status = Status::absent;
    std::string text; // never empty with status present
};

// The key's text in the guard's project; unavailable when it cannot be read or the guard fails.
ExtStateRecordText readExtStateRecord(const NativeOperation& operation, const char* key);
// An empty text clears the key.
bool storeExtStateRecord(const NativeOperation& operation, const char* key, const char* text);

} // namespace tonvik
