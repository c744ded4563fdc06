// Definition records: the static tables through which a plug-in describes its classes,
// class extensions, controls and global methods to the host. The host reads them at
// registration and keeps using them for the life of the library, so they live in static
// data and are never freed. Every word is 32 bits; the layouts are fixed by the host and
// checked below, which is why the whole project is built ILP32.
#ifndef QRV_FRAMEWORK_RECORDS_H
#define QRV_FRAMEWORK_RECORDS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define QRV_INTERFACE_VERSION 8

// Marks a property accessor word that tells the host to read or write the field itself.
#define QRV_DIRECT ((void *)(uintptr_t)0xFFFFFFFFu)

// Every slot of every record has its default (0, and version 8), so that a record written
// with designated initializers names only the slots it fills:
//
//   ClassDefinition pointClass = {
//       .name = "CGPointQRV",
//       .dataSize = sizeof(CgPointData),
//       QRV_PROPERTIES(pointProperties),
//       QRV_METHODS(pointMethods),
//   };
//
// and the rows of its tables are written with the row macros below, one row a line.

struct PropertyEntry {
    const char *group = 0;
    const char *name = 0;
    const char *type = 0;
    uint32_t flags = 0;
    void *getter = 0;          // function, or QRV_DIRECT
    void *setter = 0;          // function, QRV_DIRECT, or null for read-only
    uint32_t parameter = 0;    // field offset for direct access, else handed to accessors
    uint32_t reserved = 0;
    uint32_t enumCount = 0;
    const char *const *enumNames = 0;
};

struct MethodEntry {
    void *function = 0;
    void *setter = 0;
    const char *declaration = 0;
    uint32_t flags = 0;
};

struct ShortMethodEntry {
    void *function;
    void *setter;
    const char *declaration;
};

struct EventEntry {
    const char *declaration = 0;
    uint32_t eventIdentifier = 0;  // written by the host at registration
};

struct ClassDefinition {
    uint32_t version = QRV_INTERFACE_VERSION;
    const char *name = 0;
    const char *superName = 0;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;   // written by the host at registration
    void *constructor = 0;
    void *destructor = 0;
    PropertyEntry *properties = 0;
    uint32_t propertyCount = 0;
    void *methods = 0;         // MethodEntry array; ShortMethodEntry array for old hosts
    uint32_t methodCount = 0;
    EventEntry *events = 0;
    uint32_t eventCount = 0;
    void *further = 0;
    uint32_t furtherCount = 0;
    uint32_t reserved[6] = {};
};

// A control's callbacks, one word a slot, each a function or null. The host calls a slot's
// function when its moment comes; the roles this system relies on are named, the other
// slots by their number.
struct ControlBehaviour {
    void *constructor = 0;     // 0: with the control; sets up its instance data
    void *slot1 = 0;
    void *redraw = 0;          // 2: with the control and a Graphics object; draws it
    void *slot3 = 0, *slot4 = 0, *slot5 = 0, *slot6 = 0, *slot7 = 0, *slot8 = 0;
    void *open = 0;            // 9: with the control, once it has opened
    void *close = 0;           // 10: with the control, as it closes
    void *slot11 = 0, *slot12 = 0, *slot13 = 0, *slot14 = 0, *slot15 = 0, *slot16 = 0, *slot17 = 0,
         *slot18 = 0, *slot19 = 0, *slot20 = 0, *slot21 = 0, *slot22 = 0, *slot23 = 0, *slot24 = 0,
         *slot25 = 0, *slot26 = 0, *slot27 = 0;
};

// The slots by number, as the host calls them.
enum {
    QRV_SLOT_CONSTRUCTOR = 0,
    QRV_SLOT_REDRAW = 2,
    QRV_SLOT_OPEN = 9,
    QRV_SLOT_CLOSE = 10,
    QRV_BEHAVIOUR_SLOTS = 28
};

