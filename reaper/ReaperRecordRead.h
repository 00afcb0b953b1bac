#pragma once

// What a read of a crash-safe record in the project's extension state gives, whichever record it
// is: none stored, one that parses, one stored that does not parse (its text kept as it stands,
// never written over), or no answer from the project now.

#include "reaper/projectstate/ReaperExtStateRecord.h"

#include <optional>
#include <string>
#include <utility>

namespace tonvik {

enum class RecordReadStatus { absent, present, damaged, unavailable };

template <class Record> struct RecordRead {
    using Status = RecordReadStatus;
    Status status = Status::absent;
    std::optional<Record> record; // with status present only
    std::string damagedText;      // the text as stored, with status damaged only
    // A record is stored, readable or not: what it records was never given back.
    bool recorded() const { return status == Status::present || status == Status::damaged; }
};

// The key's record in the guard's project, read whole and parsed by `parse` (a text to an
// optional record, none when the text breaks the format); unavailable when the key cannot be
// read or the guard fails.
template <class Record, class Parse>
RecordRead<Record> loadExtStateRecord(const NativeOperation& operation, const char* key,
                                      const Parse& parse) {
    ExtStateRecordText read = readExtStateRecord(operation, key);
    switch (read.status) {
    case ExtStateRecordText::Status::absent:
        return {};
    case ExtStateRecordText::Status::unavailable:
        return {RecordReadStatus::unavailable, std::nullopt, {}};
    case ExtStateRecordText::Status::present:
        break;
    }
    std::optional<Record> record = parse(read.text);
    if (!record) {
        return {RecordReadStatus::damaged, std::nullopt, std::move(read.text)};
    }
    return {RecordReadStatus::present, std::move(record), {}};
}

} // namespace tonvik
