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
    return json::encode({{"schema", journal.schema},
                         {"directory", journal.directory},
                         {"changes", std::move(changes)}});
}

Journal decodeJournal(const Bytes& bytes) {
    const json::Value document = json::parse(bytes);
    Journal journal{
        json::requiredInteger(document, "schema"), json::requiredText(document, "directory"), {}};
    for (const json::Value& entry : json::requiredArray(document, "changes")) {
        journal.changes.push_back(
            {json::requiredText(entry, "path"), json::optionalText(entry, "oldHash"),
             json::optionalText(entry, "newHash"), json::requiredText(entry, "backup")});
    }
    return journal;
}

} // namespace tonvik
