#include "framework/plugin.h"

#include "platform/sizes.h"

#include <string.h>

namespace {

const double SHORT_ROW_BELOW = 5.9;

// Replaces a 16-byte method table by 12-byte rows for hosts older than 5.9. The new array
// lives as long as the library. Returns false when it cannot be allocated, so that an old
// host is never handed rows it would misread.
bool adaptMethodTable(void *&table, uint32_t count)
{
    if (!(host::REALGetRBVersion() < SHORT_ROW_BELOW))
        return true;
    size_t bytes = count ? sizeProduct(count, sizeof(ShortMethodEntry)) : 1;
    ShortMethodEntry *rows = (ShortMethodEntry *)allocateBytes(bytes);
    if (!rows)
        return false;
    const MethodEntry *from = (const MethodEntry *)table;
    for (uint32_t i = 0; i < count; ++i) {
        rows[i].function = from[i].function;
        rows[i].setter = from[i].setter;
        rows[i].declaration = from[i].declaration;
    }
    table = rows;
    return true;
}

typedef void (*RegisterClassEntry)(ClassDefinition *);
typedef void (*RegisterControlEntry)(ControlDefinition *);

void registerClassThrough(void *entry, ClassDefinition *definition)
{
    if (adaptMethodTable(definition->methods, definition->methodCount) && entry)
        ((RegisterClassEntry)entry)(definition);
}

bool versionAsked;
double keptVersion;

}

void qrvRegisterClass(ClassDefinition *definition)
{
    registerClassThrough(host::bind_PluginRegisterClass(), definition);
}

void qrvRegisterClassExtension(ClassDefinition *definition)
{
    registerClassThrough(host::bind_PluginRegisterClassExtension(), definition);
}

void qrvRegisterControl(ControlDefinition *definition)
{
    void *entry = host::bind_PluginRegisterControl();
    if (adaptMethodTable(definition->methods, definition->methodCount) && entry)
        ((RegisterControlEntry)entry)(definition);
}

void qrvRegisterMethod(MethodEntry *entry)
{
    host::PluginRegisterMethod(entry);
}

void qrvRegisterMethods(MethodEntry *table, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        qrvRegisterMethod(&table[i]);
}

double qrvKeptHostVersion(void)
{
    if (!versionAsked) {
        keptVersion = host::REALGetRBVersion();
        versionAsked = true;
    }
    return keptVersion;
}

typedef void (*EventHandler)(HostObject control);

void qrvRaiseEvent(HostObject control, const EventEntry &event)
{
    if (!host::REALinRuntime())
        return;
    if (EventHandler handler = (EventHandler)host::GetEventInstance(control, event.eventIdentifier))
        handler(control);
}

typedef void (*RegisterVersionEntry)(int32_t);

QRV_EXPORT void REALPluginMain(HostResolver resolver)
{
    // Everything was offered to the host by the first call. Running the sequence again
    // would read the tables already turned into 12-byte rows as 16-byte rows, and offer
    // every class twice; a second call therefore does nothing at all.
    static bool entered;
    if (entered)
        return;
    entered = true;
    qrvResolver = resolver;
    // The announcement is looked up once here and not kept; a host without it is simply
    // not told, and registration goes on.
    if (RegisterVersionEntry announce = resolver ? (RegisterVersionEntry)resolver("RegisterPluginVersion") : 0)
        announce(QRV_INTERFACE_VERSION);
    qrvRegisterPlugin();
}
