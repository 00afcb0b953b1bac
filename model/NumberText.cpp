#include "model/NumberText.h"

#include <array>
#include <charconv>

namespace tonvik {

void appendInteger(std::string& out, std::int64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

std::string formatInteger(std::int64_t value) {
    std::string text;
    appendInteger(text, value);
    return text;
}

} // namespace tonvik
