// QRVHTML: the vocabulary, the viewer's stored settings and life cycle, the page request's
// release order, and a sweep of every member.
#include "tests/sweep_support.h"


#include <cstring>
#include <sstream>

using namespace qrv;

namespace {

const char *const FULL_VOCABULARY =
#include "tests/html/vocabulary.inc"
    ;

Plugin &loadHTML(Host &host) { return host.load(test::plugin("QRVHTML")); }

unsigned char *fieldsOf(Host &host, const Ref &object)
{
    return static_cast<unsigned char *>(host.instanceData(object.get(), *host.info(object.get())->record));
}

int32_t refsOf(Host &host, const void *object) { return host.info(object)->refs; }

const PropertyEntry &propertyOf(const Record &r, const char *name)
{
    for (auto &m : r.members)
        if (m.kind == Member::Property && std::strcmp(m.property->name, name) == 0)
            return *m.property;
    throw HostError(std::string("no property ") + name);
}

}

TEST(HTMLVocabulary, IsRegisteredInOrderOnEveryHost)
{
    for (std::optional<double> version : {std::optional<double>(2012.0), std::optional<double>(3.4),
                                          std::optional<double>(5.5), std::optional<double>()}) {
        HostSettings settings;
        settings.version = version;
        Host host(settings);
        EXPECT_EQ("\n" + test::vocabularyRows(loadHTML(host)), FULL_VOCABULARY) << (version ? *version : -1.0);
        EXPECT_CLEAN_AUDIT(host);
    }
}

