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
#include "framework/empty.h"
#include "framework/plugin.h"
#include "platform/win32.h"

namespace {

unsigned char messagesOn;  // off at load
const char emptyText[1] = {0};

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

void debugMessageEnable(HostBool activate) { messagesOn = activate; }

const uint32_t DEBUG_METHOD_FLAGS = 4;

MethodEntry globals[] = {
    QRV_EMPTY_METHOD("DebuggerPresentQRV as boolean", .flags = DEBUG_METHOD_FLAGS),
    QRV_EMPTY_METHOD("DebuggerNameQRV as string", .flags = DEBUG_METHOD_FLAGS),
    QRV_METHOD(callDebugger, "CallDebuggerQRV", .flags = DEBUG_METHOD_FLAGS),
    QRV_METHOD(debugMessage, "DebugMessageQRV(message as string)", .flags = DEBUG_METHOD_FLAGS),
    QRV_EMPTY_METHOD("RedirectDebugMessagesToFileQRV(path as string)", .flags = DEBUG_METHOD_FLAGS),
    QRV_METHOD(debugMessageEnable, "DebugMessageEnableQRV(activate as Boolean)", .flags = DEBUG_METHOD_FLAGS),
};

}

void qrvRegisterPlugin(void)
{
    qrvRegisterMethods(globals, QRV_COUNT(globals));
}
