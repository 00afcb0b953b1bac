// The adapter's own writes to the audition tracks leave the render context as it was: the
// change count they leave is remembered beside the cached context, so that the next capture
// of the same project is still answered from the cache.

#include "reaper/NativeOperation.h"
#include "reaper/ReaperHostAdapter.h"

namespace tonvik {

namespace {

std::uint64_t activeProjectIdentity(const reaper_plugin_info_t& api, HostAdapter* adapter) {
    const NativeOperation operation(api, adapter);
    return operation.current() ? projectIdentityOf(operation.project()) : 0;
}

} // namespace

ReaperHostAdapter::OwnAuditionWrite::OwnAuditionWrite(ReaperHostAdapter& adapter)
    : adapter_(adapter), outermost_(adapter.ownAuditionWriteDepth_++ == 0) {
    if (outermost_) {
        project_ = activeProjectIdentity(adapter_.api_, &adapter_);
        before_ = adapter_.projectTargetBrowserRevision();
    }
}

// Only a write that began at the count the cache already takes as its own moves that count
// on: an edit of anyone else before it leaves the count behind, and the next capture is built
// afresh. So does a write that ends in another project than it began in.
ReaperHostAdapter::OwnAuditionWrite::~OwnAuditionWrite() {
    --adapter_.ownAuditionWriteDepth_;
    RenderContextCache& cache = adapter_.renderContextCache_;
    if (!outermost_ || !before_ || !cache.context || cache.project != project_ ||
        cache.ownWritesCount != before_) {
        return;
    }
    const std::optional<std::uint64_t> after = adapter_.projectTargetBrowserRevision();
    if (after && activeProjectIdentity(adapter_.api_, &adapter_) == project_) {
        cache.ownWritesCount = after;
    }
}

std::optional<std::uint64_t>
ReaperHostAdapter::renderContextChangeCount(std::uint64_t project,
                                            std::optional<std::uint64_t> live) const {
    const RenderContextCache& cache = renderContextCache_;
    if (live && cache.context && cache.project == project && cache.ownWritesCount == live) {
        return cache.changeCount;
    }
    return live;
}

} // namespace tonvik
