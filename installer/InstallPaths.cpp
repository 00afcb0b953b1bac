/*
 * Supplies the set of paths against which change lists and recovered journals are checked.
 */
#include "installer/InstallPaths.h"

namespace tonvik {

const std::set<std::string, std::less<>>& allowedPaths() {
    // Built on the first call, then shared by reference.
    static const std::set<std::string, std::less<>> paths{
        std::string(libraryPath), std::string(normGainPath), std::string(templatePath),
        std::string(legacyPath), std::string(receiptPath)};
    return paths;
}

} // namespace tonvik
