/*
 * Works on the values of a running script: it words them for messages and output, compares and
 * calculates with them, and converts them to and from what members take and return. For a call,
 * fit rates an argument against a parameter and toValue then converts it, relying on that rating
 * instead of checking again; fromResult brings the result back. Operands of the wrong kind throw
 * ScriptFault, which carries no line number. No state is kept here; classes, kinds and string
 * bytes are asked of the host.
 */
#include "host/script_values.h"

#include "host/pictures.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace qrv::script {

namespace {

// A double that is a whole number an integer parameter can take, as that integer.
std::optional<int32_t> wholeNumber(double d)
{
    // The range test is negated so that NaN fails it too, and it comes before the cast, which is
    // undefined for a double out of range. 2.0 gives 2; 2.5 gives nothing.
    if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d))
        return std::nullopt;
    return static_cast<int32_t>(d);
}

// A record's own class name goes before the general name of its kind.
std::string objectClass(const Host &host, void *o)
{
    const HostObjectInfo *i = host.info(o);
    if (!i)
        return "unknown";
    if (i->record)
        return i->record->name;
    return describeKind(i->kind);
}

// The class or host kind of `o` is `typeName` or derives from it; every object is an Object.
bool objectFits(const Host &host, void *o, const std::string &typeName)
{
    // An object the host has no information on fits no type, not even Object.
    const HostObjectInfo *i = host.info(o);
    if (!i)
        return false;
    if (equalsIgnoringCase(typeName, "object"))
        return true;
    // Walks from the object's class up through its supers, so a derived object fits a parameter of
    // a base class. The name of its kind is not tried for such objects.
    if (i->record) {
        for (const Record *r = i->record; r; r = r->super)
            if (equalsIgnoringCase(r->name, typeName))
                return true;
        return false;
    }
    return equalsIgnoringCase(describeKind(i->kind), typeName);
}

// Gives width and height as in 640x480. The description starts zeroed, so the text is 0x0 when
// either host function cannot be resolved.
std::string pictureSize(void *picture)
{
    PictureDescription d{};
    using Lock = void (*)(void *, PictureDescription *);
    using Unlock = void (*)(void *);
    auto lock = reinterpret_cast<Lock>(Host::resolve("lockPictureDescription"));
    auto unlock = reinterpret_cast<Unlock>(Host::resolve("unlockPictureDescription"));
    // Both functions are required before locking, since a lock without its unlock would leave the
    // picture locked. The sizes are read from the local copy afterwards.
    if (lock && unlock) {
        lock(picture, &d);
        unlock(picture);
    }
    return std::to_string(d.width) + "x" + std::to_string(d.height);
}

// Operators travel as single characters, with % standing for Mod; messages must show the word the
// script uses.
std::string operatorName(char op) { return op == '%' ? "Mod" : std::string(1, op); }

}

// A string value without a reference, or with a null one, reads as the empty string and the host
// is not asked.
std::string stringOf(const Host &host, const ScriptValue &v)
{
    return v.ref && v.ref->get() ? host.stringBytes(v.ref->get()) : std::string();
}

// The wording carries its article so that it fits into a sentence, as in "needs numbers, not a
// string".
std::string describe(const Host &host, const ScriptValue &v)
{
    switch (v.kind) {
    case ScriptValue::Nil: return "Nil";
    case ScriptValue::Integer: return "an integer";
    case ScriptValue::Double: return "a number";
    case ScriptValue::Color: return "a colour";
    case ScriptValue::Boolean: return "a Boolean";
    case ScriptValue::String: return "a string";
    case ScriptValue::Object: return "an object (" + objectClass(host, v.object()) + ")";
    }
    return "a value";
}

std::string show(const Host &host, const ScriptValue &v)
{
    switch (v.kind) {
    case ScriptValue::Nil: return "Nil";
    case ScriptValue::Integer: return std::to_string(v.integer);
    case ScriptValue::Double: return formatDouble(v.real);
    case ScriptValue::Color: {
        char b[16];
        // Pads to six digits, so 255 shows as &h0000FF. A value above 0xFFFFFF prints up to eight
        // digits, which still fit the buffer.
        std::snprintf(b, sizeof b, "&h%06X", v.color);
        return b;
    }
    case ScriptValue::Boolean: return v.boolean ? "True" : "False";
    case ScriptValue::String: return stringOf(host, v);
    case ScriptValue::Object:
        // Pictures show their size, other objects the name of their class or kind.
        if (host.kindOf(v.object()) == ObjectKind::Picture)
            return pictureSize(v.object());
        return objectClass(host, v.object());
    }
    return "";
}

