// The record tables of QRVCocoa, defined one family per file and handed over in order by
// cocoa.cpp.
#ifndef QRV_COCOA_COCOA_H
#define QRV_COCOA_COCOA_H

#include "framework/records.h"

// Registered with every host (appkit.cpp).
extern ClassDefinition cocoaMenuItemClass, cocoaMenuClass, cocoaStatusItemClass, cocoaColorPanelClass,
    cocoaSpellCheckingClass;

// Registered only from host version 3.5 on (webkit.cpp, webcontrol.cpp).
extern ClassDefinition webURLRequestClass, webMutableURLRequestClass, webPreferencesClass, webViewClass,
    webDataSourceClass, webFrameClass, webHistoryItemClass, webHistoryClass, webWindowClass, webUIDelegateClass,
    webPolicyDelegateClass, webResourceLoadDelegateClass, webBackForwardListClass;
extern ControlDefinition webkitControl;

#endif