TEST(HTMLRecords, CarryTheControlWordsGroupsFlagsAndEnumerations)
{
    Host host;
    loadHTML(host);
    const Record &viewer = *host.findRecord("HTMLViewerQRV");
    const ControlDefinition &c = *viewer.controlDefinition;
    EXPECT_EQ(c.dataSize, 48u);
    EXPECT_EQ(c.flags, 0x3Bu);
    EXPECT_EQ(c.resourceIds[0], 20004u);
    EXPECT_EQ(c.resourceIds[1], 20005u);
    EXPECT_EQ(c.defaultWidth, 200u);
    EXPECT_EQ(c.defaultHeight, 200u);
    for (int slot = 0; slot < QRV_BEHAVIOUR_SLOTS; ++slot) {
        bool filled = slot == 0 || slot == 1 || slot == 2 || slot == 6 || slot == 7 || slot == 9 || slot == 18;
        EXPECT_EQ(qrvBehaviourSlot(*c.behaviour, slot) != nullptr, filled) << "slot " << slot;
    }

    // Name, group, flag word, direct offset (-1: served by a routine), whether assignable.
    struct Row {
        const char *name, *group;
        uint32_t flags;
        int offset;
        bool assignable;
    };
    const Row rows[] = {
        {"ScollbarH", "Appearance", 1, 0, true},       {"ScollbarV", "Appearance", 1, 4, true},
        {"Drawborder", "Appearance", 1, 8, true},      {"GrowboxCutOut", "Appearance", 1, 9, true},
        {"BaseURL", "HTMLViewer", 2, -1, false},       {"RootURL", "HTMLViewer", 2, -1, false},
        {"HTMLURL", "HTMLViewer", 2, -1, false},       {"Title", "HTMLViewer", 2, -1, false},
        {"HTMLFile", "HTMLViewer", 2, -1, false},      {"BestWidth", "Appearance", 2, -1, false},
        {"BestHeight", "Appearance", 2, -1, false},    {"CallWasURLVisited", "Events", 0, 11, true},
        {"CallNewURL", "Events", 0, 10, true},         {"CallURLtoFile", "Events", 0, 12, true},
    };
    ASSERT_EQ(c.propertyCount, sizeof rows / sizeof rows[0]);
    for (uint32_t i = 0; i < c.propertyCount; ++i) {
        const PropertyEntry &p = c.properties[i];
        const Row &r = rows[i];
        EXPECT_STREQ(p.name, r.name);
        EXPECT_STREQ(p.group, r.group) << r.name;
        EXPECT_EQ(p.flags, r.flags) << r.name;
        if (r.offset >= 0) {
            EXPECT_EQ(p.getter, QRV_DIRECT) << r.name;
            EXPECT_EQ(p.parameter, uint32_t(r.offset)) << r.name;
        } else {
            EXPECT_NE(p.getter, QRV_DIRECT) << r.name;
        }
        // Stored settings are written by setter routines, never directly.
        EXPECT_EQ(p.setter != nullptr, r.assignable) << r.name;
        EXPECT_NE(p.setter, QRV_DIRECT) << r.name;
        bool scrollbar = i < 2;
        ASSERT_EQ(p.enumCount, scrollbar ? 3u : 0u) << r.name;
        if (scrollbar) {
            EXPECT_STREQ(p.enumNames[0], "On");
            EXPECT_STREQ(p.enumNames[1], "Off");
            EXPECT_STREQ(p.enumNames[2], "Auto");
        }
    }

    // PageRequestQRV: every property a direct field; File and DisplayFile assignable.
    const Record &request = *host.findRecord("PageRequestQRV");
    EXPECT_EQ(request.classDefinition->constructor, nullptr);
    EXPECT_EQ(request.classDefinition->destructor, host.findMember("PageRequestQRV", "Close")->function);
    struct Field {
        const char *name;
        uint32_t offset, flags;
        bool assignable;
    };
    const Field fields[] = {{"RootURL", 0, 2, false},
                            {"LinkURL", 4, 2, false},
                            {"File", 8, 2, true},
                            {"URLSourceType", 12, 2, false},
                            {"DisplayFile", 16, 0, true}};
    for (const Field &f : fields) {
        const PropertyEntry &p = propertyOf(request, f.name);
        EXPECT_EQ(p.getter, QRV_DIRECT) << f.name;
        EXPECT_EQ(p.setter, f.assignable ? QRV_DIRECT : nullptr) << f.name;
        EXPECT_EQ(p.parameter, f.offset) << f.name;
        EXPECT_EQ(p.flags, f.flags) << f.name;
    }
    const ClassDefinition &history = *host.findRecord("HistoryQRV")->classDefinition;
    EXPECT_EQ(history.dataSize, 4u);
    EXPECT_NE(history.constructor, nullptr);
    EXPECT_NE(history.destructor, nullptr);
    EXPECT_CLEAN_AUDIT(host);
}

