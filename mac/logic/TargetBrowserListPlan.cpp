/*
 * Turns the visible browser items into button frames, titles and identifiers, and turns a clicked
 * button's identifier back into an item id. targetBrowserListPlan settles the document height
 * before it places buttons, because each frame is measured from the document's bottom. The plan
 * keeps the fingerprint of its input, to be compared with a later one through
 * targetBrowserNeedsRebuild.
 */
#include "mac/logic/TargetBrowserListPlan.h"

#include <algorithm>
#include <string>

namespace tonvik::mac {

namespace {

constexpr double kItemLeft = 8;
constexpr double kDepthIndent = 18;
constexpr double kNarrowestItem = 80;

void appendFlag(std::string& text, bool flag) {
    text += flag ? '1' : '0';
}

std::string leafTitle(const ProjectTargetBrowserVisibleItem& item) {
    return item.selectedHidden ? item.label + " — Hidden" : item.label;
}

// A collapsed branch "Drums" with three selected reads "▸ Drums (3)"; with none selected the count
// is left out.
std::string branchTitle(const ProjectTargetBrowserVisibleItem& item) {
    std::string title = (item.expanded ? "▾ " : "▸ ") + item.label;
    if (item.selectedCount > 0) {
        title += " (" + std::to_string(item.selectedCount) + ")";
    }
    return title;
}

TargetBrowserButtonPlan buttonPlan(const ProjectTargetBrowserVisibleItem& item,
                                   std::size_t position, double documentWidth,
                                   double documentHeight) {
    const double depth = item.depth;
    TargetBrowserButtonPlan button;
    // Positions count from the top while y grows upwards, so the first item gets the highest y.
    // With three items in a document 370 high and 360 wide, y is 344, 318 and 292; at depth 2 the
    // x is 44 and the width 308.
    button.frame = {kItemLeft + kDepthIndent * depth,
                    documentHeight - kTargetBrowserItemPitch * static_cast<double>(position + 1),
                    std::max(documentWidth - 2 * kItemLeft - kDepthIndent * depth, kNarrowestItem),
                    kTargetBrowserItemHeight};
    if (item.isTarget) {
        button.kind = TargetBrowserItemKind::leaf;
        button.identifier = std::string(kTargetBrowserLeafPrefix) + item.id;
        button.title = leafTitle(item);
        button.checked = item.selected;
    } else {
        button.kind = TargetBrowserItemKind::branch;
        button.identifier = std::string(kTargetBrowserBranchPrefix) + item.id;
        button.title = branchTitle(item);
        button.tag = item.expanded ? 1 : 0;
    }
    return button;
}

} // namespace

// A new item field that alters a button's look needs an entry here too, or its change alone would
// not cause a rebuild.
std::string targetBrowserFingerprint(std::string_view searchText,
                                     const std::vector<ProjectTargetBrowserVisibleItem>& items) {
    std::string text(searchText);
    for (const ProjectTargetBrowserVisibleItem& item : items) {
        text += '|';
        text += item.id;
        text += ':';
        text += item.label;
        text += ':';
        text += std::to_string(item.depth);
        text += ':';
        appendFlag(text, item.expanded);
        text += ':';
        appendFlag(text, item.selected);
        text += ':';
        appendFlag(text, item.selectedHidden);
        text += ':';
        text += std::to_string(item.selectedCount);
    }
    return text;
}

double targetBrowserDocumentHeight(std::size_t itemCount) {
    // Thirteen items need 346 points and get the minimum of 370; the fourteenth brings the height
    // to 372.
    return std::max(kItemLeft + kTargetBrowserItemPitch * static_cast<double>(itemCount),
                    kTargetBrowserMinimumDocumentHeight);
}

TargetBrowserListPlan
targetBrowserListPlan(std::string_view searchText,
                      const std::vector<ProjectTargetBrowserVisibleItem>& items,
                      double visibleWidth) {
    TargetBrowserListPlan plan;
    plan.documentWidth = visibleWidth;
    plan.documentHeight = targetBrowserDocumentHeight(items.size());
    plan.buttons.reserve(items.size());
    for (std::size_t n = 0; n < items.size(); ++n) {
        plan.buttons.push_back(buttonPlan(items[n], n, plan.documentWidth, plan.documentHeight));
    }
    plan.fingerprint = targetBrowserFingerprint(searchText, items);
    return plan;
}

bool targetBrowserNeedsRebuild(std::string_view builtFingerprint,
                               std::string_view currentFingerprint) {
    return builtFingerprint != currentFingerprint;
}

std::optional<TargetBrowserClickedItem> targetBrowserClickedItem(std::string_view identifier) {
    // Both prefixes end in their only "|", so an item id that holds a "|" itself comes back whole:
    // "tonvik-browser-leaf|a|b" gives "a|b".
    const std::size_t bar = identifier.find('|');
    if (bar == std::string_view::npos) {
        return std::nullopt;
    }
    // Whatever lacks the leaf prefix but has a "|" is reported as not a leaf, without a check for
    // the branch prefix.
    return TargetBrowserClickedItem{std::string(identifier.substr(bar + 1)),
                                    identifier.starts_with(kTargetBrowserLeafPrefix)};
}

} // namespace tonvik::mac
