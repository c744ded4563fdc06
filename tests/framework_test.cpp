// The plug-in framework seen from the host: the entry sequence, method rows for old and new
// hosts, entries bound on first use, instance data, and the host's own contract checks.
#include "tests/support.h"

#include <cstring>

#include <cmath>
#include <thread>

using namespace qrv;

namespace {

Plugin &loadFixture(Host &host) { return host.load(test::plugin("QRVTestFixture")); }

const Record &record(const Plugin &p, const std::string &name)
{
    for (auto &r : p.records)
        if (r->name == name)
            return *r;
    throw HostError("no record " + name);
}

}

TEST(Entry, AnnouncesVersion8AndRegistersInOrder)
{
    Host host;
    Plugin &p = loadFixture(host);
    EXPECT_EQ(p.announcedVersion, 8);
    ASSERT_EQ(p.order.size(), 11u);
    EXPECT_EQ(p.order[0].record->name, "FixtureCounter");
    EXPECT_EQ(p.order[3].record->kind, Record::Extension);
    EXPECT_EQ(p.order[4].global->declaration, "NewFixtureCounter as FixtureCounter");
    // The announcement is asked for once and not kept.
    EXPECT_EQ(host.lookups("RegisterPluginVersion"), 1u);
    EXPECT_CLEAN_AUDIT(host);
}

TEST(Entry, HostWithoutVersionAnnouncementStillGetsEverything)
{
    Host host(HostSettings{2012.0, {"RegisterPluginVersion"}});
    Plugin &p = loadFixture(host);
    EXPECT_EQ(p.announcedVersion, -1);
    EXPECT_EQ(p.order.size(), 11u);
    EXPECT_CLEAN_AUDIT(host);
}

// The host reads 12-byte rows below 5.9 and 16-byte rows from 5.9 on; a wrong row size
// would show as declarations that do not parse or functions that do not match.
struct RowCase {
    std::optional<double> version;
    bool shortRows;
};

class MethodRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(MethodRows, MatchTheHostVersion)
{
    HostSettings settings;
    settings.version = GetParam().version;
    Host host(settings);
    Plugin &p = loadFixture(host);
    const Record &counter = record(p, "FixtureCounter");
    ASSERT_EQ(counter.members.size(), 5u);  // 2 properties, 2 methods, 1 event
    EXPECT_EQ(counter.members[2].declaration, "Add(by as integer) as integer");
    EXPECT_EQ(counter.members[3].declaration, "Scaled(index as integer) as double");
    EXPECT_NE(counter.members[3].setter, nullptr);
    // The definition's table word points at the rows the host was handed.
    const ClassDefinition *d = counter.classDefinition;
    if (GetParam().shortRows) {
        auto *rows = static_cast<const ShortMethodEntry *>(d->methods);
        EXPECT_STREQ(rows[1].declaration, "Scaled(index as integer) as double");
    } else {
        auto *rows = static_cast<const MethodEntry *>(d->methods);
        EXPECT_STREQ(rows[1].declaration, "Scaled(index as integer) as double");
        EXPECT_EQ(rows[1].flags, 0u);
    }
    // A table of count 0 is converted too, into an empty array, and still registered.
    const Record &empty = record(p, "FixtureEmpty");
    EXPECT_TRUE(empty.members.empty());
    EXPECT_NE(empty.classDefinition->methods, nullptr);
    // Global rows always reach the host as 16-byte rows.
    const Member *g = host.findGlobal("FixtureHostVersion as double");
    ASSERT_NE(g, nullptr);
    EXPECT_DOUBLE_EQ(host.callGlobal("FixtureHostVersion as double").real(), settings.version.value_or(0.0));
    EXPECT_CLEAN_AUDIT(host);
}

INSTANTIATE_TEST_SUITE_P(Versions, MethodRows,
                         ::testing::Values(RowCase{5.9, false}, RowCase{5.8, true}, RowCase{2012.0, false},
                                           RowCase{0.0, true}, RowCase{std::nullopt, true}));

