// QRVDebug: messages reach the debugger output exactly, only while switched on.
#include "host/debug_output.h"
#include "tests/support.h"

#if !defined(_WIN32)
#include "winapi/testing.h"
#else
#include <windows.h>
#endif

#include <string>
#include <vector>

using namespace qrv;

namespace {

const char *MESSAGE = "DebugMessageQRV(message as string)";
const char *ENABLE = "DebugMessageEnableQRV(activate as Boolean)";

#if defined(_WIN32)
// Under Windows a debugger sees OutputDebugStringA as an exception raised by the call;
// a vectored handler observes it the same way, without a debugging parent.
std::vector<std::string> seen;
LONG CALLBACK watch(EXCEPTION_POINTERS *e)
{
    if (e->ExceptionRecord->ExceptionCode == DBG_PRINTEXCEPTION_C && e->ExceptionRecord->NumberParameters >= 2) {
        auto length = static_cast<size_t>(e->ExceptionRecord->ExceptionInformation[0]);
        auto *text = reinterpret_cast<const char *>(e->ExceptionRecord->ExceptionInformation[1]);
        seen.emplace_back(text, length ? length - 1 : 0);  // the count includes the final zero
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}
struct Output {
    void *handler;
    Output() { seen.clear(); handler = AddVectoredExceptionHandler(1, watch); }
    ~Output() { RemoveVectoredExceptionHandler(handler); }
    std::vector<std::string> lines() const { return seen; }
};
#else
struct Output {
    Output() { qrvwinResetRecords(); }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> all;
        for (size_t i = 0; i < qrvwinDebugOutputCount(); ++i)
            all.emplace_back(qrvwinDebugOutput(i));
        return all;
    }
};
#endif

}

TEST(Debug, MessagesGoOutOnlyWhileSwitchedOn)
{
    Output out;
    Host host;
    host.load(test::plugin("QRVDebug"));
    Ref abc = host.newString("abc");
    Ref empty = host.newString("");
    host.callGlobal(MESSAGE, {Value::object(abc)});  // off at load
    host.callGlobal(ENABLE, {Value::boolean(true)});
    host.callGlobal(MESSAGE, {Value::object(abc)});
    host.callGlobal(MESSAGE, {Value::nil()});
    host.callGlobal(MESSAGE, {Value::object(empty)});
    host.callGlobal(ENABLE, {Value::booleanWord(0x100)});  // low byte 0: off
    host.callGlobal(MESSAGE, {Value::object(abc)});
    host.callGlobal(ENABLE, {Value::booleanWord(2)});       // any true value: on
    Ref path = host.newString("debug-log-that-must-not-appear.txt");
    host.callGlobal("RedirectDebugMessagesToFileQRV(path as string)", {Value::object(path)});
    host.callGlobal(MESSAGE, {Value::object(abc)});
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"abc", "", "", "abc"}));
    abc.reset(); empty.reset(); path.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST(Debug, FixedAnswersAndNoBreakWithoutADebugger)
{
    Host host;
    host.load(test::plugin("QRVDebug"));
    EXPECT_FALSE(host.callGlobal("DebuggerPresentQRV as boolean").boolean());
    EXPECT_EQ(host.callGlobal("DebuggerNameQRV as string").get(), nullptr);
#if !defined(_WIN32)
    qrvwinResetRecords();
    host.callGlobal("CallDebuggerQRV");
    EXPECT_EQ(qrvwinDebugBreakCount(), 0);
    qrvwinSetDebuggerPresent(1);
    host.callGlobal("CallDebuggerQRV");
    EXPECT_EQ(qrvwinDebugBreakCount(), 1);
    EXPECT_FALSE(host.callGlobal("DebuggerPresentQRV as boolean").boolean());
    qrvwinResetRecords();
#else
    host.callGlobal("CallDebuggerQRV");  // returns: Wine has no debugger attached
#endif
    EXPECT_CLEAN_AUDIT(host);
}

// The host sees what the plug-in sends the debugger, as it is sent and in order, on every
// build: through the stand-in on Linux (whose record keeps it too), through the exception
// the call raises on Windows; while nothing watches, the call goes on as before.
TEST(Debug, TheHostSeesEachMessageAsItIsSent)
{
    Host host;
    host.load(test::plugin("QRVDebug"));
    host.callGlobal(ENABLE, {Value::boolean(true)});
    Ref one = host.newString("one"), two = host.newString("two\r\n");
    std::vector<std::string> seen;
    {
        DebugOutputWatch watch([&](const std::string &text) { seen.push_back(text); });
        host.callGlobal(MESSAGE, {Value::object(one)});
        host.callGlobal(MESSAGE, {Value::nil()});
        host.callGlobal(MESSAGE, {Value::object(two)});
        EXPECT_THROW(DebugOutputWatch([](const std::string &) {}), HostError);  // one watch at a time
    }
    host.callGlobal(MESSAGE, {Value::object(one)});  // no longer watched
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "", "two\r\n"}));
    host.callGlobal(ENABLE, {Value::boolean(false)});
    one.reset();
    two.reset();
    EXPECT_CLEAN_AUDIT(host);
}
