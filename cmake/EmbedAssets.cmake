# Writes OUTPUT, a C++ source defining the supplied assets of mac/logic/ProductAssets.h from the
# files in ASSETS (a folder): cmake -DASSETS=... -DOUTPUT=... -P EmbedAssets.cmake
function(embed_bytes file variable)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()

set(names product-logo.png license-agreement.txt privacy-notice.txt third-party-notices.txt)
set(symbols kProductLogo kLicenseAgreement kPrivacyNotice kThirdPartyNotices)
set(source "// Generated from assets/ by cmake/EmbedAssets.cmake; do not edit.\n#include \"mac/logic/ProductAssets.h\"\n\nnamespace tonvik::mac {\nnamespace {\n")
foreach(name symbol IN ZIP_LISTS names symbols)
  embed_bytes("${ASSETS}/${name}" bytes)
  string(APPEND source "const unsigned char ${symbol}[] = {\n${bytes}};\n")
endforeach()
string(APPEND source "
std::string_view textOf(const unsigned char* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

} // namespace

std::span<const unsigned char> productLogoPng() { return kProductLogo; }
std::string_view licenseAgreementText() { return textOf(kLicenseAgreement, sizeof kLicenseAgreement); }
std::string_view privacyNoticeText() { return textOf(kPrivacyNotice, sizeof kPrivacyNotice); }
std::string_view thirdPartyNoticesText() { return textOf(kThirdPartyNotices, sizeof kThirdPartyNotices); }

} // namespace tonvik::mac
")
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