// The host calls REALPluginMain once; a second call does nothing: no entry is asked for
// or called, nothing is registered again, and every definition keeps the method table it
// was handed. Converting again below 5.9 would read the 12-byte rows as 16-byte rows, past
// the end of their array (the sanitized suite would stop there).
TEST(Entry, ASecondCallDoesNothing)
{
    const char *const plugins[] = {"QRVTestFixture", "QRVPicture", "QRVCG", "QRVCocoa",
                                   "QRVHTML", "QRVWindow", "QRVDebug"};
    const char *const entries[] = {"PluginRegisterMethod", "PluginRegisterClass", "PluginRegisterClassExtension",
                                   "PluginRegisterControl", "REALGetRBVersion", "REALenterMovies"};
    for (double version : {5.8, 5.9})
        for (const char *name : plugins) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(version));
            HostSettings settings;
            settings.version = version;
            Host host(settings);
            Plugin &p = host.load(test::plugin(name));
            auto tables = [&p] {
                std::vector<const void *> t;
                for (auto &r : p.records)
                    t.push_back(r->classDefinition ? r->classDefinition->methods : r->controlDefinition->methods);
                return t;
            };
            const std::vector<const void *> before = tables();
            const size_t registered = p.order.size();
            ASSERT_GT(registered, 0u);
            host.resetCounters();
            host.enter(p);
            EXPECT_EQ(p.order.size(), registered);
            EXPECT_EQ(tables(), before);
            EXPECT_EQ(host.lookups("RegisterPluginVersion"), 0u);
            for (const char *entry : entries)
                EXPECT_EQ(host.entryCalls(entry), 0u) << entry;
            EXPECT_CLEAN_AUDIT(host);
        }
    // The plug-in still serves its members through the entries of the first call.
    Host host(HostSettings{5.8, {}});
    Plugin &p = loadFixture(host);
    host.enter(p);
    EXPECT_DOUBLE_EQ(host.callGlobal("FixtureHostVersion as double").real(), 5.8);
    EXPECT_EQ(record(p, "FixtureCounter").members.size(), 5u);
    EXPECT_CLEAN_AUDIT(host);
}

TEST(Entries, MissingEntryIsAskedForAtEveryCallAndAnswersItsFallback)
{
    Host host(HostSettings{2012.0, {"REALinRuntime", "PluginNewInstance", "REALBuildString"}});
    loadFixture(host);
    host.resetCounters();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(host.callGlobal("FixtureInRuntime as boolean").boolean());
        EXPECT_EQ(host.callGlobal("NewFixtureCounter as FixtureCounter").get(), nullptr);
    }
    EXPECT_EQ(host.lookups("REALinRuntime"), 3u);
    EXPECT_EQ(host.lookups("PluginNewInstance"), 3u);
    EXPECT_EQ(host.entryCalls("REALinRuntime"), 0u);
    Ref s = host.newString("abc");
    EXPECT_EQ(host.callGlobal("FixtureEcho(s as string) as string", {Value::object(s)}).get(), nullptr);
    s.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST(Entries, PresentEntryIsLookedUpOnce)
{
    Host host;
    loadFixture(host);
    host.resetCounters();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(host.callGlobal("FixtureInRuntime as boolean").boolean());
    EXPECT_EQ(host.lookups("REALinRuntime"), 1u);
    EXPECT_EQ(host.entryCalls("REALinRuntime"), 3u);
    EXPECT_CLEAN_AUDIT(host);
}

