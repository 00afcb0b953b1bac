#pragma once

// How a test answers a real alert or sheet: steps run inside the modal loop that the opening
// code runs, one after the other with a pause for the loop to handle what the step before sent,
// each once the loop's window is on the screen.
// A loop still running after the last step is aborted, so that a test never hangs; nothing of
// the steps outlives the opening code.

#import "tests/support/display/DisplayAppKit.h"

#include <functional>
#include <vector>

namespace tonvik::mac::test {

void runWithModalSteps(const std::function<void()>& open, std::vector<std::function<void()>> steps,
                       double pause = 0.2);

} // namespace tonvik::mac::test
