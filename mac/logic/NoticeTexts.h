#pragma once

// The texts of the About and notices sheets.

#include <string>
#include <string_view>

namespace tonvik::mac {

// The product line and, on the next line, the build stamp.
std::string aboutDetailText(std::string_view buildStamp);
// The three documents under their headings, separated by a line of 40 hyphens.
std::string noticesText(std::string_view licenseAgreement, std::string_view privacyNotice,
                        std::string_view thirdPartyNotices);

} // namespace tonvik::mac
