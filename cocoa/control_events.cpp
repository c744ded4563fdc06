#include "cocoa/control_support.h"

typedef void (*EventHandler)(HostObject control);

void qrvRaiseEvent(HostObject control, const EventEntry &event)
{
    if (!host::REALinRuntime())
        return;
    if (EventHandler handler = (EventHandler)host::GetEventInstance(control, event.eventIdentifier))
        handler(control);
}

void qrvRedrawPlaceholder(HostObject control, HostObject graphics)
{
    if (!host::REALinRuntime())
        qrvDrawPlaceholder(control, graphics);
}
