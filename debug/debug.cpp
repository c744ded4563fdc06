// QRVDebug: six global methods for talking to a debugger.
//
//   DebuggerPresentQRV            always false
//   DebuggerNameQRV               always the empty string
//   CallDebuggerQRV               stops in an attached debugger; without one it does
//                                 nothing, so a user's program is never killed by it
//   DebugMessageQRV(message)      while messages are on, hands the text unchanged to
//                                 OutputDebugStringA; nil sends the empty text
//   RedirectDebugMessagesToFileQRV(path)  ignored; no file is opened
//   DebugMessageEnableQRV(activate)       switches messages on or off (low byte counts)
//
// None of them calls back into the host or allocates memory.
#include "framework/plugin.h"
#include "platform/win32.h"

namespace {

unsigned char messagesOn;  // off at load
const char emptyText[1] = {0};

HostBool debuggerPresent() { return 0; }

HostString debuggerName() { return 0; }

void callDebugger()
{
    if (IsDebuggerPresent())
        DebugBreak();
}

void debugMessage(HostString message)
{
    if (!messagesOn)
        return;
    OutputDebugStringA(message && message->buffer ? (const char *)message->buffer + 1 : emptyText);
}

void redirectDebugMessagesToFile(HostString) {}

void debugMessageEnable(HostBool activate) { messagesOn = activate; }

const uint32_t DEBUG_METHOD_FLAGS = 4;

MethodEntry globals[] = {
    {(void *)debuggerPresent, 0, "DebuggerPresentQRV as boolean", DEBUG_METHOD_FLAGS},
    {(void *)debuggerName, 0, "DebuggerNameQRV as string", DEBUG_METHOD_FLAGS},
    {(void *)callDebugger, 0, "CallDebuggerQRV", DEBUG_METHOD_FLAGS},
    {(void *)debugMessage, 0, "DebugMessageQRV(message as string)", DEBUG_METHOD_FLAGS},
    {(void *)redirectDebugMessagesToFile, 0, "RedirectDebugMessagesToFileQRV(path as string)", DEBUG_METHOD_FLAGS},
    {(void *)debugMessageEnable, 0, "DebugMessageEnableQRV(activate as Boolean)", DEBUG_METHOD_FLAGS},
};

}

void qrvRegisterPlugin(void)
{
    qrvRegisterMethods(globals, QRV_COUNT(globals));
}
