// Types that pass between a plug-in and its host: references to host objects, the host's
// string layout, picture descriptions and rectangles. The reference host includes this
// header too, so both sides agree on every byte.
#ifndef QRV_FRAMEWORK_HOST_TYPES_H
#define QRV_FRAMEWORK_HOST_TYPES_H

#include <stdint.h>

// Every host value that is an object (strings, pictures, MemoryBlocks, Graphics, windows,
// controls and instances of registered classes) travels as one opaque 32-bit reference.
// An instance's fields lie at reference + the data offset the host wrote into its record.
struct QrvHostObject;
typedef QrvHostObject *HostObject;

// The host's string object. The second word points to a buffer whose byte 0 is not part
// of the text; the text starts at byte 1, is `length` bytes long, may hold any byte value
// and is followed by one zero byte. The nil reference is the empty string.
struct HostStringData {
    int32_t refCount;
    unsigned char *buffer;
    uint32_t length;
    uint32_t encoding;
};
typedef HostStringData *HostString;

// Host Booleans are one byte; only the low byte of an argument word counts.
typedef uint8_t HostBool;

// Picture description: six words, of which plug-ins read the first four.
enum { QRV_PICTURE_DIB = 5 };
struct PictureDescription {
    int32_t type;
    void *handle;      // for type 5: a movable global block holding a packed DIB
    int32_t width;
    int32_t height;
    int32_t reserved[2];
};

// The host's rectangle: four 16-bit values in this order.
struct HostRect {
    int16_t top, left, bottom, right;
};

typedef void *(*HostResolver)(const char *entryName);

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PictureDescription) == 24, "picture description is six words");
static_assert(sizeof(HostRect) == 8, "rectangle is four 16-bit values");
static_assert(sizeof(HostStringData) == 16, "string object layout");
#endif

// The bytes of a host string and their count; nil is the empty string.
static inline const unsigned char *qrvStringBytes(HostString s)
{
    return s && s->buffer ? s->buffer + 1 : (const unsigned char *)"";
}
static inline uint32_t qrvStringLength(HostString s)
{
    return s && s->buffer ? s->length : 0;
}

#endif
