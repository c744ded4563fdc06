#include "cli/descriptions.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace qrv::reference {

const std::vector<RowKind> ROW_KINDS = {
    {"about", ""},
    {"summaries", "Each member"},
    {"does", "What it does"},
    {"shared", "One entry for all"},
    {"parameters", "Parameters"},
    {"default", "Default"},
    {"answers", "Bad input and failures"},
    {"decisions", "Deliberate decisions"},
    {"stores", "Members that store values"},
    {"empty", "Empty answers"},
    {"gates", "Host versions"},
    {"example", "Example"},
    {"terms", ""},
};

const DescribedPlugin DESCRIBED_PLUGINS[6] = {
    {"QRVPicture", "picture"}, {"QRVCG", "cg"},         {"QRVCocoa", "cocoa"},
    {"QRVHTML", "html"},       {"QRVWindow", "window"}, {"QRVDebug", "debug"},
};

std::string descriptionPath(const std::string &sourceTree, const DescribedPlugin &plugin)
{
    return (std::filesystem::path(sourceTree) / plugin.folder / "reference.txt").string();
}

namespace {

struct SubjectWord {
    const char *word;
    Subject::Kind kind;
    bool member;  // "word OWNER: DECLARATION" rather than "word NAME"
};

const SubjectWord SUBJECT_WORDS[] = {
    {"plugin", Subject::Plugin, false},     {"section", Subject::Section, false},
    {"class", Subject::Class, false},       {"extension", Subject::Extension, false},
    {"control", Subject::Control, false},   {"property", Subject::Property, true},
    {"method", Subject::Method, true},      {"event", Subject::Event, true},
    {"global", Subject::Global, true},
};

// The rows each kind of entry may have.
bool rowAllowed(Subject::Kind kind, std::string_view key)
{
    auto in = [&](std::initializer_list<std::string_view> keys) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    switch (kind) {
    case Subject::Plugin: return in({"about", "empty", "gates", "decisions"});
    case Subject::Section: return in({"about"});
    case Subject::Class:
    case Subject::Extension:
    case Subject::Control: return in({"about", "stores", "decisions", "example", "terms"});
    default:
        return in({"summaries", "does", "shared", "parameters", "default", "answers", "decisions", "example", "terms"});
    }
}

std::string trimRight(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

// Whether `word` occurs in `text` as a whole word, letter case aside.
bool mentions(std::string_view text, std::string_view word)
{
    std::string t = lowerCase(text), w = lowerCase(word);
    auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t at = t.find(w); at != std::string::npos; at = t.find(w, at + 1)) {
        bool before = at == 0 || !isWordChar(t[at - 1]);
        bool after = at + w.size() >= t.size() || !isWordChar(t[at + w.size()]);
        if (before && after)
            return true;
    }
    return false;
}

}

const Row *Entry::row(std::string_view key) const
{
    for (const Row &r : rows)
        if (r.key == key)
            return &r;
    return nullptr;
}

const Entry *Descriptions::pluginEntry() const
{
    for (const Entry &e : entries)
        if (!e.subjects.empty() && e.subjects[0].kind == Subject::Plugin)
            return &e;
    return nullptr;
}

bool Descriptions::emptyRule() const
{
    const Entry *p = pluginEntry();
    return p && p->row("empty");
}

