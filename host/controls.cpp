// Controls and their events: instances of registered controls, their bounds, the
// behaviour slots the host calls at open, close and redraw, and the user's event
// handlers that plug-ins find through GetEventInstance.
#include "host/entries.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qrv {

namespace {

struct ControlState {
    HostRect bounds{};
    std::map<uint32_t, size_t> handlers;  // event identifier -> handler slot
};

// A user handler is plain code that the plug-in calls with the control as its only
// argument. Each installed handler takes one of a fixed set of entry functions, so that
// the address a plug-in receives leads back to the test's function.
constexpr size_t HANDLER_SLOTS = 64;

struct HandlerSlot {
    void *control = nullptr;
    uint32_t event = 0;
    std::function<void(void *)> run;
};
std::array<HandlerSlot, HANDLER_SLOTS> handlerSlots;

void dispatchHandler(size_t slot, void *control)
{
    Host &host = Host::current();
    HandlerSlot &h = handlerSlots[slot];
    if (!h.run) {
        host.violation("an event handler was called after it was removed");
        return;
    }
    if (control != h.control) {
        host.violation("an event handler was called with another control than its own");
        return;
    }
    auto run = h.run;  // the handler may remove itself
    run(control);
}

// Called by the plug-in, like an entry point, and guarded like one.
template <size_t N>
void handlerEntry(void *control) noexcept
{
    EntryScope scope("an event handler");
    if (!scope.allowed())
        return;
    try {
        dispatchHandler(N, control);
    } catch (...) {
        scope.failed();
    }
}

template <size_t... N>
constexpr std::array<void (*)(void *), sizeof...(N)> makeHandlerEntries(std::index_sequence<N...>)
{
    return {&handlerEntry<N>...};
}
constexpr auto handlerEntries = makeHandlerEntries(std::make_index_sequence<HANDLER_SLOTS>());

Host &h() { return Host::current(); }

HostObjectInfo *controlInfo(const Host &host, const void *control)
{
    auto *i = const_cast<HostObjectInfo *>(host.info(control));
    return i && i->kind == ObjectKind::Control ? i : nullptr;
}

ControlState &stateOf(HostObjectInfo &i) { return *static_cast<ControlState *>(i.payload.get()); }

HostObjectInfo &checkedControl(const Host &host, const void *control)
{
    HostObjectInfo *i = controlInfo(host, control);
    if (!i)
        throw HostError("not a live control");
    return *i;
}

void *slotFunction(const HostObjectInfo &i, int slot)
{
    if (slot < 0 || slot >= QRV_BEHAVIOUR_SLOTS)
        throw HostError("no behaviour slot " + std::to_string(slot));
    return qrvBehaviourSlot(*i.record->controlDefinition->behaviour, slot);
}

void *entry_GetEventInstance(HostObject control, uint32_t event)
{
    return h().eventInstance(control, event);
}

void entry_GetControlBounds(HostObject control, HostRect *bounds)
{
    if (!controlInfo(h(), control)) {
        h().violation("GetControlBounds on an object that is not a control");
        return;
    }
    if (!bounds) {
        h().violation("GetControlBounds without a rectangle");
        return;
    }
    *bounds = h().controlBounds(control);
}

}

Ref Host::newControl(std::string_view name)
{
    const Record *record = registry_.findControl(name);
    if (!record)
        throw HostError("no control " + std::string(name));
    const ControlDefinition &d = *record->controlDefinition;
    CallocMemory memory = callocMemory(record->dataOffset + record->totalSize);
    if (!memory)
        throw HostError("out of memory for a control");
    void *block = memory.get();
    auto state = std::make_shared<ControlState>();
    state->bounds = HostRect{0, 0, static_cast<int16_t>(d.defaultHeight), static_cast<int16_t>(d.defaultWidth)};
    HostObjectInfo i;
    i.kind = ObjectKind::Control;
    i.record = const_cast<Record *>(record);
    i.payload = state;
    i.destroy = [block, state] {
        for (auto &entry : state->handlers)
            handlerSlots[entry.second] = HandlerSlot{};
        std::free(block);
    };
    Ref ref(adopt(memory.release(), std::move(i)));
    if (void *construct = d.behaviour->constructor) {
        reinterpret_cast<void (*)(void *)>(construct)(block);
        for (auto &p : lockProblems())
            violation(record->name + " constructor: " + p);
    }
    return ref;
}

