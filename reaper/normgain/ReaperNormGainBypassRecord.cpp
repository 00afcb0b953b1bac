#include "reaper/normgain/ReaperNormGainBypassRecord.h"

#include "model/NumberText.h"
#include "reaper/NativeOperation.h"
#include "reaper/projectstate/ReaperProjectState.h"

#include <vector>

namespace tonvik {

namespace {

constexpr std::string_view kHeader = "norm_gain_bypass_restore_v1";
constexpr std::size_t kFieldCount = 7;
constexpr std::size_t kFirstBuffer = 4096;

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}

// 0 or 1 only: any other flag is a damaged record.
std::optional<bool> flagOf(std::string_view field) {
    const std::optional<std::int32_t> value = parseInteger<std::int32_t>(field);
    if (!value || (*value != 0 && *value != 1)) {
        return std::nullopt;
    }
    return *value == 1;
}

bool storageReady(const NativeOperation& operation) {
    return operation.project() != nullptr && operation.current();
}

bool store(const NativeOperation& operation, const char* text) {
    const auto set = reaperapi::fetch<reaperapi::SetProjExtState>(operation.api());
    return set != nullptr && storageReady(operation) &&
           set(operation.project(), kExtensionSection, kNormGainBypassRecordKey, text) >= 0 &&
           operation.current();
}

} // namespace

bool sameNormGainBypassRecord(const NormGainBypassRecord& a, const NormGainBypassRecord& b) {
    return a.enabled == b.enabled && a.stage.trackKey == b.stage.trackKey &&
           a.stage.fxGuid == b.stage.fxGuid && a.stage.fxSlot == b.stage.fxSlot &&
           a.stage.bySlot == b.stage.bySlot && a.stage.placement == b.stage.placement &&
           a.stage.recognizedByName == b.stage.recognizedByName;
}

std::string serializeNormGainBypassRecord(const NormGainBypassRecord& record) {
    const NormGainStageIdentity& stage = record.stage;
    std::string out(kHeader);
    out += '\n';
    appendInteger(out, static_cast<std::int32_t>(stage.placement));
    out += '\t';
    out += stage.trackKey;
    out += '\t';
    out += stage.fxGuid;
    out += '\t';
    appendInteger(out, stage.bySlot);
    out += '\t';
    appendInteger(out, stage.fxSlot.value_or(-1));
    out += '\t';
    appendInteger(out, stage.recognizedByName);
    out += '\t';
    out += record.enabled ? '1' : '0';
    out += '\n';
    return out;
}

std::optional<NormGainBypassRecord> deserializeNormGainBypassRecord(std::string_view text) {
    if (!text.starts_with(kHeader) || text.substr(kHeader.size(), 1) != "\n" ||
        !text.ends_with('\n')) {
        return std::nullopt;
    }
    const std::string_view line = text.substr(kHeader.size() + 1, text.size() - kHeader.size() - 2);
    const std::vector<std::string_view> fields = fieldsOf(line);
    if (fields.size() != kFieldCount || fields[1].empty()) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> placement = parseInteger<std::int32_t>(fields[0]);
    const std::optional<bool> bySlot = flagOf(fields[3]);
    const std::optional<std::int32_t> slot = parseInteger<std::int32_t>(fields[4]);
    const std::optional<bool> byName = flagOf(fields[5]);
    const std::optional<bool> enabled = flagOf(fields[6]);
    if (!placement || (*placement != 0 && *placement != 1) || !bySlot || !slot || *slot < -1 ||
        !byName || !enabled || (*bySlot && *slot < 0) || (!*bySlot && fields[2].empty())) {
        return std::nullopt;
    }
    NormGainBypassRecord record;
    record.stage.placement = static_cast<NormGainStagePlacement>(*placement);
    record.stage.trackKey = fields[1];
    record.stage.fxGuid = fields[2];
    record.stage.bySlot = *bySlot ? 1 : 0;
    if (*slot >= 0) {
        record.stage.fxSlot = *slot;
    }
    record.stage.recognizedByName = *byName ? 1 : 0;
    record.enabled = *enabled;
    return record;
}

NormGainBypassRecordRead loadNormGainBypassRecord(const NativeOperation& operation) {
    NormGainBypassRecordRead result;
    if (reaperapi::fetch<reaperapi::GetProjExtState>(operation.api()) == nullptr ||
        !storageReady(operation)) {
        result.status = NormGainBypassRecordRead::Status::unavailable;
        return result;
    }
    const ProjectExtStateRead read = readProjectExtState(operation.api(), operation.project(),
                                                         kNormGainBypassRecordKey, kFirstBuffer);
    if (!operation.current() || read.status == ProjectExtStateRead::Status::unreadable) {
        result.status = NormGainBypassRecordRead::Status::unavailable;
        return result;
    }
    if (read.status == ProjectExtStateRead::Status::absent || read.text.empty()) {
        return result;
    }
    result.record = deserializeNormGainBypassRecord(read.text);
    result.status = result.record ? NormGainBypassRecordRead::Status::present
                                  : NormGainBypassRecordRead::Status::damaged;
    return result;
}

bool saveNormGainBypassRecord(const NativeOperation& operation, const NormGainBypassRecord& record) {
    const std::string text = serializeNormGainBypassRecord(record);
    const std::optional<NormGainBypassRecord> back = deserializeNormGainBypassRecord(text);
    return back && sameNormGainBypassRecord(*back, record) && store(operation, text.c_str());
}

bool clearNormGainBypassRecord(const NativeOperation& operation) {
    return store(operation, "");
}

} // namespace tonvik
