/*
 * Turns a caught exception into text for the user. An InstallError already carries finished
 * wording and passes through alone; other exceptions become a sentence of advice, followed on a
 * second line by the system's own detail. Failures in the resource folder are told apart by error
 * code, while those of the package share one sentence.
 */
#include "installer/SetupErrorText.h"

#include "installer/InstallError.h"

#include <filesystem>
#include <system_error>

namespace tonvik {
namespace {

namespace fs = std::filesystem;

const std::string notWritable = "The resource folder is not writable.";
const std::string chooseFolder = "Choose REAPER's resource folder containing reaper.ini. In "
                                 "REAPER, use Options → Show REAPER resource path.";
const std::string noRoom = "There is not enough free space in the resource folder. Free some "
                           "space on its disk, then run setup again.";
const std::string folderFailed = "A file in the resource folder could not be read or written. "
                                 "Check the folder, then run setup again.";
const std::string packageFailed = "The setup package could not be read. Download a fresh copy.";

// The system's own words: its description of the error and the path it concerns.
std::string systemDetail(const std::exception& error) {
    const auto* system = dynamic_cast<const fs::filesystem_error*>(&error);
    if (system == nullptr) {
        return error.what();
    }
    // Built from the code and path rather than what(), whose layout differs between standard
    // libraries. A full disk gives the system's message, then ": " and the path.
    std::string detail = system->code().message();
    if (!system->path1().empty()) {
        detail += ": " + system->path1().string();
    }
    return detail;
}

std::string resourceFolderSentence(const std::exception& error) {
    // filesystem_error derives from system_error, so this cast catches both; a JSON failure
    // without an error code gets the general sentence.
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    if (system == nullptr) {
        return folderFailed;
    }
    // Maps the platform's code to a portable condition, so that the tests below can name std::errc
    // values.
    const std::error_condition condition = system->code().default_error_condition();
    if (condition == std::errc::permission_denied ||
        condition == std::errc::operation_not_permitted ||
        condition == std::errc::read_only_file_system) {
        return notWritable;
    }
    if (condition == std::errc::no_space_on_device) {
        return noRoom;
    }
    // These point to the chosen path itself rather than to rights or space, so the advice is to
    // choose again.
    if (condition == std::errc::filename_too_long || condition == std::errc::not_a_directory ||
        condition == std::errc::invalid_argument) {
        return chooseFolder;
    }
    return folderFailed;
}

} // namespace

std::string setupErrorText(const std::exception& error, SetupErrorSite site) {
    if (dynamic_cast<const InstallError*>(&error) != nullptr) {
        return error.what();
    }
    // The site decides first: a permission error while reading the package must not be blamed on
    // the resource folder.
    const std::string sentence =
        site == SetupErrorSite::package ? packageFailed : resourceFolderSentence(error);
    return sentence + "\n" + systemDetail(error);
}

} // namespace tonvik
