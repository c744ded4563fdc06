// Strings and MemoryBlocks as the host keeps them: a string's bytes behind the record the
// plug-ins read (reference count, buffer with the text at offset 1, length, encoding);
// a MemoryBlock's bytes, or a view of memory it does not own (whose size it does not know).
#include "host/host.h"

#include "platform/parallel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace qrv {

namespace {

// Where each host string's bytes live; the plug-ins see only HostStringData.
struct StringObject {
    HostStringData data;
    std::unique_ptr<unsigned char[]> buffer;
};

// What copying a byte costs, in nanoseconds, as the runner's plans count it: a large
// string (a picture's binary string, say) is copied in bands on the host's threads.
constexpr double COPY_BYTE_NANOSECONDS = 0.05;
constexpr size_t COPY_BAND_BYTES = 64 << 10;

struct StringCopy {
    unsigned char *to;
    const unsigned char *from;
    size_t bytes;
};

void copyBand(void *context, const BandTask *task)
{
    const StringCopy *c = static_cast<const StringCopy *>(context);
    size_t first = size_t(task->first) * COPY_BAND_BYTES;
    size_t end = std::min(c->bytes, size_t(task->end) * COPY_BAND_BYTES);
    std::memcpy(c->to + first, c->from + first, end - first);
}

void copyBytes(unsigned char *to, const unsigned char *from, size_t bytes)
{
    StringCopy c = {to, from, bytes};
    size_t pieces = (bytes + COPY_BAND_BYTES - 1) / COPY_BAND_BYTES;
    if (pieces > size_t(INT32_MAX)) {
        std::memcpy(to, from, bytes);
        return;
    }
    runInBands(int32_t(pieces), COPY_BAND_BYTES * COPY_BYTE_NANOSECONDS, copyBand, &c);
}

struct MemoryBlockObject {
    std::vector<unsigned char> bytes;
    unsigned char *view = nullptr;  // a block over memory it does not own
};

}

Ref Host::newString(std::string_view bytes, uint32_t encoding)
{
    auto s = std::make_shared<StringObject>();
    // Length byte, the bytes, a terminating zero: written once each, never cleared first.
    s->buffer.reset(new unsigned char[bytes.size() + 2]);
    s->buffer[0] = static_cast<unsigned char>(bytes.size() & 0xFF);
    copyBytes(&s->buffer[1], reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    s->buffer[bytes.size() + 1] = 0;
    s->data.refCount = 1;
    s->data.buffer = s->buffer.get();
    s->data.length = static_cast<uint32_t>(bytes.size());
    s->data.encoding = encoding;
    HostObjectInfo i;
    i.kind = ObjectKind::String;
    i.payload = s;
    return Ref(adopt(&s->data, std::move(i)));
}

std::string Host::stringBytes(const void *string) const
{
    if (!string)
        return {};
    const HostObjectInfo *i = info(string);
    if (!i || i->kind != ObjectKind::String)
        throw HostError("not a string");
    auto *d = static_cast<const HostStringData *>(string);
    return std::string(reinterpret_cast<const char *>(d->buffer + 1), d->length);
}

uint32_t Host::stringEncoding(const void *string) const
{
    const HostObjectInfo *i = info(string);
    if (!i || i->kind != ObjectKind::String)
        throw HostError("not a string");
    return static_cast<const HostStringData *>(string)->encoding;
}

Ref Host::newMemoryBlock(int32_t size)
{
    if (size < 0)
        return Ref();
    auto b = std::make_shared<MemoryBlockObject>();
    b->bytes.assign(static_cast<size_t>(size), 0);
    HostObjectInfo i;
    i.kind = ObjectKind::MemoryBlock;
    i.payload = b;
    return Ref(adopt(b.get(), std::move(i)));
}

Ref Host::memoryBlockView(void *address)
{
    auto b = std::make_shared<MemoryBlockObject>();
    b->view = static_cast<unsigned char *>(address);
    HostObjectInfo i;
    i.kind = ObjectKind::MemoryBlock;
    i.payload = b;
    return Ref(adopt(b.get(), std::move(i)));
}

unsigned char *Host::memoryBlockData(const void *block) const
{
    const HostObjectInfo *i = info(block);
    if (!i || i->kind != ObjectKind::MemoryBlock)
        return nullptr;
    auto *b = static_cast<MemoryBlockObject *>(i->payload.get());
    return b->view ? b->view : b->bytes.data();
}

int32_t Host::memoryBlockSize(const void *block) const
{
    const HostObjectInfo *i = info(block);
    if (!i || i->kind != ObjectKind::MemoryBlock)
        return 0;
    auto *b = static_cast<MemoryBlockObject *>(i->payload.get());
    return b->view ? 0 : static_cast<int32_t>(b->bytes.size());
}

}
