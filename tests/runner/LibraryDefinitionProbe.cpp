// Never linked into a program: the object the check that runner/ defines nothing of the C or
// C++ library (defines-no-library-function.sh) must find two such definitions in.

#include <chrono>
#include <cstddef>

#include <unistd.h>

std::chrono::steady_clock::time_point std::chrono::steady_clock::now() noexcept {
    return time_point();
}

extern "C" ssize_t read(int /*descriptor*/, void* /*buffer*/, std::size_t /*size*/) {
    return -1;
}
