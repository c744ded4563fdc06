// QuickTime client glue. QuickTime for Windows lives in "QuickTime.qts", which exports one
// entry, "theQuickTimeDispatcher"; every operation is that entry called with a selector.
// The glue finds the library on the first call and, while it cannot, tries again on every
// later call; until then each operation answers the result code QT_NOT_AVAILABLE and
// touches nothing it was given to fill.
//
// The call made toward the dispatcher, cdecl:
//   int32_t theQuickTimeDispatcher(uint32_t selector, const uintptr_t *words, uint32_t count)
// `words` holds the operation's arguments in order, one 32-bit word each (addresses,
// handles and counts alike); the answer is the operation's result word (a result code in
// its low 16 bits, or a handle), 0 for operations without one.
#ifndef QRV_PLATFORM_QUICKTIME_H
#define QRV_PLATFORM_QUICKTIME_H

#include <stdint.h>

#define QT_LIBRARY_NAME "QuickTime.qts"
#define QT_DISPATCHER_NAME "theQuickTimeDispatcher"
#define QT_NOT_AVAILABLE ((int16_t)-2095)  // 0xF7D1

// Selectors of the operations the picture library uses.
#define QT_PTR_TO_HAND 0x15005Du
#define QT_GET_GWORLD 0x1C0006u
#define QT_PICTURE_TO_DIB 0x17000Fu
#define QT_KILL_PICTURE 0x1E0060u
#define QT_SET_GWORLD 0x1C0007u

typedef void *QtHandle;  // opaque: passes only between QuickTime calls

typedef int32_t (*QtDispatcher)(uint32_t selector, const uintptr_t *words, uint32_t count);

// Any operation by selector; QT_NOT_AVAILABLE while QuickTime is missing.
int32_t qtCall(uint32_t selector, const uintptr_t *words, uint32_t count);

// Copies `size` bytes into a new relocatable handle; 0 on success.
int16_t qtPtrToHand(const void *source, QtHandle *handle, int32_t size);
// The current graphics world (port and device), as qtSetGWorld takes it back.
void qtGetGWorld(QtHandle *port, QtHandle *device);
void qtSetGWorld(QtHandle port, QtHandle device);
// A packed DIB (movable global block) drawn from a picture handle, or null.
void *qtPictureToDib(QtHandle picture);
void qtKillPicture(QtHandle picture);

#endif
