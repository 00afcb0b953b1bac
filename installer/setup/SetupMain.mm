// TonvikSetup's entry: the shared application, one delegate with the real services, run.

#import "installer/setup/SetupDelegate.h"

#import "installer/setup/SetupStrings.h"

#include "installer/package/ExpectedManifestDigest.h"

#if defined(__APPLE__)
#include <vector>
#else
#include "installer/ReaperProcessList.h"
#endif

#include <filesystem>

namespace {

// Asked afresh at every call, as the transaction needs it.
bool reaperRunningNow() {
#if defined(__APPLE__)
    std::vector<tonvik::RunningApplication> applications;
    for (NSRunningApplication* application in [[NSWorkspace sharedWorkspace] runningApplications]) {
        applications.push_back({
            .bundleIdentifier = tonvik::setup::utf8([application bundleIdentifier]),
            .executableName = tonvik::setup::utf8([[application executableURL] lastPathComponent]),
        });
    }
    return tonvik::anyReaperRunning(applications);
#else
    return tonvik::reaperIsRunning();
#endif
}

// The package's "Contents": the folder above the running executable's folder.
std::filesystem::path packageContents() {
    const std::filesystem::path executable =
        tonvik::setup::utf8([[NSBundle mainBundle] executablePath]);
    return executable.parent_path().parent_path();
}

tonvik::SetupServices realServices() {
    const std::filesystem::path contents = packageContents();
    return tonvik::SetupServices{
        .packagePayload =
            [contents] { return tonvik::packagePayload(contents, tonvik::expectedManifestSHA256); },
        .reaperRunning = reaperRunningNow,
        .home = tonvik::setup::utf8(NSHomeDirectory()),
    };
}

} // namespace

int main(int argc, const char** argv) {
    (void)argc;
    (void)argv;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [NSApplication sharedApplication];
    SetupDelegate* delegate = [[SetupDelegate alloc] initWithServices:realServices()];
    [NSApp setDelegate:delegate];
    [NSApp run];
    [delegate release];
    [pool release];
    return 0;
}
