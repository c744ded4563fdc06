// The programmer's reference keeps step with the plug-ins: every registered member is
// described exactly once and every description names a registered member; and what the
// descriptions claim holds: their examples run as printed, the defaults they give are what a new
// instance reads, the properties they say store do store, and the members they leave to
// the empty rule answer the empty value of their type.
#include "cli/descriptions.h"
#include "cli/reference_examples.h"
#include "tests/sweep_support.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

using namespace qrv;
namespace fs = std::filesystem;
using reference::DESCRIBED_PLUGINS;

namespace {

reference::Descriptions descriptionsOf(const reference::DescribedPlugin &p)
{
    return reference::readDescriptions(reference::descriptionPath(QRV_SOURCE_DIR, p));
}

reference::Descriptions parse(const std::string &text)
{
    std::istringstream in(text);
    return reference::parseDescriptions(in, "test.txt");
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

// The member an entry's subject names, or null.
const Member *subjectMember(const Host &host, const reference::Subject &s)
{
    for (const Member *m : host.allMembers())
        if (m->declaration == s.name && (m->owner ? m->owner->name : std::string()) == s.owner &&
            reference::subjectKindOf(*m) == s.kind)
            return m;
    return nullptr;
}

}

TEST(Reference, EveryRegisteredMemberIsDescribedOnceAndEveryDescriptionNamesOne)
{
    for (const reference::DescribedPlugin &described : DESCRIBED_PLUGINS) {
        SCOPED_TRACE(described.name);
        Host host;
        Plugin &p = host.load(test::plugin(described.name));
        EXPECT_EQ(joined(reference::checkDescriptions(p, descriptionsOf(described))), "");
    }
}

// The check itself must see what is wrong, both ways round.
TEST(Reference, TheCheckReportsMissingStrayAndTwiceDescribedMembers)
{
    Host host;
    Plugin &p = host.load(test::plugin("QRVDebug"));
    reference::Descriptions d = parse(
        "plugin QRVDebug\n"
        "  about: Debugging.\n"
        "global: DebuggerPresentQRV as boolean\n"
        "global: DebuggerNameQRV as string\n"
        "  does: Fixed answers.\n"
        "  answers: None.\n"
        "  example:\n"
        "    Print DebuggerPresentQRV, DebuggerNameQRV\n"
        "global: DebuggerNameQRV as string\n"
        "  does: Again.\n"
        "  answers: None.\n"
        "  example:\n"
        "    Print DebuggerNameQRV\n"
        "global: DebugMessageQRV(text as string)\n"
        "  does: A member the plug-in does not have.\n"
        "global: DebugMessageQRV(message as string)\n"
        "  does: Sends the text.\n"
        "  parameters: The text.\n"
        "  answers: None.\n"
        "  example:\n"
        "    DebugMessageEnableQRV(True)\n"
        "global: CallDebuggerQRV\n"
        "  does: Stops.\n");
    std::string problems = joined(reference::checkDescriptions(p, d));
    const char *expected[] = {
        "test.txt:9: global \"DebuggerNameQRV as string\" is described already, on line 4",
        "test.txt:14: describes global \"DebugMessageQRV(text as string)\", which QRVDebug does not register",
        "test.txt:16: \"DebugMessageQRV(message as string)\": the 'parameters' row does not tell message",
        "test.txt:20: the example does not use DebugMessageQRV",
        "test.txt:22: \"CallDebuggerQRV\" needs an 'answers' row",
        "test.txt:22: \"CallDebuggerQRV\" needs an 'example' row",
        "test.txt:3: the summary \"Fixed answers.\" is shared by DebuggerPresentQRV, DebuggerNameQRV: give each its own in a "
        "'summaries' row, or say why in a 'shared' row",
        "test.txt: no description of global \"RedirectDebugMessagesToFileQRV(path as string)\"",
        "test.txt: no description of global \"DebugMessageEnableQRV(activate as Boolean)\"",
    };
    for (const char *line : expected)
        EXPECT_NE(problems.find(std::string(line) + "\n"), std::string::npos) << line << "\nnot in:\n" << problems;
    EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), static_cast<long>(std::size(expected))) << problems;

    // A plug-in whose members answer empty unless described needs no entry for each, but
    // still one for each record, with its paragraph.
    Plugin &cg = host.load(test::plugin("QRVCG"));
    std::string cgProblems = joined(reference::checkDescriptions(cg, parse("plugin QRVCG\n  about: x\n  empty: rule\n"
                                                                           "class CGPointQRV\n  stores: X, Z\n")));
    EXPECT_NE(cgProblems.find("test.txt:4: CGPointQRV needs an 'about' row\n"), std::string::npos) << cgProblems;
    EXPECT_NE(cgProblems.find("test.txt:5: CGPointQRV has no property Z to store\n"), std::string::npos) << cgProblems;
    EXPECT_NE(cgProblems.find("test.txt: no description of class CGSizeQRV\n"), std::string::npos) << cgProblems;
    EXPECT_EQ(cgProblems.find("no description of property"), std::string::npos) << cgProblems;
}

