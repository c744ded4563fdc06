// QRVCocoa: the vocabulary and its version gate, the members with behaviour of their own,
// and the web control's reference and event rules.
#include "tests/sweep_support.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

using namespace qrv;

namespace {

const char *const FULL_VOCABULARY =
#include "tests/cocoa/vocabulary.inc"
    ;

Plugin &loadCocoa(Host &host) { return host.load(test::plugin("QRVCocoa")); }

unsigned char *fieldsOf(Host &host, const Ref &object)
{
    return static_cast<unsigned char *>(host.instanceData(object.get(), *host.info(object.get())->record));
}

int32_t refsOf(Host &host, const Ref &object) { return host.info(object.get())->refs; }

}

// Below 3.5, without a version, or with one that does not compare, only the five
// application classes exist; from 3.5 on everything does.
struct GateCase {
    std::optional<double> version;
    bool web;
};

class CocoaVersionGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(CocoaVersionGate, OffersTheWebGroupFrom35On)
{
    HostSettings settings;
    settings.version = GetParam().version;
    Host host(settings);
    Plugin &p = loadCocoa(host);
    std::string full = std::string(FULL_VOCABULARY).substr(1);
    std::string listed = test::vocabularyRows(p);
    if (GetParam().web) {
        EXPECT_EQ(listed, full);
    } else {
        EXPECT_EQ(listed, full.substr(0, full.find("class\tWebURLRequestQRV")));
        EXPECT_EQ(host.findRecord("WebkitQRV"), nullptr);
        EXPECT_EQ(host.findGlobal("WebURLRequestWithURL(url as CFURLQRV) as WebURLRequestQRV"), nullptr);
    }
    // The gate asks the version once and keeps it; besides that, each class and control
    // asks it afresh for its method rows.
    size_t records = 0;
    for (const Registration &r : p.order)
        records += r.record != nullptr;
    EXPECT_EQ(host.entryCalls("REALGetRBVersion"), GetParam().version ? records + 1 : 0u);
    EXPECT_CLEAN_AUDIT(host);
}

INSTANTIATE_TEST_SUITE_P(Versions, CocoaVersionGate,
                         ::testing::Values(GateCase{3.4, false}, GateCase{3.4999, false}, GateCase{3.5, true},
                                           GateCase{5.8, true}, GateCase{2012.0, true}, GateCase{std::nullopt, false},
                                           GateCase{0.0, false},
                                           GateCase{std::numeric_limits<double>::quiet_NaN(), false}));

