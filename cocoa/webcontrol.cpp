// WebkitQRV, the web control. There is no web engine on this platform: the control shows
// the placeholder in the design editor, raises Opened and Closed in running programs, and
// holds one reference to the WebViewQRV assigned to it until it is replaced, set to nil or
// the control closes. The live-resize fields are kept for the host and never read here.
#include "cocoa/cocoa.h"
#include "cocoa/control_support.h"
#include "cocoa/empty.h"

#include <stddef.h>

namespace {

struct WebkitFields {
    HostObject webView;
    uint8_t reserved1[4];
    int32_t reservedWord;       // cleared when the control closes
    uint8_t reserved2[12];
    int32_t liveResizeLeft;
    int32_t liveResizeTop;
    int32_t liveResizeRight;
    int32_t liveResizeBottom;
    HostBool liveResizeEnabled;
    uint8_t reserved3[11];
};
static_assert(offsetof(WebkitFields, reservedWord) == 8 && offsetof(WebkitFields, liveResizeLeft) == 24 &&
                  offsetof(WebkitFields, liveResizeBottom) == 36 && offsetof(WebkitFields, liveResizeEnabled) == 40 &&
                  sizeof(WebkitFields) == 52,
              "web control layout");

EventEntry webkitEvents[] = {
    {"Closed", 0},
    {"Opened", 0},
    {"MouseClicked(x as integer, y as integer, modifier as integer) as boolean", 0},
};
enum { EVENT_CLOSED, EVENT_OPENED, EVENT_MOUSE_CLICKED };

WebkitFields *fields(HostObject control) { return QRV_DATA(WebkitFields, webkitControl, control); }

void dropWebView(WebkitFields *f)
{
    if (f->webView) {
        host::REALUnlockObject(f->webView);
        f->webView = 0;
    }
}

HostObject getWebView(HostObject control, uint32_t)
{
    HostObject view = fields(control)->webView;
    if (view)
        host::REALLockObject(view);  // the caller's reference
    return view;
}

// Drops the stored view first, then keeps the new one with a reference of its own.
// Assigning the stored view again is safe: the caller holds a reference to what it passes.
void setWebView(HostObject control, uint32_t, HostObject view)
{
    WebkitFields *f = fields(control);
    dropWebView(f);
    if (view) {
        f->webView = view;
        host::REALLockObject(view);
    }
}

void opened(HostObject control) { qrvRaiseEvent(control, webkitEvents[EVENT_OPENED]); }

void closing(HostObject control)
{
    qrvRaiseEvent(control, webkitEvents[EVENT_CLOSED]);
    WebkitFields *f = fields(control);
    dropWebView(f);
    f->reservedWord = 0;
}

#define VIEW_PROPERTY(name, type, getter, setter, offset) {"View", name, type, 3, getter, setter, offset, 0, 0, 0}

PropertyEntry webkitProperties[] = {
    VIEW_PROPERTY("WebView", "WebViewQRV", (void *)getWebView, (void *)setWebView, 0),
    VIEW_PROPERTY("LiveResizeEnabled", "Boolean", QRV_DIRECT, QRV_DIRECT, offsetof(WebkitFields, liveResizeEnabled)),
    VIEW_PROPERTY("LiveResizeLeft", "Integer", QRV_DIRECT, QRV_DIRECT, offsetof(WebkitFields, liveResizeLeft)),
    VIEW_PROPERTY("LiveResizeTop", "Integer", QRV_DIRECT, QRV_DIRECT, offsetof(WebkitFields, liveResizeTop)),
    VIEW_PROPERTY("LiveResizeRight", "Integer", QRV_DIRECT, QRV_DIRECT, offsetof(WebkitFields, liveResizeRight)),
    VIEW_PROPERTY("LiveResizeBottom", "Integer", QRV_DIRECT, QRV_DIRECT, offsetof(WebkitFields, liveResizeBottom)),
};

MethodEntry webkitMethods[] = {
    QRV_EMPTY_METHOD("Activate"),
    QRV_EMPTY_METHOD("Deactivate"),
};

ControlBehaviour webkitBehaviour = {{
    0,                                       // 0 constructor: the zero-filled data is the start state
    0,                                       // 1
    (void *)qrvRedrawPlaceholder,            // 2 redraw
    0, 0, 0,                                 // 3-5
    QRV_IGNORE,                              // 6
    0, 0,                                    // 7-8
    (void *)opened,                          // 9 open
    (void *)closing,                          // 10 close
    0, 0, 0, 0, 0, 0, 0, 0,                  // 11-18
    QRV_IGNORE,                              // 19
    0,                                       // 20
    (void *)&QrvEmptyAnswer<QRV_EMPTY_INTEGER>::answer,  // 21 answers 0
    0, 0, 0, 0, 0, 0,                        // 22-27
}};

}

ControlDefinition webkitControl = {
    QRV_INTERFACE_VERSION, "WebkitQRV", sizeof(WebkitFields), 0xF9, {20006, 20007}, 200, 200,
    webkitProperties, QRV_COUNT(webkitProperties), webkitMethods, QRV_COUNT(webkitMethods),
    webkitEvents, QRV_COUNT(webkitEvents), &webkitBehaviour, 0, {0, 0, 0, 0, 0, 0, 0},
};
