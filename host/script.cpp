// The interpreter of scripts (host/script.h): the statements of a line and the expressions
// in them, read and run in one pass over the line's tokens. The values live in
// host/script_values.h, the calls of members in host/script_calls.h, the tokens in
// host/script_text.h.
//
// The grammar, one rule per function below, each function headed by the rule it parses.
// {x} is any number of x, [x] at most one; "x" is a word (in any letter case) or a sign
// as written; NAME, INTEGER, DECIMAL, COLOR and STRING are tokens; a ' starts a comment
// that runs to the end of the line.
//
//   line        -> [statement]
//   statement   -> declare | for | next | print | savepicture | assignment | call
//   declare     -> ["Soft"] "Declare" ("Function" | "Sub") NAME "Lib" STRING ["Alias" STRING]
//                  ["(" [parameter {"," parameter}] ")"] ["As" NAME]
//   parameter   -> ["ByVal" | "ByRef"] NAME "As" NAME
//   for         -> "For" NAME "=" expression "To" expression ["Step" expression]
//   next        -> "Next" [NAME]
//   print       -> "Print" [expression {"," expression}]
//   savepicture -> "SavePicture" expression "," expression
//   assignment  -> NAME "=" expression
//                | expression "." NAME ["(" arguments] "=" expression
//   call        -> expression
//
//   expression  -> sum [("=" | "<>" | "<" | ">" | "<=" | ">=") sum]
//   sum         -> term {("+" | "-") term}
//   term        -> unary {("*" | "/" | "\" | "Mod") unary}
//   unary       -> "-" INTEGER | "-" unary | primary
//   primary     -> "True" | "False" | "Nil"
//                | ("(" expression ")" | literal | new | NAME ["(" arguments]) {link}
//   literal     -> INTEGER | DECIMAL | COLOR | STRING
//   new         -> "New" NAME ["(" arguments]
//   link        -> "." NAME ["(" arguments]
//   arguments   -> [expression {"," expression}] ")"
//
// A Function's declaration ends in "As" NAME, a Sub's does not. The first expression of an
// assignment is what stands before the last "." outside parentheses, ahead of the first
// "=" there. A comparison binds loosest and does not chain (`1 < 2 < 3` is refused). For
// and Next pair as the lines nest, before the first line runs.
#include "host/script.h"

#include "host/script_calls.h"
#include "host/script_text.h"
#include "host/script_values.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace qrv {

using namespace script;

namespace {

// A For loop being run: its variable, bounds and the lines of its body.
struct ForLoop {
    std::string variable;
    int64_t last = 0, step = 1;
    size_t forLine = 0, nextLine = 0;
};

class Interpreter {
public:
    Interpreter(Host &host, std::ostream &out, ScriptSetup &setup) : host_(host), out_(out), setup_(setup)
    {
        for (ScriptFunction &f : hostScriptFunctions(setup.files))
            calls_.add(std::move(f));
        for (const ScriptFunction &f : setup.functions)
            calls_.add(f);
        // A host string set before the first line is a string of the script, as a string a
        // member gives is.
        for (auto &[name, object] : setup.variables) {
            ScriptValue &v = variables_[lowerCase(name)];
            if (!object)
                v = ScriptValue{};
            else if (host_.kindOf(object.get()) == ObjectKind::String)
                v = stringValue(std::move(object));
            else
                v = objectValue(std::move(object));
        }
    }

