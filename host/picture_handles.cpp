// Pictures built from packed DIBs and graphics worlds (see host/picture_handles.h).
#include "host/picture_handles.h"

#include "host/entries.h"
#include "host/pictures.h"
#include "platform/win32.h"

#include <cstring>
#include <map>

namespace qrv {

namespace {

DibReceipt dibReceipt;
GWorldReceipt gworldReceipt;

struct GraphicsWorld {
    int32_t width, height;
    std::vector<uint32_t> pixels;
};
std::map<uint32_t, GraphicsWorld> &worlds()
{
    static std::map<uint32_t, GraphicsWorld> all;
    return all;
}
uint32_t nextWorld = 0x6A000;

uint32_t rgb(const RGBQUAD &q) { return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue; }

// Reads the DIB in a locked block of `size` bytes into `r`; false when it is not a whole
// packed DIB of a kind the host reads.
bool readDib(const unsigned char *base, uint64_t size, DibReceipt &r)
{
    if (size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, base, sizeof h);
    r.headerSize = h.biSize;
    r.width = h.biWidth;
    r.height = h.biHeight;
    r.bitCount = h.biBitCount;
    r.compression = h.biCompression;
    r.colorsUsed = h.biClrUsed;
    unsigned bits = h.biBitCount;
    if (h.biSize != 40 || h.biCompression != BI_RGB || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return false;
    uint64_t width = uint64_t(h.biWidth);
    uint64_t height = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
    uint64_t entries = h.biClrUsed ? h.biClrUsed : bits <= 8 ? (1u << bits) : 0;
    uint64_t stride = (width * bits + 31) / 32 * 4;
    if (width > 0x7FFF || height > 0x7FFF || 40 + entries * 4 + stride * height > size)
        return false;
    if (bits <= 8 && entries > (1u << bits))
        return false;
    const RGBQUAD *table = reinterpret_cast<const RGBQUAD *>(base + 40);
    r.colorTable.resize(size_t(entries));
    for (size_t i = 0; i < r.colorTable.size(); ++i)
        r.colorTable[i] = rgb(table[i]);
    const unsigned char *rows = base + 40 + entries * 4;
    r.pixels.resize(size_t(width * height));
    for (uint64_t y = 0; y < height; ++y) {
        const unsigned char *row = rows + (h.biHeight < 0 ? y : height - 1 - y) * stride;
        uint32_t *out = &r.pixels[size_t(y * width)];
        for (uint64_t x = 0; x < width; ++x) {
            switch (bits) {
            case 32: out[x] = uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 1]) << 8 | row[4 * x]; break;
            case 24: out[x] = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]; break;
            case 16: {
                uint32_t v = row[2 * x] | uint32_t(row[2 * x + 1]) << 8;  // 5-5-5
                uint32_t red = (v >> 10) & 31, green = (v >> 5) & 31, blue = v & 31;
                out[x] = (red << 3 | red >> 2) << 16 | (green << 3 | green >> 2) << 8 | (blue << 3 | blue >> 2);
                break;
            }
            default: {
                unsigned perByte = 8 / bits;
                unsigned shift = 8 - bits * (unsigned(x % perByte) + 1);
                size_t index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
                out[x] = index < r.colorTable.size() ? r.colorTable[index] : 0;
            }
            }
        }
    }
    return true;
}

int32_t pictureDepthFor(uint32_t bits) { return bits == 16 ? 24 : int32_t(bits); }

HostObject entry_REALBuildPictureFromDIB(void *dib, HostBool pass)
{
    DibReceipt r;
    r.calls = dibReceipt.calls + 1;
    r.null = dib == nullptr;
    r.ownershipPassed = pass != 0;
    // A block handed over is the host's to free, whatever happens to it here.
    struct HandedOver {
        void *dib;
        bool pass;
        ~HandedOver()
        {
            if (dib && pass)
                GlobalFree(dib);
        }
    } handedOver{dib, pass != 0};
    HostObject picture = nullptr;
    if (dib) {
        if (auto *base = static_cast<const unsigned char *>(GlobalLock(dib))) {
            struct Unlock {
                void *dib;
                ~Unlock() { GlobalUnlock(dib); }
            } unlock{dib};
            r.valid = readDib(base, GlobalSize(dib), r);
        }
        if (r.valid) {
            try {
                picture = static_cast<HostObject>(
                    makePicture(Host::current(), r.width, r.height < 0 ? -r.height : r.height, r.pixels,
                                pictureDepthFor(r.bitCount))
                        .release());
            } catch (const HostError &) {
                picture = nullptr;  // a size or depth the host does not keep
            }
        }
    }
    dibReceipt = std::move(r);
    return picture;
}

HostObject entry_REALBuildPictureFromGWorld(void *handle, HostBool byPass)
{
    uint32_t h = uint32_t(reinterpret_cast<uintptr_t>(handle));
    gworldReceipt.calls++;
    gworldReceipt.handle = h;
    gworldReceipt.byPassOwnership = byPass != 0;
    auto it = worlds().find(h);
    if (it == worlds().end())
        return nullptr;
    HostObject picture = nullptr;
    try {
        picture = static_cast<HostObject>(
            makePicture(Host::current(), it->second.width, it->second.height, it->second.pixels, 32).release());
    } catch (const HostError &) {
        picture = nullptr;
    }
    if (!byPass)
        worlds().erase(it);
    return picture;
}

}

const DibReceipt &lastDibReceived() { return dibReceipt; }
void forgetDibReceipts() { dibReceipt = DibReceipt(); }

uint32_t makeGraphicsWorld(int32_t width, int32_t height, const std::vector<uint32_t> &pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height))
        throw HostError("makeGraphicsWorld: " + std::to_string(pixels.size()) + " pixels for " +
                        std::to_string(width) + " x " + std::to_string(height));
    uint32_t h = nextWorld;
    nextWorld += 4;
    worlds()[h] = GraphicsWorld{width, height, pixels};
    return h;
}

bool graphicsWorldExists(uint32_t handle) { return worlds().count(handle) != 0; }
const GWorldReceipt &lastGWorldReceived() { return gworldReceipt; }

void addPictureHandleEntries(Host::EntryTable &t)
{
    QRV_ENTRY(t, REALBuildPictureFromDIB);
    QRV_ENTRY(t, REALBuildPictureFromGWorld);
}

}
