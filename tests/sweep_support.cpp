#include "tests/sweep_support.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace qrv::test {

std::vector<Value> emptyArguments(const Signature &signature, std::vector<std::unique_ptr<Variable>> &variables)
{
    std::vector<Value> args;
    for (const Parameter &p : signature.parameters) {
        if (p.byref) {
            variables.push_back(std::make_unique<Variable>());
            args.push_back(Value::byref(*variables.back()));
        } else {
            args.push_back(emptyAnswer(p.type.passing));  // arrays pass as nil references
        }
    }
    return args;
}

Value emptyAnswer(Passing passing)
{
    switch (passing) {
    case Passing::Integer: return Value::integer(0);
    case Passing::Color: return Value::color(0);
    case Passing::Boolean: return Value::boolean(false);
    case Passing::Single: return Value::single(0.0f);
    case Passing::Double: return Value::real64(0.0);
    case Passing::Reference: return Value::nil();
    case Passing::None: break;
    }
    return Value{};
}

bool sameAnswer(Passing passing, const Value &expected, const Result &got)
{
    switch (passing) {
    case Passing::None: return true;
    case Passing::Integer:
    case Passing::Color: return got.value.word == expected.word;
    case Passing::Boolean: return got.boolean() == expected.asBoolean();
    case Passing::Single: {
        float a = static_cast<float>(expected.real), b = static_cast<float>(got.real());
        return a == b ? std::signbit(a) == std::signbit(b) : (std::isnan(a) && std::isnan(b));
    }
    case Passing::Double: {
        double a = expected.real, b = got.real();
        return a == b ? std::signbit(a) == std::signbit(b) : (std::isnan(a) && std::isnan(b));
    }
    case Passing::Reference: return got.get() == expected.asObject();
    }
    return false;
}

std::string describeAnswer(Passing passing, const Value &value)
{
    std::ostringstream s;
    switch (passing) {
    case Passing::None: s << "nothing"; break;
    case Passing::Integer: s << value.asInteger(); break;
    case Passing::Color: s << "&h" << std::hex << value.word; break;
    case Passing::Boolean: s << (value.asBoolean() ? "true" : "false"); break;
    case Passing::Single:
    case Passing::Double: s << value.real; break;
    case Passing::Reference:
        if (value.asObject())
            s << "object " << value.asObject();
        else
            s << "nil";
        break;
    }
    return s.str();
}

namespace {

class Sweep {
public:
    Sweep(Host &host, const SweepOptions &options) : host_(host), options_(options) {}

    void member(const Member &m)
    {
        if (m.kind == Member::Event || skipped(m))
            return;
        size_t liveBefore = host_.liveObjects();
        size_t violationsBefore = host_.violations().size();
        try {
            Ref self = makeSelf(m);
            if (m.kind == Member::Property)
                property(m, self.get());
            else
                method(m, self.get());
        } catch (const std::exception &e) {
            fail(m, std::string("could not be called: ") + e.what());
        }
        if (host_.liveObjects() != liveBefore)
            fail(m, "left " + std::to_string(static_cast<long>(host_.liveObjects()) - static_cast<long>(liveBefore)) +
                        " object(s) alive");
        const auto &violations = host_.violations();
        for (size_t i = violationsBefore; i < violations.size(); ++i)
            fail(m, "host rule broken: " + violations[i]);
    }

    SweepResult result;

private:
    static std::string ownerName(const Member &m) { return m.owner ? m.owner->name : std::string(); }

    bool skipped(const Member &m) const
    {
        for (auto &s : options_.skip)
            if (s.first == ownerName(m) && s.second == m.declaration)
                return true;
        return false;
    }

    const SweepAnswer *answerFor(const Member &m) const
    {
        for (auto &a : options_.answers)
            if (a.owner == ownerName(m) && a.declaration == m.declaration)
                return &a;
        return nullptr;
    }

