// The stand-in's screen device context: handed out and given back in pairs, capabilities
// from the one display record, and the system palette read within its bounds.
#if !defined(_WIN32)
#include "platform/win32.h"
#include "winapi/testing.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct ScreenDC : ::testing::Test {
    void TearDown() override
    {
        qrvwinResetDisplaySettings();
        qrvwinResetRecords();
    }
};

TEST_F(ScreenDC, ComesOnlyForTheWholeScreenAndGoesBackOnlyThroughReleaseDC)
{
    size_t before = qrvwinLiveDCs();
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(1)), nullptr);  // no windows here
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(qrvwinLiveDCs(), before + 1);
    EXPECT_FALSE(DeleteDC(screen));
    HDC memory = CreateCompatibleDC(screen);
    EXPECT_EQ(ReleaseDC(nullptr, memory), 0);  // a memory DC is deleted, not released
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);  // already given back
    EXPECT_EQ(qrvwinLiveDCs(), before);
    qrvwinFailGetDC(2);
    HDC first = GetDC(nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GetDC(nullptr), nullptr);
    ReleaseDC(nullptr, first);
}

TEST_F(ScreenDC, CapabilitiesFollowTheDisplay)
{
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    qrvwinSetDisplaySize(640, 480);
    qrvwinSetDisplayDepth(4, 2);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 480);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 4);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 2);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);  // a DC given back answers nothing
}

TEST_F(ScreenDC, SystemPaletteEntriesStayWithinThePalette)
{
    HDC dc = GetDC(nullptr);
    PALETTEENTRY e[16];
    std::memset(e, 0xAB, sizeof e);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 16, e), 0u);  // 32 bits: no palette
    EXPECT_EQ(e[0].peRed, 0xAB);
    qrvwinSetDisplayDepth(8, 1);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 0, nullptr), 256u);
    // The twenty static colours: black first, white last.
    EXPECT_EQ(GetSystemPaletteEntries(dc, 250, 16, e), 6u);
    EXPECT_EQ(e[5].peRed, 0xFF);
    EXPECT_EQ(e[5].peGreen, 0xFF);
    EXPECT_EQ(e[5].peBlue, 0xFF);
    EXPECT_EQ(e[6].peRed, 0xAB);  // nothing written past the palette's end
    EXPECT_EQ(GetSystemPaletteEntries(dc, 256, 1, e), 0u);
    const unsigned char rgb[2][3] = {{1, 2, 3}, {4, 5, 6}};
    qrvwinSetSystemPalette(rgb, 2);
    qrvwinSetDisplayDepth(1, 1);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 16, e), 2u);
    EXPECT_EQ(e[1].peRed, 4);
    EXPECT_EQ(e[1].peBlue, 6);
    EXPECT_EQ(GetSystemPaletteEntries(nullptr, 0, 16, e), 0u);
    ReleaseDC(nullptr, dc);
}

}
#endif
