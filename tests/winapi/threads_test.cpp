// The stand-in's threads: a handle signalled when its thread ends, waits with and without
// a limit, handles closed before or after the end, failed creation, semaphores, module
// references that keep a library loaded, FreeLibraryAndExitThread, and the processor mask,
// environment variables and clock the runner reads. (Worker threads of the runner's pools
// may come and go meanwhile: the tests count only the threads they start themselves.)
#if !defined(_WIN32)
#include "platform/win32.h"
#include "tests/support.h"
#include "winapi/testing.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> ran{0};
};

DWORD WINAPI waitAtGate(LPVOID parameter)
{
    auto *g = static_cast<Gate *>(parameter);
    while (!g->open)
        ;
    ++g->ran;
    return 0;
}

size_t gateThreads() { return qrvwinLiveThreadsStartedAt(reinterpret_cast<const void *>(&waitAtGate)); }

// Waits, up to a generous limit, until `done` holds; whether it does.
template <typename Done>
bool eventually(Done done)
{
    for (int i = 0; i < 20000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

struct Threads : ::testing::Test {
    void TearDown() override { qrvwinResetRecords(); }
};

}

TEST_F(Threads, HandleIsSignalledWhenItsThreadEndsAndValidUntilClosed)
{
    Gate g;
    HANDLE t = CreateThread(nullptr, 0, waitAtGate, &g, 0, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(gateThreads(), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(t, 20), DWORD(WAIT_TIMEOUT));
    g.open = true;
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(g.ran, 1);
    EXPECT_EQ(WaitForSingleObject(t, 0), DWORD(WAIT_OBJECT_0));  // stays signalled
    EXPECT_EQ(gateThreads(), 1u);                                // until closed
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_EQ(gateThreads(), 0u);
    EXPECT_FALSE(CloseHandle(t));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(t, 0), DWORD(WAIT_FAILED));
}

TEST_F(Threads, ClosedHandleLetsItsThreadRunToTheEnd)
{
    Gate g;
    HANDLE t = CreateThread(nullptr, 64 * 1024, waitAtGate, &g, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_EQ(gateThreads(), 1u);
    g.open = true;
    EXPECT_TRUE(eventually([] { return gateThreads() == 0; }));
    EXPECT_EQ(g.ran, 1);
}

TEST_F(Threads, CreationFailsWhenToldToAndForBadArguments)
{
    Gate g;
    g.open = true;
    qrvwinFailNth("CreateThread", 2);
    HANDLE first = CreateThread(nullptr, 0, waitAtGate, &g, 0, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(CreateThread(nullptr, 0, waitAtGate, &g, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, &g, 0, nullptr), nullptr);
    EXPECT_EQ(CreateThread(nullptr, 0, waitAtGate, &g, 4 /* suspended */, nullptr), nullptr);
    WaitForSingleObject(first, INFINITE);
    CloseHandle(first);
    EXPECT_EQ(g.ran, 1);
    EXPECT_EQ(gateThreads(), 0u);
}

TEST_F(Threads, SemaphoreCountsReleasesUpToItsMaximumAndEachWaitTakesOne)
{
    HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(s, 10), DWORD(WAIT_TIMEOUT));
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));  // past the maximum: nothing added
    EXPECT_EQ(previous, 2);
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
    // A release from another thread ends a wait without a limit.
    std::thread releaser([s] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ReleaseSemaphore(s, 1, nullptr);
    });
    EXPECT_EQ(WaitForSingleObject(s, INFINITE), DWORD(WAIT_OBJECT_0));
    releaser.join();
    EXPECT_TRUE(CloseHandle(s));
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_FAILED));

    for (auto bad : {std::pair<LONG, LONG>{-1, 1}, {2, 1}, {0, 0}})
        EXPECT_EQ(CreateSemaphoreW(nullptr, bad.first, bad.second, nullptr), nullptr) << bad.first << " of " << bad.second;
    qrvwinFailNth("CreateSemaphoreW", 1);
    EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 1, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

namespace {

// A library other than the stand-in, loaded and unloaded for real.
std::string fixtureLibrary() { return qrv::test::plugin("QRVTestFixture"); }

bool mapped(void *address)
{
    Dl_info info;
    return dladdr(address, &info) != 0;
}

}

