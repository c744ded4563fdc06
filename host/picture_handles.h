// Pictures the host builds from what a plug-in hands it: packed DIBs
// (REALBuildPictureFromDIB) and graphics worlds (REALBuildPictureFromGWorld).
//
// A packed DIB (40-byte header, BI_RGB, 1, 4, 8, 16, 24 or 32 bits, rows bottom-up or
// top-down, colour table of colours-used entries or 2^bits) becomes a picture of the same
// size: at its own depth where the host keeps that depth (32, 24, 8, 4, 1), 16-bit DIBs at
// 24 bits. When the second argument is true the host takes the block over and frees it;
// otherwise the block stays the caller's. A null handle or a block that does not hold a
// whole DIB gives nil. The host notes what it received, so tests can see the DIB itself.
//
// Graphics worlds are the host's own: a test makes one from pixels and receives its handle.
// REALBuildPictureFromGWorld of a known world gives a 32-bit picture of its pixels; when
// ownership is not bypassed (second argument false) the host takes the world over and
// disposes of it. An unknown handle gives nil.
#pragma once

#include "host/host.h"

#include <cstdint>
#include <vector>

namespace qrv {

struct DibReceipt {
    uint32_t calls = 0;            // REALBuildPictureFromDIB calls since the last forget
    bool null = true;              // the last call's handle was null
    bool ownershipPassed = false;  // the last call's second argument (its low byte)
    bool valid = false;            // the last block held a whole DIB
    uint32_t headerSize = 0;
    int32_t width = 0, height = 0;
    uint32_t bitCount = 0, compression = 0, colorsUsed = 0;
    std::vector<uint32_t> colorTable;  // 0x00RRGGBB, as many entries as the DIB carries
    std::vector<uint32_t> pixels;      // top-down 0x00RRGGBB words of a valid DIB
};

const DibReceipt &lastDibReceived();
void forgetDibReceipts();

// Graphics worlds: top-down 0x00RRGGBB words. Handles are never 0.
uint32_t makeGraphicsWorld(int32_t width, int32_t height, const std::vector<uint32_t> &pixels);
bool graphicsWorldExists(uint32_t handle);
struct GWorldReceipt {
    uint32_t calls = 0;
    uint32_t handle = 0;
    bool byPassOwnership = false;
};
const GWorldReceipt &lastGWorldReceived();

}
