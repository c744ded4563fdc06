// The values the host and the plug-ins pass: references to host objects, the caller's
// variables behind byref parameters, argument and result words; and what the host keeps
// of every object it made.
#pragma once

#include "host/declaration.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace qrv {

// A plug-in broke the host's contract, or a caller asked for something the host cannot do.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file or stream that could not be written to its end (a full disk, an error of the
// device): the run failed, whatever its input was.
class WriteFailure : public HostError {
public:
    using HostError::HostError;
};

enum class ObjectKind { Instance, String, MemoryBlock, Picture, Graphics, Control, Window, Array };

std::string describeKind(ObjectKind kind);

// A double as a single parameter takes it: as the processor converts it, a value beyond
// the range of a single becomes an infinity (a plain conversion would be undefined).
inline float toSingle(double v)
{
    if (v > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (v < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// An address as messages show it.
std::string addressText(const void *address);

struct Record;

// Holds one reference to a host object and drops it when it goes.
class Ref {
public:
    Ref() = default;
    explicit Ref(void *object) : object_(object) {}
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    Ref(Ref &&other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    Ref &operator=(Ref &&other) noexcept;
    ~Ref() { reset(); }
    void *get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void *release() { void *o = object_; object_ = nullptr; return o; }
    void reset();
private:
    void *object_ = nullptr;
};

// The caller's variable behind a byref parameter.
struct Variable {
    alignas(8) unsigned char storage[8] = {};
    int32_t integer() const;
    double real() const;
    void *object() const;
    bool boolean() const { return storage[0] != 0; }
    void setInteger(int32_t v);
    void setReal(double v);
    void setObject(void *o);  // the variable takes over one reference the caller holds
};

// An argument or result value.
struct Value {
    Passing passing = Passing::None;
    uint32_t word = 0;      // integer, colour, Boolean (low byte), single bits, reference
    double real = 0;        // double and single values
    Variable *variable = nullptr;  // byref arguments

    static Value integer(int32_t v) { Value x; x.passing = Passing::Integer; x.word = static_cast<uint32_t>(v); return x; }
    static Value color(uint32_t v) { Value x; x.passing = Passing::Color; x.word = v; return x; }
    static Value boolean(bool v) { Value x; x.passing = Passing::Boolean; x.word = v ? 1 : 0; return x; }
    static Value booleanWord(uint32_t w) { Value x; x.passing = Passing::Boolean; x.word = w; return x; }
    static Value single(float v);
    static Value real64(double v) { Value x; x.passing = Passing::Double; x.real = v; return x; }
    static Value object(void *o) { Value x; x.passing = Passing::Reference; x.word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o)); return x; }
    static Value object(const Ref &r) { return object(r.get()); }
    static Value nil() { return object(nullptr); }
    static Value byref(Variable &v) { Value x; x.variable = &v; return x; }

    int32_t asInteger() const { return static_cast<int32_t>(word); }
    bool asBoolean() const { return (word & 0xFF) != 0; }
    void *asObject() const { return reinterpret_cast<void *>(static_cast<uintptr_t>(word)); }
};

// A call's result; an object result's one reference is held by `object`.
struct Result {
    Value value;
    Ref object;
    static Result of(const Value &v)
    {
        Result r;
        r.value = v;
        return r;
    }
    static Result holding(Ref object)  // an object result and its reference
    {
        Result r;
        r.value = Value::object(object);
        r.object = std::move(object);
        return r;
    }
    int32_t integer() const { return value.asInteger(); }
    uint32_t word() const { return value.word; }
    bool boolean() const { return value.asBoolean(); }
    double real() const { return value.real; }
    void *get() const { return object.get(); }
};

// What the host tracks of every object it made.
struct HostObjectInfo {
    ObjectKind kind = ObjectKind::Instance;
    int32_t refs = 0;
    Record *record = nullptr;          // instances and controls
    uint64_t locks = 0, unlocks = 0;   // REALLockObject / REALUnlockObject calls on it
    std::shared_ptr<void> payload;     // kind-specific data owned by the host
    std::function<void()> destroy;     // frees the object's memory
};

}
