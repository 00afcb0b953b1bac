#include "tests/extension/ExtensionLibrary.h"

#include <dlfcn.h>

namespace tonvik::shell::test {

namespace {

using PluginEntry = int (*)(void* instance, reaper_plugin_info_t* record);

struct Library {
    void* handle = nullptr;
    PluginEntry entry = nullptr;
    FixedPreparationSeedEntry fixPreparationSeed = nullptr;
};

const Library& library() {
    static const Library opened = [] {
        Library result;
        result.handle = dlopen(TONVIK_EXTENSION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (result.handle != nullptr) {
            result.entry = reinterpret_cast<PluginEntry>(dlsym(result.handle, "ReaperPluginEntry"));
            result.fixPreparationSeed = reinterpret_cast<FixedPreparationSeedEntry>(
                dlsym(result.handle, kFixedPreparationSeedEntryName));
        }
        return result;
    }();
    return opened;
}

} // namespace

bool extensionOpened() {
    return library().entry != nullptr;
}

int enterExtension(reaper_plugin_info_t* record) {
    return library().entry(library().handle, record);
}

FixedPreparationSeedEntry fixedPreparationSeedEntry() {
    return library().fixPreparationSeed;
}

void ExtensionTest::SetUp() {
    pool_ = [[NSAutoreleasePool alloc] init];
    ASSERT_TRUE(extensionOpened()) << dlerror();
    project = host.addProject();
}

void ExtensionTest::TearDown() {
    unload();
    screen.run(0.05);
    [pool_ release];
}

int ExtensionTest::load(reaper_plugin_info_t* record) {
    const int result = enterExtension(record == nullptr ? host.api() : record);
    loaded_ = loaded_ || result == 1;
    return result;
}

int ExtensionTest::unload() {
    if (!loaded_) {
        return 0;
    }
    loaded_ = false;
    return enterExtension(nullptr);
}

std::vector<NSWindow*> windowsTitled(const std::string& prefix) {
    std::vector<NSWindow*> found;
    NSString* start = [NSString stringWithUTF8String:prefix.c_str()];
    for (NSWindow* window in [NSApp windows]) {
        if ([window isVisible] && [[window title] hasPrefix:start]) {
            found.push_back(window);
        }
    }
    return found;
}

std::vector<std::string> ExtensionTest::registrationsSince(std::size_t first) const {
    const auto& log = host.registrationLog();
    return {log.begin() + static_cast<std::ptrdiff_t>(std::min(first, log.size())), log.end()};
}

} // namespace tonvik::shell::test
