// Failure injection: each allocation a member makes with ordinary values (host objects,
// global memory, device contexts and GDI objects) is failed in turn; the member must come
// back with nothing locked, referenced or allocated left over. Every member of QRVPicture
// and every member of the others that takes or gives a picture is run this way.
#include "tests/sweep_support.h"

#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

#include <map>

using namespace qrv;

namespace {

struct Allocation {
    const char *name;
    bool host;  // an entry of the host; otherwise a call of the Win32 stand-in
};

const Allocation ALLOCATIONS[] = {
    {"newPicture", true}, {"newMemoryBlock", true}, {"PluginNewInstance", true}, {"REALBuildString", true},
    {"PtrToMemoryBlock", true},
#if !defined(_WIN32)
    {"GlobalAlloc", false}, {"GlobalReAlloc", false}, {"GetDC", false}, {"CreateDCA", false},
    {"CreateCompatibleDC", false}, {"CreateDIBSection", false}, {"CreateCompatibleBitmap", false},
    {"CreateDIBitmap", false}, {"CreatePalette", false}, {"GetDIBits", false}, {"BitBlt", false},
#endif
};

uint64_t callsOf(const Host &host, const Allocation &a)
{
#if !defined(_WIN32)
    if (!a.host)
        return qrvwinCallCount(a.name);
#endif
    return host.entryCalls(a.name);
}

void failNth(Host &host, const Allocation &a, unsigned nth)
{
#if !defined(_WIN32)
    if (!a.host) {
        qrvwinFailNth(a.name, nth);
        return;
    }
#endif
    host.failNth(a.name, nth);
}

bool mentionsPicture(const Member &m)
{
    if (m.owner && equalsIgnoringCase(m.owner->name, "picture"))
        return true;
    if (equalsIgnoringCase(m.signature.result.name, "picture"))
        return true;
    for (const Parameter &p : m.signature.parameters)
        if (equalsIgnoringCase(p.type.name, "picture"))
            return true;
    return false;
}

struct Figures {
    size_t calls = 0, injected = 0;
};

// Sweeps `plugin` failing each allocation of each eligible member in turn.
test::SweepResult sweepFailing(Host &host, const Plugin &plugin, bool everyMember, Figures &figures, int32_t selfDepth = 32)
{
    const Allocation *armed = nullptr;
    unsigned armedNth = 0;
    bool counting = false;
    std::vector<uint64_t> before(std::size(ALLOCATIONS)), made(std::size(ALLOCATIONS));

    test::CallSweepOptions options;
    options.pictureSelfDepth = selfDepth;
    options.beforeCall = [&] {
        if (counting)
            for (size_t i = 0; i < std::size(ALLOCATIONS); ++i)
                before[i] = callsOf(host, ALLOCATIONS[i]);
        if (armed)
            failNth(host, *armed, armedNth);
    };
    options.afterCall = [&] {
        if (counting)
            for (size_t i = 0; i < std::size(ALLOCATIONS); ++i)
                made[i] = callsOf(host, ALLOCATIONS[i]) - before[i];
        if (armed)
            failNth(host, *armed, 0);
    };
    options.around = [&](const Member &m, const test::CallSweepOptions::Call &call) {
        counting = true;
        call("");
        counting = false;
        if (!everyMember && !mentionsPicture(m))
            return;
        const std::vector<uint64_t> counts = made;
        for (size_t i = 0; i < std::size(ALLOCATIONS); ++i)
            for (uint64_t n = 1; n <= counts[i]; ++n) {
                armed = &ALLOCATIONS[i];
                armedNth = static_cast<unsigned>(n);
                call(std::string(armed->name) + " #" + std::to_string(n) + " failing");
                armed = nullptr;
                ++figures.injected;
            }
    };
    test::SweepResult result = test::sweepCalls(host, plugin, options);
    figures.calls += result.calls;
    return result;
}

}

class FailureInjection : public ::testing::TestWithParam<const char *> {};

TEST_P(FailureInjection, EachAllocationFailedInTurnLeavesNothingBehind)
{
    const bool picture = std::string(GetParam()) == "QRVPicture";
    // Pictures the members are called on: the directly addressable kind, and two that the
    // members must convert first, which allocates more.
    for (int32_t depth : {32, 8, kPlainPicture}) {
        SCOPED_TRACE("called on pictures of depth " + std::to_string(depth));
        Host host;
        Plugin &p = host.load(test::plugin(GetParam()));
        Figures figures;
        test::SweepResult result = sweepFailing(host, p, picture, figures, depth);
        size_t known = 0;
        std::string findings = test::withoutKnownFindings(GetParam(), test::sweepText(result) + test::auditText(host), &known);
        EXPECT_EQ(findings, "");
        if (picture) {
            EXPECT_GT(figures.injected, 20u);  // the picture members allocate: the failures did happen
        }
        test::tellFigures(figures.calls, figures.injected, findings, known);
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, FailureInjection, ::testing::ValuesIn(test::PLUGIN_NAMES),
                         [](const auto &info) { return std::string(info.param); });

// The injection itself: a member whose allocation fails gives nil, and the sweep reports a
// member that keeps what it allocated when a later allocation fails.
TEST(FailureInjectionSweep, FailsTheAllocationItCounted)
{
    Host host;
    Plugin &p = host.load(test::plugin("QRVTestFixture"));
    Figures figures;
    test::SweepResult result = sweepFailing(host, p, true, figures);
    // NewFixtureCounter makes one instance: failing it is one injected fault.
    EXPECT_GE(figures.injected, 1u);
    for (const std::string &f : result.failures)  // only the fixture's member that drops twice
        EXPECT_NE(f.find("FixtureDropTwice"), std::string::npos) << f;
}
