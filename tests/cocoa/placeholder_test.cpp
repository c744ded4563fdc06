// The design-editor placeholder of both controls (WebkitQRV of QRVCocoa, HTMLViewerQRV of
// QRVHTML): exact pixels drawn through GDI into the Graphics of a redraw. On Linux the
// stand-in draws them; under Wine the real GDI does, and the same pixels must come out.
#include "tests/support.h"

#include "platform/win32.h"
#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

#include <algorithm>
#include <sstream>

using namespace qrv;

namespace {

const uint32_t GREY = 0xC8C8C8;
const uint32_t BLACK = 0x000000;  // the pen every fresh device context has selected

struct PlaceholderControl {
    const char *plugin, *control;
};
const PlaceholderControl CONTROLS[] = {{"QRVCocoa", "WebkitQRV"}, {"QRVHTML", "HTMLViewerQRV"}};

// The borrowed Graphics of a picture, as the host hands it to a redraw.
void *graphicsOf(const Ref &picture)
{
    auto getter = reinterpret_cast<void *(*)(void *)>(Host::resolve("pluginPictureGraphicsGetter"));
    return getter(picture.get());
}

// The picture's colours, row by row from the top.
std::vector<uint32_t> colours(Host &host, const Ref &picture)
{
    std::vector<uint32_t> words = pictureWords(host, picture.get());
    for (uint32_t &w : words)
        w &= 0x00FFFFFF;
    return words;
}

// Differences between two pictures of `width` columns, at most a few, for the failure text.
std::string differences(const std::vector<uint32_t> &got, const std::vector<uint32_t> &expected, int width)
{
    std::ostringstream out;
    size_t shown = 0, total = 0;
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        if (got[i] == expected[i])
            continue;
        ++total;
        if (shown++ < 8)
            out << " (" << i % width << "," << i / width << ") " << std::hex << got[i] << " not " << expected[i]
                << std::dec;
    }
    if (total)
        out << " ... " << total << " pixels differ";
    return out.str();
}

class Placeholder : public ::testing::TestWithParam<PlaceholderControl> {
protected:
    // A picture larger than the control, so that pixels outside its bounds show too.
    static constexpr int WIDTH = 130, HEIGHT = 90;

    std::vector<uint32_t> redrawn(Host &host, HostRect bounds)
    {
        host.load(test::plugin(GetParam().plugin));
        Ref control = host.newControl(GetParam().control);
        host.setControlBounds(control.get(), bounds);
        Ref picture = newPicture(host, WIDTH, HEIGHT, 32);
        host.redrawControl(control.get(), graphicsOf(picture));
        return colours(host, picture);
    }
};

}

// Bounds left 10, top 20, right 110, bottom 70: a grey fill of the 100 x 50 pixels from
// (10, 20) to (109, 69), a frame on columns 10 and 109 and rows 20 and 69, and the two
// diagonals between the frame's corners. The slope 49/99 never falls half-way between two
// rows, so every diagonal pixel is the row nearest the ideal line, on any GDI.
TEST_P(Placeholder, PaintsTheGreyFrameAndDiagonalsOverTheBoundsInTheEditor)
{
    HostSettings settings;
    settings.runtime = false;
    Host host(settings);
    std::vector<uint32_t> got = redrawn(host, HostRect{20, 10, 70, 110});

    std::vector<uint32_t> expected(WIDTH * HEIGHT, kPictureFill & 0x00FFFFFF);
    auto at = [&](int x, int y) -> uint32_t & { return expected[size_t(y) * WIDTH + x]; };
    for (int y = 20; y < 70; ++y)
        for (int x = 10; x < 110; ++x)
            at(x, y) = GREY;
    for (int i = 0; i < 100; ++i)
        at(10 + i, 20) = at(10 + i, 69) = BLACK;
    for (int i = 0; i < 50; ++i)
        at(10, 20 + i) = at(109, 20 + i) = BLACK;
    for (int i = 0; i < 99; ++i) {
        int dy = (2 * 49 * i + 99) / 198;  // nearest row of 49 * i / 99
        at(10 + i, 20 + dy) = BLACK;
        at(109 - i, 20 + dy) = BLACK;
    }
    EXPECT_EQ(differences(got, expected, WIDTH), "");
#if !defined(_WIN32)
    EXPECT_EQ(qrvwinLiveDrawingObjects(), 0u) << "the brush was not deleted";
#endif
    EXPECT_CLEAN_AUDIT(host);
}

// A control of width 0 has an empty rectangle and gets no fill, while the lines are drawn
// from the same formulas: with right - 1 = 9 they cover columns 9 and 10 from row 20 to
// row 69, and nothing else.
TEST_P(Placeholder, OfAControlWithoutWidthDrawsOnlyTheLines)
{
    HostSettings settings;
    settings.runtime = false;
    Host host(settings);
    std::vector<uint32_t> got = redrawn(host, HostRect{20, 10, 70, 10});
    std::vector<uint32_t> expected(WIDTH * HEIGHT, kPictureFill & 0x00FFFFFF);
    for (int y = 20; y < 70; ++y)
        expected[size_t(y) * WIDTH + 9] = expected[size_t(y) * WIDTH + 10] = BLACK;
    EXPECT_EQ(differences(got, expected, WIDTH), "");
    EXPECT_CLEAN_AUDIT(host);
}

// A running program's redraw paints nothing; a host that cannot say whether it runs one
// counts as the design editor; a host without REALGraphicsDC gives device context 0, on
// which every drawing call fails without effect.
struct HostCase {
    const char *name;
    bool runtime;
    const char *missing;
    bool routine;  // the placeholder routine runs
    bool painted;
};

