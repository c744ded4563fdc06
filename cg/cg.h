// QRVCG internals shared by the routines and the vocabulary tables: the instance layouts,
// the class records the routines find their data through, and the routines themselves.
#ifndef QRV_CG_CG_H
#define QRV_CG_CG_H

#include "framework/empty.h"
#include "framework/plugin.h"

#include <stddef.h>
#include <string.h>

// Instance layouts, byte for byte as the host keeps them.

// The PDF, image, colour, provider, consumer and converter classes.
struct CgHandleData {
    HostBool release;
    uint8_t reserved1[3];
    int32_t handle;
    uint32_t reserved2[2];
};

// CGContextQRV, shared by CGBitmapContextQRV and CGPictureContextQRV.
struct CgContextData {
    HostBool release;
    uint8_t reserved1[3];
    int32_t handle;
    uint32_t reserved2[3];
};

// OverlayWindowQRV keeps Handle first and Release after it.
struct CgOverlayData {
    int32_t handle;
    HostBool release;
    uint8_t reserved[23];
};

struct CgDisplayData {
    uint32_t reserved1;
    int32_t handle;
    uint32_t reserved2[2];
};

// CGDisplayListQRV: a block of `count` CGDisplayQRV references from the Windows global
// heap, or null.
struct CgDisplayListData {
    HostObject *elements;
    uint32_t count;
};

struct CgReservedData {
    uint32_t reserved[2];
};

// Value classes: IEEE singles in this order, no gaps.
struct CgPointData { float x, y; };
struct CgSizeData { float width, height; };
struct CgRectData { float left, top, width, height; };
struct CgAffineTransformData { float a, b, c, d, tx, ty; };
struct CgTransferFormulaData {
    float redMin, redMax, redGamma, greenMin, greenMax, greenGamma, blueMin, blueMax, blueGamma;
};

static_assert(sizeof(CgHandleData) == 16 && offsetof(CgHandleData, handle) == 4, "handle class layout");
static_assert(sizeof(CgContextData) == 20 && offsetof(CgContextData, handle) == 4, "context layout");
static_assert(sizeof(CgOverlayData) == 28 && offsetof(CgOverlayData, release) == 4, "overlay window layout");
static_assert(sizeof(CgDisplayData) == 16 && offsetof(CgDisplayData, handle) == 4, "display layout");
static_assert(sizeof(CgReservedData) == 8, "dictionary list layout");
static_assert(sizeof(CgPointData) == 8 && sizeof(CgSizeData) == 8, "point and size layout");
static_assert(sizeof(CgRectData) == 16 && offsetof(CgRectData, height) == 12, "rectangle layout");
static_assert(sizeof(CgAffineTransformData) == 24 && offsetof(CgAffineTransformData, ty) == 20, "transform layout");
static_assert(sizeof(CgTransferFormulaData) == 36 && offsetof(CgTransferFormulaData, blueGamma) == 32,
              "transfer formula layout");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CgDisplayListData) == 8 && offsetof(CgDisplayListData, count) == 4, "display list layout");
#endif

// The records whose data offsets the routines use (vocabulary.cpp).
extern ClassDefinition cgPointClass, cgSizeClass, cgRectClass, cgAffineTransformClass, cgTransferFormulaClass,
    cgContextClass, cgDisplayListClass;

// Stored singles of the value classes. The host calls a property getter with the object and
// the row's parameter word, a setter with the new value after them; the value's 32 bits
// are kept as they come.
template <const ClassDefinition &Def, uint32_t Offset>
float cgGetSingle(HostObject self, uint32_t)
{
    float v;
    memcpy(&v, QRV_DATA(unsigned char, Def, self) + Offset, sizeof v);
    return v;
}

template <const ClassDefinition &Def, uint32_t Offset>
void cgSetSingle(HostObject self, uint32_t, uint32_t bits)
{
    memcpy(QRV_DATA(unsigned char, Def, self) + Offset, &bits, sizeof bits);
}

// The fixed answers that are not empty ones (framework/empty.h has those). Host calls
// are cdecl: the caller pops its own arguments, so one routine that takes none serves
// every member that ignores what it is given.
int32_t cgMinusOne(void);
float cgSingleOne(void);

// Raw exports of the value classes.
HostObject cgPointBinary(HostObject self);
HostObject cgSizeBinary(HostObject self);
HostObject cgRectBinary(HostObject self);
HostObject cgAffineTransformBinary(HostObject self);

// CGRectQRV.
void cgRectSetOrigin(HostObject self, uint32_t parameter, HostObject point);
void cgRectSetSize(HostObject self, uint32_t parameter, HostObject size);
void cgRectDivide(HostObject self, HostObject *slice, HostObject *remainder, uint32_t amount, int32_t edge);

// Byref out-parameters cleared, answering false. "Keyed" forms take a key or an index
// before the variable.
HostBool cgClearObjectValue(HostObject self, HostObject *value);
HostBool cgClearStringValue(HostObject self, HostString *value);
HostBool cgClearBooleanValue(HostObject self, HostBool *value);
HostBool cgClearIntegerValue(HostObject self, int32_t *value);
HostBool cgClearKeyedObjectValue(HostObject self, uint32_t keyOrIndex, HostObject *value);
HostBool cgClearKeyedStringValue(HostObject self, uint32_t keyOrIndex, HostString *value);

// CGDisplayQRV and CGDisplayListQRV.
int32_t cgDisplayGetTransferFormula(HostObject self, HostObject *formula);
int32_t cgDisplayGetTransferByTable(HostObject self, int32_t capacity, HostObject red, HostObject green,
                                    HostObject blue, int32_t *sampleCount);
HostObject cgDisplayListItem(HostObject self, int32_t index);
void cgDisplayListDestroy(HostObject self);

void cgContextDestroy(HostObject self);

// OverlayWindowQRV.AttachToWindow: the shorter forms fill in the missing arguments.
void cgOverlayAttach2(HostObject self, HostObject window, HostBool liveResize);
void cgOverlayAttach3(HostObject self, HostObject window, HostBool liveResize, HostBool keepEqualSize);
void cgOverlayAttach4(HostObject self, HostObject window, HostBool liveResize, HostBool keepEqualSize,
                      HostObject otherWindow);

#endif
