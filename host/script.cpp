#include "host/script.h"

#include "host/ownership.h"
#include "host/pictures.h"
#include "host/script_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace qrv {

using namespace script;

namespace {

constexpr int32_t MAX_SCRIPT_MEMORYBLOCK = 1 << 28;  // New MemoryBlock takes at most 256 MiB

// ---- Values ------------------------------------------------------------------------

struct SValue {
    enum Kind { Nil, Integer, Double, Color, Boolean, String, Object } kind = Nil;
    int32_t integer = 0;
    double real = 0;
    uint32_t color = 0;
    bool boolean = false;
    std::shared_ptr<Ref> ref;  // strings (null for the empty string) and objects

    void *object() const { return ref ? ref->get() : nullptr; }
    bool number() const { return kind == Integer || kind == Double; }
    double asDouble() const { return kind == Integer ? integer : real; }
};

std::shared_ptr<Ref> share(Ref r) { return std::make_shared<Ref>(std::move(r)); }

SValue integerValue(int64_t v)
{
    SValue s;
    s.kind = SValue::Integer;
    s.integer = static_cast<int32_t>(v);
    return s;
}

SValue doubleValue(double v)
{
    SValue s;
    s.kind = SValue::Double;
    s.real = v;
    return s;
}

bool fitsInteger(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// A double that is a whole number an integer parameter can take, as that integer.
std::optional<int32_t> wholeNumber(double d)
{
    if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d))
        return std::nullopt;
    return static_cast<int32_t>(d);
}


// ---- The interpreter -----------------------------------------------------------------

// A For loop being run: its variable, bounds and the lines of its body.
struct Loop {
    std::string variable;
    int64_t last = 0, step = 1;
    size_t forLine = 0, nextLine = 0;
};

class Interpreter {
public:
    Interpreter(Host &host, std::ostream &out, ScriptSetup &setup) : host_(host), out_(out), setup_(setup)
    {
        for (ScriptFunction &f : hostScriptFunctions())
            addNative(std::move(f));
        for (const ScriptFunction &f : setup.functions)
            addNative(f);
        for (auto &[name, object] : setup.variables)
            setObject(name, std::move(object));
    }

    ~Interpreter()
    {
        for (uint32_t handle : handedOver_)
            deleteHandedOver(handle);
    }

    void run(const std::vector<std::string> &lines)
    {
        matchLoops(lines);
        size_t at = 0;
        while (at < lines.size()) {
            line_ = static_cast<int>(at + 1);
            if (setup_.statementLimit && ++statements_ > setup_.statementLimit)
                fail("the script ran more than " + std::to_string(setup_.statementLimit) + " statements");
            try {
                at = runLine(lines, at);
            } catch (const ScriptError &) {
                throw;
            } catch (const WriteFailure &e) {
                throw ScriptError(line_, e.what(), true);
            } catch (const std::bad_alloc &) {
                fail("out of memory");
            } catch (const std::exception &e) {
                fail(e.what());
            }
        }
    }

private:
    // A host string set before the first line is a string of the script, as a string a
    // member gives is.
    void setObject(const std::string &name, Ref object)
    {
        SValue v;
        if (object) {
            v.kind = host_.kindOf(object.get()) == ObjectKind::String ? SValue::String : SValue::Object;
            v.ref = share(std::move(object));
        }
        variables_[lower(name)] = std::move(v);
    }

    void addNative(ScriptFunction f)
    {
        auto native = std::make_unique<Native>();
        std::string error;
        auto sig = parseDeclaration(f.declaration, &error);
        if (!sig)
            throw HostError("script function \"" + f.declaration + "\" does not parse: " + error);
        native->member.kind = f.owner.empty() ? Member::Global : Member::Method;
        native->member.declaration = f.declaration;
        native->member.signature = std::move(*sig);
        native->member.setter = f.assign ? native.get() : nullptr;  // only tells that there is one
        native->function = std::move(f);
        natives_.push_back(std::move(native));
    }

    // Runs line `at` and answers the next line to run.
    size_t runLine(const std::vector<std::string> &lines, size_t at)
    {
        toks_ = tokenize(lines[at], line_);
        pos_ = 0;
        depth_ = 0;
        if (peek().kind == Tok::End)
            return at + 1;
        if (isWord("declare") || (isWord("soft") && toks_[pos_ + 1].kind == Tok::Name && lower(toks_[pos_ + 1].text) == "declare")) {
            declare();
            return at + 1;
        }
        if (isWord("for"))
            return startLoop(at);
        if (isWord("next"))
            return nextRound(at);
        if (isWord("print")) {
            ++pos_;
            std::string text;
            if (peek().kind != Tok::End) {
                while (true) {
                    text += show(expression());
                    if (!acceptPunct(","))
                        break;
                    text += "\t";
                }
            }
            expectEnd();
            if (!(out_ << text << '\n'))
                throw WriteFailure("the printed text could not be written");
            return at + 1;
        }
        if (isWord("savepicture")) {
            ++pos_;
            SValue picture = expression();
            expectPunct(",");
            SValue path = expression();
            expectEnd();
            if (picture.kind != SValue::Object || host_.kindOf(picture.object()) != ObjectKind::Picture)
                fail("SavePicture needs a picture, got " + describe(picture));
            if (path.kind != SValue::String)
                fail("SavePicture needs a file name string");
            if (!setup_.files.save)
                fail("this host cannot write picture files");
            setup_.files.save(host_, picture.object(), stringOf(path));
            return at + 1;
        }
        statement();
        return at + 1;
    }

