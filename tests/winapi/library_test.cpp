// Finding files and loading libraries, as the stand-in models it and as Windows does it: the
// same cases run against the stand-in on Linux and against the real KERNEL32 under Wine.
#include "tests/support.h"

#include "platform/win32.h"
#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace qrv;

namespace {

void writeFile(const std::filesystem::path &path) { std::ofstream(path, std::ios::binary) << "x"; }

// SearchPathA's answer: the path found, or "" when nothing was, with the length check
// Windows' answer implies.
std::string searched(const std::string &path, const char *name, const char *extension = nullptr)
{
    char buffer[MAX_PATH];
    char *filePart = nullptr;
    DWORD length = SearchPathA(path.c_str(), name, extension, MAX_PATH, buffer, &filePart);
    if (length == 0 || length >= MAX_PATH)
        return "";
    EXPECT_EQ(std::strlen(buffer), length);
    EXPECT_EQ(filePart, std::strrchr(buffer, '\\') + 1);
    return buffer;
}

}

// The folders of the list are looked in, in order; the answer is the full path of the first
// file found, even for a folder given from the current one.
TEST(FileSearch, SearchPathAnswersTheFullPathInTheFirstFolderThatHoldsTheFile)
{
    test::TemporaryFolder base(test::tempPath("search"));
    const std::filesystem::path first = std::filesystem::path(test::tempPath("search")) / "first";
    const std::filesystem::path second = std::filesystem::path(test::tempPath("search")) / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    writeFile(first / "both.dat");
    writeFile(second / "both.dat");
    writeFile(second / "only.txt");
    const std::string a = test::windowsPathOf(first.string()), b = test::windowsPathOf(second.string());
    EXPECT_EQ(searched(a + ";" + b, "both.dat"), a + "\\both.dat");
    EXPECT_EQ(searched(b + ";" + a, "both.dat"), b + "\\both.dat");
    EXPECT_EQ(searched(a + ";" + b, "only.txt"), b + "\\only.txt");
    EXPECT_EQ(searched(b + "\\", "only.txt"), b + "\\only.txt");
    EXPECT_EQ(searched(b, "only", ".txt"), b + "\\only.txt");     // the extension is added...
    EXPECT_EQ(searched(b, "only.txt", ".dll"), b + "\\only.txt");  // ...only to a name without one
    SetLastError(0);
    EXPECT_EQ(searched(a, "only.txt"), "");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    {
        test::ScopedCurrentFolder in(second.string());
        EXPECT_EQ(searched(".", "only.txt"), b + "\\only.txt");  // why the glue never asks for "."
    }
    char small[4];
    EXPECT_EQ(SearchPathA(b.c_str(), "only.txt", nullptr, sizeof small, small, nullptr), (b + "\\only.txt").size() + 1);
}

// The folder of the system's libraries, as a full path without a backslash at its end.
TEST(FileSearch, SystemDirectoryIsAFullPathWithoutABackslashAtItsEnd)
{
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    ASSERT_GT(length, 3u);
    ASSERT_LT(length, UINT(MAX_PATH));
    EXPECT_EQ(std::strlen(folder), length);
    EXPECT_EQ(folder[1], ':');
    EXPECT_EQ(folder[2], '\\');
    EXPECT_NE(folder[length - 1], '\\');
    char small[3];
    EXPECT_EQ(GetSystemDirectoryA(small, sizeof small), length + 1);
    // It holds KERNEL32 (on Linux, the stand-in's own library).
#if defined(_WIN32)
    EXPECT_NE(searched(folder, "kernel32.dll"), "");
#else
    EXPECT_NE(searched(folder, "libqrvwin32.so"), "");
#endif
}

// LoadLibraryExA with a full path loads that file and nothing else.
TEST(FileSearch, LoadLibraryExTakesAFullPathAsItIs)
{
    const std::string built = test::windowsPathOf(test::quickTimeDouble());
    HMODULE module = LoadLibraryExA(built.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "theQuickTimeDispatcher"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    const std::string missing = test::windowsPathOf(test::tempPath("no-such-folder")) + "\\QuickTime.qts";
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExA(missing.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), nullptr);
    EXPECT_EQ(GetLastError(), 126u);  // ERROR_MOD_NOT_FOUND
#if !defined(_WIN32)
    size_t n = qrvwinLibraryLoadCount();
    ASSERT_GE(n, 2u);
    EXPECT_EQ(std::string(qrvwinLibraryLoadName(n - 2)), built);
    EXPECT_EQ(std::string(qrvwinLibraryLoadName(n - 1)), missing);
    EXPECT_EQ(qrvwinLibraryLoadFlags(n - 1), uint32_t(LOAD_WITH_ALTERED_SEARCH_PATH));
#endif
}
