// The tone, compositing, palette and statistics members swept with empty arguments (nil
// pictures and blocks, zeros, colour 0): each gives its stated answer, leaks nothing and
// breaks no host rule. Members of other families are left to their own sweeps.
#include "tests/support.h"
#include "tests/sweep_support.h"

#include <set>
#include <string>

using namespace qrv;

namespace {

const std::set<std::string> PICTURE_MEMBERS = {
    "ChangeBrightnessAbsoluteQRV", "ChangeBrightnessLinearQRV", "ChangeCustomQRV", "ChangeContrastQRV",
    "PaletteQRV", "InvertQRV", "CountColorQRV", "CountColorsQRV", "TransformColorsQRV"};
const std::set<std::string> GLOBALS = {
    "NewGrayPaletteQRV", "NewWebPaletteQRV", "NewRedPaletteQRV", "NewGreenPaletteQRV", "NewBluePaletteQRV",
    "NewSystemPaletteQRV", "NewWindowsPaletteQRV", "NewPalmPaletteQRV", "NewPaletteQRV", "CombinePicturesQRV",
    "BlendPicturesQRV", "BlendPicturesWithMaskQRV", "TintPictureQRV"};

std::string nameOf(const std::string &declaration)
{
    return declaration.substr(0, declaration.find_first_of(" ("));
}

bool ours(const Member &m)
{
    if (!m.owner)
        return GLOBALS.count(nameOf(m.declaration)) > 0;
    if (m.owner->name == "PaletteQRV" || m.owner->name == "PictureMinMaxQRV")
        return true;
    return m.owner->name == "Picture" && PICTURE_MEMBERS.count(nameOf(m.declaration)) > 0;
}

}

TEST(ColourSweep, EmptyArgumentsGiveTheStatedAnswers)
{
    Host host;
    Plugin &plugin = host.load(test::plugin("QRVPicture"));
    test::SweepOptions options;
    size_t members = 0;
    for (const Registration &r : plugin.order)
        for (const Member *m : r.global ? std::vector<const Member *>{r.global} : [&] {
                 std::vector<const Member *> all;
                 for (const Member &each : r.record->members)
                     all.push_back(&each);
                 return all;
             }()) {
            if (!ours(*m))
                options.skip.push_back({m->owner ? m->owner->name : "", m->declaration});
            else
                ++members;
        }
    // Writes -1 into its count variable for a nil picture; its own tests cover that.
    options.skip.push_back({"Picture", "CountColorsQRV(byref red as memoryblock, byref blue as memoryblock, byref green "
                                       "as memoryblock, byref count as integer)"});
    // A palette of Count 0, so that the property keeps its value across the empty assignment;
    // PictureMinMaxQRV as the host makes it; nil for the picture extension.
    options.self = [](Host &h, const Record &record) -> Ref {
        if (record.name == "PaletteQRV")
            return h.callGlobal("NewPaletteQRV(count as integer) as PaletteQRV", {Value::integer(0)}).object;
        if (record.kind == Record::Class)
            return h.newInstance(record.name);
        return Ref();
    };
    options.answers = {
        {"Picture", "CountColorQRV(col as color) as integer", Value::integer(-1)},
        {"PaletteQRV", "Mem as Memoryblock", Value::nil(), true},
    };
    for (const char *global : {"NewGrayPaletteQRV", "NewWebPaletteQRV", "NewRedPaletteQRV", "NewGreenPaletteQRV",
                               "NewBluePaletteQRV", "NewSystemPaletteQRV", "NewWindowsPaletteQRV", "NewPalmPaletteQRV"})
        options.answers.push_back({"", std::string(global) + " as PaletteQRV", Value::nil(), true});
    options.answers.push_back({"", "NewPaletteQRV(count as integer) as PaletteQRV", Value::nil(), true});
    // Tone 8, the palette accessor, statistics 3; palette and compositing globals 9 and 4;
    // PaletteQRV 6 rows and PictureMinMaxQRV 40.
    EXPECT_EQ(members, 8u + 1u + 3u + 9u + 4u + 6u + 40u);
    test::SweepResult result = test::sweepEmptyArguments(host, plugin, options);
    EXPECT_EQ(test::sweepText(result), "");
    EXPECT_GE(result.calls, members - 1);  // all but CountColorsQRV; setters add calls
    EXPECT_CLEAN_AUDIT(host);
}