// A new viewer reads Auto for both scroll bars and zero everywhere else; each setter
// stores its own field and touches no other byte.
TEST(HTMLViewer, StartsOnAutoAndStoresEachSettingInItsOwnField)
{
    Host host;
    loadHTML(host);
    Ref viewer = host.newControl("HTMLViewerQRV");
    unsigned char *f = fieldsOf(host, viewer);
    EXPECT_EQ(host.getProperty(viewer.get(), "ScollbarH").integer(), 2);
    EXPECT_EQ(host.getProperty(viewer.get(), "ScollbarV").integer(), 2);
    for (int i = 8; i < 48; ++i)
        EXPECT_EQ(f[i], 0) << "byte " << i;

    struct Case {
        const char *name;
        Value value;
        int offset, width;
    };
    const Case cases[] = {
        {"ScollbarH", Value::integer(7), 0, 4},      {"ScollbarV", Value::integer(-9), 4, 4},
        {"Drawborder", Value::boolean(true), 8, 1},  {"GrowboxCutOut", Value::boolean(true), 9, 1},
        {"CallNewURL", Value::boolean(true), 10, 1}, {"CallWasURLVisited", Value::boolean(true), 11, 1},
        {"CallURLtoFile", Value::boolean(true), 12, 1},
    };
    for (const Case &c : cases) {
        unsigned char before[48];
        std::memcpy(before, f, 48);
        host.setProperty(viewer.get(), c.name, c.value);
        for (int i = 0; i < 48; ++i) {
            if (i < c.offset || i >= c.offset + c.width) {
                EXPECT_EQ(f[i], before[i]) << c.name << " touched byte " << i;
            }
        }
        Result r = host.getProperty(viewer.get(), c.name);
        EXPECT_EQ(c.width == 4 ? uint32_t(r.integer()) : uint32_t(r.boolean()), c.width == 4 ? c.value.word : 1u)
            << c.name;
    }
    // Navigation does nothing; the page queries stay empty.
    Ref url = host.newString("http://example.org/");
    host.callMethod(viewer.get(), "GoToURL(url as string,addtohistory as boolean)",
                    {Value::object(url), Value::boolean(true)});
    EXPECT_EQ(host.getProperty(viewer.get(), "Title").get(), nullptr);
    EXPECT_EQ(host.getProperty(viewer.get(), "HTMLURL").get(), nullptr);
    EXPECT_EQ(host.getProperty(viewer.get(), "BestWidth").integer(), 0);
    Ref picture = newPicture(host, 4, 4, 32);
    auto graphics = reinterpret_cast<void *(*)(void *)>(Host::resolve("pluginPictureGraphicsGetter"))(picture.get());
    EXPECT_EQ(host.callMethod(viewer.get(),
                              "DrawInto(g as graphics, x as integer, y as integer, width as integer, height as "
                              "integer) as integer",
                              {Value::object(graphics), Value::integer(0), Value::integer(0), Value::integer(4),
                               Value::integer(4)})
                  .integer(),
              -1);
    EXPECT_EQ(pictureWords(host, picture.get()), std::vector<uint32_t>(16, kPictureFill));
    viewer.reset();
    picture.reset();
    url.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// "Opened" is raised at each open in a running program when the user's code implements
// it; never in the design editor, never on a host that cannot say, and never "Closed".
struct OpenCase {
    const char *name;
    bool runtime, hostHasRuntime, implemented;
    int opened;
};

class HTMLViewerEvents : public ::testing::TestWithParam<OpenCase> {};

TEST_P(HTMLViewerEvents, RaiseOpenedOnlyInARunningProgramThatImplementsIt)
{
    const OpenCase &c = GetParam();
    HostSettings settings;
    settings.runtime = c.runtime;
    if (!c.hostHasRuntime)
        settings.missing.insert("REALinRuntime");
    Host host(settings);
    loadHTML(host);
    Ref viewer = host.newControl("HTMLViewerQRV");
    int opened = 0, others = 0;
    if (c.implemented)
        host.setEventHandler(viewer.get(), "Opened", [&](void *self) { opened += self == viewer.get(); });
    for (const char *e : {"Closed", "GotFocus", "LostFocus"})
        host.setEventHandler(viewer.get(), e, [&](void *) { ++others; });
    host.openControl(viewer.get());
    host.openControl(viewer.get());
    host.closeControl(viewer.get());  // no close slot: nothing happens
    for (int slot : {1, 6, 7, 18})
        host.callControlSlot(viewer.get(), slot);
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(others, 0);
    viewer.reset();
    EXPECT_CLEAN_AUDIT(host);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HTMLViewerEvents,
                         ::testing::Values(OpenCase{"Running", true, true, true, 2},
                                           OpenCase{"RunningNotImplemented", true, true, false, 0},
                                           OpenCase{"DesignEditor", false, true, true, 0},
                                           OpenCase{"HostWithoutRuntimeEntry", true, false, true, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Close drops LinkURL, then RootURL, then File, and clears each field, so that a second
// Close and the destructor after it drop nothing again. URLSourceType and DisplayFile stay.
TEST(PageRequest, CloseReleasesLinkThenRootThenFileOnce)
{
    Host host;
    loadHTML(host);
    Ref request = host.newInstance("PageRequestQRV");
    unsigned char *f = fieldsOf(host, request);
    // The host fills the read-only strings in before it hands the request to URLtoFile.
    Ref root = host.newString("http://root/");
    Ref link = host.newString("page.html");
    Ref file = host.newInstance("HistoryQRV");  // any object stands for a folder item here
    void *rootWord = root.release(), *linkWord = link.release();
    std::memcpy(f + 0, &rootWord, 4);
    std::memcpy(f + 4, &linkWord, 4);
    host.setProperty(request.get(), "File", Value::object(file));
    host.setProperty(request.get(), "DisplayFile", Value::boolean(true));
    std::memset(f + 12, 0x42, 4);
    EXPECT_EQ(refsOf(host, file.get()), 2);

    std::vector<std::string> order;
    host.onRelease = [&](void *object) {
        if (object == linkWord || object == rootWord || object == file.get())
            order.push_back(object == linkWord ? "link" : object == rootWord ? "root" : "file");
    };
    host.callMethod(request.get(), "Close");
    EXPECT_EQ(order, (std::vector<std::string>{"link", "root", "file"}));
    EXPECT_FALSE(host.isLive(linkWord));
    EXPECT_FALSE(host.isLive(rootWord));
    EXPECT_EQ(refsOf(host, file.get()), 1);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(f[i], 0) << "byte " << i;
    EXPECT_EQ(f[12], 0x42);
    EXPECT_EQ(f[16], 1);

    order.clear();
    host.callMethod(request.get(), "Close");
    request.reset();  // the destructor is the same routine
    EXPECT_TRUE(order.empty());
    host.onRelease = nullptr;
    file.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// An object assigned to File and never closed is let go when the request goes.
TEST(PageRequest, DestructorReleasesTheFile)
{
    Host host;
    loadHTML(host);
    Ref file = host.newInstance("HistoryQRV");
    Ref request = host.newInstance("PageRequestQRV");
    host.setProperty(request.get(), "File", Value::object(file));
    request.reset();
    EXPECT_EQ(refsOf(host, file.get()), 1);
    file.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST(HTMLGlobals, SayThereIsNoEngineOnEveryHost)
{
    for (bool runtime : {true, false}) {
        HostSettings settings;
        settings.runtime = runtime;
        Host host(settings);
        loadHTML(host);
        EXPECT_FALSE(host.callGlobal("HTMLAvailableQRV as Boolean").boolean());
        EXPECT_EQ(host.callGlobal("HTMLVersionQRV as Integer").integer(), 0);
        Ref history = host.newInstance("HistoryQRV");
        Ref a = host.newString("a");
        host.callMethod(history.get(), "AddToHistory(url as string,title as string)", {Value::object(a), Value::nil()});
        EXPECT_FALSE(host.callMethod(history.get(), "CanGoBack as boolean").boolean());
        EXPECT_EQ(host.callMethod(history.get(), "GoBack as string").get(), nullptr);
        history.reset();
        a.reset();
        EXPECT_CLEAN_AUDIT(host);
    }
}

TEST(HTMLSweep, EveryMemberGivesTheEmptyAnswerOfItsTypeWithEmptyArguments)
{
    HostSettings settings;
    settings.runtime = false;
    Host host(settings);
    Plugin &p = loadHTML(host);
    test::SweepOptions options;
    options.answers = {
        {"HTMLViewerQRV", "ScollbarH as Integer", Value::integer(2), false, true},
        {"HTMLViewerQRV", "ScollbarV as Integer", Value::integer(2), false, true},
        {"HTMLViewerQRV",
         "DrawInto(g as graphics, x as integer, y as integer, width as integer, height as integer) as integer",
         Value::integer(-1)},
    };
    test::SweepResult result = test::sweepEmptyArguments(host, p, options);
    EXPECT_EQ(test::sweepText(result), "");
    EXPECT_GE(result.calls, test::callableMembers(host));
    EXPECT_CLEAN_AUDIT(host);
}