// Each member's summary is its own: members of one entry have theirs in a "summaries" row
// (overloads by their declaration), or a "shared" row says why one fits them all.
TEST(Reference, TheCheckRefusesASummarySharedWithoutAReason)
{
    Host host;
    Plugin &p = host.load(test::plugin("QRVPicture"));
    reference::Descriptions d = parse(
        "plugin QRVPicture\n"                                                        // 1
        "  about: x\n"
        "  empty: members left out answer empty\n"
        "method Picture: ChangeContrastQRV(x as double) as picture\n"                // 4
        "method Picture: ChangeContrastQRV(xr as double, xg as double, xb as double) as picture\n"
        "  summaries:\n"                                                             // 6
        "    - ChangeContrastQRV: One for both.\n"
        "  does: Contrast.\n"
        "method Picture: HMirrorQRV as picture\n"                                    // 9
        "method Picture: VMirrorQRV as picture\n"
        "  summaries:\n"                                                             // 11
        "    - HMirrorQRV: Left to right,\n"
        "      on two lines.\n"
        "    - Rotate90QRV: Not a member of this entry.\n"
        "  does: Mirrors.\n"
        "method Picture: Rotate90QRV as picture\n"                                   // 16
        "method Picture: Rotate180QRV as picture\n"
        "  does: Turns.\n"
        "method Picture: CloneQRV as picture\n"                                      // 19
        "  does: Turns. A second sentence is no part of the summary.\n"
        "  shared: A reason, which the two above do not give.\n"
        "global: ScreenshotQRV as picture\n"                                         // 22
        "method Picture: BitmapQRV as picture\n"
        "  does: Captures.\n"
        "  shared: Both are captures.\n");
    std::string problems;
    for (const std::string &line : reference::checkDescriptions(p, d))
        if (line.find("no description of") == std::string::npos)  // the records, which this fixture leaves out
            problems += line + "\n";
    const char *expected[] = {
        "test.txt:6: the summary of 'ChangeContrastQRV' names several members of this entry (name one by its declaration, or OWNER.NAME)",
        "test.txt:6: the 'summaries' row gives none for \"ChangeContrastQRV(x as double) as picture\"",
        "test.txt:6: the 'summaries' row gives none for \"ChangeContrastQRV(xr as double, xg as double, xb as double) as picture\"",
        "test.txt:11: the summary of 'Rotate90QRV' names no member of this entry (name one by its declaration, or OWNER.NAME)",
        "test.txt:11: the 'summaries' row gives none for \"VMirrorQRV as picture\"",
        "test.txt:4: the summary \"One for both.\" is shared by Picture.ChangeContrastQRV, Picture.ChangeContrastQRV: give each its own "
        "in a 'summaries' row, or say why in a 'shared' row",
        "test.txt:16: the summary \"Turns.\" is shared by Picture.Rotate90QRV, Picture.Rotate180QRV, Picture.CloneQRV: give each its "
        "own in a 'summaries' row, or say why in a 'shared' row",
    };
    for (const char *line : expected)
        EXPECT_NE(problems.find(std::string(line) + "\n"), std::string::npos) << line << "\nnot in:\n" << problems;
    EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), static_cast<long>(std::size(expected))) << problems;

    // What each member's summary is: its item, continued over its lines, or the first sentence.
    auto summaryOf = [&](const char *owner, const char *declaration) {
        for (const reference::Entry &e : d.entries)
            for (const reference::Subject &s : e.subjects)
                if (s.owner == owner && s.name == declaration)
                    return reference::memberSummary(e, *host.findMember(owner, declaration));
        return std::string("(no entry)");
    };
    EXPECT_EQ(summaryOf("Picture", "HMirrorQRV as picture"), "Left to right, on two lines.");
    EXPECT_EQ(summaryOf("Picture", "VMirrorQRV as picture"), "Mirrors.");
    EXPECT_EQ(summaryOf("Picture", "CloneQRV as picture"), "Turns.");
}

