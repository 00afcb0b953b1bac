#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace tonvik::fake {

// Whether the fake host logs an operation of this name in `calls`.
bool isLoggedOperation(std::string_view name);
// Throws std::invalid_argument, naming it, for a name the fake does not log; so an injection
// with a misspelt name fails the test that made it instead of silently hitting nothing.
void requireLoggedOperation(std::string_view name);
// Whether the operation acts on the active project without a guard of its own on REAPER: the
// tab questions and switches, the extension's global settings, the transport action and the
// ends of undo blocks (each ends in the project it began in).
bool isUnguardedOperation(std::string_view name);

// A set of operation names that refuses names the fake does not log.
class FakeOperationNames {
  public:
    void insert(std::string name);
    void erase(std::string_view name);
    void clear() { names_.clear(); }
    bool contains(std::string_view name) const { return names_.find(name) != names_.end(); }
    bool empty() const { return names_.empty(); }

  private:
    std::set<std::string, std::less<>> names_;
};

} // namespace tonvik::fake
