#include "host/host.h"
#include "host/visible.h"

#include "host/loader.h"
#include "host/pictures.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace qrv {

namespace {

Host *currentHost = nullptr;

constexpr uint32_t INSTANCE_MAGIC = 0x51525649;  // "QRVI", the first word of an instance's header

}

Ref &Ref::operator=(Ref &&other) noexcept
{
    if (this != &other) {
        reset();
        object_ = other.object_;
        other.object_ = nullptr;
    }
    return *this;
}

void Ref::reset()
{
    if (object_) {
        if (Host *h = Host::currentOrNull())
            h->release(object_);
        object_ = nullptr;
    }
}

int32_t Variable::integer() const { int32_t v; std::memcpy(&v, storage, 4); return v; }
double Variable::real() const { double v; std::memcpy(&v, storage, 8); return v; }
void *Variable::object() const { void *v; std::memcpy(&v, storage, sizeof v); return v; }
void Variable::setInteger(int32_t v) { std::memset(storage, 0, 8); std::memcpy(storage, &v, 4); }
void Variable::setReal(double v) { std::memcpy(storage, &v, 8); }
void Variable::setObject(void *o) { std::memset(storage, 0, 8); std::memcpy(storage, &o, sizeof o); }

Value Value::single(float v)
{
    Value x;
    x.passing = Passing::Single;
    std::memcpy(&x.word, &v, 4);
    x.real = v;
    return x;
}

std::string describeKind(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Instance: return "instance";
    case ObjectKind::String: return "string";
    case ObjectKind::MemoryBlock: return "memoryblock";
    case ObjectKind::Picture: return "picture";
    case ObjectKind::Graphics: return "graphics";
    case ObjectKind::Control: return "control";
    case ObjectKind::Window: return "window";
    case ObjectKind::Array: return "array";
    }
    return "object";
}

std::string addressText(const void *address)
{
    std::ostringstream s;
    s << address;
    return s.str();
}

Host::Host(HostSettings settings) : settings_(std::move(settings))
{
    if (currentHost)
        throw HostError("only one host may exist at a time");
    currentHost = this;
    installPictureAudit(*this);
}

Host::~Host()
{
    unloadAll();
    releaseKeptPictureBlocks();
    currentHost = nullptr;
}

Host &Host::current()
{
    if (!currentHost)
        throw HostError("no host");
    return *currentHost;
}

Host *Host::currentOrNull() { return currentHost; }

void Host::unloadAll()
{
    // Objects die before the code that their destructors live in.
    objects_.releaseAll();
    auto &plugins = registry_.plugins();
    for (auto it = plugins.rbegin(); it != plugins.rend(); ++it)
        unloadLibrary((*it)->handle, (*it)->loadedCopy);
    plugins.clear();
}

Plugin &Host::load(const std::string &path)
{
    checkFileName(path);
    auto plugin = std::make_unique<Plugin>();
    plugin->path = path;
    std::string error;
    plugin->handle = loadLibraryCopy(path, plugin->loadedCopy, error);
    if (!plugin->handle)
        throw HostError(visible(path) + ": " + error);
    plugin->main = librarySymbol(plugin->handle, "REALPluginMain");
    if (!plugin->main) {
        unloadLibrary(plugin->handle, plugin->loadedCopy);
        throw HostError(visible(path) + ": not a plug-in (no REALPluginMain)");
    }
    Plugin &ref = *plugin;
    registry_.add(std::move(plugin));
    enter(ref);
    return ref;
}

void Host::enter(Plugin &plugin)
{
    registry_.beginRegistering(plugin);
    using Entry = void (*)(HostResolver);
    reinterpret_cast<Entry>(plugin.main)(&Host::resolve);
    registry_.endRegistering();
}

void *Host::resolve(const char *name) noexcept
{
    Host *h = currentHost;
    if (!h || !name)
        return nullptr;
    if (!h->onHostThread()) {
        h->offThreadCall("the entry resolver");
        return nullptr;
    }
    h->entries_.lookedUp(name);  // names the host does not answer are counted too
    try {
        if (h->settings_.missing.count(name))
            return nullptr;
    } catch (...) {
        return nullptr;  // no memory even to ask: the plug-in gets no entry, as for a missing one
    }
    if (!h->settings_.version && std::strcmp(name, "REALGetRBVersion") == 0)
        return nullptr;
    auto it = entryTable().find(std::string_view(name));
    return it == entryTable().end() ? nullptr : it->second;
}

void Host::offThreadCall(const char *entry) noexcept
{
    try {
        violation(std::string(entry) + " called on a thread other than the host's");
    } catch (...) {
        try {
            violation({});  // no memory for the text: the violation still counts
        } catch (...) {
        }
    }
}

void Host::resetCounters()
{
    entries_.resetCounts();
    objects_.resetLockCounts();
}

std::vector<std::string> Host::auditProblems() const
{
    std::vector<std::string> problems = audit_.violations();
    for (auto &p : audit_.lockProblems())
        problems.push_back(p);
    objects_.describeLive(problems);
    return problems;
}

ObjectKind Host::kindOf(const void *object) const
{
    const HostObjectInfo *i = info(object);
    if (!i)
        throw HostError("unknown object " + addressText(object));
    return i->kind;
}

Ref Host::newInstance(std::string_view className)
{
    const Record *record = findRecord(className);
    return record ? newInstance(*record) : Ref();
}

namespace {

// Constructors run from the root class down, each once.
void constructFromTheRoot(const Record *record, void *instance)
{
    if (!record)
        return;
    constructFromTheRoot(record->super, instance);
    if (void *constructor = record->classDefinition->constructor)
        reinterpret_cast<void (*)(void *)>(constructor)(instance);
}

}

Ref Host::newInstance(const Record &record)
{
    if (record.kind != Record::Class)
        return Ref();
    CallocMemory memory = callocMemory(kInstanceHeaderBytes + record.totalSize);
    if (!memory)
        return Ref();
    void *block = memory.get();
    std::memcpy(block, &INSTANCE_MAGIC, sizeof INSTANCE_MAGIC);
    HostObjectInfo i;
    i.kind = ObjectKind::Instance;
    i.record = const_cast<Record *>(&record);
    i.destroy = [block] { std::free(block); };
    Ref ref(adopt(memory.release(), std::move(i)));
    constructFromTheRoot(&record, block);
    return ref;
}
}
