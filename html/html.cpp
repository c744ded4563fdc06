// QRVHTML: an HTML viewer control, HTMLViewerQRV, with a page-request and a history class
// and five global methods. There is no HTML engine on this platform, and the members say
// so: nothing is rendered, navigation does nothing, page queries answer empty.
//
//   HTMLAvailableQRV                      false: user code learns there is no engine
//   HTMLVersionQRV                        0
//   HTMLUtilCreateFullURLQRV(root, link)  the empty string
//   HTMLUtilFileFromURLQRV(root, link)    nil
//   HTMLUtilURLFromFileQRV(file)          the empty string
//
// What runs is the control's life cycle: a new viewer starts with both scroll-bar settings
// on "Auto"; its appearance switches and the three Call switches store what is assigned
// (and change nothing else); the design editor shows the placeholder; a running program
// gets "Opened" when the user's code implements it. DrawInto draws nothing and answers -1.
// A page request drops the strings and the file it holds when it is closed or goes away,
// LinkURL first, then RootURL, then File, and clears each field, so a second pass finds
// nothing to drop.
#include "cocoa/control_support.h"
#include "cocoa/empty.h"
#include "framework/plugin.h"

#include <stddef.h>

namespace {

extern ControlDefinition viewerControl;

// PageRequestQRV
struct PageRequestFields {
    HostString rootURL;
    HostString linkURL;
    HostObject file;
    int32_t urlSourceType;
    HostBool displayFile;
    uint8_t reserved[3];
};
static_assert(offsetof(PageRequestFields, linkURL) == 4 && offsetof(PageRequestFields, file) == 8 &&
                  offsetof(PageRequestFields, urlSourceType) == 12 && offsetof(PageRequestFields, displayFile) == 16 &&
                  sizeof(PageRequestFields) == 20,
              "page request layout");

extern ClassDefinition pageRequestClass;

void pageRequestClose(HostObject self)
{
    PageRequestFields *f = QRV_DATA(PageRequestFields, pageRequestClass, self);
    if (f->linkURL) {
        host::REALUnlockString(f->linkURL);
        f->linkURL = 0;
    }
    if (f->rootURL) {
        host::REALUnlockString(f->rootURL);
        f->rootURL = 0;
    }
    if (f->file) {
        host::REALUnlockObject(f->file);
        f->file = 0;
    }
}

#define REQUEST_FIELD(name, type, flags, setter, field) \
    {0, name, type, flags, QRV_DIRECT, setter, offsetof(PageRequestFields, field), 0, 0, 0}

PropertyEntry pageRequestProperties[] = {
    REQUEST_FIELD("RootURL", "String", 2, 0, rootURL),
    REQUEST_FIELD("LinkURL", "String", 2, 0, linkURL),
    REQUEST_FIELD("File", "Folderitem", 2, QRV_DIRECT, file),
    REQUEST_FIELD("URLSourceType", "Integer", 2, 0, urlSourceType),
    REQUEST_FIELD("DisplayFile", "boolean", 0, QRV_DIRECT, displayFile),
};
MethodEntry pageRequestMethods[] = {QRV_METHOD(pageRequestClose, "Close")};

// HistoryQRV: no history is kept.
MethodEntry historyMethods[] = {
    QRV_EMPTY_METHOD("AddToHistory(url as string,title as string)"),
    QRV_EMPTY_METHOD("InHistory(url as string) as boolean"),
    QRV_EMPTY_METHOD("CanGoBack as boolean"),
    QRV_EMPTY_METHOD("CanGoForward as boolean"),
    QRV_EMPTY_METHOD("CanGoHome as boolean"),
    QRV_EMPTY_METHOD("GoBack as string"),
    QRV_EMPTY_METHOD("GoForward as string"),
    QRV_EMPTY_METHOD("GoHome as string"),
    QRV_EMPTY_METHOD("Close"),
};

// HTMLViewerQRV
struct ViewerFields {
    int32_t scrollbarH;         // 0 "On", 1 "Off", 2 "Auto"
    int32_t scrollbarV;
    HostBool drawBorder;
    HostBool growboxCutOut;
    HostBool callNewURL;
    HostBool callWasURLVisited;
    HostBool callURLtoFile;
    uint8_t reserved[35];
};
static_assert(offsetof(ViewerFields, drawBorder) == 8 && offsetof(ViewerFields, callNewURL) == 10 &&
                  offsetof(ViewerFields, callURLtoFile) == 12 && sizeof(ViewerFields) == 48,
              "viewer layout");

const int32_t SCROLLBAR_AUTO = 2;

ViewerFields *viewer(HostObject control) { return QRV_DATA(ViewerFields, viewerControl, control); }

// The settings are stored unchecked; nothing is shown or hidden by them.
void setScrollbarH(HostObject c, uint32_t, int32_t v) { viewer(c)->scrollbarH = v; }
void setScrollbarV(HostObject c, uint32_t, int32_t v) { viewer(c)->scrollbarV = v; }
void setDrawBorder(HostObject c, uint32_t, HostBool v) { viewer(c)->drawBorder = v; }
void setGrowboxCutOut(HostObject c, uint32_t, HostBool v) { viewer(c)->growboxCutOut = v; }
void setCallWasURLVisited(HostObject c, uint32_t, HostBool v) { viewer(c)->callWasURLVisited = v; }
void setCallNewURL(HostObject c, uint32_t, HostBool v) { viewer(c)->callNewURL = v; }
void setCallURLtoFile(HostObject c, uint32_t, HostBool v) { viewer(c)->callURLtoFile = v; }

int32_t drawInto(HostObject, HostObject, int32_t, int32_t, int32_t, int32_t) { return -1; }

const char *const scrollbarSettings[] = {"On", "Off", "Auto"};

#define STORED(group, name, type, flags, setter, field, enums, nenums) \
    {group, name, type, flags, QRV_DIRECT, (void *)(setter), offsetof(ViewerFields, field), 0, nenums, enums}
#define ANSWERS_EMPTY(group, name, type) {group, name, type, 2, QRV_EMPTY_FOR_TYPE(type), 0, 0, 0, 0, 0}

PropertyEntry viewerProperties[] = {
    STORED("Appearance", "ScollbarH", "Integer", 1, setScrollbarH, scrollbarH, scrollbarSettings, 3),
    STORED("Appearance", "ScollbarV", "Integer", 1, setScrollbarV, scrollbarV, scrollbarSettings, 3),
    STORED("Appearance", "Drawborder", "Boolean", 1, setDrawBorder, drawBorder, 0, 0),
    STORED("Appearance", "GrowboxCutOut", "Boolean", 1, setGrowboxCutOut, growboxCutOut, 0, 0),
    ANSWERS_EMPTY("HTMLViewer", "BaseURL", "String"),
    ANSWERS_EMPTY("HTMLViewer", "RootURL", "String"),
    ANSWERS_EMPTY("HTMLViewer", "HTMLURL", "String"),
    ANSWERS_EMPTY("HTMLViewer", "Title", "String"),
    ANSWERS_EMPTY("HTMLViewer", "HTMLFile", "Folderitem"),
    ANSWERS_EMPTY("Appearance", "BestWidth", "Integer"),
    ANSWERS_EMPTY("Appearance", "BestHeight", "Integer"),
    STORED("Events", "CallWasURLVisited", "Boolean", 0, setCallWasURLVisited, callWasURLVisited, 0, 0),
    STORED("Events", "CallNewURL", "Boolean", 0, setCallNewURL, callNewURL, 0, 0),
    STORED("Events", "CallURLtoFile", "Boolean", 0, setCallURLtoFile, callURLtoFile, 0, 0),
};

MethodEntry viewerMethods[] = {
    QRV_EMPTY_METHOD("ScrollTo(x as integer,y as integer)"),
    QRV_EMPTY_METHOD("GoToFile(file as folderitem,addtohistory as boolean)"),
    QRV_EMPTY_METHOD("GoToURL(url as string,addtohistory as boolean)"),
    QRV_EMPTY_METHOD("GoToAnchor(anchor as string)"),
    QRV_EMPTY_METHOD("GoToString(htmldata as string,addtohistory as boolean)"),
    QRV_METHOD(drawInto, "DrawInto(g as graphics, x as integer, y as integer, width as integer, height as integer) as integer"),
};

EventEntry viewerEvents[] = {
    {"Opened", 0},
    {"Closed", 0},
    {"WasURLVisited(URL as string) as boolean", 0},
    {"NewURL(url as string,targetframe as string,addhistory as boolean)", 0},
    {"URLtoFile(request as PageRequestQRV)", 0},
    {"GotFocus", 0},
    {"LostFocus", 0},
};
enum { EVENT_OPENED = 0 };

// Only the scroll-bar settings start away from zero.
void construct(HostObject control)
{
    viewer(control)->scrollbarH = SCROLLBAR_AUTO;
    viewer(control)->scrollbarV = SCROLLBAR_AUTO;
}

void opened(HostObject control) { qrvRaiseEvent(control, viewerEvents[EVENT_OPENED]); }

ControlBehaviour viewerBehaviour = {{
    (void *)construct,             // 0 constructor
    QRV_IGNORE,                    // 1
    (void *)qrvRedrawPlaceholder,  // 2 redraw
    0, 0, 0,                       // 3-5
    QRV_IGNORE,                    // 6
    QRV_IGNORE,                    // 7
    0,                             // 8
    (void *)opened,                // 9 open
    0, 0, 0, 0, 0, 0, 0, 0,        // 10-17
    QRV_IGNORE,                    // 18
    0, 0, 0, 0, 0, 0, 0, 0, 0,     // 19-27
}};

ControlDefinition viewerControl = {
    QRV_INTERFACE_VERSION, "HTMLViewerQRV", sizeof(ViewerFields), 0x3B, {20004, 20005}, 200, 200,
    viewerProperties, QRV_COUNT(viewerProperties), viewerMethods, QRV_COUNT(viewerMethods),
    viewerEvents, QRV_COUNT(viewerEvents), &viewerBehaviour, 0, {0, 0, 0, 0, 0, 0, 0},
};

ClassDefinition pageRequestClass = QRV_CLASS("PageRequestQRV", 0, sizeof(PageRequestFields), 0, pageRequestClose,
                                             pageRequestProperties, QRV_COUNT(pageRequestProperties),
                                             pageRequestMethods, QRV_COUNT(pageRequestMethods), 0, 0);
ClassDefinition historyClass = QRV_CLASS("HistoryQRV", 0, 4, QRV_IGNORE, QRV_IGNORE, 0, 0, historyMethods,
                                         QRV_COUNT(historyMethods), 0, 0);

MethodEntry globals[] = {
    QRV_EMPTY_METHOD("HTMLAvailableQRV as Boolean"),
    QRV_EMPTY_METHOD("HTMLVersionQRV as Integer"),
    QRV_EMPTY_METHOD("HTMLUtilCreateFullURLQRV(root as string,link as string) as string"),
    QRV_EMPTY_METHOD("HTMLUtilFileFromURLQRV(root as string,link as string) as folderitem"),
    QRV_EMPTY_METHOD("HTMLUtilURLFromFileQRV(file as folderitem) as string"),
};

}

void qrvRegisterPlugin(void)
{
    qrvRegisterClass(&pageRequestClass);
    qrvRegisterClass(&historyClass);
    qrvRegisterControl(&viewerControl);
    qrvRegisterMethods(globals, QRV_COUNT(globals));
}
