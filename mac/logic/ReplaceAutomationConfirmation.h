#pragma once

// The question asked before a kept candidate or winner writes over target automation.

#include "mac/logic/ProductAlertContent.h"

#include <string>

namespace tonvik::mac {

// "Replace target automation?" with the panel's detail, then "Replace" and "Cancel".
ProductAlertContent replaceAutomationAlert(std::string detail);

// Only "Replace" confirms; Cancel and any other answer decline.
bool replaceAutomationConfirmed(long answer);

} // namespace tonvik::mac
