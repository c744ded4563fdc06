// Byte counts of memory, written once: every count that feeds an allocation or a pointer
// offset is formed through these, so that none wraps in the 32-bit build.
//
// A block is at most LARGEST_BLOCK bytes (2^31 - 1 in the 32-bit build): beyond that the
// distance between two of its bytes would not fit a ptrdiff_t, and no C library of ours
// hands out more. A product or sum that would pass it, or that is formed from a count that
// already did, answers SIZE_MAX, and every later product or sum of it does too; the
// allocations below refuse anything above LARGEST_BLOCK. So a count can be built up in
// steps and checked once, where it is allocated:
//
//   float *line = (float *)allocateZeroed(sizeProduct(sizeProduct(width, 4), sizeof(float)));
//
// and a count too large for the address space gets a null block, as memory that cannot be
// had does.
#ifndef QRV_PLATFORM_SIZES_H
#define QRV_PLATFORM_SIZES_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

const size_t LARGEST_BLOCK = PTRDIFF_MAX;

static inline bool sizeFits(size_t bytes) { return bytes <= LARGEST_BLOCK; }

// a x b, or SIZE_MAX when it would pass LARGEST_BLOCK.
static inline size_t sizeProduct(size_t a, size_t b)
{
    if (!sizeFits(a) || !sizeFits(b) || (b != 0 && a > LARGEST_BLOCK / b))
        return SIZE_MAX;
    return a * b;
}

// a + b, or SIZE_MAX when it would pass LARGEST_BLOCK.
static inline size_t sizeSum(size_t a, size_t b)
{
    if (!sizeFits(a) || !sizeFits(b) || b > LARGEST_BLOCK - a)
        return SIZE_MAX;
    return a + b;
}

// a rounded up to a multiple of `unit` (1 or more), or SIZE_MAX when that would pass
// LARGEST_BLOCK.
static inline size_t sizeRoundUp(size_t a, size_t unit)
{
    if (!sizeFits(a))
        return SIZE_MAX;
    size_t part = a % unit;
    return part == 0 ? a : sizeSum(a, unit - part);
}

// malloc and calloc of a byte count formed above: null for a count past LARGEST_BLOCK.
static inline void *allocateBytes(size_t bytes) { return sizeFits(bytes) ? malloc(bytes) : 0; }
static inline void *allocateZeroed(size_t bytes) { return sizeFits(bytes) ? calloc(1, bytes) : 0; }

#endif
