// SourcePixels, TargetPixels, the frame of pictures of one size, and the 32-bit copy.
#include "picture/pixels.h"

#include "platform/dibutil.h"
#include "platform/win32.h"

#include <string.h>

namespace {

const uint32_t DIB_HEADER_BYTES = 40;
const int32_t LARGEST_DRAWN_SIDE = 32767;  // the host's drawing rectangle holds 16-bit values

uint32_t headerWord(const unsigned char *header, int at)
{
    uint32_t v;
    memcpy(&v, header + at, 4);
    return v;
}

uint16_t headerHalfWord(const unsigned char *header, int at)
{
    uint16_t v;
    memcpy(&v, header + at, 2);
    return v;
}

// Row stride of a DIB: width x bits / 8, rounded up to 4 bytes. Zero when the rows of
// `height` would not fit the block of `blockBytes` (or 32 bits), so nothing past the
// block's end is ever addressed.
int32_t checkedStride(int32_t width, int32_t height, uint32_t bitCount, SIZE_T blockBytes)
{
    if (width <= 0 || height <= 0)
        return 0;
    int64_t stride = ((int64_t)width * bitCount / 8 + 3) & ~(int64_t)3;
    int64_t needed = DIB_HEADER_BYTES + stride * height;
    if (stride <= 0 || needed > 0x7FFFFFFF || (uint64_t)needed > (uint64_t)blockBytes)
        return 0;
    return (int32_t)stride;
}

// The rows of a DIB block locked at `base`: bottom-up after the header, so the top row is
// the last in memory.
PixelView viewOfRows(unsigned char *base, int32_t width, int32_t height, int32_t stride)
{
    PixelView v;
    v.top = base + DIB_HEADER_BYTES + (intptr_t)stride * (height - 1);
    v.stride = stride;
    v.width = width;
    v.height = height;
    return v;
}

// The stride of a width x height picture whose block, locked at `base`, is laid out as the
// pixel loops read it in place: the 40-byte header saying BI_RGB, 32 bits and no colour
// table, the rows straight behind it and inside the block. Zero for any other block:
// masks, a colour table or a larger header before the rows would be read as pixels. The
// block's size is known to hold the header before any field of it is read.
int32_t directStride(void *block, const unsigned char *base, int32_t width, int32_t height)
{
    SIZE_T blockBytes = GlobalSize(block);
    if (blockBytes < DIB_HEADER_BYTES)
        return 0;
    if (headerWord(base, 0) != DIB_HEADER_BYTES || headerHalfWord(base, 14) != 32 || headerWord(base, 16) != BI_RGB ||
        headerWord(base, 32) != 0)
        return 0;
    return checkedStride(width, height, 32, blockBytes);
}

// Whether a picture's DIB block holds the whole DIB its header describes (DibIsWhole).
bool holdsWholeDib(void *block)
{
    const void *header = block ? GlobalLock(block) : 0;
    if (!header)
        return false;
    bool whole = DibIsWhole(header, GlobalSize(block));
    GlobalUnlock(block);
    return whole;
}

}

bool lockDescription(HostObject picture, PictureDescription *d)
{
    memset(d, 0, sizeof *d);
    if (!picture || !host::bind_lockPictureDescription())
        return false;
    host::lockPictureDescription(picture, d);
    return true;
}

namespace {

// Steps 1 to 5 of the lock: succeeds only for a directly addressable picture.
bool lockDirect(SourcePixels *s, HostObject picture)
{
    memset(s, 0, sizeof *s);
    if (!lockDescription(picture, &s->description))
        return false;
    s->locked = picture;
    void *block = s->description.handle;
    unsigned char *base = 0;
    if (s->description.type == QRV_PICTURE_DIB && block) {
        base = (unsigned char *)GlobalLock(block);
        int32_t stride = base ? directStride(block, base, s->description.width, s->description.height) : 0;
        if (stride) {
            s->view = viewOfRows(base, s->description.width, s->description.height, stride);
            host::REALLockObject(picture);
            s->held = picture;
            return true;
        }
    }
    if (base)
        GlobalUnlock(block);
    host::unlockPictureDescription(picture);
    memset(s, 0, sizeof *s);
    return false;
}

}

bool lockSourcePixels(SourcePixels *s, HostObject picture)
{
    if (lockDirect(s, picture))
        return true;
    if (!picture)
        return false;
    HostObject copy = copyPicture32(picture);
    if (!copy)
        return false;
    bool locked = lockDirect(s, copy);
    // After a successful lock only the record's reference keeps the copy alive.
    host::REALUnlockObject(copy);
    return locked;
}

