#pragma once

// The panel's alerts made from what the rules say they show.

#import "mac/TonvikAppKit.h"

#include "mac/logic/ProductAlertContent.h"

// A dark alert (productAlert) with the content's message, informative text and buttons.
NSAlert* productAlertWithContent(const tonvik::mac::ProductAlertContent& content);

// Runs that alert modally and gives AppKit's answer.
long runProductAlertModally(const tonvik::mac::ProductAlertContent& content);

// What the rules call to run an alert.
tonvik::mac::ProductAlertRunner modalProductAlertRunner();