    Ref makeSelf(const Member &m)
    {
        if (!m.owner)
            return Ref();
        if (options_.self)
            return options_.self(host_, *m.owner);
        switch (m.owner->kind) {
        case Record::Class: {
            Ref self = host_.newInstance(m.owner->name);
            if (!self)
                throw HostError("no instance of " + m.owner->name);
            return self;
        }
        case Record::Extension: return Ref();
        case Record::Control: {
            Ref self = host_.newControl(m.owner->name);
            if (!self)
                throw HostError("no control " + m.owner->name);
            return self;
        }
        }
        return Ref();
    }

    void fail(const Member &m, const std::string &what)
    {
        std::string owner = ownerName(m);
        result.failures.push_back((owner.empty() ? std::string() : owner + ".") + "\"" + m.declaration + "\": " + what);
    }

    void check(const Member &m, const Result &got, const char *how, bool assigned = false)
    {
        ++result.calls;
        Passing passing = m.signature.result.passing;
        const SweepAnswer *expected = answerFor(m);
        if (expected && expected->startingValue && assigned)
            expected = nullptr;
        if (expected && expected->anyObject) {
            if (!got.get())
                fail(m, std::string(how) + " gave nil, expected an object");
            return;
        }
        Value want = expected ? expected->answer : emptyAnswer(passing);
        if (!sameAnswer(passing, want, got))
            fail(m, std::string(how) + " gave " + describeAnswer(passing, got.value) + ", expected " +
                        describeAnswer(passing, want));
    }

    // A byref variable that started empty stays empty; whatever a member put there is
    // given back so that the leak check names only the member's own faults.
    void checkVariables(const Member &m, const std::vector<std::unique_ptr<Variable>> &variables)
    {
        size_t v = 0;
        for (const Parameter &p : m.signature.parameters) {
            if (!p.byref)
                continue;
            const Variable &var = *variables[v++];
            static const unsigned char zero[sizeof var.storage] = {};
            if (std::memcmp(var.storage, zero, sizeof zero) == 0)
                continue;
            fail(m, "changed the empty byref variable " + p.name);
            if (p.type.passing == Passing::Reference && host_.isLive(var.object()))
                host_.release(var.object());
        }
    }

    void method(const Member &m, void *self)
    {
        std::vector<std::unique_ptr<Variable>> variables;
        auto args = emptyArguments(m.signature, variables);
        Result got = host_.call(m, self, args);
        check(m, got, "the call");
        checkVariables(m, variables);
        got.object.reset();
        if (m.kind == Member::Method && m.setter) {
            std::vector<std::unique_ptr<Variable>> setterVariables;
            auto setterArgs = emptyArguments(m.signature, setterVariables);
            host_.callSetter(m, self, setterArgs, emptyAnswer(m.signature.result.passing));
            ++result.calls;
            checkVariables(m, setterVariables);
        }
    }

    void property(const Member &m, void *self)
    {
        if (!self)
            throw HostError("a property needs an object");
        const std::string name = m.property->name;
        check(m, host_.getProperty(self, name), "reading");
        if (m.property->setter) {
            host_.setProperty(self, name, emptyAnswer(m.signature.result.passing));
            ++result.calls;
            check(m, host_.getProperty(self, name), "reading after assigning the empty value", true);
        }
    }

    Host &host_;
    const SweepOptions &options_;
};

}

SweepResult sweepEmptyArguments(Host &host, const Plugin &plugin, const SweepOptions &options)
{
    Sweep sweep(host, options);
    for (const Registration &r : plugin.order) {
        if (r.global)
            sweep.member(*r.global);
        else
            for (const Member &m : r.record->members)
                sweep.member(m);
    }
    return sweep.result;
}

std::string sweepText(const SweepResult &result)
{
    std::string text;
    for (auto &f : result.failures)
        text += f + "\n";
    return text;
}

size_t callableMembers(const Host &host)
{
    size_t callable = 0;
    for (const Member *m : host.allMembers())
        callable += m->kind != Member::Event;
    return callable;
}

}