TEST(CocoaRecords, CarryTheControlWordsAndFieldOffsets)
{
    Host host;
    loadCocoa(host);
    const ControlDefinition &c = *host.findRecord("WebkitQRV")->controlDefinition;
    EXPECT_EQ(c.dataSize, 52u);
    EXPECT_EQ(c.flags, 0xF9u);
    EXPECT_EQ(c.resourceIds[0], 20006u);
    EXPECT_EQ(c.resourceIds[1], 20007u);
    EXPECT_EQ(c.defaultWidth, 200u);
    EXPECT_EQ(c.defaultHeight, 200u);
    for (int slot = 0; slot < QRV_BEHAVIOUR_SLOTS; ++slot) {
        bool filled = slot == 2 || slot == 6 || slot == 9 || slot == 10 || slot == 19 || slot == 21;
        EXPECT_EQ(qrvBehaviourSlot(*c.behaviour, slot) != nullptr, filled) << "slot " << slot;
    }
    for (uint32_t i = 0; i < c.propertyCount; ++i) {
        EXPECT_STREQ(c.properties[i].group, "View");
        EXPECT_EQ(c.properties[i].flags, 3u);
    }
    // WebView is served by routines, the live-resize fields directly.
    EXPECT_NE(c.properties[0].getter, QRV_DIRECT);
    EXPECT_NE(c.properties[0].setter, QRV_DIRECT);
    const uint32_t liveResize[] = {40, 24, 28, 32, 36};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c.properties[1 + i].getter, QRV_DIRECT);
        EXPECT_EQ(c.properties[1 + i].parameter, liveResize[i]);
    }

    // Direct fields of the classes, by class and property.
    struct Field {
        const char *owner, *property;
        uint32_t offset;
    };
    const Field fields[] = {
        {"CocoaMenuItemQRV", "Release", 4},       {"CocoaSpellCheckingQRV", "Tag", 4},
        {"CocoaSpellCheckingQRV", "Length", 12},  {"WebViewQRV", "ViewHandle", 4},
        {"WebViewQRV", "ControlHandle", 0},       {"WebViewQRV", "Release", 8},
        {"WebViewQRV", "Lasterror", 24},          {"WebWindowQRV", "WebView", 0},
        {"WebWindowQRV", "WindowHandle", 8},      {"WebWindowQRV", "ControlHandle", 16},
        {"WebWindowQRV", "Lasterror", 20},        {"WebWindowQRV", "WindowClass", 24},
        {"WebUIDelegateQRV", "WebView", 6},       {"WebPolicyDelegateQRV", "WebView", 6},
        {"WebResourceLoadDelegateQRV", "WebView", 6},
    };
    for (const Field &f : fields) {
        const Record *r = host.findRecord(f.owner);
        ASSERT_NE(r, nullptr) << f.owner;
        const PropertyEntry *found = nullptr;
        for (auto &m : r->members)
            if (m.kind == Member::Property && std::strcmp(m.property->name, f.property) == 0)
                found = m.property;
        ASSERT_NE(found, nullptr) << f.owner << "." << f.property;
        EXPECT_EQ(found->getter, QRV_DIRECT) << f.owner << "." << f.property;
        EXPECT_EQ(found->setter, QRV_DIRECT) << f.owner << "." << f.property;
        EXPECT_EQ(found->parameter, f.offset) << f.owner << "." << f.property;
    }
    // The key properties of the policy delegate are read only.
    for (auto &m : host.findRecord("WebPolicyDelegateQRV")->members) {
        if (m.kind == Member::Property && std::strncmp(m.property->name, "WebAction", 9) == 0) {
            EXPECT_EQ(m.property->setter, nullptr) << m.property->name;
        }
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST(CocoaColorPanel, QueriesClearTheCallersVariables)
{
    Host host;
    loadCocoa(host);
    Ref panel = host.newInstance("CocoaColorPanelQRV");
    const char *queries[] = {
        "GetColors(byref red as single, byref green as single, byref blue as single, byref alpha as single) as boolean",
        "GetColorsFromClipboard(byref red as single, byref green as single, byref blue as single, byref alpha as single) as boolean",
        "GetFrame(byref left as single, byref top as single, byref width as single, byref height as single)",
    };
    for (const char *query : queries) {
        Variable v[4];
        for (auto &x : v) {
            float half = 0.5f;
            std::memcpy(x.storage, &half, 4);
            x.storage[4] = 0x77;  // beyond the single: must stay
        }
        Result r = host.callMethod(panel.get(), query,
                                   {Value::byref(v[0]), Value::byref(v[1]), Value::byref(v[2]), Value::byref(v[3])});
        EXPECT_FALSE(r.boolean()) << query;
        for (auto &x : v) {
            float f;
            std::memcpy(&f, x.storage, 4);
            EXPECT_EQ(f, 0.0f) << query;
            EXPECT_FALSE(std::signbit(f)) << query;
            EXPECT_EQ(x.storage[4], 0x77) << query;
        }
    }
    // Assigned colours are not kept.
    host.callSetter(panel.get(), "RGBColor as Color", {}, Value::color(0xFF8040));
    EXPECT_EQ(host.callMethod(panel.get(), "RGBColor as Color").word(), 0u);
    panel.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST(CocoaMembers, FixedFailuresAndStoredFields)
{
    Host host;
    loadCocoa(host);
    Ref speller = host.newInstance("CocoaSpellCheckingQRV");
    Ref text = host.newInstance("CocoaMenuQRV");  // any object will do for a CFStringQRV
    EXPECT_EQ(host.callMethod(speller.get(), "CountWordsInString(text as CFStringQRV, language as CFStringQRV) as integer",
                              {Value::object(text), Value::nil()})
                  .integer(),
              -1);
    host.setProperty(speller.get(), "Tag", Value::integer(3));
    host.setProperty(speller.get(), "Start", Value::integer(-4));
    host.setProperty(speller.get(), "Length", Value::integer(5));
    host.setProperty(speller.get(), "Language", Value::object(text));
    host.setProperty(speller.get(), "IgnoreWordList", Value::object(text));
    EXPECT_EQ(host.getProperty(speller.get(), "Tag").integer(), 3);
    EXPECT_EQ(host.getProperty(speller.get(), "Start").integer(), -4);
    EXPECT_EQ(host.getProperty(speller.get(), "Length").integer(), 5);
    EXPECT_EQ(host.getProperty(speller.get(), "Language").get(), nullptr);
    EXPECT_EQ(host.getProperty(speller.get(), "IgnoreWordList").get(), nullptr);
    EXPECT_EQ(refsOf(host, text), 1);  // nothing kept a reference

    Ref item = host.newInstance("CocoaMenuItemQRV");
    host.callSetter(item.get(), "Enabled as boolean", {}, Value::boolean(true));
    EXPECT_FALSE(host.callMethod(item.get(), "Enabled as boolean").boolean());
    host.callSetter(item.get(), "Tag as variant", {}, Value::object(text));
    EXPECT_EQ(host.callMethod(item.get(), "Tag as variant").get(), nullptr);

    Ref view = host.newInstance("WebViewQRV");
    EXPECT_EQ(host.callMethod(view.get(), "Create as integer").integer(), -1);
    EXPECT_EQ(host.callMethod(view.get(), "EstimatedProgress as double").real(), 0.0);
    Ref entry = host.newInstance("WebHistoryItemQRV");
    EXPECT_EQ(host.callMethod(entry.get(), "LastVisitedTimeInterval as double").real(), 0.0);
    speller.reset();
    text.reset();
    item.reset();
    view.reset();
    entry.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Close (also the destructor) of the history classes clears Handle and Release and
// nothing else; WebHistoryItemQRV.Create does the same and fails.
TEST(CocoaHandles, CloseAndCreateClearHandleAndRelease)
{
    Host host;
    loadCocoa(host);
    struct Case {
        const char *owner, *declaration;
        bool answersFalse;
    };
    const Case cases[] = {
        {"WebHistoryItemQRV", "Close", false},
        {"WebHistoryQRV", "Close", false},
        {"WebBackForwardListQRV", "Close", false},
    };
    for (const Case &c : cases) {
        Ref o = host.newInstance(c.owner);
        host.setProperty(o.get(), "Handle", Value::integer(7));
        host.setProperty(o.get(), "Release", Value::boolean(true));
        host.callMethod(o.get(), c.declaration);
        EXPECT_EQ(host.getProperty(o.get(), "Handle").integer(), 0) << c.owner;
        EXPECT_FALSE(host.getProperty(o.get(), "Release").boolean()) << c.owner;
        EXPECT_EQ(host.info(o.get())->record->classDefinition->destructor, host.findMember(c.owner, "Close")->function)
            << c.owner << ": Close is also the destructor";
    }
    Ref item = host.newInstance("WebHistoryItemQRV");
    unsigned char *f = fieldsOf(host, item);
    f[5] = 0x5A;  // a byte that is no field: left alone
    host.setProperty(item.get(), "Handle", Value::integer(7));
    host.setProperty(item.get(), "Release", Value::boolean(true));
    Result r = host.callMethod(item.get(), "Create(URL as CFStringQRV, Title as CFStringQRV, Time as double) as boolean",
                               {Value::nil(), Value::nil(), Value::real64(1.5)});
    EXPECT_FALSE(r.boolean());
    EXPECT_EQ(host.getProperty(item.get(), "Handle").integer(), 0);
    EXPECT_FALSE(host.getProperty(item.get(), "Release").boolean());
    EXPECT_EQ(f[5], 0x5A);
    item.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Lasterror becomes -1 after Create and after reading or assigning the geometry and the
// title, and stays as it was after the other members.
TEST(CocoaWebWindow, LasterrorMarksTheMembersThatFail)
{
    Host host;
    loadCocoa(host);
    Ref window = host.newInstance("WebWindowQRV");
    Ref view = host.newInstance("WebViewQRV");
    struct Case {
        const char *declaration;
        bool assign;
        Value value;
        bool fails;
    };
    const Case cases[] = {
        {"left as integer", false, {}, true},          {"left as integer", true, Value::integer(3), true},
        {"top as integer", false, {}, true},           {"top as integer", true, Value::integer(3), true},
        {"width as integer", false, {}, true},         {"width as integer", true, Value::integer(3), true},
        {"height as integer", false, {}, true},        {"height as integer", true, Value::integer(3), true},
        {"Title as CFStringQRV", false, {}, true},     {"Title as CFStringQRV", true, Value::object(view), true},
        {"visible as boolean", false, {}, false},      {"visible as boolean", true, Value::boolean(true), false},
        {"IgnoreClicks as Boolean", true, Value::boolean(true), false},
        {"HideOnSuspend as Boolean", false, {}, false}, {"HideOnFullScreen as Boolean", true, Value::boolean(1), false},
        {"LiveResize as Boolean", false, {}, false},   {"LiveResize as Boolean", true, Value::boolean(true), false},
        {"Close", false, {}, false},
    };
    for (const Case &c : cases) {
        host.setProperty(window.get(), "Lasterror", Value::integer(5));
        if (c.assign) {
            host.callSetter(window.get(), c.declaration, {}, c.value);
        } else {
            Result r = host.callMethod(window.get(), c.declaration);
            EXPECT_EQ(r.word(), 0u) << c.declaration;
            EXPECT_EQ(r.get(), nullptr) << c.declaration;
        }
        EXPECT_EQ(host.getProperty(window.get(), "Lasterror").integer(), c.fails ? -1 : 5)
            << c.declaration << (c.assign ? " assigned" : " read");
    }
    host.setProperty(window.get(), "Lasterror", Value::integer(5));
    host.callMethod(window.get(),
                    "Create(view as WebViewQRV, left as integer, top as integer, width as integer, height as integer)",
                    {Value::object(view), Value::integer(0), Value::integer(0), Value::integer(10), Value::integer(10)});
    EXPECT_EQ(host.getProperty(window.get(), "Lasterror").integer(), -1);
    EXPECT_EQ(refsOf(host, view), 1);
    window.reset();
    view.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// The delegates keep their WebView in bytes 6 to 9, unaligned; the window at 0. A view
// still stored when the object goes is let go with it.
TEST(CocoaWebViewFields, AreStoredWhereTheHostLooksAndReleasedWithTheirObject)
{
    Host host;
    loadCocoa(host);
    for (const char *owner : {"WebUIDelegateQRV", "WebPolicyDelegateQRV", "WebResourceLoadDelegateQRV", "WebWindowQRV"}) {
        bool window = std::strcmp(owner, "WebWindowQRV") == 0;
        Ref holder = host.newInstance(owner);
        Ref view = host.newInstance("WebViewQRV");
        unsigned char *f = fieldsOf(host, holder);
        if (!window) {
            host.setProperty(holder.get(), "Handle", Value::integer(-1));
            host.setProperty(holder.get(), "Release", Value::boolean(true));
        }
        host.setProperty(holder.get(), "WebView", Value::object(view));
        void *stored;
        std::memcpy(&stored, f + (window ? 0 : 6), sizeof stored);
        EXPECT_EQ(stored, view.get()) << owner;
        if (!window) {
            EXPECT_EQ(host.getProperty(holder.get(), "Handle").integer(), -1) << owner;
            EXPECT_EQ(f[4], 1) << owner;
        }
        EXPECT_EQ(host.getProperty(holder.get(), "WebView").get(), view.get()) << owner;
        EXPECT_EQ(refsOf(host, view), 2) << owner;
        holder.reset();
        EXPECT_EQ(refsOf(host, view), 1) << owner;
        view.reset();
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST(CocoaGlobals, AnswerNil)
{
    Host host;
    loadCocoa(host);
    Ref url = host.newInstance("WebURLRequestQRV");
    EXPECT_EQ(host.callGlobal("WebURLRequestWithURL(url as CFURLQRV) as WebURLRequestQRV", {Value::object(url)}).get(),
              nullptr);
    EXPECT_EQ(host.callGlobal("WebURLRequestWithURL(url as CFURLQRV, CachePolicy as integer, Timeout as double) as "
                              "WebURLRequestQRV",
                              {Value::object(url), Value::integer(1), Value::real64(30.0)})
                  .get(),
              nullptr);
    url.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// The web control holds one reference to its view from assignment until the view is
// replaced, set to nil or the control closes; every read hands the caller one more.
TEST(WebkitControl, WebViewReferencesOverAssignReadNilAndClose)
{
    Host host;
    loadCocoa(host);
    Ref control = host.newControl("WebkitQRV");
    Ref a = host.newInstance("WebViewQRV");
    Ref b = host.newInstance("WebViewQRV");
    EXPECT_EQ(host.getProperty(control.get(), "WebView").get(), nullptr);

    host.setProperty(control.get(), "WebView", Value::object(a));
    EXPECT_EQ(refsOf(host, a), 2);
    {
        Result first = host.getProperty(control.get(), "WebView");
        Result second = host.getProperty(control.get(), "WebView");
        EXPECT_EQ(first.get(), a.get());
        EXPECT_EQ(second.get(), a.get());
        EXPECT_EQ(refsOf(host, a), 4);  // the control's and the two readers'
    }
    EXPECT_EQ(refsOf(host, a), 2);
    host.setProperty(control.get(), "WebView", Value::object(a));  // the same view again
    EXPECT_EQ(refsOf(host, a), 2);
    host.setProperty(control.get(), "WebView", Value::object(b));  // replaced
    EXPECT_EQ(refsOf(host, a), 1);
    EXPECT_EQ(refsOf(host, b), 2);
    host.setProperty(control.get(), "WebView", Value::nil());
    EXPECT_EQ(refsOf(host, b), 1);
    EXPECT_EQ(host.getProperty(control.get(), "WebView").get(), nullptr);

    // The one stored when the control closes is dropped, and the reserved word cleared.
    host.setProperty(control.get(), "WebView", Value::object(b));
    unsigned char *f = fieldsOf(host, control);
    std::memset(f + 8, 0xAB, 4);
    host.closeControl(control.get());
    EXPECT_EQ(refsOf(host, b), 1);
    EXPECT_EQ(host.getProperty(control.get(), "WebView").get(), nullptr);
    EXPECT_EQ(f[8] | f[9] | f[10] | f[11], 0);
    // The live-resize fields are plain storage.
    host.setProperty(control.get(), "LiveResizeLeft", Value::integer(-3));
    host.setProperty(control.get(), "LiveResizeEnabled", Value::boolean(true));
    EXPECT_EQ(host.getProperty(control.get(), "LiveResizeLeft").integer(), -3);
    EXPECT_TRUE(host.getProperty(control.get(), "LiveResizeEnabled").boolean());
    control.reset();
    a.reset();
    b.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Opened and Closed are raised only in a running program, and only when the user's code
// implements them; MouseClicked never is. The view is dropped at close either way.
struct EventCase {
    const char *name;
    bool runtime;
    bool hostHasRuntime;
    bool implementOpened;
    int opened, closed;
};

class WebkitEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(WebkitEvents, AreRaisedOnlyWhereTheyShould)
{
    const EventCase &c = GetParam();
    HostSettings settings;
    settings.runtime = c.runtime;
    if (!c.hostHasRuntime)
        settings.missing.insert("REALinRuntime");
    Host host(settings);
    loadCocoa(host);
    Ref control = host.newControl("WebkitQRV");
    Ref view = host.newInstance("WebViewQRV");
    int opened = 0, closed = 0, clicked = 0;
    if (c.implementOpened)
        host.setEventHandler(control.get(), "Opened", [&](void *self) { opened += self == control.get(); });
    host.setEventHandler(control.get(), "Closed", [&](void *self) {
        closed += self == control.get();
        // The view is still stored while Closed runs.
        EXPECT_EQ(refsOf(host, view), 2);
    });
    host.setEventHandler(control.get(), "MouseClicked(x as integer, y as integer, modifier as integer) as boolean",
                         [&](void *) { ++clicked; });
    host.setProperty(control.get(), "WebView", Value::object(view));
    host.openControl(control.get());
    host.redrawControl(control.get(), nullptr);
    host.closeControl(control.get());
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(refsOf(host, view), 1);
    EXPECT_EQ(host.callControlSlot(control.get(), 21), 0);
    control.reset();
    view.reset();
    EXPECT_CLEAN_AUDIT(host);
}

INSTANTIATE_TEST_SUITE_P(Hosts, WebkitEvents,
                         ::testing::Values(EventCase{"RunningWithBoth", true, true, true, 1, 1},
                                           EventCase{"RunningOnlyClosed", true, true, false, 0, 1},
                                           EventCase{"DesignEditor", false, true, true, 0, 0},
                                           EventCase{"HostWithoutRuntimeEntry", true, false, true, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Every member, called with empty arguments in the editor and in a running program, on a
// host with the web group and on one without it.
struct SweepCase {
    const char *name;
    double version;
    bool runtime;
};

class CocoaSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(CocoaSweep, EveryMemberGivesTheEmptyAnswerOfItsTypeWithEmptyArguments)
{
    HostSettings settings;
    settings.version = GetParam().version;
    settings.runtime = GetParam().runtime;
    Host host(settings);
    Plugin &p = loadCocoa(host);
    test::SweepOptions options;
    options.answers = {
        {"CocoaSpellCheckingQRV", "CountWordsInString(text as CFStringQRV, language as CFStringQRV) as integer",
         Value::integer(-1)},
        {"WebViewQRV", "Create as integer", Value::integer(-1)},
    };
    test::SweepResult result = test::sweepEmptyArguments(host, p, options);
    EXPECT_EQ(test::sweepText(result), "");
    EXPECT_GE(result.calls, test::callableMembers(host));
    EXPECT_CLEAN_AUDIT(host);
}

INSTANTIATE_TEST_SUITE_P(Hosts, CocoaSweep,
                         ::testing::Values(SweepCase{"Editor", 2012.0, false}, SweepCase{"Running", 2012.0, true},
                                           SweepCase{"Before35", 3.4, true}),
                         [](const auto &info) { return std::string(info.param.name); });
