/*
 * Turns a Journal into JSON bytes and back. The transaction stores the encoded bytes both beside
 * the backups and as the pending journal, and recovery decodes the latter. Decoding throws on a
 * missing required field or a wrong type, but does not judge the values.
 */
#include "installer/Journal.h"

#include "installer/JsonFields.h"

namespace tonvik {

Bytes encodeJournal(const Journal& journal) {
    json::Value changes = json::Value::array();
    for (const Change& change : journal.changes) {
        json::Value entry{{"path", change.path}, {"backup", change.backup}};
        if (change.oldHash) {
            entry["oldHash"] = *change.oldHash;
        }
        if (change.newHash) {
            entry["newHash"] = *change.newHash;
        }
        changes.push_back(std::move(entry));
    }
    json::Value document{{"schema", journal.schema},
                         {"directory", journal.directory},
                         {"changes", std::move(changes)}};
    if (!journal.madeFolders.empty()) {
        document["madeFolders"] = journal.madeFolders;
    }
    return json::encode(document);
}

Journal decodeJournal(const Bytes& bytes) {
    const json::Value document = json::parse(bytes);
    Journal journal{json::requiredInteger(document, "schema"),
                    json::requiredText(document, "directory"),
                    {},
                    {}};
    // Order matters: recovery expects the entry at index 0 to name "0.bak", and undoes the list
    // from its end.
    for (const json::Value& entry : json::requiredArray(document, "changes")) {
        journal.changes.push_back(
            {json::requiredText(entry, "path"), json::optionalText(entry, "oldHash"),
             json::optionalText(entry, "newHash"), json::requiredText(entry, "backup")});
    }
    // A journal without this key decodes to an empty list, the counterpart of what encodeJournal
    // leaves out.
    if (document.contains("madeFolders")) {
        for (const json::Value& folder : json::requiredArray(document, "madeFolders")) {
            journal.madeFolders.push_back(folder.get<std::string>());
        }
    }
    return journal;
}

} // namespace tonvik