    void run(const std::vector<std::string> &lines)
    {
        pairLoops(lines);
        size_t at = 0;
        while (at < lines.size()) {
            line_ = static_cast<int>(at + 1);
            if (setup_.statementLimit && ++statements_ > setup_.statementLimit)
                throw ScriptError(line_, "the script ran more than " + std::to_string(setup_.statementLimit) + " statements");
            try {
                at = line(lines[at], at);
            } catch (const WriteFailure &e) {
                throw ScriptError(line_, e.what(), true);
            } catch (const std::bad_alloc &) {
                throw ScriptError(line_, "out of memory");
            } catch (const std::exception &e) {
                throw ScriptError(line_, e.what());
            }
        }
    }

private:
    // ---- tokens
    const Token &peek() const { return tokens_[at_]; }
    const Token &after() const { return tokens_[at_ + 1]; }  // the one after the next, which is no End
    bool isWord(const char *w) const { return peek().kind == TokenKind::Name && lowerCase(peek().text) == w; }
    bool is(const char *sign) const { return peek().kind == TokenKind::Punctuation && peek().text == sign; }
    bool accept(const char *sign)
    {
        if (!is(sign))
            return false;
        ++at_;
        return true;
    }
    bool acceptWord(const char *w)
    {
        if (!isWord(w))
            return false;
        ++at_;
        return true;
    }
    [[noreturn]] static void fail(const std::string &message) { throw ScriptFault(message); }
    std::string where() const
    {
        const Token &t = peek();
        switch (t.kind) {
        case TokenKind::End: return "the end of the line";
        case TokenKind::String: return "\"" + t.text + "\"";
        default: return "'" + t.text + "'";
        }
    }
    void expect(const char *sign)
    {
        if (!accept(sign))
            fail(std::string("expected '") + sign + "' but found " + where());
    }
    void expectWord(const char *w, const std::string &refusal)
    {
        if (!acceptWord(w))
            fail(refusal + " but found " + where());
    }
    void expectEnd()
    {
        if (peek().kind != TokenKind::End)
            fail("expected the end of the statement but found " + where());
    }
    std::string expectName()
    {
        if (peek().kind != TokenKind::Name)
            fail("expected a name but found " + where());
        return tokens_[at_++].text;
    }

    // One level deeper into an expression, refused past the limit.
    struct NestingLevel {
        Interpreter &in;
        explicit NestingLevel(Interpreter &i) : in(i)
        {
            if (++in.depth_ > MAX_SCRIPT_NESTING)
                fail("the expression nests deeper than " + std::to_string(MAX_SCRIPT_NESTING) + " levels");
        }
        ~NestingLevel() { --in.depth_; }
        NestingLevel(const NestingLevel &) = delete;
        NestingLevel &operator=(const NestingLevel &) = delete;
    };

    // ---- statements

    // line -> [statement]
    // Runs line `at` and answers the next line to run.
    size_t line(const std::string &text, size_t at)
    {
        tokens_ = tokenize(text);
        at_ = 0;
        depth_ = 0;
        if (peek().kind == TokenKind::End)
            return at + 1;
        return statement(at);
    }

    // statement -> declare | for | next | print | savepicture | assignment | call
    size_t statement(size_t at)
    {
        if (isWord("declare") || (isWord("soft") && after().kind == TokenKind::Name && lowerCase(after().text) == "declare"))
            declare();
        else if (isWord("for"))
            return forStatement(at);
        else if (isWord("next"))
            return nextStatement(at);
        else if (isWord("print"))
            print();
        else if (isWord("savepicture"))
            savePicture();
        else if (!assignment())
            call();
        return at + 1;
    }

    // declare -> ["Soft"] "Declare" ("Function" | "Sub") NAME "Lib" STRING ["Alias" STRING]
    //            ["(" [parameter {"," parameter}] ")"] ["As" NAME]
    // A function of a Windows library, as a program of the host language declares it; a
    // Function's ends in As and its result's type. The host lends scripts one: DeleteObject
    // of gdi32, which deletes a GDI object that a member handed the script (MakeHBITMAPQRV's
    // bitmap) and answers True; any other handle it leaves alone and answers False, as
    // Windows does for a handle that is no object.
    void declare()
    {
        acceptWord("soft");
        ++at_;
        bool function = isWord("function");
        if (!function && !isWord("sub"))
            fail("expected Function or Sub after Declare but found " + where());
        ++at_;
        std::string name = expectName();
        expectWord("lib", "expected Lib after the declared name");
        if (peek().kind != TokenKind::String)
            fail("expected the library's name in quotes after Lib but found " + where());
        std::string library = lowerCase(tokens_[at_++].text);
        std::string entry = name;
        if (acceptWord("alias")) {
            if (peek().kind != TokenKind::String)
                fail("expected the function's name in quotes after Alias but found " + where());
            entry = tokens_[at_++].text;
        }
        size_t parameters = 0;
        if (accept("(") && !accept(")")) {
            do {
                parameter();
                ++parameters;
            } while (accept(","));
            expect(")");
        }
        std::string result = "integer";
        if (function) {
            expectWord("as", "expected As and the result's type");
            result = lowerCase(expectName());
        }
        expectEnd();
        if (!(library == "gdi32" || library == "gdi32.dll") || lowerCase(entry) != "deleteobject")
            fail("this host lends scripts only DeleteObject of gdi32, not " + entry + " of " + library);
        if (parameters != 1)
            fail("DeleteObject takes one parameter, the object's handle");
        if (calls_.hasGlobalFunction(name))
            fail(name + " is declared already");
        bool answers = function && result == "boolean";
        ScriptFunction f;
        f.declaration = name + "(handle as integer)" + (answers ? " as boolean" : function ? " as integer" : "");
        f.call = [this, answers](Host &, void *, const std::vector<Value> &args) {
            bool deleted = calls_.deleteOwned(static_cast<uint32_t>(args[0].asInteger()));
            return Result::of(answers ? Value::boolean(deleted) : Value::integer(deleted ? 1 : 0));
        };
        calls_.add(std::move(f));
    }