TEST(Calls, ArgumentsOfEveryKindArriveAsDeclared)
{
    Host host;
    loadFixture(host);
    // 7 + trunc(2.75) + 100 (true) + trunc(0.5 * 10)
    auto r = host.callGlobal("FixtureWords(a as integer, b as double, c as boolean, d as single) as integer",
                             {Value::integer(7), Value::real64(2.75), Value::boolean(true), Value::single(0.5f)});
    EXPECT_EQ(r.integer(), 114);
    // Only the low byte of a Boolean word counts.
    r = host.callGlobal("FixtureWords(a as integer, b as double, c as boolean, d as single) as integer",
                        {Value::integer(0), Value::real64(0), Value::booleanWord(0x100), Value::single(0)});
    EXPECT_EQ(r.integer(), 0);
    Ref s = host.newString(std::string("a\0b", 3));
    r = host.callGlobal("FixtureEcho(s as string) as string", {Value::object(s)});
    EXPECT_EQ(host.stringBytes(r.get()), std::string("a\0b", 3));
    s.reset();
    r.object.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// A string as the plug-ins read it: the length's low byte, the bytes, a terminating zero;
// a large one (copied in bands on the host's threads) keeps every byte in its place.
TEST(Strings, EveryLengthKeepsItsBytesBetweenTheLengthByteAndTheZero)
{
    Host host;
    for (size_t length : {size_t(0), size_t(1), size_t(300), (size_t(3) << 20) + 17}) {
        SCOPED_TRACE(length);
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<char>(i * 131 + i / 65536);
        Ref s = host.newString(bytes);
        const auto *d = static_cast<const HostStringData *>(s.get());
        EXPECT_EQ(d->length, length);
        EXPECT_EQ(d->buffer[0], static_cast<unsigned char>(length & 0xFF));
        EXPECT_EQ(d->buffer[length + 1], 0);
        EXPECT_TRUE(std::memcmp(d->buffer + 1, bytes.data(), length) == 0);
        EXPECT_TRUE(host.stringBytes(s.get()) == bytes);
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST(Instances, FieldsAccessorsAndSettersWorkThroughTheWrittenOffset)
{
    Host host;
    Plugin &p = loadFixture(host);
    const Record &counter = record(p, "FixtureCounter");
    EXPECT_NE(counter.classDefinition->dataOffset, 0u);
    Ref c = host.callGlobal("NewFixtureCounter as FixtureCounter").object;
    ASSERT_TRUE(c);
    EXPECT_EQ(host.getProperty(c.get(), "Value").integer(), 0);  // zero-filled
    host.setProperty(c.get(), "Value", Value::integer(40));
    EXPECT_EQ(host.callMethod(c.get(), "Add(by as integer) as integer", {Value::integer(2)}).integer(), 42);
    host.setProperty(c.get(), "Hidden", Value::integer(-5));
    EXPECT_EQ(host.getProperty(c.get(), "hidden").integer(), -5);
    host.callSetter(c.get(), "Scaled(index as integer) as double", {Value::integer(4)}, Value::real64(10.0));
    EXPECT_DOUBLE_EQ(host.callMethod(c.get(), "Scaled(index as integer) as double", {Value::integer(2)}).real(), 5.0);
    // The event row got its identifier from the host.
    EXPECT_NE(counter.members[4].event->eventIdentifier, 0u);
    // A subclass without fields of its own uses its superclass's.
    Ref sub = host.newInstance("FixtureSubCounter");
    host.setProperty(sub.get(), "Value", Value::integer(1));
    EXPECT_EQ(host.callMethod(sub.get(), "Add(by as integer) as integer", {Value::integer(1)}).integer(), 2);
    c.reset();
    sub.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST(Audit, AReferenceDroppedThatWasNeverHeldIsReported)
{
    Host host;
    loadFixture(host);
    Ref c = host.newInstance("FixtureCounter");
    void *raw = c.get();
    host.callGlobal("FixtureDropTwice(o as FixtureCounter)", {Value::object(raw)});
    c.release();  // the plug-in already dropped it
    ASSERT_EQ(host.violations().size(), 1u);
    EXPECT_NE(host.violations()[0].find("never held"), std::string::npos);
}

// The plug-ins call the host on its own thread only: called on another, an entry does not
// run and answers as on failure, the resolver answers nothing, and each call is a
// violation.
TEST(Audit, AnEntryCalledOnAnotherThreadIsAViolationAndDoesNothing)
{
    Host host;
    using BuildString = HostString (*)(const void *, int32_t);
    auto build = reinterpret_cast<BuildString>(Host::resolve("REALBuildString"));
    ASSERT_NE(build, nullptr);
    HostString made = nullptr;
    void *resolved = nullptr;
    std::thread worker([&] {
        made = build("abc", 3);
        resolved = Host::resolve("REALBuildString");
    });
    worker.join();
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(resolved, nullptr);
    EXPECT_EQ(host.entryCalls("REALBuildString"), 0u);
    EXPECT_EQ(host.liveObjects(ObjectKind::String), 0u);
    EXPECT_EQ(host.violations(), (std::vector<std::string>{"REALBuildString called on a thread other than the host's",
                                                           "the entry resolver called on a thread other than the host's"}));
    // On the host's thread the same entry answers, and adds no violation.
    made = build("abc", 3);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(host.stringBytes(made), "abc");
    EXPECT_EQ(host.entryCalls("REALBuildString"), 1u);
    host.release(made);
    EXPECT_EQ(host.violations().size(), 2u);
}

TEST(Declarations, ParseTheHostLanguageForms)
{
    auto sig = parseDeclaration("CountColorsQRV(byref red as memoryblock, byref blue as memoryblock, byref green as "
                                "memoryblock, byref count as integer)");
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->name, "CountColorsQRV");
    ASSERT_EQ(sig->parameters.size(), 4u);
    EXPECT_TRUE(sig->parameters[3].byref);
    EXPECT_EQ(sig->result.passing, Passing::None);
    sig = parseDeclaration("Rotate90QRV as picture");
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->result.passing, Passing::Reference);
    sig = parseDeclaration("AddRects(r() as CGRectQRV)");
    ASSERT_TRUE(sig);
    EXPECT_TRUE(sig->parameters[0].type.array);
    sig = parseDeclaration("RotateQRV(angle as double,background as color) as picture");
    ASSERT_TRUE(sig);
    EXPECT_EQ(parameterWords(*sig), 3);
    for (const char *bad : {"", "(x as integer)", "F(x integer)", "F(x as integer", "F as", " F"})
        EXPECT_FALSE(parseDeclaration(bad)) << bad;
}

TEST(FailureInjection, TheNthAllocationAnswersNilOnce)
{
    Host host;
    host.load(test::plugin("QRVTestFixture"));
    host.failNth("PluginNewInstance", 2);
    EXPECT_NE(host.callGlobal("NewFixtureCounter as FixtureCounter").get(), nullptr);
    EXPECT_EQ(host.callGlobal("NewFixtureCounter as FixtureCounter").get(), nullptr);
    EXPECT_NE(host.callGlobal("NewFixtureCounter as FixtureCounter").get(), nullptr);
    EXPECT_CLEAN_AUDIT(host);
}