Descriptions parseDescriptions(std::istream &in, const std::string &file)
{
    Descriptions d;
    d.file = file;
    int lineNo = 0;
    auto fail = [&](const std::string &what) { throw DescriptionError(file + ":" + std::to_string(lineNo) + ": " + what); };
    Row *row = nullptr;           // the row that continuation lines go to
    bool inRows = false;          // the current entry has rows already
    int blankLines = 0;           // blank lines since the last line of text in `row`
    for (std::string raw; std::getline(in, raw);) {
        ++lineNo;
        std::string line = trimRight(raw);
        if (!line.empty() && line[0] == '#')
            continue;
        if (line.empty()) {
            ++blankLines;
            continue;
        }
        size_t indent = line.find_first_not_of(' ');
        if (line.find('\t') != std::string::npos)
            fail("a tab; indent with spaces");
        if (indent == 0) {
            // A subject line: a new entry, or one more subject of the entry being started.
            std::string word = line.substr(0, line.find_first_of(" :"));
            const SubjectWord *sw = nullptr;
            for (const SubjectWord &w : SUBJECT_WORDS)
                if (word == w.word)
                    sw = &w;
            if (!sw)
                fail("expected a subject line (plugin, section, class, extension, control, property, method, event, "
                     "global), found '" + word + "'");
            Subject s;
            s.kind = sw->kind;
            s.line = lineNo;
            std::string rest = line.substr(word.size());
            if (sw->member) {
                size_t colon = rest.find(':');
                if (colon == std::string::npos || colon + 1 >= rest.size() || rest[colon + 1] != ' ')
                    fail(std::string(sw->word) + " needs 'OWNER: DECLARATION'" + (s.kind == Subject::Global ? " (a global: ': DECLARATION')" : ""));
                std::string owner = rest.substr(0, colon);
                owner.erase(0, owner.find_first_not_of(' '));
                if ((s.kind == Subject::Global) != owner.empty())
                    fail(s.kind == Subject::Global ? "a global method has no owner" : "a member needs its owner");
                s.owner = owner;
                s.name = rest.substr(colon + 2);
            } else {
                if (rest.size() < 2 || rest[0] != ' ')
                    fail(std::string(sw->word) + " needs a name");
                s.name = rest.substr(1);
            }
            if (s.name.empty() || s.name[0] == ' ')
                fail("an empty name");
            // Sections have no rows of their own, so whatever follows one starts anew.
            if (d.entries.empty() || inRows || d.entries.back().subjects[0].kind == Subject::Section) {
                d.entries.emplace_back();
                inRows = false;
            } else if (!s.isMember() || !d.entries.back().subjects[0].isMember()) {
                fail("only members share an entry; give '" + d.entries.back().subjects.back().name + "' rows of its own");
            }
            d.entries.back().subjects.push_back(std::move(s));
            row = nullptr;
            blankLines = 0;
            continue;
        }
        if (d.entries.empty())
            fail("a row before the first subject line");
        Entry &entry = d.entries.back();
        if (indent == 2) {
            size_t colon = line.find(':', 2);
            if (colon == std::string::npos)
                fail("a row needs 'KEY: text'");
            std::string key = line.substr(2, colon - 2);
            bool known = std::any_of(ROW_KINDS.begin(), ROW_KINDS.end(), [&](const RowKind &k) { return key == k.key; });
            if (!known)
                fail("unknown row '" + key + "'");
            if (!rowAllowed(entry.subjects[0].kind, key))
                fail("a " + std::string(subjectWord(entry.subjects[0].kind)) + " entry has no '" + key + "' row");
            if (entry.row(key))
                fail("a second '" + key + "' row");
            std::string text = line.substr(colon + 1);
            text.erase(0, text.find_first_not_of(' '));
            entry.rows.push_back({key, text, lineNo});
            row = &entry.rows.back();
            inRows = true;
            blankLines = 0;
            continue;
        }
        if (indent < 4 || !row)
            fail(row ? "continuation lines are indented by four spaces" : "text outside a row");
        if (!row->text.empty())
            row->text += blankLines ? "\n\n" : "\n";
        row->text += line.substr(4);
        blankLines = 0;
    }
    for (const Entry &e : d.entries)
        if (e.rows.empty() && e.subjects[0].kind != Subject::Section)
            throw DescriptionError(file + ":" + std::to_string(e.subjects[0].line) + ": '" + e.subjects[0].name +
                                   "' has no rows");
    return d;
}

Descriptions readDescriptions(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DescriptionError(path + ": cannot be read");
    return parseDescriptions(in, path);
}

const char *subjectWord(Subject::Kind kind)
{
    for (const SubjectWord &w : SUBJECT_WORDS)
        if (w.kind == kind)
            return w.word;
    return "?";
}

bool subjectKindNamed(std::string_view word, Subject::Kind &kind)
{
    for (const SubjectWord &w : SUBJECT_WORDS)
        if (word == w.word) {
            kind = w.kind;
            return true;
        }
    return false;
}

