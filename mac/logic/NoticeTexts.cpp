/*
 * Joins fixed headings and the caller's documents into the strings that the sheets show.
 */
#include "mac/logic/NoticeTexts.h"

namespace tonvik::mac {

namespace {

// Drops every closing CR and LF, so "text\r\n\n" becomes "text", but keeps spaces. The gap before
// the next heading then comes from the separator alone, however a document ends.
std::string_view withoutTrailingNewlines(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

void appendDocument(std::string& text, std::string_view heading, std::string_view document) {
    text += heading;
    text += "\n\n";
    text += withoutTrailingNewlines(document);
}

} // namespace

std::string aboutDetailText(std::string_view buildStamp) {
    std::string text = "Tonvik - REAPER extension\n";
    text += buildStamp;
    return text;
}

std::string noticesText(std::string_view licenseAgreement, std::string_view privacyNotice,
                        std::string_view thirdPartyNotices) {
    // The rule has a blank line on each side and goes between documents only, so none follows the
    // last.
    const std::string separator = "\n\n" + std::string(40, '-') + "\n\n";
    std::string text;
    appendDocument(text, "LICENSE AGREEMENT", licenseAgreement);
    text += separator;
    appendDocument(text, "PRIVACY NOTICE", privacyNotice);
    text += separator;
    appendDocument(text, "THIRD-PARTY NOTICES", thirdPartyNotices);
    return text;
}

} // namespace tonvik::mac
