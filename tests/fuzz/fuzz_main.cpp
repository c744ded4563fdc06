// One coverage-guided fuzz program per target (libFuzzer); QRV_FUZZ_TARGET names it.
#include "tests/fuzz/targets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const qrv::fuzz::Target *target = qrv::fuzz::findTarget(QRV_FUZZ_TARGET);
    static qrv::Host *host = [] {
        auto *h = new qrv::Host();   // lives as long as the process
        qrv::fuzz::loadPlugins(*h, *target);
        return h;
    }();
    std::string problem = target->run(*host, data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz target %s: %s", target->name, problem.c_str());
        std::abort();
    }
    return 0;
}
