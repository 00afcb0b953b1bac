#pragma once

// What an alert of the panel says and offers, and how its answer names a button: the views
// make the dark alert from it and hand the rules the answer AppKit gave.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tonvik::mac {

// AppKit answers the first button of an alert with 1000, the next with 1001, and so on.
inline constexpr long kFirstAlertButtonAnswer = 1000;

struct ProductAlertContent {
    std::string messageText;
    std::string informativeText; // empty: the alert has none
    std::vector<std::string> buttonTitles;

    bool operator==(const ProductAlertContent&) const = default;
};

// The index of the button that an answer names; none for an answer that names no button.
std::optional<std::size_t> alertButtonIndex(std::size_t buttonCount, long answer);
std::optional<std::size_t> alertButtonIndex(const ProductAlertContent& alert, long answer);

// Runs an alert modally and gives back AppKit's answer.
using ProductAlertRunner = std::function<long(const ProductAlertContent& alert)>;

} // namespace tonvik::mac
