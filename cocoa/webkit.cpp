// The thirteen web classes of QRVCocoa, registered only with hosts from version 3.5 on.
//
// There is no web engine on this platform. The classes keep their handles, flags and the
// web-view references as plain fields that the host reads and writes itself, and answer
// everything else empty. What does run:
//   - WebViewQRV.Create fails with -1;
//   - WebWindowQRV.Create and its geometry and title members, read or assigned, report
//     failure by setting Lasterror to -1; its other members leave Lasterror alone;
//   - the history and back-forward Close routines clear Handle and Release (they are also
//     the classes' destructors), and WebHistoryItemQRV.Create clears them and fails;
//   - a WebView reference still stored in a web window or a delegate is dropped when the
//     object goes, so the view it names is not kept alive for ever.
#include "cocoa/cocoa.h"
#include "framework/empty.h"
#include "framework/host_entries.h"

#include <stddef.h>
#include <string.h>

namespace {

#define HANDLE_PROPERTIES QRV_PROP_DIRECT("Handle", "Integer", 0), QRV_PROP_DIRECT("Release", "Boolean", 4)

struct HandleFields {
    int32_t handle;
    HostBool release;
};

struct WebViewFields {
    int32_t controlHandle;
    int32_t viewHandle;
    HostBool release;
    uint8_t reserved[15];
    int32_t lastError;
};
static_assert(offsetof(WebViewFields, viewHandle) == 4 && offsetof(WebViewFields, release) == 8 &&
                  offsetof(WebViewFields, lastError) == 24 && sizeof(WebViewFields) == 28,
              "web view layout");

struct WebWindowFields {
    HostObject webView;
    int32_t reserved1;
    int32_t windowHandle;
    int32_t reserved2;
    int32_t controlHandle;
    int32_t lastError;
    int32_t windowClass;
};
static_assert(offsetof(WebWindowFields, windowHandle) == 8 && offsetof(WebWindowFields, controlHandle) == 16 &&
                  offsetof(WebWindowFields, lastError) == 20 && offsetof(WebWindowFields, windowClass) == 24 &&
                  sizeof(WebWindowFields) == 28,
              "web window layout");

// The delegates hold Handle and Release, one reserved byte, and the WebView reference in
// bytes 6 to 9, unaligned; it is only ever copied bytewise.
const uint32_t DELEGATE_SIZE = 10;
const uint32_t DELEGATE_WEBVIEW = 6;

const int32_t FAILED = -1;

// Clears Handle and Release of the object as seen by `definition`, and nothing else.
void clearHandle(const ClassDefinition &definition, HostObject self)
{
    HandleFields *f = QRV_DATA(HandleFields, definition, self);
    f->handle = 0;
    f->release = 0;
}

// Drops the reference held in an object field at `offset` and sets the field to nil.
void dropStoredObject(const ClassDefinition &definition, HostObject self, uint32_t offset)
{
    unsigned char *field = QRV_DATA(unsigned char, definition, self) + offset;
    HostObject stored;
    memcpy(&stored, field, sizeof stored);
    if (stored) {
        host::REALUnlockObject(stored);
        stored = 0;
        memcpy(field, &stored, sizeof stored);
    }
}

void historyItemClose(HostObject self) { clearHandle(webHistoryItemClass, self); }
HostBool historyItemCreate(HostObject self, HostObject, HostObject, double)
{
    clearHandle(webHistoryItemClass, self);
    return 0;
}
void historyClose(HostObject self) { clearHandle(webHistoryClass, self); }
void backForwardListClose(HostObject self) { clearHandle(webBackForwardListClass, self); }

int32_t webViewCreate(HostObject) { return FAILED; }

WebWindowFields *webWindow(HostObject self) { return QRV_DATA(WebWindowFields, webWindowClass, self); }
void webWindowCreate(HostObject self, HostObject, int32_t, int32_t, int32_t, int32_t)
{
    webWindow(self)->lastError = FAILED;
}
int32_t webWindowGeometry(HostObject self)
{
    webWindow(self)->lastError = FAILED;
    return 0;
}
void webWindowSetGeometry(HostObject self, int32_t) { webWindow(self)->lastError = FAILED; }
HostObject webWindowTitle(HostObject self)
{
    webWindow(self)->lastError = FAILED;
    return 0;
}
void webWindowSetTitle(HostObject self, HostObject) { webWindow(self)->lastError = FAILED; }
void webWindowDestructor(HostObject self) { dropStoredObject(webWindowClass, self, offsetof(WebWindowFields, webView)); }

void uiDelegateDestructor(HostObject self) { dropStoredObject(webUIDelegateClass, self, DELEGATE_WEBVIEW); }
void policyDelegateDestructor(HostObject self) { dropStoredObject(webPolicyDelegateClass, self, DELEGATE_WEBVIEW); }
void resourceLoadDelegateDestructor(HostObject self)
{
    dropStoredObject(webResourceLoadDelegateClass, self, DELEGATE_WEBVIEW);
}

// WebURLRequestQRV
PropertyEntry urlRequestProperties[] = {HANDLE_PROPERTIES};
MethodEntry urlRequestMethods[] = {
    QRV_EMPTY_METHOD("HTTPMethod as CFStringQRV"),
    QRV_EMPTY_METHOD("AllHTTPHeaderFields as CFDictionaryQRV"),
    QRV_EMPTY_METHOD("ValueForHTTPHeaderField(field as CFStringQRV) as CFStringQRV"),
    QRV_EMPTY_METHOD("HTTPBody as CFBinaryDataQRV"),
    QRV_EMPTY_METHOD("URL as CFURLQRV"),
    QRV_EMPTY_METHOD("CachePolicy as integer"),
    QRV_EMPTY_METHOD("TimeoutInterval as double"),
    QRV_EMPTY_METHOD("Close"),
};

// WebMutableURLRequestQRV
MethodEntry mutableURLRequestMethods[] = {
    QRV_EMPTY_METHOD("SetURL(url as CFURLQRV)"),
    QRV_EMPTY_METHOD("SetCachePolicy(policy as integer)"),
    QRV_EMPTY_METHOD("SetTimeoutInterval(seconds as double)"),
    QRV_EMPTY_METHOD("SetHTTPMethod(httpmethod as CFStringQRV)"),
    QRV_EMPTY_METHOD("SetAllHTTPHeaderFields(values as CFDictionaryQRV)"),
    QRV_EMPTY_METHOD("SetValue(field as CFStringQRV, value as CFStringQRV)"),
    QRV_EMPTY_METHOD("AddValue(field as CFStringQRV, value as CFStringQRV)"),
    QRV_EMPTY_METHOD("SetHTTPBody(body as CFBinaryDataQRV)"),
};

// WebPreferencesQRV
PropertyEntry preferencesProperties[] = {HANDLE_PROPERTIES};
MethodEntry preferencesMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Identifier as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("StandardFontFamily as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("FixedFontFamily as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("SerifFontFamily as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("SansSerifFontFamily as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("CursiveFontFamily as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("FantasyFontFamily as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("DefaultFontSize as integer"),
    QRV_EMPTY_METHOD_SET("DefaultFixedFontSize as integer"),
    QRV_EMPTY_METHOD_SET("MinimumFontSize as integer"),
    QRV_EMPTY_METHOD_SET("UserStyleSheetEnabled as boolean"),
    QRV_EMPTY_METHOD_SET("DefaultTextEncodingName as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("UserStyleSheetLocation as CFURLQRV"),
    QRV_EMPTY_METHOD_SET("JavaScriptCanOpenWindowsAutomatically as boolean"),
    QRV_EMPTY_METHOD_SET("PlugInsEnabled as boolean"),
    QRV_EMPTY_METHOD_SET("JavaScriptEnabled as boolean"),
    QRV_EMPTY_METHOD_SET("JavaEnabled as boolean"),
    QRV_EMPTY_METHOD_SET("AllowsAnimatedImageLooping as boolean"),
    QRV_EMPTY_METHOD_SET("LoadsImagesAutomatically as boolean"),
    QRV_EMPTY_METHOD_SET("Autosaves as boolean"),
};

// WebViewQRV
PropertyEntry webViewProperties[] = {
    QRV_PROP_DIRECT("ViewHandle", "Integer", offsetof(WebViewFields, viewHandle)),
    QRV_PROP_DIRECT("ControlHandle", "Integer", offsetof(WebViewFields, controlHandle)),
    QRV_PROP_DIRECT("Release", "Boolean", offsetof(WebViewFields, release)),
    QRV_EMPTY_PROP_RO("Available", "Boolean"),
    QRV_PROP_DIRECT("Lasterror", "Integer", offsetof(WebViewFields, lastError)),
};
MethodEntry webViewMethods[] = {
    QRV_EMPTY_METHOD("RenderPDF as CFBinaryDataQRV"),
    QRV_EMPTY_METHOD("RenderEPS as CFBinaryDataQRV"),
    QRV_EMPTY_METHOD("StandardPreferences as WebPreferencesQRV"),
    QRV_EMPTY_METHOD("GetPreferences(Identifier as CFStringQRV) as WebPreferencesQRV"),
    QRV_EMPTY_METHOD("MainFrame as WebFrameQRV"),
    QRV_EMPTY_METHOD("BackForwardList as WebBackForwardListQRV"),
    QRV_EMPTY_METHOD("Close"),
    QRV_METHOD(webViewCreate, "Create as integer"),
    QRV_EMPTY_METHOD("MaintainsBackForwardList(flag as boolean)"),
    QRV_EMPTY_METHOD("EstimatedProgress as double"),
    QRV_EMPTY_METHOD("GoBack as boolean"),
    QRV_EMPTY_METHOD("FixHandle"),
    QRV_EMPTY_METHOD("GoForward as boolean"),
    QRV_EMPTY_METHOD("SearchFor(text as CFStringQRV, forward as boolean, caseSensitive as boolean, wrap as boolean) as boolean"),
    QRV_EMPTY_METHOD("EvaluateJavaScriptFromString(script as CFStringQRV) as CFStringQRV"),
    QRV_EMPTY_METHOD("UserAgentForURL(url as CFURLQRV) as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("PreferencesIdentifier as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("Preferences as WebPreferencesQRV"),
    QRV_EMPTY_METHOD_SET("TextSizeMultiplier as single"),
    QRV_EMPTY_METHOD_SET("ApplicationNameForUserAgent as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("CustomUserAgent as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("CustomTextEncodingName as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("GroupName as CFStringQRV"),
    QRV_EMPTY_METHOD("SupportsTextEncoding as boolean"),
    QRV_EMPTY_METHOD_SET("DrawsBackground as boolean"),
    QRV_EMPTY_METHOD("CanShowMIMEType(mimetype as CFStringQRV) as boolean"),
    QRV_EMPTY_METHOD("CanShowMIMETypeAsHTML(mimetype as CFStringQRV) as boolean"),
    QRV_EMPTY_METHOD("GoToBackForwardItem(WebHistoryItem as integer) as boolean"),
    QRV_EMPTY_METHOD_SET("WebUIDelegate as WebUIDelegateQRV"),
    QRV_EMPTY_METHOD_SET("WebPolicyDelegate as WebPolicyDelegateQRV"),
    QRV_EMPTY_METHOD_SET("WebResourceLoadDelegate as WebResourceLoadDelegateQRV"),
};

// WebDataSourceQRV
PropertyEntry dataSourceProperties[] = {HANDLE_PROPERTIES};
MethodEntry dataSourceMethods[] = {
    QRV_EMPTY_METHOD("PageTitle as CFStringQRV"),
    QRV_EMPTY_METHOD("IsLoading as Boolean"),
    QRV_EMPTY_METHOD("TextEncodingName as CFStringQRV"),
    QRV_EMPTY_METHOD("Response as integer"),
    QRV_EMPTY_METHOD("Request as WebMutableURLRequestQRV"),
    QRV_EMPTY_METHOD("InitialRequest as WebURLRequestQRV"),
    QRV_EMPTY_METHOD("WebFrame as WebFrameQRV"),
    QRV_EMPTY_METHOD("Representation as integer"),
    QRV_EMPTY_METHOD("Data as CFBinaryDataQRV"),
    QRV_EMPTY_METHOD("Close"),
};

// WebFrameQRV
PropertyEntry frameProperties[] = {HANDLE_PROPERTIES};
MethodEntry frameMethods[] = {
    QRV_EMPTY_METHOD("ChildFrames as CFArrayQRV"),
    QRV_EMPTY_METHOD("ParentFrame as WebFrameQRV"),
    QRV_EMPTY_METHOD("FindFrameNamed(name as CFStringQRV) as WebFrameQRV"),
    QRV_EMPTY_METHOD("ProvisionalDataSource as WebDataSourceQRV"),
    QRV_EMPTY_METHOD("Reload"),
    QRV_EMPTY_METHOD("DataSource as WebDataSourceQRV"),
    QRV_EMPTY_METHOD("StopLoading"),
    QRV_EMPTY_METHOD("LoadHTMLString(html as CFStringQRV, url as CFURLQRV)"),
    QRV_EMPTY_METHOD("LoadData(data as CFBinaryDataQRV, mimetype as CFStringQRV, textencoding as CFStringQRV, baseurl as CFURLQRV)"),
    QRV_EMPTY_METHOD("LoadRequest(request as integer)"),
    QRV_EMPTY_METHOD("LoadRequestURL(url as CFURLQRV)"),
    QRV_EMPTY_METHOD("FrameView as integer"),
    QRV_EMPTY_METHOD("WebView as integer"),
    QRV_EMPTY_METHOD("FrameName as CFStringQRV"),
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("Bounds as CGRectQRV"),
    QRV_EMPTY_METHOD("VisibleRect as CGRectQRV"),
};

// WebHistoryItemQRV
PropertyEntry historyItemProperties[] = {HANDLE_PROPERTIES};
MethodEntry historyItemMethods[] = {
    QRV_EMPTY_METHOD("OriginalURLString as CFStringQRV"),
    QRV_EMPTY_METHOD("URLString as CFStringQRV"),
    QRV_EMPTY_METHOD("Title as CFStringQRV"),
    QRV_EMPTY_METHOD("LastVisitedTimeInterval as double"),
    QRV_EMPTY_METHOD_SET("AlternateTitle as CFStringQRV"),
    QRV_METHOD(historyItemClose, "Close"),
    QRV_METHOD(historyItemCreate, "Create(URL as CFStringQRV, Title as CFStringQRV, Time as double) as boolean"),
};

// WebHistoryQRV
PropertyEntry historyProperties[] = {HANDLE_PROPERTIES};
MethodEntry historyMethods[] = {
    QRV_METHOD(historyClose, "Close"),
    QRV_EMPTY_METHOD("RemoveAllItems"),
    QRV_EMPTY_METHOD("ItemForURL(url as CFURLQRV) as WebHistoryItemQRV"),
    QRV_EMPTY_METHOD("RemoveItems(items as CFArrayQRV)"),
    QRV_EMPTY_METHOD("AddItems(items as CFArrayQRV)"),
};

// WebWindowQRV
PropertyEntry webWindowProperties[] = {
    QRV_PROP_DIRECT("WindowHandle", "Integer", offsetof(WebWindowFields, windowHandle)),
    QRV_PROP_DIRECT("WindowClass", "Integer", offsetof(WebWindowFields, windowClass)),
    QRV_PROP_DIRECT("ControlHandle", "Integer", offsetof(WebWindowFields, controlHandle)),
    QRV_PROP_DIRECT("Lasterror", "Integer", offsetof(WebWindowFields, lastError)),
    QRV_PROP_DIRECT("WebView", "WebViewQRV", offsetof(WebWindowFields, webView)),
};
MethodEntry webWindowMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_METHOD(webWindowCreate, "Create(view as WebViewQRV, left as integer, top as integer, width as integer, height as integer)"),
    QRV_METHOD_SET(webWindowGeometry, webWindowSetGeometry, "left as integer"),
    QRV_METHOD_SET(webWindowGeometry, webWindowSetGeometry, "top as integer"),
    QRV_METHOD_SET(webWindowGeometry, webWindowSetGeometry, "width as integer"),
    QRV_METHOD_SET(webWindowGeometry, webWindowSetGeometry, "height as integer"),
    QRV_METHOD_SET(webWindowTitle, webWindowSetTitle, "Title as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("visible as boolean"),
    QRV_EMPTY_METHOD_SET("IgnoreClicks as Boolean"),
    QRV_EMPTY_METHOD_SET("HideOnSuspend as Boolean"),
    QRV_EMPTY_METHOD_SET("HideOnFullScreen as Boolean"),
    QRV_EMPTY_METHOD_SET("LiveResize as Boolean"),
};
EventEntry webWindowEvents[] = {QRV_EVENT("Closed"), QRV_EVENT("Open"), QRV_EVENT("BoundsChanged")};

// The three delegates
#define DELEGATE_PROPERTIES HANDLE_PROPERTIES, QRV_PROP_DIRECT("WebView", "WebViewQRV", DELEGATE_WEBVIEW)

PropertyEntry uiDelegateProperties[] = {DELEGATE_PROPERTIES};
MethodEntry uiDelegateMethods[] = {QRV_EMPTY_METHOD("Close")};
EventEntry uiDelegateEvents[] = {
    QRV_EVENT("CreateWebViewWithRequest(webview as WebViewQRV, request as WebURLRequestQRV) as WebViewQRV"),
    QRV_EVENT("Show(webview as WebViewQRV)"),
    QRV_EVENT("Closed(webview as WebViewQRV)"),
    QRV_EVENT("Focus(webview as WebViewQRV)"),
    QRV_EVENT("Unfocus(webview as WebViewQRV)"),
    QRV_EVENT("SetStatusText(webview as WebViewQRV, text as CFStringQRV)"),
    QRV_EVENT("GetStatusText(webview as WebViewQRV) as CFStringQRV"),
    QRV_EVENT("AreToolbarsVisible(webview as WebViewQRV) as boolean"),
    QRV_EVENT("SetToolbarsVisible(webview as WebViewQRV, visible as boolean)"),
    QRV_EVENT("IsStatusBarVisible(webview as WebViewQRV) as boolean"),
    QRV_EVENT("SetStatusBarVisible(webview as WebViewQRV, visible as boolean)"),
    QRV_EVENT("IsResizable(webview as WebViewQRV) as boolean"),
    QRV_EVENT("SetResizable(webview as WebViewQRV, resizeable as boolean)"),
    QRV_EVENT("SetFrame(webview as WebViewQRV, frame as CGRectQRV)"),
    QRV_EVENT("GetFrame(webview as WebViewQRV) as CGRectQRV"),
    QRV_EVENT("SetContentRect(webview as WebViewQRV, frame as CGRectQRV)"),
    QRV_EVENT("GetContentRect(webview as WebViewQRV) as CGRectQRV"),
    QRV_EVENT("RunJavaScriptAlertPanelWithMessage(webview as WebViewQRV, message as CFStringQRV)"),
    QRV_EVENT("RunJavaScriptConfirmPanelWithMessage(webview as WebViewQRV, message as CFStringQRV) as boolean"),
    QRV_EVENT("RunJavaScriptTextInputPanelWithPrompt(webview as WebViewQRV, prompt as CFStringQRV, defaultText as CFStringQRV) as CFStringQRV"),
    QRV_EVENT("MouseDidMoveOverElement(webview as WebViewQRV, elementInformation as CFDictionaryQRV, modifierFlags as integer)"),
    QRV_EVENT("ContextMenuItemsForElement(webview as WebViewQRV, element as CFDictionaryQRV, defaultMenuItems as CFArrayQRV) as CFArrayQRV"),
};

PropertyEntry policyDelegateProperties[] = {
    DELEGATE_PROPERTIES,
    QRV_EMPTY_PROP_RO("WebActionNavigationTypeKey", "CFStringQRV"),
    QRV_EMPTY_PROP_RO("WebActionElementKey", "CFStringQRV"),
    QRV_EMPTY_PROP_RO("WebActionButtonKey", "CFStringQRV"),
    QRV_EMPTY_PROP_RO("WebActionModifierFlagsKey", "CFStringQRV"),
    QRV_EMPTY_PROP_RO("WebActionOriginalURLKey", "CFStringQRV"),
};
MethodEntry policyDelegateMethods[] = {QRV_EMPTY_METHOD("Close")};
EventEntry policyDelegateEvents[] = {
    QRV_EVENT("DecidePolicyForNavigationAction(actionInformation as CFDictionaryQRV, Request as WebURLRequestQRV, frame as WebFrameQRV) as integer"),
    QRV_EVENT("DecidePolicyForNewWindowAction(actionInformation as CFDictionaryQRV, Request as WebURLRequestQRV, frame as WebFrameQRV) as integer"),
    QRV_EVENT("DecidePolicyForMIMEType(type as CFStringQRV, Request as WebURLRequestQRV, frame as WebFrameQRV) as integer"),
    QRV_EVENT("UnableToImplementPolicyWithError(errorCode as integer, localizedDescription as CFStringQRV, frame as WebFrameQRV)"),
};

PropertyEntry resourceLoadDelegateProperties[] = {DELEGATE_PROPERTIES};
MethodEntry resourceLoadDelegateMethods[] = {QRV_EMPTY_METHOD("Close")};
EventEntry resourceLoadDelegateEvents[] = {
    QRV_EVENT("IdentifierForInitialRequest(request as WebURLRequestQRV, dataSource as WebDataSourceQRV) as CFObjectQRV"),
    QRV_EVENT("WillSendRequest(ID as CFObjectQRV, request as WebURLRequestQRV, redirectResponse as integer, dataSource as WebDataSourceQRV) as WebURLRequestQRV"),
    QRV_EVENT("DidReceiveResponse(ID as CFObjectQRV, responehandle as integer, dataSource as WebDataSourceQRV)"),
    QRV_EVENT("DidReceiveContentLength(ID as CFObjectQRV, length as integer, dataSource as WebDataSourceQRV)"),
    QRV_EVENT("DidFinishLoadingFromDataSource(ID as CFObjectQRV, dataSource as WebDataSourceQRV)"),
    QRV_EVENT("DidFailLoadingWithError(ID as CFObjectQRV, ErrorCode as integer, LocalizedErrorDescription as CFStringQRV, dataSource as WebDataSourceQRV, ErrorInfo as CFDictionaryQRV)"),
    QRV_EVENT("PlugInFailedWithError(errorCode as integer, LocalizedErrorDescription as CFStringQRV, dataSource as WebDataSourceQRV, ErrorInfo as CFDictionaryQRV)"),
};

// WebBackForwardListQRV
PropertyEntry backForwardListProperties[] = {HANDLE_PROPERTIES};
MethodEntry backForwardListMethods[] = {
    QRV_METHOD(backForwardListClose, "Close"),
    QRV_EMPTY_METHOD("addItem(item as WebHistoryItemQRV)"),
    QRV_EMPTY_METHOD("goBack"),
    QRV_EMPTY_METHOD("goForward"),
    QRV_EMPTY_METHOD("goToItem(item as WebHistoryItemQRV)"),
    QRV_EMPTY_METHOD("backItem as WebHistoryItemQRV"),
    QRV_EMPTY_METHOD("currentItem as WebHistoryItemQRV"),
    QRV_EMPTY_METHOD("forwardItem as WebHistoryItemQRV"),
    QRV_EMPTY_METHOD("backListWithLimit(limit as integer) as CFArrayQRV"),
    QRV_EMPTY_METHOD("forwardListWithLimit(limit as integer) as CFArrayQRV"),
    QRV_EMPTY_METHOD_SET("capacity as integer"),
    QRV_EMPTY_METHOD("backListCount as integer"),
    QRV_EMPTY_METHOD("forwardListCount as integer"),
    QRV_EMPTY_METHOD("containsItem(item as WebHistoryItemQRV) as boolean"),
    QRV_EMPTY_METHOD("itemAtIndex(index as integer) as WebHistoryItemQRV"),
    QRV_EMPTY_METHOD_SET("pageCacheSize as integer"),
};

}

ClassDefinition webURLRequestClass = {
    .name = "WebURLRequestQRV",
    .dataSize = 8,
    QRV_PROPERTIES(urlRequestProperties),
    QRV_METHODS(urlRequestMethods),
};

// A subclass with no fields of its own: it uses WebURLRequestQRV's.
ClassDefinition webMutableURLRequestClass = {
    .name = "WebMutableURLRequestQRV",
    .superName = "WebURLRequestQRV",
    QRV_METHODS(mutableURLRequestMethods),
};

ClassDefinition webPreferencesClass = {
    .name = "WebPreferencesQRV",
    .dataSize = 8,
    QRV_PROPERTIES(preferencesProperties),
    QRV_METHODS(preferencesMethods),
};

ClassDefinition webViewClass = {
    .name = "WebViewQRV",
    .dataSize = sizeof(WebViewFields),
    QRV_PROPERTIES(webViewProperties),
    QRV_METHODS(webViewMethods),
};

ClassDefinition webDataSourceClass = {
    .name = "WebDataSourceQRV",
    .dataSize = 8,
    QRV_PROPERTIES(dataSourceProperties),
    QRV_METHODS(dataSourceMethods),
};

ClassDefinition webFrameClass = {
    .name = "WebFrameQRV",
    .dataSize = 8,
    QRV_PROPERTIES(frameProperties),
    QRV_METHODS(frameMethods),
};

ClassDefinition webHistoryItemClass = {
    .name = "WebHistoryItemQRV",
    .dataSize = 8,
    .destructor = (void *)historyItemClose,
    QRV_PROPERTIES(historyItemProperties),
    QRV_METHODS(historyItemMethods),
};

ClassDefinition webHistoryClass = {
    .name = "WebHistoryQRV",
    .dataSize = 8,
    .destructor = (void *)historyClose,
    QRV_PROPERTIES(historyProperties),
    QRV_METHODS(historyMethods),
};

ClassDefinition webWindowClass = {
    .name = "WebWindowQRV",
    .dataSize = sizeof(WebWindowFields),
    .destructor = (void *)webWindowDestructor,
    QRV_PROPERTIES(webWindowProperties),
    QRV_METHODS(webWindowMethods),
    QRV_EVENTS(webWindowEvents),
};

ClassDefinition webUIDelegateClass = {
    .name = "WebUIDelegateQRV",
    .dataSize = DELEGATE_SIZE,
    .destructor = (void *)uiDelegateDestructor,
    QRV_PROPERTIES(uiDelegateProperties),
    QRV_METHODS(uiDelegateMethods),
    QRV_EVENTS(uiDelegateEvents),
};

ClassDefinition webPolicyDelegateClass = {
    .name = "WebPolicyDelegateQRV",
    .dataSize = DELEGATE_SIZE,
    .destructor = (void *)policyDelegateDestructor,
    QRV_PROPERTIES(policyDelegateProperties),
    QRV_METHODS(policyDelegateMethods),
    QRV_EVENTS(policyDelegateEvents),
};

ClassDefinition webResourceLoadDelegateClass = {
    .name = "WebResourceLoadDelegateQRV",
    .dataSize = DELEGATE_SIZE,
    .destructor = (void *)resourceLoadDelegateDestructor,
    QRV_PROPERTIES(resourceLoadDelegateProperties),
    QRV_METHODS(resourceLoadDelegateMethods),
    QRV_EVENTS(resourceLoadDelegateEvents),
};

ClassDefinition webBackForwardListClass = {
    .name = "WebBackForwardListQRV",
    .dataSize = 8,
    .destructor = (void *)backForwardListClose,
    QRV_PROPERTIES(backForwardListProperties),
    QRV_METHODS(backForwardListMethods),
};