Subject::Kind subjectKindOf(const Member &member)
{
    switch (member.kind) {
    case Member::Property: return Subject::Property;
    case Member::Event: return Subject::Event;
    case Member::Global: return Subject::Global;
    default: return member.owner ? Subject::Method : Subject::Global;
    }
}

Subject::Kind subjectKindOf(const Record &record)
{
    return record.kind == Record::Class ? Subject::Class : record.kind == Record::Extension ? Subject::Extension : Subject::Control;
}

std::string defaultValue(const std::string &row, const std::string &name)
{
    std::istringstream words(row);
    std::string first;
    words >> first;
    bool value = first == "nil" || first == "True" || first == "False" || first == "\"\"" ||
                 (!first.empty() && first.find_first_not_of("-0123456789.") == std::string::npos);
    if (value)
        return first;
    std::string list = row;
    std::replace(list.begin(), list.end(), ',', ' ');
    std::istringstream pairs(list);
    for (std::string n, v; pairs >> n >> v;)
        if (n == name)
            return v;
    return "";
}

std::string memberName(const Member &member) { return member.signature.name; }

std::string firstSentence(const std::string &text)
{
    std::string first = text.substr(0, text.find("\n\n"));
    std::replace(first.begin(), first.end(), '\n', ' ');
    first.erase(std::remove(first.begin(), first.end(), '`'), first.end());
    if (first.rfind("- ", 0) == 0)
        first.erase(0, 2);
    for (size_t at = first.find(". "); at != std::string::npos; at = first.find(". ", at + 1))
        if (at < 3 || (first.compare(at - 3, 3, "e.g") != 0 && first.compare(at - 3, 3, "i.e") != 0)) {
            first.resize(at + 1);
            break;
        }
    return first;
}

std::vector<std::pair<std::string, std::string>> summaryItems(const std::string &row)
{
    std::vector<std::pair<std::string, std::string>> items;
    std::istringstream lines(row);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("- ", 0) == 0) {
            size_t colon = line.find(": ");
            std::string key = line.substr(2, colon == std::string::npos ? std::string::npos : colon - 2);
            items.emplace_back(key, colon == std::string::npos ? std::string() : line.substr(colon + 2));
        } else if (!items.empty() && !line.empty()) {
            items.back().second += " " + line.substr(line.find_first_not_of(' '));
        }
    }
    return items;
}

namespace {

// Whether `key` of a summaries item names `member`: by its name or its whole declaration
// (which overloads of one name need), either with its owner before a dot or without
// (which members of several owners need).
bool namesMember(const std::string &key, const Member &member)
{
    std::string owner = member.owner ? member.owner->name + "." : std::string();
    for (const std::string &form : {memberName(member), member.declaration})
        if (key == form || key == owner + form)
            return true;
    return false;
}

}

std::string memberSummary(const Entry &entry, const Member &member)
{
    if (const Row *summaries = entry.row("summaries"))
        for (const auto &[key, text] : summaryItems(summaries->text))
            if (namesMember(key, member))
                return firstSentence(text);
    const Row *does = entry.row("does");
    return does ? firstSentence(does->text) : std::string();
}

std::string memberKey(Subject::Kind kind, std::string_view owner, std::string_view declaration)
{
    return std::string(subjectWord(kind)) + '\t' + std::string(owner) + '\t' + std::string(declaration);
}

std::string memberKey(const Member &member)
{
    return memberKey(subjectKindOf(member), member.owner ? member.owner->name : std::string(), member.declaration);
}

namespace {

std::string anchorText(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ? c : '_';
    return out;
}

}

std::string memberAnchor(const Member &member)
{
    std::string a = member.owner ? member.owner->name + "." : std::string();
    if (member.kind == Member::Event)
        a += "event.";
    a += member.signature.name;
    if (member.kind != Member::Property)
        for (const Parameter &p : member.signature.parameters)
            a += "-" + lowerCase(p.type.name) + (p.type.array ? "_array" : "") + (p.byref ? "_byref" : "");
    return anchorText(a);
}

