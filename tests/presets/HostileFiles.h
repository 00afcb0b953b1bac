#pragma once

// What another program does to a preset folder behind the library's back: entries exchanged
// in one step, and reads that would wait forever on a FIFO, caught and set free.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tonvik::fixture {

// Swaps two entries of any kind in one step, so each name always holds one or the other.
inline void exchangeEntries(const std::filesystem::path& first,
                            const std::filesystem::path& second) {
#ifdef __APPLE__
    const int result = ::renamex_np(first.c_str(), second.c_str(), RENAME_SWAP);
#else
    const int result =
        ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE);
#endif
    if (result != 0) {
        throw std::filesystem::filesystem_error("cannot exchange", first, second,
                                                std::error_code(errno, std::generic_category()));
    }
}

// Runs the action on a thread of its own and answers whether it returned within a bound far
// above what it needs. One that did not is waiting on a FIFO among `fifos` (wherever it is
// by then): their write ends are opened until it returns, so the test can go on and fail.
inline bool returnsInTime(const std::function<void()>& action,
                          const std::vector<std::filesystem::path>& fifos) {
    std::packaged_task<void()> task(action);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    const bool inTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        for (const std::filesystem::path& fifo : fifos) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
            }
        }
    }
    worker.join();
    done.get();
    return inTime;
}

} // namespace tonvik::fixture