struct ControlDefinition {
    uint32_t version = QRV_INTERFACE_VERSION;
    const char *name = 0;
    uint32_t dataSize = 0;
    uint32_t flags = 0;        // a bit set the host interprets
    uint32_t resourceIds[2] = {};
    uint32_t defaultWidth = 0;
    uint32_t defaultHeight = 0;
    PropertyEntry *properties = 0;
    uint32_t propertyCount = 0;
    void *methods = 0;         // MethodEntry array; ShortMethodEntry array for old hosts
    uint32_t methodCount = 0;
    EventEntry *events = 0;
    uint32_t eventCount = 0;
    ControlBehaviour *behaviour = 0;
    uint32_t dataOffset = 0;   // written by the host at registration
    uint32_t reserved[7] = {};
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ClassDefinition) == 84, "ClassDefinition is 21 words");
static_assert(sizeof(ControlDefinition) == 92, "ControlDefinition is 23 words");
static_assert(sizeof(PropertyEntry) == 40, "PropertyEntry is 10 words");
static_assert(sizeof(MethodEntry) == 16, "MethodEntry is 4 words");
static_assert(sizeof(ShortMethodEntry) == 12, "ShortMethodEntry is 3 words");
static_assert(sizeof(EventEntry) == 8, "EventEntry is 2 words");
static_assert(sizeof(ControlBehaviour) == 112, "ControlBehaviour is 28 words");
static_assert(offsetof(ControlBehaviour, redraw) == 4 * QRV_SLOT_REDRAW && offsetof(ControlBehaviour, open) == 4 * QRV_SLOT_OPEN &&
                  offsetof(ControlBehaviour, close) == 4 * QRV_SLOT_CLOSE && offsetof(ControlBehaviour, slot27) == 4 * 27,
              "behaviour slots by number");
#endif

// Slot `slot` (0 ... 27) of a behaviour table.
static inline void *qrvBehaviourSlot(const ControlBehaviour &behaviour, int slot)
{
    void *f;
    memcpy(&f, (const unsigned char *)&behaviour + (size_t)slot * sizeof f, sizeof f);
    return f;
}

#define QRV_COUNT(table) ((uint32_t)(sizeof(table) / sizeof((table)[0])))

// A table and its count in a definition, counted once: QRV_METHODS(pointMethods) stands for
// .methods = pointMethods, .methodCount = 3.
#define QRV_PROPERTIES(table) .properties = (table), .propertyCount = QRV_COUNT(table)
#define QRV_METHODS(table) .methods = (table), .methodCount = QRV_COUNT(table)
#define QRV_EVENTS(table) .events = (table), .eventCount = QRV_COUNT(table)

// One method row: function, optional setter, declaration. Flags are 0 unless the row
// names them after the declaration: QRV_METHOD(fn, "Name", .flags = 4).
#define QRV_METHOD(fn, decl, ...) {.function = (void *)(fn), .declaration = (decl) __VA_OPT__(,) __VA_ARGS__}
#define QRV_METHOD_SET(fn, set, decl, ...) \
    {.function = (void *)(fn), .setter = (void *)(set), .declaration = (decl) __VA_OPT__(,) __VA_ARGS__}

// Property rows. Direct rows let the host read and write the field at `offset` itself.
#define QRV_PROP_DIRECT(name_, type_, offset) \
    {.name = (name_), .type = (type_), .getter = QRV_DIRECT, .setter = QRV_DIRECT, .parameter = (offset)}
#define QRV_PROP_DIRECT_RO(name_, type_, offset) \
    {.name = (name_), .type = (type_), .getter = QRV_DIRECT, .parameter = (offset)}
#define QRV_PROP_ACCESSORS(name_, type_, get, set) \
    {.name = (name_), .type = (type_), .getter = (void *)(get), .setter = (void *)(set)}

// An event row; the host writes its identifier at registration.
#define QRV_EVENT(decl) {.declaration = (decl)}

// The instance data of `object` as seen by the class described by `def`.
#define QRV_DATA(type, def, object) ((type *)((char *)(object) + (def).dataOffset))

#endif