TEST_F(Threads, ModuleReferenceKeepsTheLibraryLoadedUntilGivenBack)
{
    HMODULE loaded = LoadLibraryA(fixtureLibrary().c_str());
    ASSERT_NE(loaded, nullptr);
    void *entry = reinterpret_cast<void *>(GetProcAddress(loaded, "REALPluginMain"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(qrvwinModuleReferencesTo(entry), 1u);  // the load's
    HMODULE held = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(entry), &held));
    EXPECT_EQ(held, loaded);
    EXPECT_EQ(qrvwinModuleReferencesTo(entry), 2u);
    EXPECT_TRUE(FreeLibrary(loaded));
    EXPECT_TRUE(mapped(entry)) << "the reference did not keep the library loaded";
    EXPECT_EQ(qrvwinModuleReferencesTo(entry), 1u);
    EXPECT_TRUE(FreeLibrary(held));
    EXPECT_EQ(qrvwinModuleReferencesTo(entry), 0u);
#if !defined(__SANITIZE_ADDRESS__)  // a sanitized build's libraries may stay mapped
    EXPECT_FALSE(mapped(entry)) << "the library stayed loaded after its last reference";
#endif

    HMODULE module = nullptr;
    int local = 0;
    EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&local), &module))
        << "an address on the stack is in no module";
    EXPECT_EQ(module, nullptr);
    EXPECT_FALSE(GetModuleHandleExA(0, "QRVTestFixture.so", &module));  // by name: not kept here
    // A call made to fail takes no reference (the program's own workers hold some, and may
    // give theirs back meanwhile).
    const void *program = reinterpret_cast<const void *>(&waitAtGate);
    size_t before = qrvwinModuleReferencesTo(program);
    qrvwinFailNth("GetModuleHandleExA", 1);
    EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(program), &module));
    EXPECT_EQ(module, nullptr);
    EXPECT_LE(qrvwinModuleReferencesTo(program), before);
}

namespace {

struct Leaving {
    const void *inLibrary;  // an address in the library the thread takes a reference to
    std::atomic<bool> returned{false};
};

// Takes a reference to a library, then leaves through FreeLibraryAndExitThread; the line
// after it must never run.
DWORD WINAPI leaveThroughFreeLibrary(LPVOID parameter)
{
    auto *l = static_cast<Leaving *>(parameter);
    HMODULE library = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(l->inLibrary), &library))
        FreeLibraryAndExitThread(library, 7);
    l->returned = true;
    return 0;
}

}

TEST_F(Threads, FreeLibraryAndExitThreadGivesBackTheReferenceAndEndsTheThread)
{
    HMODULE loaded = LoadLibraryA(fixtureLibrary().c_str());
    ASSERT_NE(loaded, nullptr);
    Leaving l;
    l.inLibrary = reinterpret_cast<const void *>(GetProcAddress(loaded, "REALPluginMain"));
    HANDLE t = CreateThread(nullptr, 0, leaveThroughFreeLibrary, &l, 0, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_FALSE(l.returned) << "the thread went on after FreeLibraryAndExitThread";
    EXPECT_EQ(qrvwinModuleReferencesTo(l.inLibrary), 1u) << "the thread's reference was not given back";
    EXPECT_TRUE(mapped(const_cast<void *>(l.inLibrary))) << "the thread gave back a reference it did not hold";
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_EQ(qrvwinLiveThreadsStartedAt(reinterpret_cast<const void *>(&leaveThroughFreeLibrary)), 0u);
    EXPECT_TRUE(FreeLibrary(loaded));
}

TEST_F(Threads, ProcessorMaskEnvironmentAndClockAreTheProcesssOwn)
{
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    EXPECT_NE(process, 0u);
    EXPECT_EQ(process & ~system, 0u);
    EXPECT_FALSE(GetProcessAffinityMask(nullptr, &process, &system));

    setenv("QRV_TEST_VARIABLE", "abc", 1);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetEnvironmentVariableA("QRV_TEST_VARIABLE", buffer, 3), 4u);  // too small: the size needed
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(GetEnvironmentVariableA("QRV_TEST_VARIABLE", buffer, 4), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(GetEnvironmentVariableA("QRV_TEST_VARIABLE", nullptr, 0), 4u);
    unsetenv("QRV_TEST_VARIABLE");
    EXPECT_EQ(GetEnvironmentVariableA("QRV_TEST_VARIABLE", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));

    LARGE_INTEGER frequency, start, end;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&start));
    Sleep(20);
    ASSERT_TRUE(QueryPerformanceCounter(&end));
    double slept = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    EXPECT_GE(slept, 0.019);
    EXPECT_LT(slept, 5.0);
}
#endif
