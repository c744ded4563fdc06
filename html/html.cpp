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
#include "cocoa/placeholder.h"
#include "framework/empty.h"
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

// Fields the host reads itself; the assignable ones it also writes itself.
#define REQUEST_FIELD(name_, type_, flags_, set, field) \
    {.name = (name_), .type = (type_), .flags = (flags_), .getter = QRV_DIRECT, .setter = (set), \
     .parameter = offsetof(PageRequestFields, field)}

PropertyEntry pageRequestProperties[] = {
    REQUEST_FIELD("RootURL", "String", 2, 0, rootURL),
    REQUEST_FIELD("LinkURL", "String", 2, 0, linkURL),
    REQUEST_FIELD("File", "Folderitem", 2, QRV_DIRECT, file),
    REQUEST_FIELD("URLSourceType", "Integer", 2, 0, urlSourceType),
    REQUEST_FIELD("DisplayFile", "boolean", 0, QRV_DIRECT, displayFile),
};
MethodEntry pageRequestMethods[] = {QRV_METHOD(pageRequestClose, "Close")};

ClassDefinition pageRequestClass = {
    .name = "PageRequestQRV",
    .dataSize = sizeof(PageRequestFields),
    .destructor = (void *)pageRequestClose,
    QRV_PROPERTIES(pageRequestProperties),
    QRV_METHODS(pageRequestMethods),
};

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

// Four bytes of instance data that nothing reads; constructing and destroying do nothing.
ClassDefinition historyClass = {
    .name = "HistoryQRV",
    .dataSize = 4,
    .constructor = QRV_IGNORE,
    .destructor = QRV_IGNORE,
    QRV_METHODS(historyMethods),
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

// Settings the host reads from their fields and assigns through a setter routine, and
// read-only properties that answer empty. Group and flag word as the host expects them.
#define STORED(group_, name_, type_, flags_, set, field) \
    {.group = (group_), .name = (name_), .type = (type_), .flags = (flags_), .getter = QRV_DIRECT, \
     .setter = (void *)(set), .parameter = offsetof(ViewerFields, field)}
#define STORED_CHOICE(group_, name_, type_, flags_, set, field, choices) \
    {.group = (group_), .name = (name_), .type = (type_), .flags = (flags_), .getter = QRV_DIRECT, \
     .setter = (void *)(set), .parameter = offsetof(ViewerFields, field), .enumCount = QRV_COUNT(choices), \
     .enumNames = (choices)}
#define ANSWERS_EMPTY(group_, name_, type_) \
    {.group = (group_), .name = (name_), .type = (type_), .flags = 2, .getter = QRV_EMPTY_FOR_TYPE(type_)}

PropertyEntry viewerProperties[] = {
    STORED_CHOICE("Appearance", "ScollbarH", "Integer", 1, setScrollbarH, scrollbarH, scrollbarSettings),
    STORED_CHOICE("Appearance", "ScollbarV", "Integer", 1, setScrollbarV, scrollbarV, scrollbarSettings),
    STORED("Appearance", "Drawborder", "Boolean", 1, setDrawBorder, drawBorder),
    STORED("Appearance", "GrowboxCutOut", "Boolean", 1, setGrowboxCutOut, growboxCutOut),
    ANSWERS_EMPTY("HTMLViewer", "BaseURL", "String"),
    ANSWERS_EMPTY("HTMLViewer", "RootURL", "String"),
    ANSWERS_EMPTY("HTMLViewer", "HTMLURL", "String"),
    ANSWERS_EMPTY("HTMLViewer", "Title", "String"),
    ANSWERS_EMPTY("HTMLViewer", "HTMLFile", "Folderitem"),
    ANSWERS_EMPTY("Appearance", "BestWidth", "Integer"),
    ANSWERS_EMPTY("Appearance", "BestHeight", "Integer"),
    STORED("Events", "CallWasURLVisited", "Boolean", 0, setCallWasURLVisited, callWasURLVisited),
    STORED("Events", "CallNewURL", "Boolean", 0, setCallNewURL, callNewURL),
    STORED("Events", "CallURLtoFile", "Boolean", 0, setCallURLtoFile, callURLtoFile),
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
    QRV_EVENT("Opened"),
    QRV_EVENT("Closed"),
    QRV_EVENT("WasURLVisited(URL as string) as boolean"),
    QRV_EVENT("NewURL(url as string,targetframe as string,addhistory as boolean)"),
    QRV_EVENT("URLtoFile(request as PageRequestQRV)"),
    QRV_EVENT("GotFocus"),
    QRV_EVENT("LostFocus"),
};
enum { EVENT_OPENED = 0 };

// Only the scroll-bar settings start away from zero.
void construct(HostObject control)
{
    viewer(control)->scrollbarH = SCROLLBAR_AUTO;
    viewer(control)->scrollbarV = SCROLLBAR_AUTO;
}

void opened(HostObject control) { qrvRaiseEvent(control, viewerEvents[EVENT_OPENED]); }

// Slots 1, 6, 7 and 18 do nothing; no slot reacts to closing.
ControlBehaviour viewerBehaviour = {
    .constructor = (void *)construct,
    .slot1 = QRV_IGNORE,
    .redraw = (void *)qrvRedrawPlaceholder,
    .slot6 = QRV_IGNORE,
    .slot7 = QRV_IGNORE,
    .open = (void *)opened,
    .slot18 = QRV_IGNORE,
};

// The host's flag word for this control and its two icon resources, which the host
// resolves (the library carries no resources).
const uint32_t VIEWER_FLAGS = 0x3B;
const uint32_t VIEWER_ICON = 20004;  // and VIEWER_ICON + 1
const uint32_t VIEWER_SIDE = 200;    // default width and height

ControlDefinition viewerControl = {
    .name = "HTMLViewerQRV",
    .dataSize = sizeof(ViewerFields),
    .flags = VIEWER_FLAGS,
    .resourceIds = {VIEWER_ICON, VIEWER_ICON + 1},
    .defaultWidth = VIEWER_SIDE,
    .defaultHeight = VIEWER_SIDE,
    QRV_PROPERTIES(viewerProperties),
    QRV_METHODS(viewerMethods),
    QRV_EVENTS(viewerEvents),
    .behaviour = &viewerBehaviour,
};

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