void Host::setControlBounds(void *control, HostRect bounds) { stateOf(checkedControl(*this, control)).bounds = bounds; }

HostRect Host::controlBounds(const void *control) const { return stateOf(checkedControl(*this, control)).bounds; }

int32_t Host::callControlSlot(void *control, int slot)
{
    HostObjectInfo &i = checkedControl(*this, control);
    void *f = slotFunction(i, slot);
    if (!f)
        return 0;
    std::string name = i.record->name;
    int32_t result = reinterpret_cast<int32_t (*)(void *)>(f)(control);
    for (auto &p : lockProblems())
        violation(name + " slot " + std::to_string(slot) + ": " + p);
    return result;
}

void Host::openControl(void *control) { callControlSlot(control, QRV_SLOT_OPEN); }

void Host::closeControl(void *control) { callControlSlot(control, QRV_SLOT_CLOSE); }

void Host::redrawControl(void *control, void *graphics)
{
    HostObjectInfo &i = checkedControl(*this, control);
    void *f = slotFunction(i, QRV_SLOT_REDRAW);
    if (!f)
        return;
    std::string name = i.record->name;
    reinterpret_cast<void (*)(void *, void *)>(f)(control, graphics);
    for (auto &p : lockProblems())
        violation(name + " redraw: " + p);
}

void Host::setEventHandler(void *control, std::string_view declaration, std::function<void(void *)> handler)
{
    HostObjectInfo &i = checkedControl(*this, control);
    const Member *event = nullptr;
    for (auto &m : i.record->members)
        if (m.kind == Member::Event && m.declaration == declaration)
            event = &m;
    if (!event)
        throw HostError(i.record->name + " has no event \"" + std::string(declaration) + "\"");
    uint32_t id = event->event->eventIdentifier;
    ControlState &state = stateOf(i);
    auto installed = state.handlers.find(id);
    if (!handler) {
        if (installed != state.handlers.end()) {
            handlerSlots[installed->second] = HandlerSlot{};
            state.handlers.erase(installed);
        }
        return;
    }
    size_t slot = HANDLER_SLOTS;
    if (installed != state.handlers.end()) {
        slot = installed->second;
    } else {
        for (size_t s = 0; s < HANDLER_SLOTS && slot == HANDLER_SLOTS; ++s)
            if (!handlerSlots[s].run)
                slot = s;
        if (slot == HANDLER_SLOTS)
            throw HostError("too many event handlers installed at once");
        state.handlers[id] = slot;
    }
    handlerSlots[slot] = HandlerSlot{control, id, std::move(handler)};
}

void *Host::eventInstance(void *control, uint32_t eventIdentifier)
{
    HostObjectInfo *i = controlInfo(*this, control);
    if (!i) {
        violation("GetEventInstance on an object that is not a control");
        return nullptr;
    }
    bool known = false;
    for (auto &m : i->record->members)
        known = known || (m.kind == Member::Event && m.event->eventIdentifier == eventIdentifier);
    if (!known) {
        violation("GetEventInstance with " + std::to_string(eventIdentifier) + ", which is no event identifier of " +
                  i->record->name);
        return nullptr;
    }
    ControlState &state = stateOf(*i);
    auto it = state.handlers.find(eventIdentifier);
    if (it == state.handlers.end())
        return nullptr;
    return reinterpret_cast<void *>(handlerEntries[it->second]);
}

void addControlEntries(Host::EntryTable &t)
{
    QRV_ENTRY(t, GetEventInstance);
    QRV_ENTRY(t, GetControlBounds);
}

}
