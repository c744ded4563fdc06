// A small plug-in used only by the tests of the framework: one class with fields, a
// property with accessors and a method with a setter, a subclass, an extension, a class
// with an empty method table, a control, and global methods that reach host entries.
#include "framework/plugin.h"

namespace {

struct Counter {
    int32_t value;
    int32_t hidden;
    double scale;
};

extern ClassDefinition counterClass;
extern ClassDefinition emptyClass;

Counter *fields(void *self) { return QRV_DATA(Counter, counterClass, self); }

int32_t getHidden(void *self, uint32_t) { return fields(self)->hidden; }
void setHidden(void *self, uint32_t, int32_t v) { fields(self)->hidden = v; }
int32_t add(void *self, int32_t by) { return fields(self)->value += by; }
double scaled(void *self, int32_t index) { return fields(self)->scale * index; }
void setScaled(void *self, int32_t index, double v) { fields(self)->scale = index ? v / index : v; }

PropertyEntry counterProperties[] = {
    QRV_PROP_DIRECT("Value", "Integer", 0),
    QRV_PROP_ACCESSORS("Hidden", "Integer", getHidden, setHidden),
};
MethodEntry counterMethods[] = {
    QRV_METHOD(add, "Add(by as integer) as integer"),
    QRV_METHOD_SET(scaled, setScaled, "Scaled(index as integer) as double"),
};
EventEntry counterEvents[] = {QRV_EVENT("Changed(value as integer)")};

MethodEntry emptyMethods[1] = {};

int32_t touch(void *, int32_t by) { return by; }
MethodEntry pictureMethods[] = {QRV_METHOD(touch, "TouchQRV(by as integer) as integer")};

}

namespace {
ClassDefinition counterClass = {
    .name = "FixtureCounter",
    .dataSize = sizeof(Counter),
    QRV_PROPERTIES(counterProperties),
    QRV_METHODS(counterMethods),
    QRV_EVENTS(counterEvents),
};
ClassDefinition subClass = {.name = "FixtureSubCounter", .superName = "FixtureCounter"};
// A method table with no rows in it: the count is 0, the table is not null.
ClassDefinition emptyClass = {.name = "FixtureEmpty", .dataSize = 4, .methods = emptyMethods};
ClassDefinition pictureExtension = {.name = "Picture", QRV_METHODS(pictureMethods)};

HostObject makeCounter() { return host::PluginNewInstance("FixtureCounter"); }
double hostVersion() { return host::REALGetRBVersion(); }
HostBool inRuntime() { return host::REALinRuntime(); }
HostString echo(HostString s) { return host::REALBuildString(qrvStringBytes(s), (int32_t)qrvStringLength(s)); }
int32_t wordCount(int32_t a, double b, HostBool c, float d) { return a + (int32_t)b + (c ? 100 : 0) + (int32_t)(d * 10); }
void dropTwice(HostObject o) { host::REALUnlockObject(o); host::REALUnlockObject(o); }
double single(float x) { return x; }

MethodEntry globals[] = {
    QRV_METHOD(makeCounter, "NewFixtureCounter as FixtureCounter"),
    QRV_METHOD(hostVersion, "FixtureHostVersion as double"),
    QRV_METHOD(inRuntime, "FixtureInRuntime as boolean"),
    QRV_METHOD(echo, "FixtureEcho(s as string) as string"),
    QRV_METHOD(wordCount, "FixtureWords(a as integer, b as double, c as boolean, d as single) as integer"),
    QRV_METHOD(dropTwice, "FixtureDropTwice(o as FixtureCounter)"),
    QRV_METHOD(single, "FixtureSingle(x as single) as double"),
};

}

void qrvRegisterPlugin(void)
{
    qrvRegisterClass(&counterClass);
    qrvRegisterClass(&subClass);
    qrvRegisterClass(&emptyClass);
    qrvRegisterClassExtension(&pictureExtension);
    qrvRegisterMethods(globals, QRV_COUNT(globals));
}
