#include "host/entries.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace qrv {

namespace {

Host &h() { return Host::current(); }

void entry_RegisterPluginVersion(int32_t version)
{
    QRV_COUNT_ENTRY(RegisterPluginVersion);
    h().announce(version);
}

void entry_PluginRegisterMethod(MethodEntry *m)
{
    QRV_COUNT_ENTRY(PluginRegisterMethod);
    h().registerGlobal(m);
}

void entry_PluginRegisterClass(ClassDefinition *d)
{
    QRV_COUNT_ENTRY(PluginRegisterClass);
    h().registerClass(d, Record::Class);
}

void entry_PluginRegisterClassExtension(ClassDefinition *d)
{
    QRV_COUNT_ENTRY(PluginRegisterClassExtension);
    h().registerClass(d, Record::Extension);
}

void entry_PluginRegisterControl(ControlDefinition *d)
{
    QRV_COUNT_ENTRY(PluginRegisterControl);
    h().registerControl(d);
}

double entry_REALGetRBVersion()
{
    QRV_COUNT_ENTRY(REALGetRBVersion);
    return h().settings().version.value_or(0.0);
}

void entry_REALLockObject(HostObject o)
{
    QRV_COUNT_ENTRY(REALLockObject);
    if (!o)
        return;
    h().retain(o);
    if (auto *i = const_cast<HostObjectInfo *>(h().info(o)))
        i->locks++;
}

void entry_REALUnlockObject(HostObject o)
{
    QRV_COUNT_ENTRY(REALUnlockObject);
    if (!o)
        return;
    if (auto *i = const_cast<HostObjectInfo *>(h().info(o))) {
        i->unlocks++;
        if (i->kind == ObjectKind::String)
            h().violation("REALUnlockObject on a string; strings are dropped with REALUnlockString");
    }
    h().release(o);
}

void entry_REALUnlockString(HostString s)
{
    QRV_COUNT_ENTRY(REALUnlockString);
    if (!s)
        return;
    const HostObjectInfo *i = h().info(s);
    if (i && i->kind != ObjectKind::String)
        h().violation("REALUnlockString on an object that is not a string");
    h().release(s);
}

HostObject entry_newMemoryBlock(int32_t size)
{
    QRV_COUNT_ENTRY(newMemoryBlock);
    if (h().failing("newMemoryBlock"))
        return nullptr;
    return static_cast<HostObject>(h().newMemoryBlock(size).release());
}

void *entry_memoryBlockGetPtr(HostObject block)
{
    QRV_COUNT_ENTRY(memoryBlockGetPtr);
    if (!block)
        return nullptr;
    if (!h().info(block) || h().kindOf(block) != ObjectKind::MemoryBlock) {
        h().violation("memoryBlockGetPtr on an object that is not a MemoryBlock");
        return nullptr;
    }
    return h().memoryBlockData(block);
}

int32_t entry_memoryBlockGetSize(HostObject block)
{
    QRV_COUNT_ENTRY(memoryBlockGetSize);
    if (!block)
        return 0;
    if (!h().info(block) || h().kindOf(block) != ObjectKind::MemoryBlock) {
        h().violation("memoryBlockGetSize on an object that is not a MemoryBlock");
        return 0;
    }
    return h().memoryBlockSize(block);
}

HostObject entry_PtrToMemoryBlock(void *address)
{
    QRV_COUNT_ENTRY(PtrToMemoryBlock);
    if (h().failing("PtrToMemoryBlock"))
        return nullptr;
    if (!address)
        return nullptr;
    return static_cast<HostObject>(h().memoryBlockView(address).release());
}

HostString entry_REALBuildString(const void *bytes, int32_t length)
{
    QRV_COUNT_ENTRY(REALBuildString);
    if (h().failing("REALBuildString"))
        return nullptr;
    if (length < 0 || (length > 0 && !bytes))
        return nullptr;
    std::string_view view(static_cast<const char *>(bytes), static_cast<size_t>(length));
    return static_cast<HostString>(h().newString(view, 0).release());
}

void entry_REALSetStringEncoding(HostString s, uint32_t encoding)
{
    QRV_COUNT_ENTRY(REALSetStringEncoding);
    if (s && h().info(s) && h().kindOf(s) == ObjectKind::String)
        s->encoding = encoding;
}

HostObject entry_PluginNewInstance(const char *className)
{
    QRV_COUNT_ENTRY(PluginNewInstance);
    if (h().failing("PluginNewInstance"))
        return nullptr;
    if (!className)
        return nullptr;
    return static_cast<HostObject>(h().newInstance(className).release());
}

HostBool entry_REALinRuntime()
{
    QRV_COUNT_ENTRY(REALinRuntime);
    return h().settings().runtime ? 1 : 0;
}

}

void addCoreEntries(Host::EntryTable &t)
{
    QRV_ENTRY(t, RegisterPluginVersion);
    QRV_ENTRY(t, PluginRegisterMethod);
    QRV_ENTRY(t, PluginRegisterClass);
    QRV_ENTRY(t, PluginRegisterClassExtension);
    QRV_ENTRY(t, PluginRegisterControl);
    QRV_ENTRY(t, REALGetRBVersion);
    QRV_ENTRY(t, REALLockObject);
    QRV_ENTRY(t, REALUnlockObject);
    QRV_ENTRY(t, REALUnlockString);
    QRV_ENTRY(t, newMemoryBlock);
    QRV_ENTRY(t, memoryBlockGetPtr);
    QRV_ENTRY(t, memoryBlockGetSize);
    QRV_ENTRY(t, PtrToMemoryBlock);
    QRV_ENTRY(t, REALBuildString);
    QRV_ENTRY(t, REALSetStringEncoding);
    QRV_ENTRY(t, PluginNewInstance);
    QRV_ENTRY(t, REALinRuntime);
}

const Host::EntryTable &Host::entryTable()
{
    static const EntryTable table = [] {
        EntryTable t;
        addCoreEntries(t);
        addPictureEntries(t);
        addPictureHandleEntries(t);  // after the picture entries: these answer for real
        addControlEntries(t);
        addWindowEntries(t);
        return t;
    }();
    return table;
}

}
