/*
 * Checks the small helpers around listen windows: which time ranges are usable, how a window's
 * source is named, and when two resolved windows are the same.
 */
#include "model/ListenWindow.h"
#include "tests/support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace tonvik {
namespace {

using namespace fixture;

// Both ends must be finite and the start strictly before the end, so an empty range such as 10 to
// 10 fails. Negative times are allowed.
TEST(ValidListenTimeRange, NeedsFiniteEndsInOrder) {
    const struct {
        ListenTimeRange range;
        bool valid;
    } cases[] = {
        {{10.0, 20.0}, true},  {{-5.0, -1.0}, true},   {{0.0, 1e-9}, true},
        {{20.0, 10.0}, false}, {{10.0, 10.0}, false},  {{kNaN, 10.0}, false},
        {{0.0, kNaN}, false},  {{kNaN, kNaN}, false},  {{-kInf, 10.0}, false},
        {{0.0, kInf}, false},  {{-kInf, kInf}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validListenTimeRange(c.range), c.valid) << c.range.start << ".." << c.range.end;
    }
}

TEST(ListenWindowSourceName, NamesTheSources) {
    EXPECT_EQ(listenWindowSourceName(ListenWindowSource::timeSelection), "time selection");
    EXPECT_EQ(listenWindowSourceName(ListenWindowSource::loopPoints), "loop points");
    EXPECT_EQ(listenWindowSourceName(ListenWindowSource::listenWindow), "Listen window");
    // A number outside the enumerators gets the general name instead of an empty text.
    EXPECT_EQ(listenWindowSourceName(static_cast<ListenWindowSource>(7)), "Listen window");
}

TEST(SameResolvedListenWindow, ComparesEveryField) {
    // The numbers agree with each other: the source runs from 10 to 20, and a cap of 8 ends the
    // window at 18, hence the truncated flag.
    const ResolvedListenWindow base{ListenWindowSource::timeSelection, 10, 20, 10, 18, 8, true};
    EXPECT_TRUE(sameResolvedListenWindow(base, base));
    // Changes a copy in one field, so a field left out of the comparison makes its own line fail.
    const auto differs = [&](auto change) {
        ResolvedListenWindow other = base;
        change(other);
        return !sameResolvedListenWindow(base, other);
    };
    EXPECT_TRUE(differs([](auto& w) { w.source = ListenWindowSource::loopPoints; }));
    EXPECT_TRUE(differs([](auto& w) { w.sourceStart = 10.5; }));
    EXPECT_TRUE(differs([](auto& w) { w.sourceEnd = 21; }));
    EXPECT_TRUE(differs([](auto& w) { w.start = 11; }));
    EXPECT_TRUE(differs([](auto& w) { w.end = 19; }));
    EXPECT_TRUE(differs([](auto& w) { w.renderCapSeconds = 9; }));
    EXPECT_TRUE(differs([](auto& w) { w.truncatedByRenderCap = false; }));
    ResolvedListenWindow withNaN = base;
    withNaN.end = kNaN;
    // A window with a NaN end is not even the same as itself.
    EXPECT_FALSE(sameResolvedListenWindow(withNaN, withNaN)); // ordinary floating equality
}

} // namespace
} // namespace tonvik
