// The functions every script has from the host: arithmetic of doubles, Str, a picture's
// Width, Height and Graphics, a MemoryBlock's Size and Byte.
#include "host/script.h"

#include "host/pictures.h"
#include "host/script_text.h"

#include <cmath>

namespace qrv {

namespace {

int32_t byteOffset(Host &host, void *block, const Value &offset)
{
    int32_t size = host.memoryBlockSize(block);
    int32_t at = offset.asInteger();
    if (at < 0 || at >= size)
        throw HostError("offset " + std::to_string(at) + " lies outside the MemoryBlock of " + std::to_string(size) + " bytes");
    return at;
}

}

std::vector<ScriptFunction> hostScriptFunctions()
{
    auto real = [](double (*f)(double)) {
        return [f](Host &, void *, const std::vector<Value> &a) { return Result::of(Value::real64(f(a[0].real))); };
    };
    auto two = [](double (*f)(double, double)) {
        return [f](Host &, void *, const std::vector<Value> &a) { return Result::of(Value::real64(f(a[0].real, a[1].real))); };
    };
    return {
        {"", "Sqrt(x as double) as double", real([](double x) { return std::sqrt(x); }), {}},
        {"", "Round(x as double) as double", real([](double x) { return std::round(x); }), {}},
        {"", "Floor(x as double) as double", real([](double x) { return std::floor(x); }), {}},
        {"", "Abs(x as double) as double", real([](double x) { return std::fabs(x); }), {}},
        // A NaN in either place gives NaN, as IEEE 754's minimum and maximum do.
        {"", "Min(a as double, b as double) as double", two([](double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : b < a ? b : a; }), {}},
        {"", "Max(a as double, b as double) as double", two([](double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : a < b ? b : a; }), {}},
        {"", "Str(x as double) as string",
         [](Host &h, void *, const std::vector<Value> &a) {
             return Result::holding(h.newString(script::formatDouble(a[0].real)));
         },
         {}},
        {"Picture", "Width as integer",
         [](Host &h, void *self, const std::vector<Value> &) { return Result::of(Value::integer(pictureState(h, self).width)); }, {}},
        {"Picture", "Height as integer",
         [](Host &h, void *self, const std::vector<Value> &) { return Result::of(Value::integer(pictureState(h, self).height)); }, {}},
        // The picture's own Graphics object, as the host language's Picture.Graphics gives it.
        {"Picture", "Graphics as Graphics",
         [](Host &h, void *self, const std::vector<Value> &) {
             auto graphicsOf = reinterpret_cast<void *(*)(void *)>(Host::resolve("pluginPictureGraphicsGetter"));
             void *graphics = graphicsOf(self);
             if (!graphics)
                 throw HostError("the picture gives no Graphics object");
             h.retain(graphics);  // the picture's reference is borrowed; the script holds one of its own
             return Result::holding(Ref(graphics));
         },
         {}},
        {"MemoryBlock", "Size as integer",
         [](Host &h, void *self, const std::vector<Value> &) { return Result::of(Value::integer(h.memoryBlockSize(self))); }, {}},
        {"MemoryBlock", "Byte(offset as integer) as integer",
         [](Host &h, void *self, const std::vector<Value> &a) {
             return Result::of(Value::integer(h.memoryBlockData(self)[byteOffset(h, self, a[0])]));
         },
         // As the host language stores it: the low byte of the value.
         [](Host &h, void *self, const std::vector<Value> &a, const Value &v) {
             h.memoryBlockData(self)[byteOffset(h, self, a[0])] = static_cast<unsigned char>(v.asInteger() & 0xFF);
         }},
    };
}

}
