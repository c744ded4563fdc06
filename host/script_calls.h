// The calls of scripts (host/script.h): which members a name reaches, the choice among
// their overloads by the arguments, the passing of arguments (byref ones through the
// script's variables) and of results, properties and assignment forms; and the GDI
// objects the members hand the script.
#pragma once

#include "host/script.h"
#include "host/script_values.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrv::script {

struct Argument {
    ScriptValue value;
    std::string variable;  // set when the argument is a plain variable (for byref)
};

// A name as the script writes it, with arguments in parentheses or without:
// `Width`, `Add(2)`, `Run()`.
struct NameAndArguments {
    std::string name;
    bool parenthesised = false;
    std::vector<Argument> arguments = {};
};

// A function of the script's host, with its signature as the plug-ins' members have theirs.
struct HostFunction {
    Member member;
    ScriptFunction function;
};

class ScriptCalls {
public:
    ScriptCalls(Host &host, Variables &variables) : host_(host), variables_(variables) {}
    ~ScriptCalls();  // deletes the GDI objects the script did not delete itself
    ScriptCalls(const ScriptCalls &) = delete;
    ScriptCalls &operator=(const ScriptCalls &) = delete;

    // Adds a function of the host's; throws HostError when its declaration does not parse.
    void add(ScriptFunction function);
    bool hasGlobalFunction(const std::string &name) const;

    // The members a name reaches: global methods, what `New CLASS` calls (the host's
    // constructors of that class), the methods of an object.
    std::vector<const Member *> globals(const std::string &name) const;
    std::vector<const Member *> constructors(const std::string &className) const;
    // One of them takes its arguments only in parentheses.
    bool needsParentheses(const std::vector<const Member *> &found) const;

    // Calls the overload of `found` that the arguments fit best.
    ScriptValue call(void *self, const std::vector<const Member *> &found, NameAndArguments &call);
    ScriptValue construct(const std::vector<const Member *> &found, NameAndArguments &className);
    // `object.name` or `object.name(args)`: a property or a method.
    ScriptValue member(const ScriptValue &object, NameAndArguments &member);
    // `object.name = value` or `object.name(args) = value`: a property or the assignment
    // form of a method.
    void assign(const ScriptValue &object, NameAndArguments &member, const ScriptValue &value);

    // Deletes a GDI object a member handed the script; false for any other handle.
    bool deleteOwned(uint32_t handle);

private:
    struct ByrefVariable {
        size_t argument;
        std::unique_ptr<Variable> variable;
    };

    std::vector<const Member *> methods(void *self, const std::string &name) const;
    const Member *findProperty(void *self, const std::string &name) const;
    const HostFunction *hostFunctionOf(const Member &m) const;
    const Member &choose(const std::vector<const Member *> &all, const std::vector<Argument> &args,
                         const std::string &name) const;
    std::vector<Value> pass(const Member &m, std::vector<Argument> &args, std::vector<ByrefVariable> &byref);
    void writeBack(const Member &m, std::vector<Argument> &args, std::vector<ByrefVariable> &byref);
    Result invoke(void *self, const Member &m, std::vector<Argument> &args);

    Host &host_;
    Variables &variables_;
    std::vector<std::unique_ptr<HostFunction>> functions_;
    std::vector<uint32_t> handedOver_;  // GDI objects members gave the script to own
};

}
