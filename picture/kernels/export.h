// Byte layouts of exported pixels: packed red, green, blue triples (the binary picture
// string and CopyRGBtoMemoryblock), ARGB words either way round, and single channels; and
// the way back from triples (BinaryStringtoPictureQRV).
#ifndef QRV_PICTURE_KERNELS_EXPORT_H
#define QRV_PICTURE_KERNELS_EXPORT_H

#include "picture/kernels/view.h"

enum ExportLayout {
    EXPORT_RGB,          // three bytes a pixel: red, green, blue
    EXPORT_ARGB_LITTLE,  // four bytes a pixel: blue, green, red, alpha
    EXPORT_ARGB_BIG,     // four bytes a pixel: alpha, red, green, blue
    EXPORT_CHANNEL       // the byte (word >> shift) of every pixel, one every `step` bytes
};

// Source row y into the bytes from to + y x rowStep on. An alpha of -1 leaves the alpha
// bytes as they are; single channels go one every `step` bytes (0: all onto one byte;
// negative: backwards from the row's first byte), and the bytes between are not touched.
struct ExportJob {
    PixelView source;
    unsigned char *to;
    ptrdiff_t rowStep;
    ExportLayout layout;
    int32_t step;        // EXPORT_CHANNEL: bytes from one pixel to the next
    int shift;           // EXPORT_CHANNEL: the channel's place in the pixel word
    int32_t alpha;       // ARGB: the alpha byte, or -1
};

// Target row y = words 0x00RRGGBB from the red, green, blue triples from
// from + y x rowStep on.
struct ImportJob {
    const unsigned char *from;
    size_t rowStep;
    PixelView target;
};

// The fast forms move whole words (byte swaps put red first) and, for single channels and
// ARGB, SSE2 registers; the SSSE3 forms shuffle sixteen RGB pixels a step.
void exportRowsPlain(const ExportJob &job, Band rows);
void exportRowsSse2(const ExportJob &job, Band rows);
void exportRowsSsse3(const ExportJob &job, Band rows);
void importRowsPlain(const ImportJob &job, Band rows);
void importRowsSse2(const ImportJob &job, Band rows);
void importRowsSsse3(const ImportJob &job, Band rows);

// The rows of either direction, written once (export.cpp), with one form's row routines.
typedef void (*PackRow)(const uint32_t *from, unsigned char *to, int32_t width);
typedef void (*UnpackRow)(const unsigned char *from, uint32_t *to, int32_t width);
struct ExportRows {
    PackRow rgb;
    void (*argb)(const uint32_t *from, unsigned char *to, int32_t width, bool little, int32_t alpha);
    void (*channel)(const uint32_t *from, unsigned char *to, int32_t width, int32_t step, int shift);
};
void exportRowsWith(const ExportJob &job, Band rows, const ExportRows &forms);
void importRowsWith(const ImportJob &job, Band rows, UnpackRow unpack);

// The plain row routines, which the fast ones finish their rows with.
void packRGBPlain(const uint32_t *from, unsigned char *to, int32_t width);
void unpackRGBPlain(const unsigned char *from, uint32_t *to, int32_t width);
void packARGBPlain(const uint32_t *from, unsigned char *to, int32_t width, bool little, int32_t alpha);
void packChannelPlain(const uint32_t *from, unsigned char *to, int32_t width, int32_t step, int shift);

#endif