// Numbers by value, colours by their words, strings letter case aside (as the host
// language compares them), Booleans and objects (Nil included) only for equality.
bool compare(const Host &host, const std::string &op, const ScriptValue &a, const ScriptValue &b)
{
    int order = 0;  // a < b: -1, a = b: 0, a > b: 1
    bool ordered = true;
    // Integers and doubles meet as doubles, so 2 = 2.0 is true.
    if (a.number() && b.number()) {
        order = a.asDouble() < b.asDouble() ? -1 : a.asDouble() > b.asDouble() ? 1 : 0;
    } else if (a.kind == ScriptValue::Color && b.kind == ScriptValue::Color) {
        order = a.color < b.color ? -1 : a.color > b.color ? 1 : 0;
    } else if (a.kind == ScriptValue::String && b.kind == ScriptValue::String) {
        std::string x = lowerCase(stringOf(host, a)), y = lowerCase(stringOf(host, b));
        order = x < y ? -1 : x > y ? 1 : 0;
    } else if (a.kind == ScriptValue::Boolean && b.kind == ScriptValue::Boolean) {
        // Here 1 means only "different", not "greater"; clearing the flag makes the ordering
        // operators throw below.
        order = a.boolean == b.boolean ? 0 : 1;
        ordered = false;
    } else if ((a.kind == ScriptValue::Object || a.kind == ScriptValue::Nil) &&
               (b.kind == ScriptValue::Object || b.kind == ScriptValue::Nil)) {
        // Compares identity, not content: two pictures with the same pixels are unequal.
        order = a.object() == b.object() ? 0 : 1;
        ordered = false;
    } else {
        throw ScriptFault("'" + op + "' cannot compare " + describe(host, a) + " with " + describe(host, b));
    }
    if (op == "=")
        return order == 0;
    if (op == "<>")
        return order != 0;
    // Equality has been answered above, so Booleans and objects get this far only with an ordering
    // operator.
    if (!ordered)
        throw ScriptFault("'" + op + "' needs numbers, colours or strings, not " + describe(host, a));
    return op == "<" ? order < 0 : op == ">" ? order > 0 : op == "<=" ? order <= 0 : order >= 0;
}

// + - * on integers stay integers, / gives a double, \ and Mod take whole numbers; + joins
// strings.
ScriptValue arithmetic(Host &host, char op, const ScriptValue &a, const ScriptValue &b)
{
    // Joining needs strings on both sides. With "a" + 1 the number check below throws and names
    // the string, the first operand that is no number.
    if (op == '+' && a.kind == ScriptValue::String && b.kind == ScriptValue::String)
        return stringValue(host.newString(stringOf(host, a) + stringOf(host, b)));
    if (!a.number() || !b.number())
        throw ScriptFault("'" + operatorName(op) + "' needs numbers, not " + describe(host, a.number() ? b : a));
    std::string shown = show(host, a) + " " + operatorName(op) + " " + show(host, b);
    if (op == '\\' || op == '%') {
        if (a.kind != ScriptValue::Integer || b.kind != ScriptValue::Integer)
            throw ScriptFault("'" + shown + "' needs whole numbers");
        if (b.integer == 0)
            throw ScriptFault("division by zero in " + shown);
        // Only the quotient can fail to fit (-2147483648 \ -1); the remainder never does.
        int64_t result = op == '%' ? int64_t(a.integer) % b.integer : int64_t(a.integer) / b.integer;
        if (!fitsInteger(result))
            throw ScriptFault("integer overflow in " + shown);
        return integerValue(result);
    }
    if (op == '/' || a.kind == ScriptValue::Double || b.kind == ScriptValue::Double) {
        double x = a.asDouble(), y = b.asDouble();
        return doubleValue(op == '+' ? x + y : op == '-' ? x - y : op == '*' ? x * y : x / y);
    }
    // In 64 bits no sum, difference or product of two 32-bit integers overflows, so the check sees
    // the true result: 2147483647 + 1 throws instead of wrapping.
    int64_t x = a.integer, y = b.integer;
    int64_t r = op == '+' ? x + y : op == '-' ? x - y : x * y;
    if (!fitsInteger(r))
        throw ScriptFault("integer overflow in " + shown);
    return integerValue(r);
}

