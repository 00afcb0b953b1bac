// Feeds any bytes to the Live Preview record's reader, to the winner apply record's reader
// (which shares its lines), to the candidate values record's readers (the winner apply
// record's format, and the Live Preview record's in the first version) and to the render
// settings record's reader: what any accepts must be written again as a text that reads back
// as the same record, and a render settings record holds only finite numbers.
#include "reaper/render/ReaperRenderSettingsRecord.h"
#include "reaper/targets/ReaperCandidateValuesRecord.h"
#include "reaper/targets/ReaperLivePreviewRecord.h"
#include "reaper/targets/ReaperWinnerApplyRecord.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkLivePreview(std::string_view text, std::string_view key) {
    const auto record = tonvik::deserializeLivePreviewRecord(text, key);
    if (!record) {
        return;
    }
    const auto back =
        tonvik::deserializeLivePreviewRecord(tonvik::serializeLivePreviewRecord(*record, key), key);
    check(back && tonvik::sameLivePreviewRecord(*back, *record));
}

void checkWinnerApply(std::string_view text, std::string_view key) {
    const auto record = tonvik::deserializeWinnerApplyRecord(text, key);
    if (!record) {
        return;
    }
    check(!record->empty() && !(record->stageInserted && record->stageGain));
    const auto back =
        tonvik::deserializeWinnerApplyRecord(tonvik::serializeWinnerApplyRecord(*record, key), key);
    check(back && tonvik::sameWinnerApplyRecord(*back, *record));
}

void checkRenderSettings(std::string_view text) {
    const auto record = tonvik::deserializeRenderSettingsRecord(text);
    if (!record) {
        return;
    }
    check(std::isfinite(record->deviceSampleRate));
    for (const auto& [name, value] : record->numbers) {
        check(!name.empty() && std::isfinite(value));
    }
    const auto back =
        tonvik::deserializeRenderSettingsRecord(tonvik::serializeRenderSettingsRecord(*record));
    check(back && tonvik::sameRenderSettings(*back, *record));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkLivePreview(text, tonvik::kLivePreviewRecordKey);
    checkLivePreview(text, tonvik::kFirstCandidateValuesRecordKey);
    checkWinnerApply(text, tonvik::kWinnerApplyRecordKey);
    checkWinnerApply(text, tonvik::kCandidateValuesRecordKey);
    checkRenderSettings(text);
    return 0;
}
