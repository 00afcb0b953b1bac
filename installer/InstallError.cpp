/*
 * Turns a message into a thrown InstallError, keeping the text unchanged.
 */
#include "installer/InstallError.h"

namespace tonvik {

void fail(const std::string& message) {
    throw InstallError(message);
}

} // namespace tonvik
