#pragma once

// The native control laid over a row for one of its control plans, autoreleased: its frame,
// title and state as planned, its action one of the rows view's own. The caller sets its
// identifier, label, enabled state and target.

#import "mac/TonvikAppKit.h"

#include "mac/logic/TargetRowControlPlans.h"

NSControl* newTargetRowControl(const tonvik::mac::TargetRowControlPlan& plan);