// An integer stays one, but for -(-2147483648), which is a double.
ScriptValue negative(const Host &host, const ScriptValue &v)
{
    // Widened before negating, as the result is handed on as a 64-bit number.
    if (v.kind == ScriptValue::Integer && v.integer != INT32_MIN)
        return integerValue(-int64_t(v.integer));
    if (v.number())
        return doubleValue(-v.asDouble());
    throw ScriptFault("'-' needs a number, not " + describe(host, v));
}

// The result is taken by value so that its reference can be moved into the script's value.
ScriptValue fromResult(const TypeName &type, Result r)
{
    switch (type.passing) {
    case Passing::None: return ScriptValue{};
    case Passing::Integer: return integerValue(r.integer());
    case Passing::Color: return colorValue(r.word());
    case Passing::Boolean: return booleanValue(r.boolean());
    case Passing::Single:
    case Passing::Double: return doubleValue(r.real());
    case Passing::Reference:
        // Must precede the null test: a null string stays a string, an empty one, while any other
        // null reference becomes Nil.
        if (equalsIgnoringCase(type.name, "string"))
            return stringValue(std::move(r.object));
        if (!r.object)
            return ScriptValue{};
        return objectValue(std::move(r.object));
    }
    return ScriptValue{};
}

// Rates how well a value suits a parameter; 0 means it cannot be passed. The values 1 and 2 rank
// conversions: the integer 3 rates 2 for a double parameter, while 3.0 rates 1 for an integer
// parameter and 3.5 rates 0.
int fit(const Host &host, const ScriptValue &v, const Parameter &p)
{
    switch (p.type.passing) {
    case Passing::Integer:
        return v.kind == ScriptValue::Integer ? EXACT_FIT
             : v.kind == ScriptValue::Color ? 1
             : v.kind == ScriptValue::Double && wholeNumber(v.real) ? 1 : 0;
    case Passing::Color: return v.kind == ScriptValue::Color ? EXACT_FIT : v.kind == ScriptValue::Integer ? 2 : 0;
    case Passing::Boolean: return v.kind == ScriptValue::Boolean ? EXACT_FIT : 0;
    case Passing::Single:
    case Passing::Double: return v.kind == ScriptValue::Double ? EXACT_FIT : v.kind == ScriptValue::Integer ? 2 : 0;
    case Passing::Reference:
        // Tested before the type's name, so Nil can be passed for any reference, strings included.
        if (v.kind == ScriptValue::Nil)
            return 1;
        if (equalsIgnoringCase(p.type.name, "string"))
            return v.kind == ScriptValue::String ? EXACT_FIT : 0;
        if (v.kind != ScriptValue::Object)
            return 0;
        return objectFits(host, v.object(), p.type.name) ? EXACT_FIT : 0;
    case Passing::None: return 0;
    }
    return 0;
}

// Call it only for a pair that fit rated above 0; nothing is refused here.
Value toValue(const ScriptValue &v, const Parameter &p)
{
    switch (p.type.passing) {
    case Passing::Integer:
        if (v.kind == ScriptValue::Double)
            return Value::integer(wholeNumber(v.real).value_or(0));
        // A colour keeps its 32 bits and only changes its reading: &hFFFFFFFF becomes -1, and the
        // colour case below reverses this.
        return Value::integer(v.kind == ScriptValue::Color ? static_cast<int32_t>(v.color) : v.integer);
    case Passing::Color: return Value::color(v.kind == ScriptValue::Integer ? static_cast<uint32_t>(v.integer) : v.color);
    case Passing::Boolean: return Value::boolean(v.boolean);
    case Passing::Single: return Value::single(toSingle(v.asDouble()));
    case Passing::Double: return Value::real64(v.asDouble());
    default: return Value::object(v.object());
    }
}

}
