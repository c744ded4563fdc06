// QuickTime client glue: finds the library and its dispatcher on first use, keeps them for
// the life of the process once found, and answers QT_NOT_AVAILABLE until then.
//
// The library is loaded only by a full path, from where QuickTime installs it, looked for
// in this order: the system folder, where QuickTime before version 7 puts it, and that
// folder's QuickTime folder; then each folder that PATH names, where QuickTime 7 adds its
// QTSystem folder. Only absolute folders are looked in, and never by a bare name: Windows
// would then search the current folder too, and a file of that name planted there (in a
// downloads folder, a project received from elsewhere, a network share) would run inside
// the program. QuickTime's own libraries come from its folder as well
// (LOAD_WITH_ALTERED_SEARCH_PATH).
#include "platform/quicktime.h"

#include "platform/sizes.h"
#include "platform/win32.h"

#include <string.h>

namespace {

QtDispatcher dispatcher;  // null until QuickTime has been found

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// From the root of a drive ("C:\...") or a share ("\\server\share..."). Anything else
// (".", "bin", "C:bin", "\bin") is found from the current folder or drive.
bool isAbsolute(const char *path)
{
    char drive = path[0] | 0x20;
    if (drive >= 'a' && drive <= 'z' && path[1] == ':' && isSeparator(path[2]))
        return true;
    return isSeparator(path[0]) && isSeparator(path[1]) && path[2] && !isSeparator(path[2]);
}

// The full path of QuickTime's library in `folder`, into `path` (MAX_PATH bytes); false
// when the folder is not absolute or does not hold it.
bool findIn(const char *folder, char *path)
{
    if (!isAbsolute(folder))
        return false;
    DWORD length = SearchPathA(folder, QT_LIBRARY_NAME, 0, MAX_PATH, path, 0);
    return length > 0 && length < MAX_PATH && isAbsolute(path);
}

bool findInSystemFolder(char *path)
{
    static const char QUICKTIME_FOLDER[] = "\\QuickTime";
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    if (findIn(folder, path))
        return true;
    if (isSeparator(folder[length - 1]))  // the root of a drive
        --length;
    if (length + sizeof QUICKTIME_FOLDER > MAX_PATH)
        return false;
    memcpy(folder + length, QUICKTIME_FOLDER, sizeof QUICKTIME_FOLDER);
    return findIn(folder, path);
}

bool findOnPath(char *path)
{
    DWORD size = GetEnvironmentVariableA("PATH", 0, 0);
    char *folders = size ? (char *)allocateBytes(size) : 0;
    if (!folders)
        return false;
    DWORD length = GetEnvironmentVariableA("PATH", folders, size);
    bool found = false;
    for (char *folder = length > 0 && length < size ? folders : 0; folder && !found;) {
        char *end = strchr(folder, ';');
        if (end)
            *end = 0;
        found = findIn(folder, path);
        folder = end ? end + 1 : 0;
    }
    free(folders);
    return found;
}

QtDispatcher findDispatcher()
{
    if (dispatcher)
        return dispatcher;
    char path[MAX_PATH];
    if (!findInSystemFolder(path) && !findOnPath(path))
        return 0;
    HMODULE library = LoadLibraryExA(path, 0, LOAD_WITH_ALTERED_SEARCH_PATH);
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
