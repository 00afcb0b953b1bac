#pragma once

// The Switch / Vote confirmation sheet's rules: the style titles, the preview's button pulse
// and end, and what Apply and Cancel do with the panel.

#include "model/DecisionConfirmationStyle.h"

#include <array>
#include <string>
#include <string_view>

namespace tonvik {
class ReaperProbePanel;
}

namespace tonvik::mac {

// The pop-up's titles in style order.
inline constexpr std::array<std::string_view, 3> kConfirmationStyleTitles = {
    "Default (flashes the button)",
    "Prominent (flashes the entire Tonvik panel)",
    "Flashbang (brighter flash across the entire screen)",
};

inline constexpr std::string_view kConfirmationSaveFailure =
    "Could not save. Try Apply again or Cancel.";

// The style of a pop-up index; an index out of range is the default style.
DecisionConfirmationStyle confirmationStyleAt(long index);

// The Preview button that long after the preview of the style at that index started.
struct ConfirmationPreviewFrame {
    bool ended = false;
    bool pressed = false;
    double pulse = 0;
    bool operator==(const ConfirmationPreviewFrame&) const = default;
};
ConfirmationPreviewFrame confirmationPreviewFrame(long selectedIndex, double elapsedSeconds);

// Cancel (tag 0) ends the sheet and changes nothing; Apply (tag 1) saves the selected style
// through the panel and ends the sheet only when the save succeeded, else keeps it open with
// the failure text.
struct ConfirmationOptionsClosing {
    bool endSheet = false;
    std::string detail;
    bool operator==(const ConfirmationOptionsClosing&) const = default;
};
ConfirmationOptionsClosing closeConfirmationOptions(ReaperProbePanel& panel, long tag,
                                                    long selectedIndex);

} // namespace tonvik::mac
