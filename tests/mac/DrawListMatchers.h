#pragma once

// Reading a draw list in tests: its commands of one kind, in order.

#include "mac/logic/DrawList.h"

#include <variant>
#include <vector>

namespace tonvik::mac::test {

template <typename Command> std::vector<Command> commandsOf(const DrawList& list) {
    std::vector<Command> found;
    for (const DrawCommand& command : list.commands()) {
        if (const auto* match = std::get_if<Command>(&command)) {
            found.push_back(*match);
        }
    }
    return found;
}

} // namespace tonvik::mac::test
