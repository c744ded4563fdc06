// The tone, compositing, palette and statistics members driven by a script, as a program
// in the host language calls them: overloads picked by argument count, byref variables
// filled by CountColorsQRV, palettes and PictureMinMaxQRV made by globals and by New.
#include "tests/support.h"

#include "host/pictures.h"
#include "host/script.h"

#include <sstream>

using namespace qrv;

TEST(ColourScript, MembersRunEndToEndThroughTheScriptHost)
{
    Host host;
    host.load(test::plugin("QRVPicture"));
    // 3 x 2: white, white, red / black, 200-grey, white.
    PictureFiles files;
    files.load = [](Host &h, const std::string &) {
        return makePicture(h, 3, 2, {0xFFFFFF, 0xFFFFFF, 0xFF0000, 0x000000, 0xC8C8C8, 0xFFFFFF});
    };
    std::istringstream script(
        "p = LoadPicture(\"card\")\n"
        "Print p.CountColorQRV(&hFFFFFF), p.CountColorQRV(&h01FFFFFF)\n"
        "r = Nil\n"
        "b = Nil\n"
        "g = Nil\n"
        "n = 0\n"
        "p.CountColorsQRV(r, b, g, n)\n"
        "Print n, r, b, g\n"
        "Print p.ChangeContrastQRV(1).CountColorQRV(&hFFFFFF), p.ChangeContrastQRV(-1, -1, -1).CountColorQRV(&h7F7F7F)\n"
        "t = TintPictureQRV(p, &hFF0000, &hFFFFFF)\n"
        "Print t.CountColorQRV(&hFFFFFF), t.CountColorQRV(&hC8C8C8)\n"
        "s = BlendPicturesQRV(p, 1.0, p, 1.0)\n"
        "Print s.CountColorQRV(&hFFFFFF), s.CountColorQRV(&hFF0000), s.CountColorQRV(&h909090)\n"
        "pal = NewWebPaletteQRV\n"
        "Print pal.Count, pal.Col(1), pal.CountColors, pal.NewPicture(4, 4)\n"
        "pal.Count = 300\n"
        "Print pal.NewPicture(4, 4), p.PaletteQRV\n"
        "m = New PictureMinMaxQRV\n"
        "Print m.FindMinRed(p), m.RedMin, m.RedMinX, m.RedMinY, m.RedMax, m.RedMaxX\n"
        "Print m.FindRed(p), m.RedMax, m.RedMaxX, m.RedMaxY\n");
    std::ostringstream out;
    std::string error;
    try {
        runScript(host, script, out, files);
    } catch (const ScriptError &e) {
        error = e.what();
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(out.str(),
              "3\t0\n"
              "6\tmemoryblock\tmemoryblock\tmemoryblock\n"
              "4\t6\n"
              "4\t1\n"     // red's own level in every channel
              "4\t1\t0\n"  // 200 + 200 saturates to white; wrapping would give 909090
              "256\t&hFFFFCC\t216\t4x4\n"
              "Nil\tNil\n"
              "True\t0\t0\t1\t0\t0\n"
              "True\t255\t0\t0\n");
    EXPECT_CLEAN_AUDIT(host);
}
