#pragma once

#include "installer/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tonvik {

// One file of a pending set of replacements.
struct Change {
    std::string path;                   // an installer path
    std::optional<std::string> oldHash; // absent when the file did not exist before
    std::optional<std::string> newHash; // absent when the change deletes the file
    std::string backup;                 // "<index>.bak", named even when nothing was backed up

    bool operator==(const Change&) const = default;
};

// The journal of one half-finished install: enough, with its verified backups, to put
// every touched file back after a crash.
struct Journal {
    std::int64_t schema = 1;
    std::string directory; // the backup folder's name under "Tonvik/Install Backups/"
    std::vector<Change> changes;
    // The folders on the way to the changed files that did not exist when the journal was
    // written, outermost first: a rollback removes those it leaves empty. Written only when
    // there are any, so a run that makes no folder writes the journal as before.
    std::vector<std::string> madeFolders;

    bool operator==(const Journal&) const = default;
};

// Compact JSON; an absent hash is left out, never written as null.
Bytes encodeJournal(const Journal& journal);

// Reads the shape only; recovery decides whether to trust the content.
Journal decodeJournal(const Bytes& bytes);

} // namespace tonvik
