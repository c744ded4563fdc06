// Hostile arguments: every member of every built plug-in, called with each hostile value of
// each parameter in turn (the others ordinary), must come back, leave no object, lock or
// stand-in resource behind and break no host rule. This is the deterministic subset;
// scripts/stress runs the full matrix (4096 x 4096 pictures, 16 MiB MemoryBlocks).
#include "tests/sweep_support.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace qrv;

class HostileArguments : public ::testing::TestWithParam<const char *> {};

TEST_P(HostileArguments, EveryMemberSurvivesEveryHostileValue)
{
    Host host;
    Plugin &p = host.load(test::plugin(GetParam()));
    test::CallSweepOptions options;
    options.hostile = true;
    options.full = std::getenv("QRV_STRESS") != nullptr;
    test::SweepResult result = test::sweepCalls(host, p, options);
    size_t known = 0;
    std::string findings = test::withoutKnownFindings(GetParam(), test::sweepText(result) + test::auditText(host), &known);
    EXPECT_EQ(findings, "");
    EXPECT_GT(result.calls, 0u);
    test::tellFigures(result.calls, 0, findings, known);
}

INSTANTIATE_TEST_SUITE_P(Plugins, HostileArguments, ::testing::ValuesIn(test::PLUGIN_NAMES),
                         [](const auto &info) { return std::string(info.param); });

// The host refuses a picture too large for memory, including sizes whose rows would
// overflow a 32-bit byte count, as it refuses any other size it cannot make.
TEST(HostileArguments, HostRefusesPicturesWhoseBytesOverflow)
{
    struct Case {
        int32_t width, height, depth;
    };
    const Case cases[] = {{INT32_MAX, 2, 32}, {INT32_MAX, 1, 8}, {0x40000000, 1, 32}, {65536, 65536, 32},
                          {2, INT32_MAX, 8}, {INT32_MAX, INT32_MAX, 24}};
    Host host;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.depth));
        EXPECT_FALSE(newPicture(host, c.width, c.height, c.depth));
    }
    EXPECT_TRUE(newPicture(host, 1, 1, 1));
    EXPECT_CLEAN_AUDIT(host);
}
