/*
 * Flattens the retained renders into one list of paths, followed by their possible peak files.
 */
#include "reaper/render/ReaperRenderMedia.h"

#include "reaper/render/ReaperRenderFiles.h"

namespace tonvik {

std::vector<std::string> referencedMediaFiles(const RetainedAuditionMedia& media) {
    std::vector<std::string> files = media.candidateRenders;
    if (media.beforeRender) {
        files.push_back(*media.beforeRender);
    }
    for (const auto& [handle, audition] : media.auditions) {
        files.push_back(audition.path);
    }
    // Fixed before the loop appends to the same list, so sidecars get no sidecars: two renders
    // give six entries.
    const std::size_t renders = files.size();
    for (std::size_t i = 0; i < renders; ++i) {
        for (const std::filesystem::path& sidecar : renderMediaSidecars(files[i])) {
            files.push_back(sidecar.string());
        }
    }
    return files;
}

} // namespace tonvik