    // parameter -> ["ByVal" | "ByRef"] NAME "As" NAME
    void parameter()
    {
        if (!acceptWord("byval"))
            acceptWord("byref");
        expectName();
        expectWord("as", "expected As and a type after the parameter's name");
        expectName();
    }

    // Pairs every For line with its Next, the first one after it at the same depth of
    // loops, in one pass over the lines.
    void pairLoops(const std::vector<std::string> &lines)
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

    int64_t wholeBound(const ScriptValue &v, const char *what) const
    {
        if (v.kind != ScriptValue::Integer)
            fail(std::string("For needs a whole number ") + what + ", not " + describe(host_, v));
        return v.integer;
    }

    // for -> "For" NAME "=" expression "To" expression ["Step" expression]
    size_t forStatement(size_t at)
    {
        ++at_;
        ForLoop loop;
        loop.variable = lowerCase(expectName());
        expect("=");
        int64_t first = wholeBound(expression(), "to start from");
        expectWord("to", "expected To");
        loop.last = wholeBound(expression(), "to end at");
        if (acceptWord("step")) {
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

    // next -> "Next" [NAME]
    size_t nextStatement(size_t at)
    {
        ++at_;
        std::string name;
        if (peek().kind == TokenKind::Name)
            name = lowerCase(expectName());
        expectEnd();
        if (loops_.empty() || loops_.back().nextLine != at)
            fail("Next without its For");
        ForLoop &loop = loops_.back();
        if (!name.empty() && name != loop.variable)
            fail("Next " + name + " closes the loop over " + loop.variable);
        const ScriptValue &now = variables_[loop.variable];
        if (now.kind != ScriptValue::Integer)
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

    // print -> "Print" [expression {"," expression}]
    // The values as Print shows them, a tab between two, a line end after the last.
    void print()
    {
        ++at_;
        std::string text;
        if (peek().kind != TokenKind::End) {
            while (true) {
                text += show(host_, expression());
                if (!accept(","))
                    break;
                text += "\t";
            }
        }
        expectEnd();
        if (!(out_ << text << '\n'))
            throw WriteFailure("the printed text could not be written");
    }

    // savepicture -> "SavePicture" expression "," expression
    void savePicture()
    {
        ++at_;
        ScriptValue picture = expression();
        expect(",");
        ScriptValue path = expression();
        expectEnd();
        if (picture.kind != ScriptValue::Object || host_.kindOf(picture.object()) != ObjectKind::Picture)
            fail("SavePicture needs a picture, got " + describe(host_, picture));
        if (path.kind != ScriptValue::String)
            fail("SavePicture needs a file name string");
        if (!setup_.files.save)
            fail("this host cannot write picture files");
        setup_.files.save(host_, picture.object(), stringOf(host_, path));
    }

    // assignment -> NAME "=" expression
    //             | expression "." NAME ["(" arguments] "=" expression
    // False when the line is no assignment: it has no "=" outside parentheses.
    bool assignment()
    {
        if (peek().kind == TokenKind::Name && after().kind == TokenKind::Punctuation && after().text == "=") {
            std::string key = lowerCase(peek().text);
            if (key == "new" || key == "nil" || key == "true" || key == "false")
                fail("'" + peek().text + "' cannot be assigned to");
            at_ += 2;
            ScriptValue v = expression();
            expectEnd();
            variables_[key] = std::move(v);
            return true;
        }
        size_t start = at_;
        size_t lastDot = NONE;
        size_t equals = NONE;
        int depth = 0;
        for (size_t i = at_; tokens_[i].kind != TokenKind::End && equals == NONE; ++i) {
            const Token &t = tokens_[i];
            if (t.kind != TokenKind::Punctuation)
                continue;
            if (t.text == "(")
                ++depth;
            else if (t.text == ")")
                --depth;
            else if (t.text == "." && depth == 0)
                lastDot = i;
            else if (t.text == "=" && depth == 0)
                equals = i;
        }
        if (equals == NONE)
            return false;
        if (lastDot == NONE)
            fail("only a variable, a property or a method with an assignment form can be assigned to");
        ScriptValue object = expressionOf(start, lastDot);
        at_ = lastDot + 1;
        NameAndArguments member = withArguments(expectName());
        if (at_ != equals)
            fail("expected '=' but found " + where());
        ++at_;
        ScriptValue value = expression();
        expectEnd();
        calls_.assign(object, member, value);
        return true;
    }

    // The value of the tokens from `start` up to `end`, which must make one expression.
    ScriptValue expressionOf(size_t start, size_t end)
    {
        std::vector<Token> line = std::move(tokens_);
        tokens_.assign(line.begin() + static_cast<long>(start), line.begin() + static_cast<long>(end));
        tokens_.push_back(Token{});
        at_ = 0;
        ScriptValue v = expression();
        expectEnd();
        tokens_ = std::move(line);
        return v;
    }

    // call -> expression
    // A method called for what it does; its result goes.
    void call()
    {
        expression();
        expectEnd();
    }

    // ---- expressions

    // expression -> sum [("=" | "<>" | "<" | ">" | "<=" | ">=") sum]
    ScriptValue expression()
    {
        NestingLevel level(*this);
        ScriptValue left = sum();
        for (const char *op : {"=", "<>", "<", ">", "<=", ">="})
            if (accept(op))
                return booleanValue(compare(host_, op, left, sum()));
        return left;
    }

    // sum -> term {("+" | "-") term}
    ScriptValue sum()
    {
        ScriptValue left = term();
        while (is("+") || is("-")) {
            char op = tokens_[at_++].text[0];
            left = arithmetic(host_, op, left, term());
        }
        return left;
    }

    // term -> unary {("*" | "/" | "\" | "Mod") unary}
    ScriptValue term()
    {
        ScriptValue left = unary();
        while (is("*") || is("/") || is("\\") || isWord("mod")) {
            char op = isWord("mod") ? '%' : peek().text[0];
            ++at_;
            left = arithmetic(host_, op, left, unary());
        }
        return left;
    }

    // unary -> "-" INTEGER | "-" unary | primary
    // A negative literal: -2147483648 is an integer too.
    ScriptValue unary()
    {
        if (!accept("-"))
            return primary();
        NestingLevel level(*this);
        if (peek().kind == TokenKind::Integer) {
            const Token &t = tokens_[at_++];
            if (t.integer > 0x80000000LL)
                fail("integer -" + t.text + " out of range");
            return integerValue(-t.integer);
        }
        return negative(host_, unary());
    }

    // primary -> "True" | "False" | "Nil"
    //          | ("(" expression ")" | literal | new | NAME ["(" arguments]) {link}
    // A NAME is a variable, or a global method with or without arguments.
    ScriptValue primary()
    {
        if (accept("(")) {
            ScriptValue v = expression();
            expect(")");
            return links(std::move(v));
        }
        if (peek().kind != TokenKind::Name)
            return links(literal());
        std::string name = peek().text;
        std::string key = lowerCase(name);
        if (key == "true" || key == "false") {
            ++at_;
            return booleanValue(key == "true");
        }
        if (key == "nil") {
            ++at_;
            return ScriptValue{};
        }
        if (key == "new")
            return links(newObject());
        ++at_;
        auto variable = variables_.find(key);
        if (variable != variables_.end() && !is("("))
            return links(variable->second);
        NameAndArguments global = withArguments(name);
        std::vector<const Member *> found = calls_.globals(name);
        if (found.empty())
            fail(global.parenthesised ? "no method named " + name : "no variable or method named " + name);
        if (!global.parenthesised && calls_.needsParentheses(found))
            expect("(");  // refused: its arguments go in parentheses
        return links(calls_.call(nullptr, found, global));
    }

    // literal -> INTEGER | DECIMAL | COLOR | STRING
    ScriptValue literal()
    {
        const Token t = peek();
        switch (t.kind) {
        case TokenKind::Integer:
            ++at_;
            if (t.integer > 0x7FFFFFFF)
                fail("integer " + t.text + " out of range");
            return integerValue(t.integer);
        case TokenKind::Decimal: ++at_; return doubleValue(t.decimal);
        case TokenKind::Color: ++at_; return colorValue(static_cast<uint32_t>(t.integer));
        case TokenKind::String: ++at_; return stringValue(host_.newString(t.text));
        default: fail("expected a value but found " + where());
        }
    }

    // new -> "New" NAME ["(" arguments]
    // What the host's constructor of the class makes (a MemoryBlock, a window); a control,
    // made and opened as a running program has it once it stands on its window; an
    // instance of a registered class.
    ScriptValue newObject()
    {
        ++at_;
        std::string className = expectName();
        std::vector<const Member *> constructors = calls_.constructors(className);
        if (!constructors.empty()) {
            NameAndArguments constructor{className};
            if (calls_.needsParentheses(constructors)) {
                expect("(");
                constructor.parenthesised = true;
                constructor.arguments = arguments();
            }
            return calls_.construct(constructors, constructor);
        }
        if (const Record *r = host_.findRecord(className); r && r->kind == Record::Control) {
            Ref control = host_.newControl(r->name);
            host_.openControl(control.get());
            return objectValue(std::move(control));
        }
        Ref instance = host_.newInstance(className);
        if (!instance)
            fail("no class " + className + " is registered");
        return objectValue(std::move(instance));
    }

    // link -> "." NAME ["(" arguments]
    // Applies the links that follow to a value: properties and methods.
    ScriptValue links(ScriptValue v)
    {
        while (accept(".")) {
            NameAndArguments member = withArguments(expectName());
            v = calls_.member(v, member);
        }
        return v;
    }

    // NAME ["(" arguments], the NAME read already.
    NameAndArguments withArguments(std::string name)
    {
        NameAndArguments n{std::move(name)};
        if (accept("(")) {
            n.parenthesised = true;
            n.arguments = arguments();
        }
        return n;
    }

    // arguments -> [expression {"," expression}] ")"
    // An argument that is a plain variable can take a byref parameter.
    std::vector<Argument> arguments()
    {
        std::vector<Argument> args;
        if (accept(")"))
            return args;
        while (true) {
            Argument a;
            if (peek().kind == TokenKind::Name && variables_.count(lowerCase(peek().text)) &&
                after().kind == TokenKind::Punctuation && (after().text == "," || after().text == ")"))
                a.variable = lowerCase(peek().text);
            a.value = expression();
            args.push_back(std::move(a));
            if (accept(")"))
                return args;
            expect(",");
        }
    }

    static constexpr size_t NONE = SIZE_MAX;
    static constexpr size_t NO_NEXT = SIZE_MAX;

    Host &host_;
    std::ostream &out_;
    ScriptSetup &setup_;
    Variables variables_;
    ScriptCalls calls_{host_, variables_};  // after the variables, which byref arguments reach
    std::vector<ForLoop> loops_;
    std::vector<size_t> nextOf_;  // for each For line its Next, else NO_NEXT
    std::vector<Token> tokens_;   // of the line being run
    size_t at_ = 0;               // the next token
    int depth_ = 0;               // of the expression being read
    int line_ = 0;
    uint64_t statements_ = 0;
};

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
