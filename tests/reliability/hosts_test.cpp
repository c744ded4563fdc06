// Old and incomplete hosts: every member of every built plug-in, called with ordinary
// values on hosts of old versions, of no version at all, and lacking each entry point the
// plug-in looks up, must neither crash nor leave anything behind.
#include "tests/sweep_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace qrv;

namespace {

struct OldHost {
    const char *name;
    std::optional<double> version;
};

const OldHost OLD_HOSTS[] = {
    {"0.0", 0.0}, {"3.4", 3.4}, {"3.5", 3.5}, {"5.8", 5.8}, {"5.9", 5.9},
    {"NaN", std::numeric_limits<double>::quiet_NaN()}, {"without REALGetRBVersion", std::nullopt},
};

// The entry points `plugin` looks up while loading and while its members are called.
std::vector<std::string> entriesUsed(const std::string &plugin)
{
    Host host;
    Plugin &p = host.load(test::plugin(plugin));
    test::sweepCalls(host, p, {});
    std::vector<std::string> used;
    for (auto &[name, entry] : Host::entryTable())
        if (host.lookups(name) > 0)
            used.push_back(name);
    return used;
}

// Entries that the plug-ins pair with another: a host that lacks one of a pair but has the
// other cannot be kept balanced (the one not called, the other still called), so without
// them only the imbalance that the missing entry explains may be left; nothing may crash.
struct Unpaired {
    const char *entry;
    std::vector<std::string> explained;  // failure lines containing one of these are expected
};
const Unpaired UNPAIRED[] = {
    // Without it a member that holds a picture while it works drops the caller's reference
    // at the end: the picture is gone, and what is called on it next meets a dead object.
    {"REALLockObject", {"a reference was dropped that was never held", "on an object that is not a picture"}},
    {"REALUnlockObject", {": left live host objects", "still alive:"}},
    {"REALUnlockString", {": left live host objects", "still alive:"}},
    {"unlockPictureDescription", {"a picture description is still locked"}},
};

std::string unexplained(const std::string &text, const HostSettings &settings)
{
    std::vector<std::string> explained;
    for (const Unpaired &u : UNPAIRED)
        if (settings.missing.count(u.entry))
            explained.insert(explained.end(), u.explained.begin(), u.explained.end());
    return test::withoutLines(text, explained);
}

std::string sweepOn(const std::string &plugin, const HostSettings &settings)
{
    Host host(settings);
    Plugin &p = host.load(test::plugin(plugin));
    test::SweepResult result = test::sweepCalls(host, p, {});
    size_t known = 0;
    std::string findings =
        test::withoutKnownFindings(plugin, unexplained(test::sweepText(result) + test::auditText(host), settings), &known);
    test::tellFigures(result.calls, 0, findings, known);
    return findings;
}

}

class OldHosts : public ::testing::TestWithParam<const char *> {};

TEST_P(OldHosts, EveryMemberRunsCleanlyAtEveryOldVersion)
{
    for (const OldHost &old : OLD_HOSTS) {
        SCOPED_TRACE(std::string("host version ") + old.name);
        HostSettings settings;
        settings.version = old.version;
        EXPECT_EQ(sweepOn(GetParam(), settings), "");
    }
}

TEST_P(OldHosts, EveryMemberRunsCleanlyWithoutEachEntryItUses)
{
    std::vector<std::string> used = entriesUsed(GetParam());
    ASSERT_FALSE(used.empty());
    for (const std::string &entry : used) {
        SCOPED_TRACE("without " + entry);
        if (std::getenv("QRV_SWEEP_TRACE"))
            std::fprintf(stderr, "sweep: a host without %s\n", entry.c_str());
        HostSettings settings;
        settings.missing = {entry};
        EXPECT_EQ(sweepOn(GetParam(), settings), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, OldHosts, ::testing::ValuesIn(test::PLUGIN_NAMES),
                         [](const auto &info) { return std::string(info.param); });

// A host that leaves REALGetRBVersion out of its resolver is an old host: it reads the
// 12-byte rows the plug-in hands it, and sees the same vocabulary as a new host.
TEST(OldHostsSweep, AHostWithoutTheVersionEntryReadsShortRows)
{
    auto declarations = [](const HostSettings &settings) {
        Host host(settings);
        host.load(test::plugin("QRVTestFixture"));
        std::vector<std::string> all;
        for (const Member *m : host.allMembers())
            all.push_back(m->declaration);
        EXPECT_CLEAN_AUDIT(host);
        return all;
    };
    HostSettings without;
    without.missing = {"REALGetRBVersion"};
    std::vector<std::string> expected = declarations({});
    EXPECT_EQ(declarations(without), expected);
    ASSERT_GE(expected.size(), 10u);
}

// The sweep itself: it calls every callable member, and it sees a broken host rule and a
// reference a member keeps.
TEST(OldHostsSweep, CallsEveryMemberAndSeesWhatAMemberLeaves)
{
    Host host;
    Plugin &p = host.load(test::plugin("QRVTestFixture"));
    test::SweepResult result = test::sweepCalls(host, p, {});
    size_t callable = 0;
    for (const Member *m : host.allMembers())
        callable += m->kind != Member::Event;
    EXPECT_GE(result.calls, callable);
    ASSERT_FALSE(result.failures.empty());
    for (const std::string &f : result.failures)  // the fixture's member that drops twice
        EXPECT_EQ(f.find("\"FixtureDropTwice(o as FixtureCounter)\": host rule broken"), 0u) << f;

    // A self that keeps one reference too many shows as a leak of every call on it.
    test::CallSweepOptions leaking;
    leaking.skip = {{"", "FixtureDropTwice(o as FixtureCounter)"}};
    leaking.self = [](Host &h, const Record &r) {
        if (r.kind != Record::Class)
            return newPicture(h, 8, 6, 32);
        Ref self = h.newInstance(r.name);
        h.retain(self.get());
        return self;
    };
    result = test::sweepCalls(host, p, leaking);
    ASSERT_FALSE(result.failures.empty());
    for (const std::string &f : result.failures) {
        EXPECT_EQ(f.rfind("FixtureCounter.", 0), 0u) << f;
        EXPECT_NE(f.find(": left live host objects"), std::string::npos) << f;
    }
    EXPECT_NE(test::sweepText(result).find("FixtureCounter.\"Add(by as integer) as integer\": left live host objects"),
              std::string::npos);
}
