// A discrete row of the Adjust rows as the user handles it: its Target Setup pop-up, the pill
// previewed under the pointer, the pills' action bars. Every press, drag and move is a mouse
// event queued for the main loop, aimed at what the rows view last laid out.

#include "runner/PanelSurface.h"

#import <AppKit/AppKit.h>

#import "mac/TonvikAdjustTargetRowsView.h"
#import "standin/appkit/TonvikSyntheticEvents.h"

#include "mac/logic/TargetRowControlPlans.h"

namespace tonvik::host {

namespace {

TonvikAdjustTargetRowsView* asRows(void* view) {
    return static_cast<TonvikAdjustTargetRowsView*>(view);
}

NSPoint middle(const TargetRowRect& rect) {
    return NSMakePoint(rect.x + rect.width / 2.0, rect.y + rect.height / 2.0);
}

// The discrete part the view laid out for the row; null when it shows none.
const DiscreteTargetRowGeometry* discreteRow(void* view, std::size_t row) {
    if (view == nullptr) {
        return nullptr;
    }
    const mac::TargetRowsViewState& state = [asRows(view) state];
    if (row >= state.rows.size() || !state.rows[row].discrete) {
        return nullptr;
    }
    return &*state.rows[row].discrete;
}

const DiscreteTargetPillGeometry* pillOf(void* view, std::size_t row, const std::string& pillId) {
    const DiscreteTargetRowGeometry* geometry = discreteRow(view, row);
    if (geometry == nullptr) {
        return nullptr;
    }
    for (const DiscreteTargetPillGeometry& pill : geometry->pills) {
        if (pill.pillId == pillId) {
            return &pill;
        }
    }
    return nullptr;
}

void post(NSEventType type, void* view, NSPoint at) {
    // A tracking area that asks for pointer moves gets them on macOS whatever its window
    // accepts; GNUstep hands a move only to a window that accepts moves, so the window is told
    // to, as the pointer would reach the rows view there.
    if (type == NSMouseMoved) {
        [[static_cast<NSView*>(view) window] setAcceptsMouseMovedEvents:YES];
    }
    [NSApp postEvent:tonvikMouseEvent(type, static_cast<NSView*>(view), at) atStart:NO];
}

void clickAt(void* view, NSPoint at) {
    post(NSLeftMouseDown, view, at);
    post(NSLeftMouseUp, view, at);
}

// The row's control of the kind (its identifier's prefix); nil when the row shows none.
NSView* rowControl(void* view, std::string_view prefix, const std::string& rowId) {
    if (view == nullptr) {
        return nil;
    }
    NSString* identifier = [NSString stringWithUTF8String:(std::string(prefix) + rowId).c_str()];
    for (NSView* control in [asRows(view) controls]) {
        if ([[control identifier] isEqualToString:identifier]) {
            return control;
        }
    }
    return nil;
}

} // namespace

bool PanelSurface::rowExpanded(const std::string& rowId) const {
    void* view = rowsView();
    const std::size_t row = rowIndex(rowId);
    return view != nullptr && row < [asRows(view) state].snapshots.size() &&
           [asRows(view) state].snapshots[row].expanded;
}

bool PanelSurface::clickDisclosure(const std::string& rowId) const {
    NSView* disclosure = rowControl(rowsView(), mac::kTargetRowDisclosurePrefix, rowId);
    if (disclosure == nil) {
        return false;
    }
    click(disclosure);
    return true;
}

bool PanelSurface::chooseTargetSetup(const std::string& rowId,
                                     const std::string& titlePrefix) const {
    NSView* control = rowControl(rowsView(), mac::kTargetRowSetupPrefix, rowId);
    if (![control isKindOfClass:[NSPopUpButton class]]) {
        return false;
    }
    NSPopUpButton* popUp = static_cast<NSPopUpButton*>(control);
    NSString* prefix = [NSString stringWithUTF8String:titlePrefix.c_str()];
    for (NSMenuItem* item in [popUp itemArray]) {
        if ([[item title] hasPrefix:prefix]) {
            [popUp selectItem:item];
            return [popUp sendAction:[popUp action] to:[popUp target]] == YES;
        }
    }
    return false;
}

bool PanelSurface::showsPills(const std::string& rowId) const {
    return discreteRow(rowsView(), rowIndex(rowId)) != nullptr;
}

bool PanelSurface::hoverTrack(const std::string& rowId, double coordinate) const {
    void* view = rowsView();
    const DiscreteTargetRowGeometry* geometry = discreteRow(view, rowIndex(rowId));
    if (geometry == nullptr) {
        return false;
    }
    post(NSMouseMoved, view,
         NSMakePoint(geometry->track.x + coordinate * geometry->track.width,
                     middle(geometry->track).y));
    return true;
}

double PanelSurface::pillPreviewCoordinate(const std::string& rowId) const {
    const DiscreteTargetRowGeometry* geometry = discreteRow(rowsView(), rowIndex(rowId));
    return geometry != nullptr && geometry->pillPreview
               ? geometry->pillPreview->value.normalizedCoordinate
               : -1.0;
}

bool PanelSurface::clickPillPreview(const std::string& rowId) const {
    void* view = rowsView();
    const DiscreteTargetRowGeometry* geometry = discreteRow(view, rowIndex(rowId));
    if (geometry == nullptr || !geometry->pillPreview) {
        return false;
    }
    clickAt(view, middle(geometry->pillPreview->hitRect));
    return true;
}

bool PanelSurface::hoverPill(const std::string& rowId, const std::string& pillId) const {
    void* view = rowsView();
    const DiscreteTargetPillGeometry* pill = pillOf(view, rowIndex(rowId), pillId);
    if (pill == nullptr) {
        return false;
    }
    post(NSMouseMoved, view, middle(pill->rect));
    return true;
}

bool PanelSurface::showsPillActions(const std::string& rowId, const std::string& pillId) const {
    const DiscreteTargetPillGeometry* pill = pillOf(rowsView(), rowIndex(rowId), pillId);
    return pill != nullptr && pill->actionBar;
}

bool PanelSurface::dragPillWeight(const std::string& rowId, const std::string& pillId,
                                  double points) const {
    void* view = rowsView();
    const DiscreteTargetPillGeometry* pill = pillOf(view, rowIndex(rowId), pillId);
    if (pill == nullptr || !pill->actionBar || !pill->actionBar->weightRect) {
        return false;
    }
    // The rows view is flipped: up is a smaller y.
    const NSPoint from = middle(*pill->actionBar->weightRect);
    const NSPoint to = NSMakePoint(from.x, from.y - points);
    post(NSLeftMouseDown, view, from);
    post(NSLeftMouseDragged, view, to);
    post(NSLeftMouseUp, view, to);
    return true;
}

bool PanelSurface::clickPillRemove(const std::string& rowId, const std::string& pillId) const {
    void* view = rowsView();
    const DiscreteTargetPillGeometry* pill = pillOf(view, rowIndex(rowId), pillId);
    if (pill == nullptr || !pill->actionBar || !pill->actionBar->removeRect) {
        return false;
    }
    clickAt(view, middle(*pill->actionBar->removeRect));
    return true;
}

} // namespace tonvik::host