TEST(Reference, ADescriptionFileThatCannotBeReadNamesItsLine)
{
    struct Case {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"  does: a row first\n", "test.txt:1: a row before the first subject line"},
        {"plugin QRVDebug\n  about: x\nmember x: y\n", "test.txt:3: expected a subject line"},
        {"plugin QRVDebug\n  abut: x\n", "test.txt:2: unknown row 'abut'"},
        {"plugin QRVDebug\n  does: x\n", "test.txt:2: a plugin entry has no 'does' row"},
        {"global: A\n  does: x\n  does: y\n", "test.txt:3: a second 'does' row"},
        {"global: A\n  does: x\n   three spaces\n", "test.txt:3: continuation lines are indented by four spaces"},
        {"global: A\n\tdoes: x\n", "test.txt:2: a tab"},
        {"method Picture Rotate90QRV as picture\n", "test.txt:1: method needs 'OWNER: DECLARATION'"},
        {"class A\nclass B\n  about: x\n", "test.txt:2: only members share an entry; give 'A' rows of its own"},
        {"global: A\nglobal: B\n", "test.txt:1: 'A' has no rows"},
    };
    for (const Case &c : cases) {
        std::string error;
        try {
            parse(c.text);
        } catch (const reference::DescriptionError &e) {
            error = e.what();
        }
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "gave: " << error;
    }
}

// ---- What the descriptions claim

namespace {

// Pictures the examples save, written into `folder`.
reference::PicturePlace inFolder(const fs::path &folder)
{
    return [folder](const std::string &file) {
        fs::create_directories(folder);
        return (folder / file).string();
    };
}

}

// Each example runs as a reader runs it: in a host of its own with its plug-in, from the
// top of the checkout, with nothing made for it beforehand; the pictures it saves are
// written, and nothing it made is left behind.
TEST(Reference, EveryExampleRunsAsPrinted)
{
    const fs::path saved = fs::path(test::tempPath("qrv_reference_examples"));
    size_t examples = 0;
    for (const reference::DescribedPlugin &described : DESCRIBED_PLUGINS) {
        for (const reference::Entry &e : descriptionsOf(described).entries) {
            const reference::Row *example = e.row("example");
            if (!example)
                continue;
            SCOPED_TRACE(std::string(described.name) + ", example on line " + std::to_string(example->line));
            reference::ExampleRun run = reference::runExample(test::plugin(described.name), example->text, QRV_SOURCE_DIR,
                                                              "example", inFolder(saved));
            EXPECT_EQ(run.error, "") << example->text;
            for (const reference::SavedPicture &p : run.saved)
                EXPECT_TRUE(fs::is_regular_file(saved / p.file)) << p.name;
            ++examples;
        }
    }
    EXPECT_GT(examples, 100u);
    fs::remove_all(saved);
}