    // ---- declared functions
    // A function of a Windows library, as a program of the host language declares it:
    //   [Soft] Declare Function NAME Lib "LIBRARY" [Alias "NAME"] (PARAMETERS) As TYPE
    //   [Soft] Declare Sub NAME Lib "LIBRARY" [Alias "NAME"] (PARAMETERS)
    // The host lends scripts one: DeleteObject of gdi32, which deletes a GDI object that a
    // member handed the script (MakeHBITMAPQRV's bitmap) and answers True; any other handle
    // it leaves alone and answers False, as Windows does for a handle that is no object.
    void declare()
    {
        if (isWord("soft"))
            ++pos_;
        ++pos_;
        bool function = isWord("function");
        if (!function && !isWord("sub"))
            fail("expected Function or Sub after Declare but found " + where());
        ++pos_;
        std::string name = expectName();
        if (!isWord("lib"))
            fail("expected Lib after the declared name but found " + where());
        ++pos_;
        if (peek().kind != Tok::String)
            fail("expected the library's name in quotes after Lib but found " + where());
        std::string library = lower(toks_[pos_++].text);
        std::string entry = name;
        if (isWord("alias")) {
            ++pos_;
            if (peek().kind != Tok::String)
                fail("expected the function's name in quotes after Alias but found " + where());
            entry = toks_[pos_++].text;
        }
        size_t parameters = 0;
        if (acceptPunct("(") && !acceptPunct(")")) {
            do {
                if (isWord("byval") || isWord("byref"))
                    ++pos_;
                expectName();
                if (!isWord("as"))
                    fail("expected As and a type after the parameter's name but found " + where());
                ++pos_;
                expectName();
                ++parameters;
            } while (acceptPunct(","));
            expectPunct(")");
        }
        std::string result = "integer";
        if (function) {
            if (!isWord("as"))
                fail("expected As and the result's type but found " + where());
            ++pos_;
            result = lower(expectName());
        }
        expectEnd();
        if (!(library == "gdi32" || library == "gdi32.dll") || lower(entry) != "deleteobject")
            fail("this host lends scripts only DeleteObject of gdi32, not " + entry + " of " + library);
        if (parameters != 1)
            fail("DeleteObject takes one parameter, the object's handle");
        for (const auto &n : natives_)
            if (n->function.owner.empty() && equalsIgnoringCase(n->member.signature.name, name))
                fail(name + " is declared already");
        bool answers = function && result == "boolean";
        ScriptFunction f;
        f.declaration = name + "(handle as integer)" + (answers ? " as boolean" : function ? " as integer" : "");
        f.call = [this, answers](Host &, void *, const std::vector<Value> &args) {
            bool deleted = deleteOwned(static_cast<uint32_t>(args[0].asInteger()));
            return Result::of(answers ? Value::boolean(deleted) : Value::integer(deleted ? 1 : 0));
        };
        addNative(std::move(f));
    }

    // Deletes a GDI object the script was handed; false for any other handle.
    bool deleteOwned(uint32_t handle)
    {
        auto held = std::find(handedOver_.begin(), handedOver_.end(), handle);
        if (handle == 0 || held == handedOver_.end())
            return false;
        handedOver_.erase(held);
        return deleteHandedOver(handle);
    }

    // ---- loops
    int64_t wholeBound(const SValue &v, const char *what)
    {
        if (v.kind != SValue::Integer)
            fail(std::string("For needs a whole number ") + what + ", not " + describe(v));
        return v.integer;
    }