std::string recordAnchor(const Record &record) { return anchorText(std::string(subjectWord(subjectKindOf(record))) + "." + record.name); }

std::string pluginName(const Plugin &plugin) { return std::filesystem::path(plugin.path).stem().string(); }

std::vector<std::string> checkDescriptions(const Plugin &plugin, const Descriptions &d)
{
    std::vector<std::string> problems;
    auto at = [&](int line) { return d.file + ":" + std::to_string(line) + ": "; };
    const std::string name = pluginName(plugin);

    // What the plug-in registered, by key.
    std::map<std::string, const Member *> members;
    std::map<std::string, const Record *> records;
    std::vector<std::string> order;  // member keys in registration order, for the messages
    for (const Registration &reg : plugin.order) {
        if (reg.global) {
            members[memberKey(*reg.global)] = reg.global;
            order.push_back(memberKey(*reg.global));
            continue;
        }
        records[memberKey(subjectKindOf(*reg.record), "", reg.record->name)] = reg.record;
        for (const Member &m : reg.record->members) {
            members[memberKey(m)] = &m;
            order.push_back(memberKey(m));
        }
    }

    const Entry *pluginEntry = nullptr;
    std::map<std::string, int> described;  // key -> line of its first description
    for (const Entry &e : d.entries) {
        const Subject &first = e.subjects[0];
        if (first.kind == Subject::Plugin) {
            if (pluginEntry)
                problems.push_back(at(first.line) + "a second plugin entry");
            pluginEntry = &e;
            if (first.name != name)
                problems.push_back(at(first.line) + "describes the plug-in " + first.name + ", but this is " + name);
            if (!e.row("about"))
                problems.push_back(at(first.line) + "the plug-in needs an 'about' row");
            continue;
        }
        if (first.kind == Subject::Section)
            continue;
        for (const Subject &s : e.subjects) {
            std::string key = memberKey(s.kind, s.owner, s.name);
            std::string what = std::string(subjectWord(s.kind)) + " " + (s.owner.empty() ? "" : s.owner + ".") + "\"" + s.name + "\"";
            bool known = s.isRecord() ? records.count(key) != 0 : members.count(key) != 0;
            if (!known) {
                problems.push_back(at(s.line) + "describes " + what + ", which " + name + " does not register");
                continue;
            }
            auto [it, fresh] = described.emplace(key, s.line);
            if (!fresh)
                problems.push_back(at(s.line) + what + " is described already, on line " + std::to_string(it->second));
        }
        if (first.isRecord()) {
            if (!e.row("about"))
                problems.push_back(at(first.line) + first.name + " needs an 'about' row");
            if (first.kind == Subject::Class && !d.emptyRule() && !e.row("example"))
                problems.push_back(at(first.line) + first.name + " needs an 'example' row");
            if (const Row *stores = e.row("stores")) {
                auto record = records.find(memberKey(first.kind, "", first.name));
                std::string list = stores->text;
                std::replace(list.begin(), list.end(), ',', ' ');
                std::istringstream names(list);
                for (std::string property; names >> property;) {
                    bool found = false;
                    if (record != records.end())
                        for (const Member &m : record->second->members)
                            if (m.kind == Member::Property && m.property && property == m.property->name)
                                found = true;
                    if (!found)
                        problems.push_back(at(stores->line) + first.name + " has no property " + property + " to store");
                }
            }
            continue;
        }
        // A member entry. One that names nothing registered has been reported already.
        if (std::none_of(e.subjects.begin(), e.subjects.end(),
                         [&](const Subject &s) { return members.count(memberKey(s.kind, s.owner, s.name)) != 0; }))
            continue;
        if (!e.row("does"))
            problems.push_back(at(first.line) + "\"" + first.name + "\" needs a 'does' row");
        if (const Row *summaries = e.row("summaries")) {
            std::vector<const Member *> own;
            for (const Subject &s : e.subjects)
                if (auto m = members.find(memberKey(s.kind, s.owner, s.name)); m != members.end())
                    own.push_back(m->second);
            std::set<const Member *> summed;
            for (const auto &[key, text] : summaryItems(summaries->text)) {
                std::vector<const Member *> named;
                std::copy_if(own.begin(), own.end(), std::back_inserter(named), [&](const Member *m) { return namesMember(key, *m); });
                if (named.size() != 1)
                    problems.push_back(at(summaries->line) + "the summary of '" + key + "' names " +
                                       (named.empty() ? "no member" : "several members") +
                                       " of this entry (name one by its declaration, or OWNER.NAME)");
                else if (text.empty())
                    problems.push_back(at(summaries->line) + "the summary of '" + key + "' is empty");
                else
                    summed.insert(named[0]);
            }
            for (const Member *m : own)
                if (!summed.count(m))
                    problems.push_back(at(summaries->line) + "the 'summaries' row gives none for \"" + m->declaration + "\"");
        }
        if (d.emptyRule())
            continue;
        bool event = first.kind == Subject::Event;
        if (!event && !e.row("answers"))
            problems.push_back(at(first.line) + "\"" + first.name + "\" needs an 'answers' row");
        const Row *example = e.row("example");
        if (!event && !example)
            problems.push_back(at(first.line) + "\"" + first.name + "\" needs an 'example' row");
        const Row *parameters = e.row("parameters");
        for (const Subject &s : e.subjects) {
            auto m = members.find(memberKey(s.kind, s.owner, s.name));
            if (m == members.end())
                continue;
            const Member &member = *m->second;
            if (example && !mentions(example->text, memberName(member)))
                problems.push_back(at(example->line) + "the example does not use " + memberName(member));
            for (const Parameter &p : member.signature.parameters)
                if (!parameters || !mentions(parameters->text, p.name))
                    problems.push_back(at(s.line) + "\"" + s.name + "\": the 'parameters' row does not tell " + p.name);
            if (member.kind == Member::Property && member.owner && member.owner->kind != Record::Extension && !e.row("default"))
                problems.push_back(at(s.line) + "\"" + s.name + "\" needs a 'default' row");
        }
    }
    if (!pluginEntry)
        problems.push_back(d.file + ": no 'plugin " + name + "' entry");

    // Summaries that several members share word for word, where some entry does not say why.
    struct Sharing {
        std::vector<std::string> names;
        int line = 0;  // of the first entry that does not say why; 0 when all do
    };
    std::map<std::string, Sharing> bySummary;
    std::vector<std::string> summaryOrder;
    for (const Entry &e : d.entries) {
        if (!e.subjects[0].isMember())
            continue;
        for (const Subject &s : e.subjects) {
            auto m = members.find(memberKey(s.kind, s.owner, s.name));
            if (m == members.end())
                continue;
            std::string text = memberSummary(e, *m->second);
            if (text.empty())
                continue;
            auto [it, fresh] = bySummary.try_emplace(text);
            if (fresh)
                summaryOrder.push_back(text);
            it->second.names.push_back((s.owner.empty() ? "" : s.owner + ".") + memberName(*m->second));
            if (!e.row("shared") && !it->second.line)
                it->second.line = s.line;
        }
    }
    for (const std::string &text : summaryOrder) {
        const Sharing &sharing = bySummary[text];
        if (sharing.names.size() < 2 || !sharing.line)
            continue;
        std::string names;
        for (const std::string &n : sharing.names)
            names += (names.empty() ? "" : ", ") + n;
        problems.push_back(at(sharing.line) + "the summary \"" + text + "\" is shared by " + names +
                           ": give each its own in a 'summaries' row, or say why in a 'shared' row");
    }

    // The other way round: everything registered is described.
    for (const auto &[key, record] : records)
        if (!described.count(key))
            problems.push_back(d.file + ": no description of " + subjectWord(subjectKindOf(*record)) + " " + record->name);
    if (!d.emptyRule())
        for (const std::string &key : order)
            if (!described.count(key)) {
                const Member &m = *members[key];
                problems.push_back(d.file + ": no description of " + subjectWord(subjectKindOf(m)) + " " +
                                   (m.owner ? m.owner->name + "." : "") + "\"" + m.declaration + "\"");
            }
    return problems;
}

}