class PlaceholderHosts : public ::testing::TestWithParam<std::tuple<PlaceholderControl, HostCase>> {};

TEST_P(PlaceholderHosts, PaintOnlyInTheEditorAndOnlyWithADeviceContext)
{
    const auto &[control, c] = GetParam();
    HostSettings settings;
    settings.runtime = c.runtime;
    if (c.missing)
        settings.missing.insert(c.missing);
    Host host(settings);
    host.load(test::plugin(control.plugin));
    Ref item = host.newControl(control.control);
    host.setControlBounds(item.get(), HostRect{2, 3, 12, 23});
    Ref picture = newPicture(host, 30, 20, 32);
    host.redrawControl(item.get(), graphicsOf(picture));
    std::vector<uint32_t> got = colours(host, picture);
    EXPECT_EQ(got[5 * 30 + 8], c.painted ? GREY : (kPictureFill & 0x00FFFFFF)) << "inside the control";
    EXPECT_EQ(got[2 * 30 + 3], c.painted ? BLACK : (kPictureFill & 0x00FFFFFF)) << "its top-left corner";
    EXPECT_EQ(got[0], kPictureFill & 0x00FFFFFF) << "outside it";
    EXPECT_EQ(host.entryCalls("GetControlBounds") != 0, c.routine);
    item.reset();
    picture.reset();
    EXPECT_CLEAN_AUDIT(host);
}

INSTANTIATE_TEST_SUITE_P(Controls, Placeholder, ::testing::ValuesIn(CONTROLS),
                         [](const auto &info) { return std::string(info.param.control); });

INSTANTIATE_TEST_SUITE_P(
    Hosts, PlaceholderHosts,
    ::testing::Combine(::testing::ValuesIn(CONTROLS),
                       ::testing::Values(HostCase{"Editor", false, nullptr, true, true},
                                         HostCase{"RunningProgram", true, nullptr, false, false},
                                         HostCase{"WithoutRuntimeEntry", true, "REALinRuntime", true, true},
                                         HostCase{"WithoutGraphicsDC", false, "REALGraphicsDC", true, false})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).control) + "_" + std::get<1>(info.param).name;
    });

// What the placeholder relies on of GDI, drawn straight into a Graphics' device context:
// FillRect leaves out the right column and the bottom row, LineTo leaves out the end
// pixel and moves the current position there, and a fresh DC draws with a black pen.
TEST(PlaceholderGdi, FillsAndLinesLeaveOutTheirLastColumnRowAndPixel)
{
    Host host;
    Ref picture = newPicture(host, 8, 5, 32);
    HDC dc = static_cast<HDC>(reinterpret_cast<void *(*)(void *)>(Host::resolve("REALGraphicsDC"))(graphicsOf(picture)));
    ASSERT_NE(dc, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    ASSERT_NE(brush, nullptr);
    RECT r;
    SetRect(&r, 0, 0, 2, 2);
    EXPECT_NE(FillRect(dc, &r, brush), 0);
    EXPECT_NE(DeleteObject(brush), 0);
    // From (1, 1) to (6, 3): no pixel of the slope 2/5 lies half-way between two rows.
    MoveToEx(dc, 1, 1, nullptr);
    EXPECT_NE(LineTo(dc, 6, 3), 0);
    POINT previous{-1, -1};
    MoveToEx(dc, 0, 4, &previous);
    EXPECT_EQ(previous.x, 6);
    EXPECT_EQ(previous.y, 3);
    EXPECT_EQ(test::pictureText(host, picture.get()),
              "bb...... "
              "bkk..... "
              "...kk... "
              ".....k.. "
              "........");
    picture.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// A line whose ideal course passes exactly half-way between two pixels takes the one with
// the smaller coordinate, whichever way it runs (as seen on Wine's GDI). The placeholder's
// own example has no such pixel, but a control of another size may.
TEST(PlaceholderGdi, HalfWayPixelsTakeTheSmallerCoordinateInEveryDirection)
{
    struct Line {
        int x0, y0, x1, y1;
        const char *pixels;
    };
    const Line lines[] = {
        {0, 0, 4, 1, "kkk..... ...k...."},
        {4, 1, 0, 0, ".kk..... ...kk..."},
        {0, 1, 4, 0, "..kk.... kk......"},
        {4, 0, 0, 1, "..kkk... .k......"},
        {0, 0, 1, 4, "k....... k....... k....... .k...... ........"},
        {1, 4, 0, 0, "........ k....... k....... .k...... .k......"},
        {6, 0, 0, 3, ".....kk. ...kk... .kk..... ........"},
    };
    Host host;
    for (const Line &l : lines) {
        int rows = std::max(l.y0, l.y1) + 1;
        Ref picture = newPicture(host, 8, rows, 32);
        HDC dc = static_cast<HDC>(reinterpret_cast<void *(*)(void *)>(Host::resolve("REALGraphicsDC"))(graphicsOf(picture)));
        ASSERT_NE(dc, nullptr);
        MoveToEx(dc, l.x0, l.y0, nullptr);
        LineTo(dc, l.x1, l.y1);
        EXPECT_EQ(test::pictureText(host, picture.get()), l.pixels)
            << "(" << l.x0 << "," << l.y0 << ") to (" << l.x1 << "," << l.y1 << ")";
    }
    EXPECT_CLEAN_AUDIT(host);
}
