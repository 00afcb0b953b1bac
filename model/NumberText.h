#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tonvik {

// Number texts for keys, stored texts and display. They never depend on the process
// locale: everything goes through std::to_chars and std::from_chars.
void appendInteger(std::string& out, std::int64_t value);
std::string formatInteger(std::int64_t value);

// The general form with 17 significant digits, trailing zeros dropped and exponent form only
// for very large or very small magnitudes (0.5 -> "0.5", 0.1 -> "0.10000000000000001"), so
// every finite double reads back identically.
void appendDouble(std::string& out, double value);
std::string formatDouble(double value);

// What printf's "%.<digits>g" writes in the C locale: at most `digits` significant digits,
// trailing zeros dropped, exponent form outside 1e-4 to 10^digits ("%.4g" of 1234.5 is
// "1234", of 12345.0 "1.234e+04"). A digit count below 1 counts as 1, as printf's does.
std::string formatSignificantDigits(double value, int digits);
// What printf's "%.<decimals>f" writes in the C locale ("%.2f" of 2.5 is "2.50"); decimals
// below 0 count as 0.
std::string formatFixed(double value, int decimals);

// Reads the whole text as a decimal integer of type T: no sign for unsigned types, "-" only
// for signed ones, no spaces, nothing left over, no overflow.
template <typename T> std::optional<T> parseInteger(std::string_view text) {
    T value{};
    const char* const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Reads the whole text as a decimal double (fixed or exponent form). The result may be
// infinite or NaN when the text says so; callers that need a finite number check.
std::optional<double> parseDouble(std::string_view text);

} // namespace tonvik
