// The values of scripts (host/script.h): what a variable or an expression holds, how it
// prints, how the operators combine values, and how values pass to and come back from the
// members they call.
#pragma once

#include "host/host.h"
#include "host/script_text.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace qrv::script {

struct ScriptValue {
    enum Kind { Nil, Integer, Double, Color, Boolean, String, Object } kind = Nil;
    int32_t integer = 0;
    double real = 0;
    uint32_t color = 0;
    bool boolean = false;
    std::shared_ptr<Ref> ref = nullptr;  // strings (null for the empty string) and objects

    void *object() const { return ref ? ref->get() : nullptr; }
    bool number() const { return kind == Integer || kind == Double; }
    double asDouble() const { return kind == Integer ? integer : real; }
};

// The script's variables by their lower-case names.
using Variables = std::map<std::string, ScriptValue>;

// The values of each kind; an integer's `v` fits 32 bits.
inline ScriptValue integerValue(int64_t v) { return {.kind = ScriptValue::Integer, .integer = static_cast<int32_t>(v)}; }
inline ScriptValue doubleValue(double v) { return {.kind = ScriptValue::Double, .real = v}; }
inline ScriptValue colorValue(uint32_t v) { return {.kind = ScriptValue::Color, .color = v}; }
inline ScriptValue booleanValue(bool v) { return {.kind = ScriptValue::Boolean, .boolean = v}; }
inline ScriptValue stringValue(Ref string) { return {.kind = ScriptValue::String, .ref = std::make_shared<Ref>(std::move(string))}; }
// An object, even when the reference is nil.
inline ScriptValue objectValue(Ref object) { return {.kind = ScriptValue::Object, .ref = std::make_shared<Ref>(std::move(object))}; }

inline bool fitsInteger(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The bytes of a string value.
std::string stringOf(const Host &host, const ScriptValue &v);
// What a value is, as messages name it: "an integer", "an object (PictureMatrixQRV)".
std::string describe(const Host &host, const ScriptValue &v);
// A value as Print shows it: 42, 0.5, &h00FF10, True, Nil, the string, 640x480 for a
// picture, the class of any other object.
std::string show(const Host &host, const ScriptValue &v);

// The operators. Throw ScriptFault when the values do not fit them or the result does not
// fit an integer. `op` of arithmetic is one of + - * / \ and % for Mod.
bool compare(const Host &host, const std::string &op, const ScriptValue &a, const ScriptValue &b);
ScriptValue arithmetic(Host &host, char op, const ScriptValue &a, const ScriptValue &b);
ScriptValue negative(const Host &host, const ScriptValue &v);

// The value a member's result of the declared type gives.
ScriptValue fromResult(const TypeName &type, Result r);
// How well `v` fits a parameter: 0 not at all, higher is better, EXACT_FIT for a value of
// the parameter's very kind.
inline constexpr int EXACT_FIT = 3;
int fit(const Host &host, const ScriptValue &v, const Parameter &p);
// `v` as the argument of a parameter it fits.
Value toValue(const ScriptValue &v, const Parameter &p);

}