void releaseSourcePixels(SourcePixels *s)
{
    if (s->locked) {
        if (s->description.type == QRV_PICTURE_DIB && s->description.handle)
            GlobalUnlock(s->description.handle);
        host::unlockPictureDescription(s->locked);
        s->locked = 0;
    }
    if (s->held) {
        host::REALUnlockObject(s->held);
        s->held = 0;
    }
    s->view = PixelView();
}

HostObject copyPicture32(HostObject picture)
{
    if (!picture)
        return 0;
    PictureDescription d;
    if (!lockDescription(picture, &d))
        return 0;
    HostObject copy = 0;
    // Pictures the 16-bit rectangle cannot describe are not copied: a partial copy would
    // be a wrong picture. Nor is a packed DIB whose block does not hold what its header
    // describes: whatever the host drew of it would not be the picture.
    if (d.width > 0 && d.height > 0 && d.width <= LARGEST_DRAWN_SIDE && d.height <= LARGEST_DRAWN_SIDE &&
        (d.type != QRV_PICTURE_DIB || holdsWholeDib(d.handle)))
        copy = host::newPicture(d.width, d.height, 32);
    if (copy) {
        HostObject graphics = host::pluginPictureGraphicsGetter(copy);
        void *dc = graphics ? host::REALGraphicsDC(graphics) : 0;
        if (dc && host::bind_drawPicturePrimitive()) {
            HostRect r;
            r.top = 0;
            r.left = 0;
            r.bottom = (int16_t)d.height;
            r.right = (int16_t)d.width;
            host::drawPicturePrimitive(dc, picture, &r, 0);
        } else {
            host::REALUnlockObject(copy);  // an undrawn copy is no copy
            copy = 0;
        }
    }
    host::unlockPictureDescription(picture);
    return copy;
}

bool createTargetPixels(TargetPixels *t, int32_t width, int32_t height)
{
    memset(t, 0, sizeof *t);
    if (width <= 0 || height <= 0)
        return false;
    t->picture = host::newPicture(width, height, 32);
    if (!t->picture)
        return false;
    PictureDescription d;
    t->descriptionLocked = lockDescription(t->picture, &d);
    if (d.type == QRV_PICTURE_DIB && d.handle) {
        unsigned char *base = (unsigned char *)GlobalLock(d.handle);
        if (base) {
            t->block = d.handle;
            int32_t stride = directStride(d.handle, base, width, height);
            if (stride) {
                t->view = viewOfRows(base, width, height, stride);
                return true;
            }
        }
    }
    discardTargetPixels(t);
    return false;
}

HostObject finishTargetPixels(TargetPixels *t)
{
    if (t->block) {
        GlobalUnlock(t->block);
        t->block = 0;
    }
    if (t->descriptionLocked) {
        host::unlockPictureDescription(t->picture);
        t->descriptionLocked = false;
    }
    HostObject picture = t->picture;
    t->picture = 0;
    t->view = PixelView();
    return picture;
}

void discardTargetPixels(TargetPixels *t)
{
    HostObject picture = finishTargetPixels(t);
    if (picture)
        host::REALUnlockObject(picture);
}

bool openFrame(SourcePixels *sources, const HostObject *pictures, int n, TargetPixels *target)
{
    for (int i = 0; i < n; ++i) {
        bool ok = lockSourcePixels(&sources[i], pictures[i]);
        if (ok && i > 0 &&
            (sources[i].view.width != sources[0].view.width || sources[i].view.height != sources[0].view.height)) {
            releaseSourcePixels(&sources[i]);
            ok = false;
        }
        if (!ok) {
            while (i-- > 0)
                releaseSourcePixels(&sources[i]);
            return false;
        }
    }
    if (createTargetPixels(target, sources[0].view.width, sources[0].view.height))
        return true;
    for (int i = 0; i < n; ++i)
        releaseSourcePixels(&sources[i]);
    return false;
}

HostObject closeFrame(TargetPixels *target, SourcePixels *sources, int n)
{
    HostObject result = finishTargetPixels(target);
    for (int i = 0; i < n; ++i)
        releaseSourcePixels(&sources[i]);
    return result;
}

bool pictureSize(HostObject picture, int32_t *width, int32_t *height)
{
    *width = *height = 0;
    if (!picture)
        return false;
    PictureDescription d;
    if (lockDescription(picture, &d))
        host::unlockPictureDescription(picture);
    *width = d.width;
    *height = d.height;
    return true;
}

bool isDirectlyAddressable(HostObject picture)
{
    PictureDescription d;
    if (!lockDescription(picture, &d))
        return false;
    bool direct = false;
    if (d.type == QRV_PICTURE_DIB && d.handle) {
        if (unsigned char *base = (unsigned char *)GlobalLock(d.handle)) {
            direct = directStride(d.handle, base, d.width, d.height) != 0;
            GlobalUnlock(d.handle);
        }
    }
    host::unlockPictureDescription(picture);
    return direct;
}
