// QuickTime client glue: finds the library and its dispatcher on first use, keeps them for
// the life of the process once found, and answers QT_NOT_AVAILABLE until then.
#include "platform/quicktime.h"

#include "platform/win32.h"

namespace {

QtDispatcher dispatcher;  // null until QuickTime has been found

QtDispatcher findDispatcher()
{
    if (dispatcher)
        return dispatcher;
    HMODULE library = LoadLibraryA(QT_LIBRARY_NAME);
    if (!library)
        return 0;
    FARPROC entry = GetProcAddress(library, QT_DISPATCHER_NAME);
    if (!entry) {
        FreeLibrary(library);  // tried again, library and all, at the next call
        return 0;
    }
    dispatcher = reinterpret_cast<QtDispatcher>(reinterpret_cast<void (*)(void)>(entry));
    return dispatcher;
}

uintptr_t word(const void *p) { return reinterpret_cast<uintptr_t>(p); }

}

int32_t qtCall(uint32_t selector, const uintptr_t *words, uint32_t count)
{
    QtDispatcher call = findDispatcher();
    return call ? call(selector, words, count) : QT_NOT_AVAILABLE;
}

int16_t qtPtrToHand(const void *source, QtHandle *handle, int32_t size)
{
    uintptr_t words[3] = {word(source), word(handle), (uintptr_t)(uint32_t)size};
    return (int16_t)qtCall(QT_PTR_TO_HAND, words, 3);
}

void qtGetGWorld(QtHandle *port, QtHandle *device)
{
    uintptr_t words[2] = {word(port), word(device)};
    qtCall(QT_GET_GWORLD, words, 2);
}

void qtSetGWorld(QtHandle port, QtHandle device)
{
    uintptr_t words[2] = {word(port), word(device)};
    qtCall(QT_SET_GWORLD, words, 2);
}

void *qtPictureToDib(QtHandle picture)
{
    if (!findDispatcher())
        return 0;  // the missing-QuickTime code is no handle
    uintptr_t words[1] = {word(picture)};
    return reinterpret_cast<void *>((uintptr_t)(uint32_t)qtCall(QT_PICTURE_TO_DIB, words, 1));
}

void qtKillPicture(QtHandle picture)
{
    uintptr_t words[1] = {word(picture)};
    qtCall(QT_KILL_PICTURE, words, 1);
}
