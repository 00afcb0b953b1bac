#pragma once

// The project target browser's list: one button per visible item in a document that grows with
// the list, the fingerprint that tells when the list must be built again, and the item id a
// clicked button names.

#include "mac/logic/DrawList.h"
#include "model/ProjectTargetBrowserModel.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvik::mac {

// The list's scroll view is this wide; its document is as wide as the part the scroll view shows
// beside its vertical scroller, so that no item runs under the scroller.
inline constexpr double kTargetBrowserScrollWidth = 372;
inline constexpr double kTargetBrowserMinimumDocumentHeight = 370;
inline constexpr double kTargetBrowserItemPitch = 26;
inline constexpr double kTargetBrowserItemHeight = 24;
inline constexpr std::string_view kTargetBrowserLeafPrefix = "tonvik-browser-leaf|";
inline constexpr std::string_view kTargetBrowserBranchPrefix = "tonvik-browser-branch|";

enum class TargetBrowserItemKind : std::int32_t { leaf = 0, branch = 1 };

struct TargetBrowserButtonPlan {
    TargetBrowserItemKind kind = TargetBrowserItemKind::leaf;
    std::string identifier; // the kind's prefix and the item id
    std::string title;
    DrawRect frame;       // in the document, y measured upwards from its bottom as AppKit does
    bool checked = false; // a leaf's check box state
    long tag = 0;         // a branch's expanded flag (1 expanded, 0 collapsed); 0 for a leaf

    bool operator==(const TargetBrowserButtonPlan&) const = default;
};

struct TargetBrowserListPlan {
    double documentWidth = kTargetBrowserScrollWidth;
    double documentHeight = kTargetBrowserMinimumDocumentHeight;
    std::vector<TargetBrowserButtonPlan> buttons;
    std::string fingerprint;

    bool operator==(const TargetBrowserListPlan&) const = default;
};

// The search text, then "|id:label:depth:expanded:checked:hidden:count" per item (flags 0 or 1).
std::string targetBrowserFingerprint(std::string_view searchText,
                                     const std::vector<ProjectTargetBrowserVisibleItem>& items);

// max(8 + 26 per item, 370).
double targetBrowserDocumentHeight(std::size_t itemCount);

// The document is visibleWidth wide; a top-level item leaves 8 points on either side, each level
// of depth indents it by 18 more and narrows it, down to 80 points.
TargetBrowserListPlan
targetBrowserListPlan(std::string_view searchText,
                      const std::vector<ProjectTargetBrowserVisibleItem>& items,
                      double visibleWidth);

// The list is built again only when what it shows changed.
bool targetBrowserNeedsRebuild(std::string_view builtFingerprint,
                               std::string_view currentFingerprint);

// A clicked item button: the id after the first "|" of its identifier, and whether it is a
// leaf (the identifier begins with the leaf prefix).
struct TargetBrowserClickedItem {
    std::string id;
    bool leaf = false;

    bool operator==(const TargetBrowserClickedItem&) const = default;
};

// None for an identifier without "|".
std::optional<TargetBrowserClickedItem> targetBrowserClickedItem(std::string_view identifier);

} // namespace tonvik::mac
