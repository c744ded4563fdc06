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
