// Whole-vocabulary sweeps: every member a plug-in registered, called the way the host calls
// it with empty arguments (0, false, 0.0, colour 0, nil, fresh byref variables), must give
// the empty answer of its declared type unless a short table says otherwise, leave its
// byref variables empty, leak nothing and break no host rule.
#pragma once

#include "tests/support.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qrv::test {

// A member that answers something other than the empty answer of its type.
struct SweepAnswer {
    std::string owner;        // record name; "" for a global method
    std::string declaration;  // as registered; properties as "Name as Type"
    Value answer;             // Value::integer(-1), Value::single(1.0f), Value::boolean(true) ...
    bool anyObject = false;   // the answer is some object rather than nil
    bool startingValue = false;  // a stored property's first value: once the empty value
                                 // is assigned, the empty value reads back
};

struct SweepOptions {
    std::vector<SweepAnswer> answers;
    // Members not to call at all, as {owner, declaration}, each with a reason in the test.
    std::vector<std::pair<std::string, std::string>> skip;
    // The object a record's members are called on. When empty: a new instance for a class,
    // a new control for a control, nil for a class extension.
    std::function<Ref(Host &, const Record &)> self;
};

struct SweepResult {
    size_t calls = 0;                   // getters, setters and methods called
    std::vector<std::string> failures;  // one line per fault, naming the member
};

// The empty argument of each parameter; byref parameters get zeroed variables that
// `variables` keeps.
std::vector<Value> emptyArguments(const Signature &signature, std::vector<std::unique_ptr<Variable>> &variables);

// The empty answer of a declared result type.
Value emptyAnswer(Passing passing);

// Whether a call's result is `expected`, compared as the declared type passes it.
bool sameAnswer(Passing passing, const Value &expected, const Result &got);
std::string describeAnswer(Passing passing, const Value &value);

// Calls every method, getter and setter of `plugin` (events are not callable).
SweepResult sweepEmptyArguments(Host &host, const Plugin &plugin, const SweepOptions &options = {});

// How many members of the loaded plug-ins a sweep can call (all but events): a clean
// sweep has made at least this many calls.
size_t callableMembers(const Host &host);

// All failures as text, empty when the sweep was clean.
std::string sweepText(const SweepResult &result);

}

namespace qrv::test {

// Sweeps that call members with ordinary and hostile values. Each call gets fresh values,
// kept alive by a Holder until the call's checks are done; afterwards the host must hold
// exactly the objects, locks and (on Linux) stand-in resources it held before the call.
struct Holder {
    Holder() = default;
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    ~Holder()
    {
        for (auto it = atEnd.rbegin(); it != atEnd.rend(); ++it)
            (*it)();
    }
    std::vector<std::function<void()>> atEnd;  // run first when the holder goes, last added first
    std::vector<Ref> refs;
    std::vector<std::unique_ptr<Variable>> variables;
    std::vector<Variable *> objectVariables;  // byref variables of object types
    void *keep(Ref r) { refs.push_back(std::move(r)); return refs.back().get(); }
    // A new empty byref variable for a value that passes as `passing`.
    Value variable(Passing passing)
    {
        variables.push_back(std::make_unique<Variable>());
        if (passing == Passing::Reference)
            objectVariables.push_back(variables.back().get());
        return Value::byref(*variables.back());
    }
};

// One value a sweep passes for a parameter, made anew for every call.
struct TrialValue {
    std::string label;
    std::function<Value(Host &, Holder &)> make;
};

// The ordinary value of a declared type: 2, 0.5, &h336699, true, "abc", an 8 x 6 picture,
// a 256-byte MemoryBlock, a new instance of a registered class, a window; nil otherwise.
Value ordinaryValue(Host &host, const TypeName &type, Holder &holder);

// The hostile values of a declared type (byref parameters: variables holding the
// ordinary value and nil). `full` adds the costly ones (4096 x 4096 pictures, 16 MiB
// MemoryBlocks).
std::vector<TrialValue> hostileValues(const Host &host, const Parameter &parameter, bool full);

// The object a record's members are called on, kept by `holder`: an instance of a class,
// a new control (opened as in a running program, and closed when the holder goes, as the
// host closes a control before it destroys it), or an ordinary picture, Graphics or window for the extension of that
// host class; nil for other extensions.
void *ordinarySelf(Host &host, const Record &record, Holder &holder);

struct CallSweepOptions {
    bool hostile = false;   // also each hostile value of each parameter in turn
    bool full = false;      // with the costly hostile values
    // Members not to call, as {owner, declaration}, each with a reason where it is given.
    std::vector<std::pair<std::string, std::string>> skip;
    std::function<Ref(Host &, const Record &)> self;
    // The depth of the pictures the Picture extension's members are called on (9 x 7 when
    // not 32; the plain kind is kPlainPicture).
    int32_t pictureSelfDepth = 32;
    // Members whose integer answer is a GDI object the caller owns (the sweep deletes it).
    std::vector<std::pair<std::string, std::string>> callerOwnsHandle = {{"Picture", "MakeHBITMAPQRV as integer"}};
    // Called around every case: given the member and the case's call, it may make the
    // call more than once, each time with a note that names it in a failure (failure
    // injection does). Without it each case is called once.
    using Call = std::function<void(const std::string &note)>;
    std::function<void(const Member &, const Call &call)> around;
    // Called just before and just after the member itself, once its values are made and
    // before they are given back.
    std::function<void()> beforeCall, afterCall;
};

// Calls every getter, setter and method of `plugin` with ordinary values, and, when asked,
// with each hostile value in turn; reports leaks, locks and broken host rules per call.
SweepResult sweepCalls(Host &host, const Plugin &plugin, const CallSweepOptions &options);

// With QRV_SWEEP_FIGURES set, prints one line of a sweep's figures for scripts/stress:
// "sweep figures: calls N, faults injected N, findings N".
// `findings` is the text of the failures that are left, `known` the number of open known
// findings that were told instead.
void tellFigures(size_t calls, size_t injected, const std::string &findings, size_t known);

// `text` without the lines that contain one of `patterns`.
std::string withoutLines(const std::string &text, const std::vector<std::string> &patterns);

// Faults the sweeps found that are still open, as {plug-in, text of the failure line}: each
// is told on the test's output while it stays, so that it is neither lost nor silent.
struct KnownFinding {
    const char *plugin;
    const char *pattern;
    const char *what;
};
extern const std::vector<KnownFinding> KNOWN_FINDINGS;
// `text` without the lines of known findings, which are told; `known` counts those lines.
std::string withoutKnownFindings(const std::string &plugin, const std::string &text, size_t *known = nullptr);

// The six plug-ins by name.
extern const char *const PLUGIN_NAMES[6];

}
