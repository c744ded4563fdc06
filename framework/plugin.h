// The plug-in entry point and the registration wrappers every library uses.
#ifndef QRV_FRAMEWORK_PLUGIN_H
#define QRV_FRAMEWORK_PLUGIN_H

#include "framework/host_entries.h"

// Each library defines its registration sequence here; REALPluginMain runs it at its first
// call, and a later call does nothing.
void qrvRegisterPlugin(void);

// Hand one record to the host. Class, extension and control method tables are turned into
// 12-byte rows first for hosts older than 5.9; global rows never are.
void qrvRegisterClass(ClassDefinition *definition);
void qrvRegisterClassExtension(ClassDefinition *definition);
void qrvRegisterControl(ControlDefinition *definition);
void qrvRegisterMethod(MethodEntry *entry);
void qrvRegisterMethods(MethodEntry *table, uint32_t count);

// The host version, asked once and kept for the library's life.
double qrvKeptHostVersion(void);

// Raises `event` of `control` in a running program, if the user's code implements it.
// The event's identifier is read from its row at this moment, as the host wrote it.
void qrvRaiseEvent(HostObject control, const EventEntry &event);

#if defined(_WIN32)
#define QRV_EXPORT extern "C" __declspec(dllexport)
#else
#define QRV_EXPORT extern "C" __attribute__((visibility("default")))
#endif

QRV_EXPORT void REALPluginMain(HostResolver resolver);

#endif
