// Global memory: movable blocks whose handles are not addresses, lock counts, and
// GlobalReAlloc that really moves an unlocked block, so stale pointers show up in tests.
// Large fixed zero-filled blocks are fresh zero pages, as Windows' heap gives them, so
// that they cost only the pages a caller touches (except under AddressSanitizer, which
// watches the bounds of heap blocks only).
#include "platform/win32.h"
#include "winapi/state.h"
#include "winapi/testing.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

struct Block {
    unsigned char *data;
    SIZE_T size;
    unsigned locks;
    bool movable;
    SIZE_T mapped;  // the bytes of fresh pages `data` holds, or 0 for the heap's
};

#if defined(__SANITIZE_ADDRESS__)
const SIZE_T FRESH_PAGES_FROM = ~SIZE_T(0);
#else
const SIZE_T FRESH_PAGES_FROM = SIZE_T(1) << 20;
#endif

// Handles of movable blocks are small odd numbers that fault if dereferenced.
std::map<HGLOBAL, Block> &blocks()
{
    static std::map<HGLOBAL, Block> all;
    return all;
}
uintptr_t nextHandle = 0x1001;

Block *find(HGLOBAL handle)
{
    auto it = blocks().find(handle);
    return it == blocks().end() ? nullptr : &it->second;
}

}

QRV_WIN32_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (qrvwinInjectedFailure("GlobalAlloc"))
        return nullptr;
    bool movable = (flags & GMEM_MOVEABLE) != 0;
    SIZE_T mapped = !movable && (flags & GMEM_ZEROINIT) && bytes >= FRESH_PAGES_FROM ? bytes : 0;
    unsigned char *data;
    if (mapped) {
        void *pages = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data = pages == MAP_FAILED ? nullptr : static_cast<unsigned char *>(pages);
    } else {
        data = static_cast<unsigned char *>(std::malloc(bytes ? bytes : 1));
        if (data && (flags & GMEM_ZEROINIT))
            std::memset(data, 0, bytes);
    }
    if (!data)
        return nullptr;
    HGLOBAL handle = movable ? reinterpret_cast<HGLOBAL>(nextHandle) : static_cast<HGLOBAL>(data);
    if (movable)
        nextHandle += 2;
    blocks()[handle] = Block{data, bytes, 0, movable, mapped};
    return handle;
}

QRV_WIN32_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags)
{
    Block *b = find(handle);
    if (!b || qrvwinInjectedFailure("GlobalReAlloc"))
        return nullptr;
    // A locked or fixed block may not move; we keep it simple and refuse to grow it.
    if ((b->locks > 0 || !b->movable) && bytes > b->size)
        return nullptr;
    unsigned char *data = b->data;
    if (b->movable && b->locks == 0) {
        data = static_cast<unsigned char *>(std::malloc(bytes ? bytes : 1));
        if (!data)
            return nullptr;
        std::memcpy(data, b->data, bytes < b->size ? bytes : b->size);
        std::free(b->data);
    }
    if ((flags & GMEM_ZEROINIT) && bytes > b->size)
        std::memset(data + b->size, 0, bytes - b->size);
    b->data = data;
    b->size = bytes;
    return handle;
}

QRV_WIN32_API LPVOID WINAPI GlobalLock(HGLOBAL handle)
{
    Block *b = find(handle);
    if (!b)
        return nullptr;
    if (b->movable)
        ++b->locks;
    return b->data;
}

QRV_WIN32_API BOOL WINAPI GlobalUnlock(HGLOBAL handle)
{
    Block *b = find(handle);
    if (!b || !b->movable || b->locks == 0) {
        SetLastError(b ? 158 /* not locked */ : 6 /* invalid handle */);
        return FALSE;
    }
    --b->locks;
    if (b->locks == 0)
        SetLastError(0);
    return b->locks > 0;
}

QRV_WIN32_API HGLOBAL WINAPI GlobalFree(HGLOBAL handle)
{
    auto it = blocks().find(handle);
    if (it == blocks().end())
        return handle;
    if (it->second.mapped)
        munmap(it->second.data, it->second.mapped);
    else
        std::free(it->second.data);
    blocks().erase(it);
    return nullptr;
}

QRV_WIN32_API SIZE_T WINAPI GlobalSize(HGLOBAL handle)
{
    Block *b = find(handle);
    return b ? b->size : 0;
}

QRV_WIN32_API UINT WINAPI GlobalFlags(HGLOBAL handle)
{
    Block *b = find(handle);
    return b ? (b->locks & GMEM_LOCKCOUNT) : 0x8000 /* GMEM_INVALID_HANDLE */;
}

QRV_WINAPI_TEST size_t qrvwinLiveGlobalBlocks(void) { return blocks().size(); }

QRV_WINAPI_TEST size_t qrvwinLockedGlobalBlocks(void)
{
    size_t n = 0;
    for (auto &entry : blocks())
        n += entry.second.locks > 0;
    return n;
}

QRV_WINAPI_TEST void qrvwinFailGlobalAlloc(unsigned nth) { qrvwinFailNth("GlobalAlloc", nth); }
QRV_WINAPI_TEST void qrvwinFailGlobalReAlloc(unsigned nth) { qrvwinFailNth("GlobalReAlloc", nth); }

void qrvwinResetMemoryRecords()
{
}
