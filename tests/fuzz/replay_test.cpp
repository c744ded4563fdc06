// Every committed fuzz input, the seeds and the inputs that once found a fault, replayed
// through its target: each must run clean.
#include "tests/fuzz/targets.h"
#include "tests/support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace qrv {
namespace {

std::string readFile(const fs::path &path) { return test::fileBytes(path.string()); }

class FuzzReplay : public ::testing::TestWithParam<const fuzz::Target *> {};

TEST_P(FuzzReplay, CommittedInputsRunClean)
{
    const fuzz::Target &target = *GetParam();
    Host host;
    fuzz::loadPlugins(host, target);
    size_t inputs = 0;
    for (const char *folder : {"seeds", "found"}) {
        fs::path dir = fs::path(QRV_SOURCE_DIR) / "tests" / "fuzz" / folder / target.name;
        if (!fs::is_directory(dir))
            continue;
        for (const auto &entry : fs::directory_iterator(dir)) {
            std::string bytes = readFile(entry.path());
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(target.run(host, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()), "");
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0u) << "no committed inputs for " << target.name;
}

// The fuzzed host makes results of up to 2^20 pixels, as a host's memory would: a legal
// enlargement to 1 x 46494353 answers nil at once instead of filling 186 MB.
TEST(FuzzTargets, TheHostHoldsNewPicturesToAMillionPixels)
{
    Host host;
    fuzz::loadPlugins(host, *fuzz::findTarget("picture"));
    Ref p = makePicture(host, 2, 2, {1, 2, 3, 4});
    const char *scale = "ScaleQRV(width as integer, height as integer, AntiAlias as boolean) as picture";
    EXPECT_EQ(host.callMethod(p.get(), scale, {Value::integer(1), Value::integer(46494353), Value::boolean(true)}).get(), nullptr);
    Result allowed = host.callMethod(p.get(), scale, {Value::integer(1024), Value::integer(1024), Value::boolean(true)});
    EXPECT_EQ(test::pictureSize(host, allowed.get()), "1024x1024");
    allowed = Result();
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values(&fuzz::TARGETS[0], &fuzz::TARGETS[1], &fuzz::TARGETS[2], &fuzz::TARGETS[3],
                                           &fuzz::TARGETS[4], &fuzz::TARGETS[5]),
                         [](const auto &info) {
                             std::string name = info.param->name;
                             for (char &c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}
}
