/*
 * Decides whether an accepted decision gets an overlay, builds it from the window facts in the
 * request and gives its alpha for an elapsed time. The overlay carries its own peak and duration,
 * so the fade needs neither the style nor the request again.
 */
#include "mac/logic/DecisionFlashLook.h"

#include <algorithm>

namespace tonvik::mac {

double decisionFlashDurationSeconds(DecisionConfirmationStyle style) {
    return style == DecisionConfirmationStyle::flashbang ? 0.22165 : 0.143;
}

std::optional<DecisionFlashOverlay> decisionFlashOverlay(const DecisionFlashRequest& request) {
    if (request.style == DecisionConfirmationStyle::standard || !request.hasOwner ||
        request.reduceMotion) {
        return std::nullopt;
    }
    const bool flashbang = request.style == DecisionConfirmationStyle::flashbang;
    return DecisionFlashOverlay{
        .frame = flashbang ? request.ownerScreenFrame : request.ownerFrame,
        .level = std::max(request.ownerLevel, request.interactionOwnerLevel) + 1,
        .colour = flashbang ? DrawColor::rgb(205, 230, 187) : DrawColor::rgb(156, 205, 119),
        .peakAlpha = (flashbang ? 210.0 : 128.0) / 255.0,
        .durationSeconds = decisionFlashDurationSeconds(request.style),
    };
}

std::optional<double> decisionFlashAlpha(const DecisionFlashOverlay& overlay,
                                         double elapsedSeconds) {
    const double remaining = 1.0 - elapsedSeconds / overlay.durationSeconds;
    // The negated comparisons also catch NaN, which fails every ordered comparison, so an invalid
    // time yields none instead of a NaN alpha.
    if (!(elapsedSeconds >= 0) || elapsedSeconds >= overlay.durationSeconds || !(remaining > 0)) {
        return std::nullopt;
    }
    // Halfway through, at 0.0715 s of 0.143 s, a peak of 128/255 has dropped to 64/255, about
    // 0.25.
    return overlay.peakAlpha * remaining;
}

} // namespace tonvik::mac
