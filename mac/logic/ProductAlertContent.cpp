#include "mac/logic/ProductAlertContent.h"

namespace tonvik::mac {

std::optional<std::size_t> alertButtonIndex(const ProductAlertContent& alert, long answer) {
    if (answer < kFirstAlertButtonAnswer) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(answer - kFirstAlertButtonAnswer);
    if (index >= alert.buttonTitles.size()) {
        return std::nullopt;
    }
    return index;
}

} // namespace tonvik::mac
