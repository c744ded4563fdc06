// The platform's library loader.
#pragma once

#include <string>

namespace qrv {

// Loads a private copy of the library at `path` (so its globals start fresh); `copy` gets
// the copy's path, to be removed at unload. Null with `error` set on failure.
void *loadLibraryCopy(const std::string &path, std::string &copy, std::string &error);
void *librarySymbol(void *handle, const char *name);
void unloadLibrary(void *handle, const std::string &copy);

// The folder of the running program.
std::string programFolder();

}
