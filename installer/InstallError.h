#pragma once

#include <stdexcept>
#include <string>

namespace tonvik {

// The installer's one error: a refusal whose message is shown to the user as it is.
// Failures of the file system and of JSON decoding travel as their own exceptions with
// their own description; callers show what() of either alike.
class InstallError : public std::runtime_error {
  public:
    explicit InstallError(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void fail(const std::string& message);

} // namespace tonvik
