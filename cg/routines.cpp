// The routines of QRVCG that do something on this platform, and its two fixed answers that
// are not empty ones.
#include "cg/cg.h"

#include "platform/win32.h"

// ---- Fixed answers ----

int32_t cgMinusOne(void) { return -1; }
float cgSingleOne(void) { return 1.0f; }

// ---- Raw export of the value classes ----

namespace {

// A new MemoryBlock holding the object's instance data byte for byte, or nil.
HostObject exportInstance(HostObject self, const ClassDefinition &definition)
{
    HostObject block = host::newMemoryBlock((int32_t)definition.dataSize);
    if (!block)
        return 0;
    void *bytes = host::memoryBlockGetPtr(block);
    if (!bytes) {
        host::REALUnlockObject(block);
        return 0;
    }
    memcpy(bytes, QRV_DATA(unsigned char, definition, self), definition.dataSize);
    return block;
}

}

HostObject cgPointBinary(HostObject self) { return exportInstance(self, cgPointClass); }
HostObject cgSizeBinary(HostObject self) { return exportInstance(self, cgSizeClass); }
HostObject cgRectBinary(HostObject self) { return exportInstance(self, cgRectClass); }
HostObject cgAffineTransformBinary(HostObject self) { return exportInstance(self, cgAffineTransformClass); }

// ---- CGRectQRV ----

// Origin and Size copy the assigned value's two fields and keep no reference to it.
void cgRectSetOrigin(HostObject self, uint32_t, HostObject point)
{
    if (!point)
        return;
    const CgPointData *from = QRV_DATA(CgPointData, cgPointClass, point);
    CgRectData *rect = QRV_DATA(CgRectData, cgRectClass, self);
    memcpy(&rect->left, &from->x, sizeof(float));
    memcpy(&rect->top, &from->y, sizeof(float));
}

void cgRectSetSize(HostObject self, uint32_t, HostObject size)
{
    if (!size)
        return;
    const CgSizeData *from = QRV_DATA(CgSizeData, cgSizeClass, size);
    CgRectData *rect = QRV_DATA(CgRectData, cgRectClass, self);
    memcpy(&rect->width, &from->width, sizeof(float));
    memcpy(&rect->height, &from->height, sizeof(float));
}

// ---- Byref clearing ----
//
// An object variable that holds a reference gives it back and becomes nil; a string
// variable likewise becomes the null string; Booleans become false and integers 0.

namespace {

void clearObject(HostObject *variable)
{
    if (variable && *variable) {
        host::REALUnlockObject(*variable);
        *variable = 0;
    }
}

void clearString(HostString *variable)
{
    if (variable && *variable) {
        host::REALUnlockString(*variable);
        *variable = 0;
    }
}

}

void cgRectDivide(HostObject, HostObject *slice, HostObject *remainder, uint32_t, int32_t)
{
    clearObject(slice);
    clearObject(remainder);
}

HostBool cgClearObjectValue(HostObject, HostObject *value)
{
    clearObject(value);
    return 0;
}

HostBool cgClearStringValue(HostObject, HostString *value)
{
    clearString(value);
    return 0;
}

HostBool cgClearBooleanValue(HostObject, HostBool *value)
{
    if (value)
        *value = 0;
    return 0;
}

HostBool cgClearIntegerValue(HostObject, int32_t *value)
{
    if (value)
        *value = 0;
    return 0;
}

HostBool cgClearKeyedObjectValue(HostObject, uint32_t, HostObject *value)
{
    clearObject(value);
    return 0;
}

HostBool cgClearKeyedStringValue(HostObject, uint32_t, HostString *value)
{
    clearString(value);
    return 0;
}

// ---- CGDisplayQRV ----

int32_t cgDisplayGetTransferFormula(HostObject, HostObject *formula)
{
    clearObject(formula);
    return -1;
}

// The three tables are left as they are.
int32_t cgDisplayGetTransferByTable(HostObject, int32_t, HostObject, HostObject, HostObject, int32_t *sampleCount)
{
    if (sampleCount)
        *sampleCount = 0;
    return -1;
}

// ---- CGDisplayListQRV ----

// The element at `index`, with a reference for the caller; nil outside the list. The
// index is compared unsigned, so negative indexes are outside too.
HostObject cgDisplayListItem(HostObject self, int32_t index)
{
    const CgDisplayListData *list = QRV_DATA(CgDisplayListData, cgDisplayListClass, self);
    if (!list->elements || (uint32_t)index >= list->count)
        return 0;
    HostObject element = list->elements[(uint32_t)index];
    if (!element)
        return 0;
    host::REALLockObject(element);
    return element;
}

// Frees the element block only; the list holds no references of its own.
void cgDisplayListDestroy(HostObject self)
{
    CgDisplayListData *list = QRV_DATA(CgDisplayListData, cgDisplayListClass, self);
    if (list->elements)
        GlobalFree((HGLOBAL)list->elements);
    list->elements = 0;
    list->count = 0;
}

// ---- CGContextQRV ----

void cgContextDestroy(HostObject self)
{
    CgContextData *context = QRV_DATA(CgContextData, cgContextClass, self);
    context->handle = 0;
    context->reserved2[2] = 0;
}

// ---- OverlayWindowQRV ----

void cgOverlayAttach4(HostObject, HostObject, HostBool, HostBool, HostObject) {}

void cgOverlayAttach3(HostObject self, HostObject window, HostBool liveResize, HostBool keepEqualSize)
{
    cgOverlayAttach4(self, window, liveResize, keepEqualSize, 0);
}

void cgOverlayAttach2(HostObject self, HostObject window, HostBool liveResize)
{
    cgOverlayAttach4(self, window, liveResize, 1, 0);
}