// A script that fails, or leaves an object alive, does not count as run.
TEST(Reference, AnExampleThatFailsSaysWhy)
{
    const fs::path saved = fs::path(test::tempPath("qrv_reference_failing"));
    reference::ExampleRun run = reference::runExample(test::plugin("QRVPicture"), "Print 1\nPrint pic.Rotate90QRV\nPrint 3\n",
                                                      QRV_SOURCE_DIR, "x", inFolder(saved));
    EXPECT_EQ(run.printed, "1\n");
    EXPECT_EQ(run.error, "line 2: no variable or method named pic");
    run = reference::runExample(test::plugin("QRVPicture"), "p = LoadPicture(\"samples/no-such.png\")\n", QRV_SOURCE_DIR, "x",
                                inFolder(saved));
    EXPECT_NE(run.error.find("line 1: "), std::string::npos) << run.error;
    // Saved pictures keep the script's name; the second save of one name replaces the first.
    run = reference::runExample(test::plugin("QRVPicture"),
                                "p = LoadPicture(\"samples/testcard.png\")\nSavePicture p, \"../a b.png\"\n"
                                "SavePicture p.Rotate90QRV, \"../a b.png\"\n",
                                QRV_SOURCE_DIR, "x", inFolder(saved));
    EXPECT_EQ(run.error, "");
    ASSERT_EQ(run.saved.size(), 1u);
    EXPECT_EQ(run.saved[0].name, "../a b.png");
    EXPECT_EQ(run.saved[0].file, "x-a_b.png");
    EXPECT_EQ(run.saved[0].width, 240);
    EXPECT_EQ(run.saved[0].height, 320);
    // What the plug-in sends to the debugger is kept apart from what the script prints.
    run = reference::runExample(test::plugin("QRVDebug"),
                                "DebugMessageEnableQRV(True)\nDebugMessageQRV(\"one\")\nPrint 2\nDebugMessageQRV(\"three\")\n",
                                QRV_SOURCE_DIR, "x", inFolder(saved));
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.printed, "2\n");
    EXPECT_EQ(run.debugged, "one\nthree\n");
    fs::remove_all(saved);
}

namespace {

std::string shown(const Host &host, const Result &r, const TypeName &type)
{
    switch (type.passing) {
    case Passing::Reference:
        if (equalsIgnoringCase(type.name, "string"))
            return "\"" + (r.get() ? host.stringBytes(r.get()) : std::string()) + "\"";
        return r.get() ? "an object" : "nil";
    case Passing::Boolean: return r.boolean() ? "True" : "False";
    case Passing::Single:
    case Passing::Double: {
        std::ostringstream s;
        s << r.real();
        return s.str();
    }
    default: return std::to_string(r.integer());
    }
}

}

TEST(Reference, DefaultsAreWhatANewInstanceReads)
{
    for (const reference::DescribedPlugin &described : DESCRIBED_PLUGINS) {
        Host host;
        host.load(test::plugin(described.name));
        for (const reference::Entry &e : descriptionsOf(described).entries) {
            const reference::Row *row = e.row("default");
            if (!row)
                continue;
            for (const reference::Subject &s : e.subjects) {
                const Member *m = subjectMember(host, s);
                ASSERT_TRUE(m && m->property) << s.name;
                SCOPED_TRACE(s.owner + "." + s.name + ", line " + std::to_string(row->line));
                const Record *owner = host.findRecord(s.owner);
                Ref object = owner->kind == Record::Control ? host.newControl(s.owner) : host.newInstance(s.owner);
                std::string want = reference::defaultValue(row->text, m->property->name);
                EXPECT_NE(want, "") << "the default row names no value for " << m->property->name;
                Result got = host.getProperty(object.get(), m->property->name);
                Passing passing = m->signature.result.passing;
                if (passing == Passing::Single || passing == Passing::Double)
                    EXPECT_EQ(got.real(), std::strtod(want.c_str(), nullptr)) << "the default row says " << want;
                else
                    EXPECT_EQ(shown(host, got, m->signature.result), want);
            }
        }
        EXPECT_CLEAN_AUDIT(host);
    }
}

