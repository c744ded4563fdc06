// Hostile arguments: every member of every built plug-in, called with each hostile value of
// each parameter in turn (the others ordinary), must come back, leave no object, lock or
// stand-in resource behind and break no host rule. This is the deterministic subset;
// scripts/stress runs the full matrix (4096 x 4096 pictures, 16 MiB MemoryBlocks).
#include "tests/sweep_support.h"

#include <cstdlib>

using namespace qrv;

class HostileArguments : public ::testing::TestWithParam<const char *> {};

TEST_P(HostileArguments, EveryMemberSurvivesEveryHostileValue)
{
    if (!test::built(GetParam()))
        GTEST_SKIP() << GetParam() << " is not built yet";
    Host host;
    Plugin &p = host.load(test::plugin(GetParam()));
    test::CallSweepOptions options;
    options.hostile = true;
    options.full = std::getenv("QRV_STRESS") != nullptr;
    test::SweepResult result = test::sweepCalls(host, p, options);
    EXPECT_EQ(test::sweepText(result), "");
    EXPECT_GT(result.calls, 0u);
    EXPECT_CLEAN_AUDIT(host);
    RecordProperty("calls", static_cast<int>(result.calls));
    RecordProperty("findings", static_cast<int>(result.failures.size()));
}

INSTANTIATE_TEST_SUITE_P(Plugins, HostileArguments, ::testing::ValuesIn(test::PLUGIN_NAMES),
                         [](const auto &info) { return std::string(info.param); });
