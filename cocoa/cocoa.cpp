// QRVCocoa: the application and web-browser class family of another operating system, so
// that programs written for it compile and run here.
//
// Every host gets the five application classes. Hosts from version 3.5 on also get the
// thirteen web classes, the web control WebkitQRV and two global methods; older hosts,
// hosts without a version and versions that do not compare get none of these. On this
// platform the members keep their plain fields and otherwise answer empty (false, 0, 0.0,
// nil or black); the few with behaviour of their own are described beside their tables.
//
//   WebURLRequestWithURL(url)                         nil
//   WebURLRequestWithURL(url, CachePolicy, Timeout)   nil
#include "cocoa/cocoa.h"
#include "framework/empty.h"
#include "framework/plugin.h"

namespace {

const double WEB_FROM_VERSION = 3.5;

ClassDefinition *const everyHost[] = {
    &cocoaMenuItemClass, &cocoaMenuClass, &cocoaStatusItemClass, &cocoaColorPanelClass, &cocoaSpellCheckingClass,
};

ClassDefinition *const webClasses[] = {
    &webURLRequestClass, &webMutableURLRequestClass, &webPreferencesClass, &webViewClass,
    &webDataSourceClass, &webFrameClass, &webHistoryItemClass, &webHistoryClass,
    &webWindowClass, &webUIDelegateClass, &webPolicyDelegateClass, &webResourceLoadDelegateClass,
    &webBackForwardListClass,
};

MethodEntry webGlobals[] = {
    QRV_EMPTY_METHOD("WebURLRequestWithURL(url as CFURLQRV) as WebURLRequestQRV"),
    QRV_EMPTY_METHOD("WebURLRequestWithURL(url as CFURLQRV, CachePolicy as integer, Timeout as double) as WebURLRequestQRV"),
};

}

void qrvRegisterPlugin(void)
{
    for (ClassDefinition *d : everyHost)
        qrvRegisterClass(d);
    // A version that is not a number fails this comparison too.
    if (!(qrvKeptHostVersion() >= WEB_FROM_VERSION))
        return;
    for (ClassDefinition *d : webClasses)
        qrvRegisterClass(d);
    qrvRegisterControl(&webkitControl);
    qrvRegisterMethods(webGlobals, QRV_COUNT(webGlobals));
}
