#pragma once

// The supplied assets carried by the library: the product logo and the three notice
// documents (UTF-8), embedded from assets/ at build time.

#include <span>
#include <string_view>

namespace tonvik::mac {

std::span<const unsigned char> productLogoPng();
std::string_view licenseAgreementText();
std::string_view privacyNoticeText();
std::string_view thirdPartyNoticesText();

} // namespace tonvik::mac
