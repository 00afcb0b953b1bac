// The display tests' scenes open their panels in the panel's real window.

#include "mac/ReaperProbePanelNativeWindow.h"
#include "tests/panel/PanelScene.h"

#include <memory>

namespace {

const bool kScenesOpenRealWindows = [] {
    tonvik::fixture::scenePanelWindow() = [] {
        return std::make_unique<tonvik::ReaperProbePanelNativeWindow>();
    };
    return true;
}();

} // namespace
