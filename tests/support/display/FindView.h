#pragma once

// The first view of a kind under a view, depth first, that the block accepts.

#import "tests/support/display/DisplayAppKit.h"

namespace tonvik::mac::test {

template <typename Kind> Kind* findView(NSView* view, BOOL (^match)(Kind*)) {
    for (NSView* child in [view subviews]) {
        if ([child isKindOfClass:[Kind class]] && match(static_cast<Kind*>(child))) {
            return static_cast<Kind*>(child);
        }
        if (Kind* found = findView<Kind>(child, match)) {
            return found;
        }
    }
    return nil;
}

} // namespace tonvik::mac::test
