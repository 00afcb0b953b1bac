#include "mac/logic/ProductAlertContent.h"

namespace tonvik::mac {

std::optional<std::size_t> alertButtonIndex(std::size_t buttonCount, long answer) {
    // Compared before subtracting: an answer far below the first button must not overflow.
    if (answer < kFirstAlertButtonAnswer) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(answer - kFirstAlertButtonAnswer);
    if (index >= buttonCount) {
        return std::nullopt;
    }
    return index;
}

std::optional<std::size_t> alertButtonIndex(const ProductAlertContent& alert, long answer) {
    return alertButtonIndex(alert.buttonTitles.size(), answer);
}

} // namespace tonvik::mac
