/*
 * Finds the members a script's names stand for, picks the overload its arguments fit, and runs it
 * as a plug-in member or as a host function. The lookups return candidates as Member pointers;
 * choose takes one, pass turns script values into call words, invoke runs the member, and
 * writeBack stores byref results in the script's variables. Host functions are wrapped in a Member
 * too, so both kinds share that path and part only where the call is made. GDI handles that
 * members return are kept in a list, which a script's own delete shortens and the destructor
 * empties.
 */
#include "host/script_calls.h"

#include "host/ownership.h"

#include <algorithm>
#include <cstring>

namespace qrv::script {

namespace {

// What `New CLASS` calls: a host function of that class by this name.
bool isConstructor(const HostFunction &f) { return !f.function.owner.empty() && equalsIgnoringCase(f.member.signature.name, "Constructor"); }

// A host function with a usage takes its arguments in parentheses, each of its parameter's
// very kind.
bool exact(const HostFunction *f) { return f && !f->function.usage.empty(); }

// The parameter a value assigned to a property or an assignment form passes as.
Parameter assigned(const TypeName &type)
{
    // Wrapping the bare type as a parameter lets fit and toValue judge an assigned value by the
    // rules they use for arguments.
    Parameter p;
    p.type = type;
    return p;
}

void *target(const Host &host, const ScriptValue &v, const std::string &name)
{
    // A string value fails here as well, although it may hold a host object: its kind is String,
    // not Object.
    if (v.kind != ScriptValue::Object)
        throw ScriptFault("'" + name + "' needs an object, but the value is " + describe(host, v));
    return v.object();
}

}

ScriptCalls::~ScriptCalls()
{
    // Only handles the script did not delete through deleteOwned are still listed here.
    for (uint32_t handle : handedOver_)
        qrv::deleteHandedOver(handle);
}

void ScriptCalls::add(ScriptFunction f)
{
    // Allocated on its own so that the address of its member stays put while functions_ grows: the
    // lookups hand that address out, and hostFunctionOf recognises a host function by it.
    auto own = std::make_unique<HostFunction>();
    std::string error;
    auto signature = parseDeclaration(f.declaration, &error);
    if (!signature)
        throw HostError("script function \"" + f.declaration + "\" does not parse: " + error);
    own->member.kind = f.owner.empty() ? Member::Global : Member::Method;
    own->member.declaration = f.declaration;
    own->member.signature = std::move(*signature);
    own->member.setter = f.assign ? own.get() : nullptr;  // only tells that there is one
    // Moving f empties it, so everything taken from its owner, declaration and assign has to be
    // read before this step.
    own->function = std::move(f);
    functions_.push_back(std::move(own));
}

// Looks at the host's functions alone; a plug-in's global of this name does not count here, though
// globals would find it.
bool ScriptCalls::hasGlobalFunction(const std::string &name) const
{
    for (const auto &f : functions_)
        if (f->function.owner.empty() && equalsIgnoringCase(f->member.signature.name, name))
            return true;
    return false;
}

std::vector<const Member *> ScriptCalls::globals(const std::string &name) const
{
    // Plug-in members go in ahead of host functions. As choose replaces its best only for a
    // strictly higher score, a plug-in's global wins a tie with a host function of the same name.
    std::vector<const Member *> found;
    for (const Member *m : host_.allMembers())
        if (m->kind == Member::Global && equalsIgnoringCase(m->signature.name, name))
            found.push_back(m);
    for (const auto &f : functions_)
        if (f->function.owner.empty() && equalsIgnoringCase(f->member.signature.name, name))
            found.push_back(&f->member);
    return found;
}

std::vector<const Member *> ScriptCalls::constructors(const std::string &className) const
{
    std::vector<const Member *> found;
    for (const auto &f : functions_)
        if (isConstructor(*f) && equalsIgnoringCase(f->function.owner, className))
            found.push_back(&f->member);
    return found;
}

// The methods of the object's class and its superclasses, of the extension of its host
// kind ("picture", "window"), and the host's own functions of that kind.
std::vector<const Member *> ScriptCalls::methods(void *self, const std::string &name) const
{
    std::vector<const Member *> found;
    // An object the host does not know has no info; nothing applies then, and the callers report
    // that there is no such member.
    const HostObjectInfo *i = host_.info(self);
    for (const Member *m : host_.allMembers()) {
        if (m->kind != Member::Method || !equalsIgnoringCase(m->signature.name, name))
            continue;
        bool applies = false;
        // Walks from the object's own class up through its superclasses and stops at the first
        // that owns the method.
        for (const Record *r = i ? i->record : nullptr; r && !applies; r = r->super)
            applies = r == m->owner;
        // Extensions and, below, host functions serve only objects without a record, matched by
        // the name of their kind; an instance of a registered class gets neither.
        if (!applies && i && !i->record && m->owner->kind == Record::Extension)
            applies = equalsIgnoringCase(m->owner->name, describeKind(i->kind));
        if (applies)
            found.push_back(m);
    }
    for (const auto &f : functions_)
        if (i && !i->record && !f->function.owner.empty() && !isConstructor(*f) &&
            equalsIgnoringCase(f->member.signature.name, name) && equalsIgnoringCase(f->function.owner, describeKind(i->kind)))
            found.push_back(&f->member);
    return found;
}

bool ScriptCalls::needsParentheses(const std::vector<const Member *> &found) const
{
    // One candidate with a usage text and at least one parameter is enough, even if other
    // overloads would do without parentheses.
    for (const Member *m : found)
        if (exact(hostFunctionOf(*m)) && !m->signature.parameters.empty())
            return true;
    return false;
}

const Member *ScriptCalls::findProperty(void *self, const std::string &name) const
{
    const HostObjectInfo *i = host_.info(self);
    // The object's own class is searched first, so its property hides one of the same name in a
    // superclass.
    for (const Record *r = i ? i->record : nullptr; r; r = r->super)
        for (auto &m : r->members)
            if (m.kind == Member::Property && equalsIgnoringCase(m.property->name, name))
                return &m;
    return nullptr;
}

const HostFunction *ScriptCalls::hostFunctionOf(const Member &m) const
{
    for (const auto &f : functions_)
        if (&f->member == &m)
            return f.get();
    return nullptr;
}

// The overload whose parameters the arguments fit, the best fit of all; byref parameters
// take variables. A call that fits none is refused with the function's usage, or with the
// list of overloads.
const Member &ScriptCalls::choose(const std::vector<const Member *> &all, const std::vector<Argument> &args,
                                  const std::string &name) const
{
    const Member *best = nullptr;
    // Starts below zero so that a member without parameters, whose score stays 0, can still be
    // chosen.
    int bestScore = -1;
    for (const Member *m : all) {
        const auto &params = m->signature.parameters;
        if (params.size() != args.size())
            continue;
        const bool exactly = exact(hostFunctionOf(*m));
        int score = 0;
        bool ok = true;
        for (size_t i = 0; i < params.size() && ok; ++i) {
            // An argument without a variable name is an expression, which leaves nowhere to store
            // what the member writes back.
            if (params[i].byref && args[i].variable.empty()) {
                ok = false;
                break;
            }
            int f = fit(host_, args[i].value, params[i]);
            // A byref variable may hold nothing yet; its declared type decides.
            if (params[i].byref && f == 0 && args[i].value.kind == ScriptValue::Nil)
                f = 1;
            // With a usage text each argument must fit exactly; otherwise any fit above 0 will do,
            // and the sum of the fits ranks the overloads.
            ok = exactly ? f == EXACT_FIT : f > 0;
            score += f;
        }
        if (ok && score > bestScore) {
            best = m;
            bestScore = score;
        }
    }
    if (best)
        return *best;
    // The first candidate with a usage text decides the message, even when overloads without one
    // are among the rest.
    for (const Member *m : all)
        if (const HostFunction *f = hostFunctionOf(*m); exact(f))
            throw ScriptFault(f->function.usage);
    std::string list;
    for (const Member *m : all)
        list += "\n  " + m->declaration;
    throw ScriptFault("no overload of " + name + " takes these " + std::to_string(args.size()) + " argument(s); there are:" + list);
}

// The argument words of a call; a byref parameter gets a variable of its own that holds
// the script variable's value, written back after the call.
std::vector<Value> ScriptCalls::pass(const Member &m, std::vector<Argument> &args, std::vector<ByrefVariable> &byref)
{
    std::vector<Value> values;
    const auto &params = m.signature.parameters;
    for (size_t i = 0; i < params.size(); ++i) {
        if (!params[i].byref) {
            values.push_back(toValue(args[i].value, params[i]));
            continue;
        }
        // Each byref parameter gets a separate heap variable, whose address holds while the byref
        // list grows. If a script passes the same variable twice, the member sees two independent
        // copies, and the later parameter's value is the one that remains, since writeBack goes in
        // parameter order.
        auto variable = std::make_unique<Variable>();
        const ScriptValue &current = variables_[args[i].variable];
        switch (params[i].type.passing) {
        case Passing::Double: variable->setReal(current.asDouble()); break;
        case Passing::Single: {
            float f = toSingle(current.asDouble());
            // A Single occupies the first four bytes of the storage as a float, not as a converted
            // double; writeBack reads it the same way.
            std::memcpy(variable->storage, &f, 4);
            break;
        }
        case Passing::Reference:
            if (void *o = current.object()) {
                host_.retain(o);  // the variable's own reference, which the member may replace
                variable->setObject(o);
            }
            break;
        default: variable->setInteger(toValue(current, params[i]).asInteger()); break;
        }
        values.push_back(Value::byref(*variable));
        byref.push_back({i, std::move(variable)});
    }
    return values;
}

void ScriptCalls::writeBack(const Member &m, std::vector<Argument> &args, std::vector<ByrefVariable> &byref)
{
    // Reached only once the call has returned, so a member that throws leaves the script's
    // variables as they were.
    for (auto &slot : byref) {
        const Parameter &p = m.signature.parameters[slot.argument];
        const Variable &var = *slot.variable;
        // Strings and other objects are both passed as references, so only the declared type name
        // tells them apart.
        const bool string = equalsIgnoringCase(p.type.name, "string");
        ScriptValue v;
        switch (p.type.passing) {
        case Passing::Integer: v = integerValue(var.integer()); break;
        case Passing::Color: v = colorValue(static_cast<uint32_t>(var.integer())); break;
        case Passing::Boolean: v = booleanValue(var.boolean()); break;
        case Passing::Double: v = doubleValue(var.real()); break;
        case Passing::Single: {
            float f;
            std::memcpy(&f, var.storage, 4);
            v = doubleValue(f);
            break;
        }
        default:
            if (void *o = var.object())  // takes over the variable's reference
                v = string ? stringValue(Ref(o)) : objectValue(Ref(o));
            else if (string)
                v.kind = ScriptValue::String;
            break;
        }
        variables_[args[slot.argument].variable] = std::move(v);
    }
}

Result ScriptCalls::invoke(void *self, const Member &m, std::vector<Argument> &args)
{
    std::vector<ByrefVariable> byref;
    std::vector<Value> values = pass(m, args, byref);
    const HostFunction *own = hostFunctionOf(m);
    Result r = own ? own->function.call(host_, self, values) : host_.call(m, self, values);
    // Zero means no handle was given, so it is not listed. The handle is noted before writeBack,
    // so it is still deleted at the end should writing back fail.
    if (handsOverGdiObject(m) && r.word())
        handedOver_.push_back(r.word());  // deleted when the script is done
    writeBack(m, args, byref);
    return r;
}

ScriptValue ScriptCalls::call(void *self, const std::vector<const Member *> &found, NameAndArguments &call)
{
    const Member &m = choose(found, call.arguments, call.name);
    return fromResult(m.signature.result, invoke(self, m, call.arguments));
}

ScriptValue ScriptCalls::construct(const std::vector<const Member *> &found, NameAndArguments &className)
{
    const Member &m = choose(found, className.arguments, className.name);
    // There is no object yet, so self is null; the object in the result becomes the value of New.
    return objectValue(invoke(nullptr, m, className.arguments).object);
}

ScriptValue ScriptCalls::member(const ScriptValue &object, NameAndArguments &member)
{
    void *self = target(host_, object, member.name);
    // Without parentheses a property comes before a method: f.Run tries a property Run, then calls
    // the method with no arguments. With parentheses, even empty ones, only methods are
    // considered.
    if (!member.parenthesised) {
        if (const Member *p = findProperty(self, member.name))
            return fromResult(p->signature.result, host_.getProperty(self, p->property->name));
    }
    std::vector<const Member *> found = methods(self, member.name);
    if (found.empty())
        throw ScriptFault("no member named " + member.name);
    return call(self, found, member);
}

void ScriptCalls::assign(const ScriptValue &object, NameAndArguments &member, const ScriptValue &value)
{
    void *self = target(host_, object, member.name);
    if (!member.parenthesised) {
        if (const Member *p = findProperty(self, member.name)) {
            const std::string property = p->property->name;
            // A property without a setter ends the search with an error; a method of the same name
            // is not tried.
            if (!p->property->setter)
                throw ScriptFault("property " + property + " is read-only");
            Parameter as = assigned(p->signature.result);
            if (!fit(host_, value, as))
                throw ScriptFault("property " + property + " takes " + p->signature.result.name + ", not " + describe(host_, value));
            host_.setProperty(self, p->property->name, toValue(value, as));
            return;
        }
    }
    std::vector<const Member *> named = methods(self, member.name);
    if (named.empty())
        throw ScriptFault("no member named " + member.name);
    // choose sees only the arguments in parentheses, so overloads are first narrowed by the
    // assigned value, whose type is the method's result type. In b.Byte(3) = 7 the 7 is checked
    // here against the result of Byte, and the 3 is matched by choose.
    std::vector<const Member *> settable;
    for (const Member *m : named)
        if (m->setter && fit(host_, value, assigned(m->signature.result)))
            settable.push_back(m);
    if (settable.empty())
        throw ScriptFault(member.name + " has no assignment form that takes " + describe(host_, value));
    const Member &m = choose(settable, member.arguments, member.name);
    std::vector<ByrefVariable> byref;
    std::vector<Value> values = pass(m, member.arguments, byref);
    Value assignedValue = toValue(value, assigned(m.signature.result));
    // For a host function the setter is just a marker pointing back at itself, so its assign
    // function has to be called directly.
    if (const HostFunction *own = hostFunctionOf(m))
        own->function.assign(host_, self, values, assignedValue);
    else
        host_.callSetter(m, self, values, assignedValue);
    writeBack(m, member.arguments, byref);
}

bool ScriptCalls::deleteOwned(uint32_t handle)
{
    // Only handles that a member returned to this script can be deleted; any other number gives
    // False and is left alone.
    auto held = std::find(handedOver_.begin(), handedOver_.end(), handle);
    if (handle == 0 || held == handedOver_.end())
        return false;
    // Taken off the list before the deletion, so that the destructor does not delete the handle
    // again; a deletion that fails is not retried.
    handedOver_.erase(held);
    return qrv::deleteHandedOver(handle);
}

}