TEST(Reference, PropertiesSaidToStoreReadBackWhatIsAssigned)
{
    for (const reference::DescribedPlugin &described : DESCRIBED_PLUGINS) {
        Host host;
        host.load(test::plugin(described.name));
        for (const reference::Entry &e : descriptionsOf(described).entries) {
            const reference::Row *row = e.row("stores");
            if (!row)
                continue;
            const Record *record = host.findRecord(e.subjects[0].name);
            ASSERT_TRUE(record);
            std::string list = row->text;
            std::replace(list.begin(), list.end(), ',', ' ');
            std::istringstream names(list);
            for (std::string name; names >> name;) {
                SCOPED_TRACE(record->name + "." + name);
                const Member *m = nullptr;
                for (const Member &candidate : record->members)
                    if (candidate.kind == Member::Property && candidate.property && name == candidate.property->name)
                        m = &candidate;
                ASSERT_TRUE(m);
                test::Holder holder;
                Ref object = record->kind == Record::Control ? host.newControl(record->name) : host.newInstance(record->name);
                Value value = test::ordinaryValue(host, m->signature.result, holder);
                host.setProperty(object.get(), name, value);
                Result back = host.getProperty(object.get(), name);
                Passing passing = m->signature.result.passing;
                if (passing == Passing::Single || passing == Passing::Double)
                    EXPECT_EQ(back.real(), value.real);
                else if (passing == Passing::Boolean)
                    EXPECT_EQ(back.boolean(), value.asBoolean());
                else
                    EXPECT_EQ(back.word(), value.word);
            }
        }
        EXPECT_CLEAN_AUDIT(host);
    }
}

// Where a plug-in's members answer empty unless described, those without an entry of their
// own do answer the empty value of their type, and keep nothing that is assigned to them.
TEST(Reference, MembersLeftToTheEmptyRuleAnswerEmpty)
{
    for (const reference::DescribedPlugin &described : DESCRIBED_PLUGINS) {
        reference::Descriptions d = descriptionsOf(described);
        if (!d.emptyRule())
            continue;
        SCOPED_TRACE(described.name);
        Host host;
        Plugin &p = host.load(test::plugin(described.name));
        test::SweepOptions options;
        std::set<std::pair<std::string, std::string>> stored;  // record, property name
        for (const reference::Entry &e : d.entries) {
            for (const reference::Subject &s : e.subjects)
                if (s.isMember())
                    options.skip.emplace_back(s.owner, s.name);
            if (const reference::Row *stores = e.row("stores")) {
                std::string list = stores->text;
                std::replace(list.begin(), list.end(), ',', ' ');
                std::istringstream names(list);
                for (std::string name; names >> name;)
                    stored.emplace(e.subjects[0].name, name);
            }
        }
        test::SweepResult result = test::sweepEmptyArguments(host, p, options);
        EXPECT_EQ(test::sweepText(result), "");
        EXPECT_GT(result.calls, 0u);

        auto described_ = [&](const Member &m) {
            return std::find(options.skip.begin(), options.skip.end(), std::make_pair(m.owner->name, m.declaration)) != options.skip.end();
        };
        for (const Registration &reg : p.order) {
            if (reg.global || reg.record->kind == Record::Extension)
                continue;
            const Record &r = *reg.record;
            for (const Member &m : r.members) {
                bool assignable = m.kind == Member::Property ? m.property && m.property->setter : m.setter != nullptr;
                if (!assignable || described_(m) || (m.property && stored.count({r.name, m.property->name})))
                    continue;
                test::Holder holder;
                Ref self = r.kind == Record::Control ? host.newControl(r.name) : host.newInstance(r.name);
                Value value = test::ordinaryValue(host, m.signature.result, holder);
                Result back;
                if (m.kind == Member::Property) {
                    host.setProperty(self.get(), m.property->name, value);
                    back = host.getProperty(self.get(), m.property->name);
                } else {
                    std::vector<std::unique_ptr<Variable>> variables;
                    std::vector<Value> args = test::emptyArguments(m.signature, variables);
                    host.callSetter(m, self.get(), args, value);
                    back = host.call(m, self.get(), args);
                }
                Passing passing = m.signature.result.passing;
                EXPECT_TRUE(test::sameAnswer(passing, test::emptyAnswer(passing), back))
                    << r.name << ".\"" << m.declaration << "\" kept what was assigned: " << test::describeAnswer(passing, back.value);
            }
        }
        EXPECT_CLEAN_AUDIT(host);
    }
}
