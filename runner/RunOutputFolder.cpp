#include "runner/RunOutputFolder.h"

namespace tonvik::host {

namespace fs = std::filesystem;

std::optional<RunOutputFolder> runOutputFolder(const std::string& named, std::string& error) {
    std::error_code failure;
    fs::path path = fs::absolute(named, failure);
    if (failure) {
        error = failure.message();
        return std::nullopt;
    }
    // "out/" and "out/." name "out", "out/.." its parent: taken as the shell takes them, by
    // name. The folder itself is never followed, so a link named as the output is refused.
    path = path.lexically_normal();
    if (!path.has_filename()) {
        path = path.parent_path();
    }
    if (!path.has_filename()) {
        error = "names no folder the run can replace";
        return std::nullopt;
    }
    RunOutputFolder folder;
    folder.output = path;
    folder.staging = path.parent_path() / (path.filename().string() + ".partial");
    return folder;
}

} // namespace tonvik::host