    // Pairs every For line with its Next, the first one after it at the same depth of
    // loops, in one pass over the lines.
    void matchLoops(const std::vector<std::string> &lines)
    {
        nextOf_.assign(lines.size(), NO_NEXT);
        std::vector<size_t> open;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string word = firstWord(lines[i]);
            if (word == "for") {
                open.push_back(i);
            } else if (word == "next" && !open.empty()) {
                nextOf_[open.back()] = i;
                open.pop_back();
            }
        }
    }

    size_t startLoop(size_t at)
    {
        ++pos_;
        Loop loop;
        loop.variable = lower(expectName());
        expectPunct("=");
        int64_t first = wholeBound(expression(), "to start from");
        if (!isWord("to"))
            fail("expected To but found " + where());
        ++pos_;
        loop.last = wholeBound(expression(), "to end at");
        if (isWord("step")) {
            ++pos_;
            loop.step = wholeBound(expression(), "as its step");
            if (loop.step == 0)
                fail("a For loop with Step 0 never ends");
        }
        expectEnd();
        loop.forLine = at;
        loop.nextLine = nextOf_[at];
        if (loop.nextLine == NO_NEXT)
            fail("For without its Next");
        variables_[loop.variable] = integerValue(first);
        if (loop.step > 0 ? first > loop.last : first < loop.last)
            return loop.nextLine + 1;
        loops_.push_back(loop);
        return at + 1;
    }

    size_t nextRound(size_t at)
    {
        ++pos_;
        std::string name;
        if (peek().kind == Tok::Name)
            name = lower(expectName());
        expectEnd();
        if (loops_.empty() || loops_.back().nextLine != at)
            fail("Next without its For");
        Loop &loop = loops_.back();
        if (!name.empty() && name != loop.variable)
            fail("Next " + name + " closes the loop over " + loop.variable);
        const SValue &now = variables_[loop.variable];
        if (now.kind != SValue::Integer)
            fail("the loop variable " + loop.variable + " no longer holds a whole number");
        // As in the host language, the variable ends one step past the last value.
        int64_t next = int64_t(now.integer) + loop.step;
        if (fitsInteger(next))
            variables_[loop.variable] = integerValue(next);
        if (!fitsInteger(next) || (loop.step > 0 ? next > loop.last : next < loop.last)) {
            loops_.pop_back();
            return at + 1;
        }
        return loop.forLine + 1;
    }

    // ---- token helpers
    const Token &peek() const { return toks_[pos_]; }
    bool isWord(const char *w) const { return peek().kind == Tok::Name && lower(peek().text) == w; }
    bool isPunct(const char *p) const { return peek().kind == Tok::Punct && peek().text == p; }
    bool acceptPunct(const char *p)
    {
        if (!isPunct(p))
            return false;
        ++pos_;
        return true;
    }
    [[noreturn]] void fail(const std::string &message) const { throw ScriptError(line_, message); }
    std::string where() const
    {
        const Token &t = peek();
        switch (t.kind) {
        case Tok::End: return "the end of the line";
        case Tok::String: return "\"" + t.text + "\"";
        default: return "'" + t.text + "'";
        }
    }
    void expectPunct(const char *p)
    {
        if (!acceptPunct(p))
            fail(std::string("expected '") + p + "' but found " + where());
    }
    void expectEnd()
    {
        if (peek().kind != Tok::End)
            fail("expected the end of the statement but found " + where());
    }
    std::string expectName()
    {
        if (peek().kind != Tok::Name)
            fail("expected a name but found " + where());
        return toks_[pos_++].text;
    }

    // One level deeper into an expression, refused past the limit.
    struct Deeper {
        Interpreter &in;
        explicit Deeper(Interpreter &i) : in(i)
        {
            if (++in.depth_ > MAX_SCRIPT_NESTING)
                in.fail("the expression nests deeper than " + std::to_string(MAX_SCRIPT_NESTING) + " levels");
        }
        ~Deeper() { --in.depth_; }
        Deeper(const Deeper &) = delete;
        Deeper &operator=(const Deeper &) = delete;
    };

    // ---- values
    std::string stringOf(const SValue &v) const { return v.ref && v.ref->get() ? host_.stringBytes(v.ref->get()) : std::string(); }

    std::string describe(const SValue &v) const
    {
        switch (v.kind) {
        case SValue::Nil: return "Nil";
        case SValue::Integer: return "an integer";
        case SValue::Double: return "a number";
        case SValue::Color: return "a colour";
        case SValue::Boolean: return "a Boolean";
        case SValue::String: return "a string";
        case SValue::Object: return "an object (" + objectClass(v.object()) + ")";
        }
        return "a value";
    }

    std::string objectClass(void *o) const
    {
        const HostObjectInfo *i = host_.info(o);
        if (!i)
            return "unknown";
        if (i->record)
            return i->record->name;
        return describeKind(i->kind);
    }

    std::string show(const SValue &v) const
    {
        switch (v.kind) {
        case SValue::Nil: return "Nil";
        case SValue::Integer: return std::to_string(v.integer);
        case SValue::Double: return formatDouble(v.real);
        case SValue::Color: {
            char b[16];
            std::snprintf(b, sizeof b, "&h%06X", v.color);
            return b;
        }
        case SValue::Boolean: return v.boolean ? "True" : "False";
        case SValue::String: return stringOf(v);
        case SValue::Object: {
            void *o = v.object();
            if (host_.kindOf(o) == ObjectKind::Picture) {
                int32_t w = 0, h = 0;
                pictureSize(o, w, h);
                return std::to_string(w) + "x" + std::to_string(h);
            }
            return objectClass(o);
        }
        }
        return "";
    }

    void pictureSize(void *picture, int32_t &w, int32_t &h) const
    {
        PictureDescription d{};
        using Lock = void (*)(void *, PictureDescription *);
        using Unlock = void (*)(void *);
        auto lock = reinterpret_cast<Lock>(Host::resolve("lockPictureDescription"));
        auto unlock = reinterpret_cast<Unlock>(Host::resolve("unlockPictureDescription"));
        if (lock && unlock) {
            lock(picture, &d);
            unlock(picture);
        }
        w = d.width;
        h = d.height;
    }

    SValue fromResult(const TypeName &type, Result r) const
    {
        SValue v;
        switch (type.passing) {
        case Passing::None: return v;
        case Passing::Integer: v.kind = SValue::Integer; v.integer = r.integer(); return v;
        case Passing::Color: v.kind = SValue::Color; v.color = r.word(); return v;
        case Passing::Boolean: v.kind = SValue::Boolean; v.boolean = r.boolean(); return v;
        case Passing::Single:
        case Passing::Double: v.kind = SValue::Double; v.real = r.real(); return v;
        case Passing::Reference:
            if (equalsIgnoringCase(type.name, "string")) {
                v.kind = SValue::String;
                v.ref = share(std::move(r.object));
                return v;
            }
            if (!r.object)
                return v;
            v.kind = SValue::Object;
            v.ref = share(std::move(r.object));
            return v;
        }
        return v;
    }

    // How well `v` fits a parameter of `type`: 0 not at all, higher is better.
    int fit(const SValue &v, const Parameter &p) const
    {
        switch (p.type.passing) {
        case Passing::Integer:
            return v.kind == SValue::Integer ? 3 : v.kind == SValue::Color ? 1 : v.kind == SValue::Double && wholeNumber(v.real) ? 1 : 0;
        case Passing::Color: return v.kind == SValue::Color ? 3 : v.kind == SValue::Integer ? 2 : 0;
        case Passing::Boolean: return v.kind == SValue::Boolean ? 3 : 0;
        case Passing::Single:
        case Passing::Double: return v.kind == SValue::Double ? 3 : v.kind == SValue::Integer ? 2 : 0;
        case Passing::Reference:
            if (v.kind == SValue::Nil)
                return 1;
            if (equalsIgnoringCase(p.type.name, "string"))
                return v.kind == SValue::String ? 3 : 0;
            if (v.kind != SValue::Object)
                return 0;
            return objectFits(v.object(), p.type.name) ? 3 : 0;
        case Passing::None: return 0;
        }
        return 0;
    }

    bool objectFits(void *o, const std::string &typeName) const
    {
        const HostObjectInfo *i = host_.info(o);
        if (!i)
            return false;
        if (equalsIgnoringCase(typeName, "object"))
            return true;
        if (i->record) {
            for (const Record *r = i->record; r; r = r->super)
                if (equalsIgnoringCase(r->name, typeName))
                    return true;
            return false;
        }
        return equalsIgnoringCase(describeKind(i->kind), typeName);
    }

    Value toValue(const SValue &v, const Parameter &p) const
    {
        switch (p.type.passing) {
        case Passing::Integer:
            if (v.kind == SValue::Double)
                return Value::integer(wholeNumber(v.real).value_or(0));
            return Value::integer(v.kind == SValue::Color ? static_cast<int32_t>(v.color) : v.integer);
        case Passing::Color: return Value::color(v.kind == SValue::Integer ? static_cast<uint32_t>(v.integer) : v.color);
        case Passing::Boolean: return Value::boolean(v.boolean);
        case Passing::Single: return Value::single(toSingle(v.asDouble()));
        case Passing::Double: return Value::real64(v.asDouble());
        default: return Value::object(v.object());
        }
    }

    // ---- expressions
    struct Arg {
        SValue value;
        std::string variable;  // set when the argument is a plain variable (for byref)
    };

    std::vector<Arg> arguments()
    {
        std::vector<Arg> args;
        if (acceptPunct(")"))
            return args;
        while (true) {
            Arg a;
            if (peek().kind == Tok::Name && variables_.count(lower(peek().text)) &&
                toks_[pos_ + 1].kind == Tok::Punct && (toks_[pos_ + 1].text == "," || toks_[pos_ + 1].text == ")"))
                a.variable = lower(peek().text);
            a.value = expression();
            args.push_back(std::move(a));
            if (acceptPunct(")"))
                return args;
            expectPunct(",");
        }
    }

    SValue literal()
    {
        const Token t = peek();
        SValue v;
        switch (t.kind) {
        case Tok::Integer:
            ++pos_;
            if (t.integer > 0x7FFFFFFF)
                fail("integer " + t.text + " out of range");
            return integerValue(t.integer);
        case Tok::Decimal:
            ++pos_;
            return doubleValue(t.decimal);
        case Tok::Color:
            ++pos_;
            v.kind = SValue::Color;
            v.color = static_cast<uint32_t>(t.integer);
            return v;
        case Tok::String:
            ++pos_;
            v.kind = SValue::String;
            v.ref = share(host_.newString(t.text));
            return v;
        default:
            fail("expected a value but found " + where());
        }
    }

    // expression -> sum [("=" | "<>" | "<" | ">" | "<=" | ">=") sum]
    // A comparison binds loosest: `a + 1 < b` compares the sums.
    SValue expression()
    {
        Deeper deeper(*this);
        SValue left = sum();
        for (const char *op : {"=", "<>", "<", ">", "<=", ">="})
            if (isPunct(op)) {
                ++pos_;
                SValue right = sum();
                SValue truth;
                truth.kind = SValue::Boolean;
                truth.boolean = compare(op, left, right);
                return truth;
            }
        return left;
    }

    // Numbers by value, colours by their words, strings letter case aside (as the host
    // language compares them), Booleans and objects (Nil included) only for equality.
    bool compare(const std::string &op, const SValue &a, const SValue &b)
    {
        int order = 0;  // a < b: -1, a = b: 0, a > b: 1
        bool ordered = true;
        if (a.number() && b.number()) {
            order = a.asDouble() < b.asDouble() ? -1 : a.asDouble() > b.asDouble() ? 1 : 0;
        } else if (a.kind == SValue::Color && b.kind == SValue::Color) {
            order = a.color < b.color ? -1 : a.color > b.color ? 1 : 0;
        } else if (a.kind == SValue::String && b.kind == SValue::String) {
            std::string x = lower(stringOf(a)), y = lower(stringOf(b));
            order = x < y ? -1 : x > y ? 1 : 0;
        } else if (a.kind == SValue::Boolean && b.kind == SValue::Boolean) {
            order = a.boolean == b.boolean ? 0 : 1;
            ordered = false;
        } else if ((a.kind == SValue::Object || a.kind == SValue::Nil) && (b.kind == SValue::Object || b.kind == SValue::Nil)) {
            order = a.object() == b.object() ? 0 : 1;
            ordered = false;
        } else {
            fail("'" + op + "' cannot compare " + describe(a) + " with " + describe(b));
        }
        if (op == "=")
            return order == 0;
        if (op == "<>")
            return order != 0;
        if (!ordered)
            fail("'" + op + "' needs numbers, colours or strings, not " + describe(a));
        return op == "<" ? order < 0 : op == ">" ? order > 0 : op == "<=" ? order <= 0 : order >= 0;
    }

    // sum -> term {("+" | "-") term}
    SValue sum()
    {
        SValue left = term();
        while (isPunct("+") || isPunct("-")) {
            char op = toks_[pos_++].text[0];
            SValue right = term();
            left = arithmetic(op, left, right);
        }
        return left;
    }

    SValue term()
    {
        SValue left = unary();
        while (isPunct("*") || isPunct("/") || isPunct("\\") || isWord("mod")) {
            char op = isWord("mod") ? '%' : peek().text[0];
            ++pos_;
            SValue right = unary();
            left = arithmetic(op, left, right);
        }
        return left;
    }

    SValue unary()
    {
        if (!acceptPunct("-"))
            return primary();
        Deeper deeper(*this);
        // A negative literal: -2147483648 is an integer too.
        if (peek().kind == Tok::Integer) {
            const Token &t = toks_[pos_++];
            if (t.integer > 0x80000000LL)
                fail("integer -" + t.text + " out of range");
            return integerValue(-t.integer);
        }
        SValue v = unary();
        if (v.kind == SValue::Integer && v.integer != INT32_MIN)
            return integerValue(-int64_t(v.integer));
        if (v.kind == SValue::Integer || v.kind == SValue::Double)
            return doubleValue(-v.asDouble());
        fail("'-' needs a number, not " + describe(v));
    }

    SValue arithmetic(char op, const SValue &a, const SValue &b)
    {
        if (op == '+' && a.kind == SValue::String && b.kind == SValue::String) {
            SValue s;
            s.kind = SValue::String;
            s.ref = share(host_.newString(stringOf(a) + stringOf(b)));
            return s;
        }
        if (!a.number() || !b.number())
            fail(std::string("'") + (op == '%' ? "Mod" : std::string(1, op)) + "' needs numbers, not " +
                 describe(a.number() ? b : a));
        std::string shown = show(a) + " " + (op == '%' ? "Mod" : std::string(1, op)) + " " + show(b);
        if (op == '\\' || op == '%') {
            if (a.kind != SValue::Integer || b.kind != SValue::Integer)
                fail("'" + shown + "' needs whole numbers");
            if (b.integer == 0)
                fail("division by zero in " + shown);
            // Only the quotient can fail to fit (-2147483648 \ -1); the remainder never does.
            int64_t result = op == '%' ? int64_t(a.integer) % b.integer : int64_t(a.integer) / b.integer;
            if (!fitsInteger(result))
                fail("integer overflow in " + shown);
            return integerValue(result);
        }
        if (op == '/' || a.kind == SValue::Double || b.kind == SValue::Double) {
            double x = a.asDouble(), y = b.asDouble();
            return doubleValue(op == '+' ? x + y : op == '-' ? x - y : op == '*' ? x * y : x / y);
        }
        int64_t x = a.integer, y = b.integer;
        int64_t r = op == '+' ? x + y : op == '-' ? x - y : x * y;
        if (!fitsInteger(r))
            fail("integer overflow in " + shown);
        return integerValue(r);
    }

    SValue primary()
    {
        if (acceptPunct("(")) {
            SValue v = expression();
            expectPunct(")");
            return chain(std::move(v));
        }
        if (peek().kind != Tok::Name)
            return chain(literal());
        std::string name = peek().text;
        std::string key = lower(name);
        if (key == "true" || key == "false") {
            ++pos_;
            SValue v;
            v.kind = SValue::Boolean;
            v.boolean = key == "true";
            return v;
        }
        if (key == "nil") {
            ++pos_;
            return SValue{};
        }
        if (key == "new") {
            ++pos_;
            return chain(newObject(expectName()));
        }
        if (key == "loadpicture") {
            ++pos_;
            expectPunct("(");
            auto args = arguments();
            if (args.size() != 1 || args[0].value.kind != SValue::String)
                fail("LoadPicture takes one file name string");
            if (!setup_.files.load)
                fail("this host cannot read picture files");
            SValue v;
            v.kind = SValue::Object;
            try {
                v.ref = share(setup_.files.load(host_, stringOf(args[0].value)));
            } catch (const std::bad_alloc &) {
                throw;
            } catch (const std::exception &e) {
                fail(e.what());
            }
            return chain(std::move(v));
        }
        ++pos_;
        auto var = variables_.find(key);
        if (var != variables_.end() && !isPunct("("))
            return chain(var->second);
        // A global method, with or without arguments.
        bool hasArgs = acceptPunct("(");
        std::vector<Arg> args;
        if (hasArgs)
            args = arguments();
        std::vector<const Member *> found = candidates(nullptr, name, true);
        if (found.empty())
            fail(hasArgs ? "no method named " + name : "no variable or method named " + name);
        return chain(invoke(nullptr, found, name, args));
    }

    SValue newObject(const std::string &cls)
    {
        SValue v;
        v.kind = SValue::Object;
        if (equalsIgnoringCase(cls, "memoryblock")) {
            expectPunct("(");
            auto args = arguments();
            if (args.size() != 1 || args[0].value.kind != SValue::Integer)
                fail("New MemoryBlock takes its size, a whole number");
            int32_t size = args[0].value.integer;
            if (size < 0 || size > MAX_SCRIPT_MEMORYBLOCK)
                fail("a MemoryBlock of " + std::to_string(size) + " bytes is not made (0 to " +
                     std::to_string(MAX_SCRIPT_MEMORYBLOCK) + ")");
            v.ref = share(host_.newMemoryBlock(size));
            return v;
        }
        // A window of the host's own, with a native window (hidden).
        if (equalsIgnoringCase(cls, "window")) {
            v.ref = share(host_.newWindow());
            return v;
        }
        // A control, as a running program has it once it stands on its window: made and opened.
        if (const Record *r = host_.findRecord(cls); r && r->kind == Record::Control) {
            Ref control = host_.newControl(r->name);
            host_.openControl(control.get());
            v.ref = share(std::move(control));
            return v;
        }
        Ref r = host_.newInstance(cls);
        if (!r)
            fail("no class " + cls + " is registered");
        v.ref = share(std::move(r));
        return v;
    }

    // Applies ".NAME" and ".NAME(ARGS)" links to a value.
    SValue chain(SValue v)
    {
        while (acceptPunct(".")) {
            std::string name = expectName();
            bool hasArgs = false;
            std::vector<Arg> args;
            if (acceptPunct("(")) {
                hasArgs = true;
                args = arguments();
            }
            v = member(v, name, args, hasArgs);
        }
        return v;
    }

    void *target(const SValue &v, const std::string &name) const
    {
        if (v.kind != SValue::Object)
            fail("'" + name + "' needs an object, but the value is " + describe(v));
        return v.object();
    }

    const Member *findProperty(void *self, const std::string &name) const
    {
        const HostObjectInfo *i = host_.info(self);
        for (const Record *r = i ? i->record : nullptr; r; r = r->super)
            for (auto &m : r->members)
                if (m.kind == Member::Property && equalsIgnoringCase(m.property->name, name))
                    return &m;
        return nullptr;
    }

    SValue member(const SValue &v, const std::string &name, std::vector<Arg> &args, bool hasArgs)
    {
        void *self = target(v, name);
        if (!hasArgs) {
            if (const Member *p = findProperty(self, name))
                return fromResult(p->signature.result, host_.getProperty(self, p->property->name));
        }
        std::vector<const Member *> found = candidates(self, name, false);
        if (found.empty())
            fail("no member named " + name);
        return invoke(self, found, name, args);
    }

    // The members of that name that apply: the plug-ins' and the host's own.
    std::vector<const Member *> candidates(void *self, const std::string &name, bool global) const
    {
        std::vector<const Member *> found;
        const HostObjectInfo *i = global ? nullptr : host_.info(self);
        for (const Member *m : host_.allMembers()) {
            if (!equalsIgnoringCase(m->signature.name, name))
                continue;
            if (global) {
                if (m->kind == Member::Global)
                    found.push_back(m);
                continue;
            }
            if (m->kind != Member::Method)
                continue;
            bool applies = false;
            for (const Record *r = i ? i->record : nullptr; r && !applies; r = r->super)
                applies = r == m->owner;
            if (!applies && i && !i->record && m->owner->kind == Record::Extension)
                applies = equalsIgnoringCase(m->owner->name, describeKind(i->kind));
            if (applies)
                found.push_back(m);
        }
        for (const auto &n : natives_) {
            if (!equalsIgnoringCase(n->member.signature.name, name))
                continue;
            bool applies = global ? n->function.owner.empty()
                                  : i && !i->record && !n->function.owner.empty() &&
                                        equalsIgnoringCase(n->function.owner, describeKind(i->kind));
            if (applies)
                found.push_back(&n->member);
        }
        return found;
    }

    const ScriptFunction *nativeOf(const Member &m) const
    {
        for (const auto &n : natives_)
            if (&n->member == &m)
                return &n->function;
        return nullptr;
    }

    const Member *choose(const std::vector<const Member *> &all, const std::vector<Arg> &args, const std::string &name) const
    {
        const Member *best = nullptr;
        int bestScore = -1;
        for (const Member *m : all) {
            const auto &params = m->signature.parameters;
            if (params.size() != args.size())
                continue;
            int score = 0;
            bool ok = true;
            for (size_t i = 0; i < params.size() && ok; ++i) {
                if (params[i].byref && args[i].variable.empty()) {
                    ok = false;
                    break;
                }
                int f = fit(args[i].value, params[i]);
                // A byref variable may hold nothing yet; its declared type decides.
                if (params[i].byref && f == 0 && args[i].value.kind == SValue::Nil)
                    f = 1;
                ok = f > 0;
                score += f;
            }
            if (ok && score > bestScore) {
                best = m;
                bestScore = score;
            }
        }
        if (!best) {
            std::string list;
            for (const Member *m : all)
                list += "\n  " + m->declaration;
            fail("no overload of " + name + " takes these " + std::to_string(args.size()) + " argument(s); there are:" + list);
        }
        return best;
    }

    struct ByRefSlot {
        size_t arg;
        std::unique_ptr<Variable> variable;
    };

    std::vector<Value> prepare(const Member &m, std::vector<Arg> &args, std::vector<ByRefSlot> &slots)
    {
        std::vector<Value> values;
        const auto &params = m.signature.parameters;
        for (size_t i = 0; i < params.size(); ++i) {
            if (!params[i].byref) {
                values.push_back(toValue(args[i].value, params[i]));
                continue;
            }
            auto variable = std::make_unique<Variable>();
            const SValue &current = variables_[args[i].variable];
            switch (params[i].type.passing) {
            case Passing::Double: variable->setReal(current.asDouble()); break;
            case Passing::Single: {
                float f = toSingle(current.asDouble());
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
            slots.push_back({i, std::move(variable)});
        }
        return values;
    }

    void writeBack(const Member &m, std::vector<Arg> &args, std::vector<ByRefSlot> &slots)
    {
        for (auto &slot : slots) {
            const Parameter &p = m.signature.parameters[slot.arg];
            SValue v;
            const Variable &var = *slot.variable;
            switch (p.type.passing) {
            case Passing::Integer: v.kind = SValue::Integer; v.integer = var.integer(); break;
            case Passing::Color: v.kind = SValue::Color; v.color = static_cast<uint32_t>(var.integer()); break;
            case Passing::Boolean: v.kind = SValue::Boolean; v.boolean = var.boolean(); break;
            case Passing::Double: v.kind = SValue::Double; v.real = var.real(); break;
            case Passing::Single: {
                float f;
                std::memcpy(&f, var.storage, 4);
                v.kind = SValue::Double;
                v.real = f;
                break;
            }
            default:
                if (void *o = var.object()) {
                    v.kind = equalsIgnoringCase(p.type.name, "string") ? SValue::String : SValue::Object;
                    v.ref = share(Ref(o));  // takes over the variable's reference
                } else if (equalsIgnoringCase(p.type.name, "string")) {
                    v.kind = SValue::String;
                }
                break;
            }
            variables_[args[slot.arg].variable] = std::move(v);
        }
    }

    SValue invoke(void *self, const std::vector<const Member *> &found, const std::string &name, std::vector<Arg> &args)
    {
        const Member *m = choose(found, args, name);
        std::vector<ByRefSlot> slots;
        std::vector<Value> values = prepare(*m, args, slots);
        Result r = nativeOf(*m) ? nativeOf(*m)->call(host_, self, values) : host_.call(*m, self, values);
        if (handsOverGdiObject(*m) && r.word())
            handedOver_.push_back(r.word());   // deleted when the script is done
        writeBack(*m, args, slots);
        return fromResult(m->signature.result, std::move(r));
    }

    // ---- statements
    void statement()
    {
        // A bare variable on the left of '='.
        if (peek().kind == Tok::Name && toks_[pos_ + 1].kind == Tok::Punct && toks_[pos_ + 1].text == "=") {
            std::string key = lower(peek().text);
            if (key == "new" || key == "nil" || key == "true" || key == "false")
                fail("'" + peek().text + "' cannot be assigned to");
            pos_ += 2;
            SValue v = expression();
            expectEnd();
            variables_[key] = std::move(v);
            return;
        }
        // Otherwise: a chain whose last link may be the target of an assignment.
        size_t start = pos_;
        size_t lastDot = std::string::npos;
        int depth = 0;
        for (size_t i = pos_; toks_[i].kind != Tok::End; ++i) {
            const Token &t = toks_[i];
            if (t.kind != Tok::Punct)
                continue;
            if (t.text == "(")
                ++depth;
            else if (t.text == ")")
                --depth;
            else if (t.text == "." && depth == 0)
                lastDot = i;
            else if (t.text == "=" && depth == 0) {
                if (lastDot == std::string::npos)
                    fail("only a variable, a property or a method with an assignment form can be assigned to");
                assign(start, lastDot, i);
                return;
            }
        }
        SValue v = expression();
        expectEnd();
        (void)v;
    }

    void assign(size_t start, size_t lastDot, size_t equals)
    {
        // Evaluate the object: the tokens before the last dot.
        std::vector<Token> all = toks_;
        std::vector<Token> objectPart(all.begin() + static_cast<long>(start), all.begin() + static_cast<long>(lastDot));
        objectPart.push_back(Token{});
        toks_ = objectPart;
        pos_ = 0;
        SValue object = expression();
        expectEnd();
        toks_ = all;
        pos_ = lastDot + 1;
        std::string name = expectName();
        bool hasArgs = false;
        std::vector<Arg> args;
        if (acceptPunct("(")) {
            hasArgs = true;
            args = arguments();
        }
        if (pos_ != equals)
            fail("expected '=' but found " + where());
        ++pos_;
        SValue value = expression();
        expectEnd();
        void *self = target(object, name);
        if (!hasArgs) {
            if (const Member *p = findProperty(self, name)) {
                if (!p->property->setter)
                    fail("property " + std::string(p->property->name) + " is read-only");
                Parameter asParam;
                asParam.type = p->signature.result;
                if (!fit(value, asParam))
                    fail("property " + std::string(p->property->name) + " takes " + p->signature.result.name + ", not " + describe(value));
                host_.setProperty(self, p->property->name, toValue(value, asParam));
                return;
            }
        }
        // The assignment form of a method.
        std::vector<const Member *> settable;
        std::vector<const Member *> named = candidates(self, name, false);
        if (named.empty())
            fail("no member named " + name);
        for (const Member *m : named)
            if (m->setter) {
                Parameter asParam;
                asParam.type = m->signature.result;
                if (fit(value, asParam))
                    settable.push_back(m);
            }
        if (settable.empty())
            fail(name + " has no assignment form that takes " + describe(value));
        const Member *m = choose(settable, args, name);
        std::vector<ByRefSlot> slots;
        std::vector<Value> values = prepare(*m, args, slots);
        Parameter asParam;
        asParam.type = m->signature.result;
        if (const ScriptFunction *native = nativeOf(*m))
            native->assign(host_, self, values, toValue(value, asParam));
        else
            host_.callSetter(*m, self, values, toValue(value, asParam));
        writeBack(*m, args, slots);
    }

    struct Native {
        Member member;            // its signature, as the plug-ins' members have theirs
        ScriptFunction function;
    };

    Host &host_;
    std::ostream &out_;
    ScriptSetup &setup_;
    std::vector<std::unique_ptr<Native>> natives_;
    std::map<std::string, SValue> variables_;
    std::vector<Loop> loops_;
    static constexpr size_t NO_NEXT = SIZE_MAX;
    std::vector<size_t> nextOf_;         // for each For line its Next, else NO_NEXT
    std::vector<uint32_t> handedOver_;   // GDI objects members gave the script to own
    std::vector<Token> toks_;
    size_t pos_ = 0;
    int depth_ = 0;
    int line_ = 0;
    uint64_t statements_ = 0;
};

}

namespace {

// The lines of a script. A line ends at LF, at CR LF or at a lone CR, as editors on every
// system save them; a UTF-8 byte-order mark before the first line (Notepad writes one) is
// no part of it.
std::vector<std::string> scriptLines(std::istream &script)
{
    std::string text{std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>()};
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::vector<std::string> lines;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

}

void runScript(Host &host, std::istream &script, std::ostream &out, ScriptSetup setup)
{
    std::vector<std::string> lines = scriptLines(script);
    Interpreter interpreter(host, out, setup);
    interpreter.run(lines);
}

void runScript(Host &host, std::istream &script, std::ostream &out, const PictureFiles &files)
{
    ScriptSetup setup;
    setup.files = files;
    runScript(host, script, out, std::move(setup));
}

}
