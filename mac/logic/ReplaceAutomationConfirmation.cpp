/*
 * Words the replace question and reads its answer: "Replace" must stay the first button, because
 * kFirstAlertButtonAnswer means yes.
 */
#include "mac/logic/ReplaceAutomationConfirmation.h"

#include <utility>

namespace tonvik::mac {

ProductAlertContent replaceAutomationAlert(std::string detail) {
    return {"Replace target automation?", std::move(detail), {"Replace", "Cancel"}};
}

bool replaceAutomationConfirmed(long answer) {
    return answer == kFirstAlertButtonAnswer;
}

} // namespace tonvik::mac
