#include "cli/reference_site.h"

#include "cli/output.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qrv::reference {

std::string htmlText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

namespace fs = std::filesystem;

const char *const TITLE = "QRV plug-in reference";

std::string recordKey(const Record &r) { return memberKey(subjectKindOf(r), "", r.name); }

// The empty answer of a declared result type, as the pages say it.
std::string emptyAnswer(const TypeName &type)
{
    switch (type.passing) {
    case Passing::None: return "";
    case Passing::Integer: return "0";
    case Passing::Color: return "colour 0 (black)";
    case Passing::Boolean: return "false";
    case Passing::Single:
    case Passing::Double: return "0.0";
    case Passing::Reference: return equalsIgnoringCase(type.name, "string") ? "the empty string" : "nil";
    }
    return "";
}

// What a member that has no entry of its own does in a plug-in whose members answer empty.
std::string emptyBehaviour(const Member &m)
{
    if (m.kind == Member::Event)
        return "Declared so that your code can implement it; never raised on this platform.";
    std::string answer = emptyAnswer(m.signature.result);
    if (m.kind == Member::Property)
        return "Reads " + answer + (m.property && m.property->setter ? "; assigning does nothing." : "; read only.");
    if (answer.empty())
        return "Does nothing.";
    return "Answers " + answer + (m.setter ? "; assigning does nothing." : ".");
}

// The rows' texts are plain prose: paragraphs split by blank lines, "- " items, and
// `code`, which links to the entry of the member or class it names where there is one.
class Linker {
public:
    // `here` is the page being written.
    Linker(const Site &site, const PluginPage &here) : here_(&here)
    {
        for (const PluginPage &page : site.pages)
            for (const Registration &reg : page.plugin->order) {
                if (reg.global) {
                    add(page, "", *reg.global);
                    continue;
                }
                const Record &r = *reg.record;
                if (!records_.count(r.name) || &page == here_)
                    records_[r.name] = link(page, recordAnchor(r));
                for (const Member &m : r.members)
                    add(page, r.name, m);
            }
    }

    // The link for `name` written in an entry of `owner` on this page; empty for none.
    std::string find(const std::string &name, const std::string &owner) const
    {
        size_t dot = name.find('.');
        if (dot != std::string::npos) {
            auto q = qualified_.find(name);
            return q != qualified_.end() ? q->second : std::string();
        }
        if (auto q = qualified_.find(owner + "." + name); !owner.empty() && q != qualified_.end())
            return q->second;
        if (auto r = records_.find(name); r != records_.end())
            return r->second;
        auto u = unqualified_.find(name);
        return u != unqualified_.end() ? u->second.target : std::string();
    }

private:
    std::string link(const PluginPage &page, const std::string &anchor) const
    {
        return (&page == here_ ? std::string() : pageFile(pluginName(*page.plugin))) + "#" + anchor;
    }

    void add(const PluginPage &page, const std::string &owner, const Member &m)
    {
        std::string target = link(page, memberAnchor(m));
        std::string name = memberName(m);
        if (!owner.empty())
            qualified_.emplace(owner + "." + name, target);  // the first overload wins
        // A bare name links only when it names members of one owner on this page.
        if (&page != here_)
            return;
        auto [it, fresh] = unqualified_.emplace(name, Bare{owner, target});
        if (!fresh && it->second.owner != owner)
            it->second.target.clear();
    }

    struct Bare {
        std::string owner, target;
    };
    const PluginPage *here_;
    std::map<std::string, std::string> records_, qualified_;
    std::map<std::string, Bare> unqualified_;
};

std::string inlineText(std::string_view text, const Linker &links, const std::string &owner)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('`', i);
        if (open == std::string_view::npos) {
            out += htmlText(text.substr(i));
            break;
        }
        size_t close = text.find('`', open + 1);
        if (close == std::string_view::npos) {
            out += htmlText(text.substr(i));
            break;
        }
        out += htmlText(text.substr(i, open - i));
        std::string code(text.substr(open + 1, close - open - 1));
        std::string target = links.find(code, owner);
        if (target.empty())
            out += "<code>" + htmlText(code) + "</code>";
        else
            out += "<a href=\"" + htmlText(target) + "\"><code>" + htmlText(code) + "</code></a>";
        i = close + 1;
    }
    return out;
}

std::string prose(const std::string &text, const Linker &links, const std::string &owner)
{
    // Each paragraph (lines between blank ones) is text, then any "- " items, each item
    // going on over the lines indented below it; text after the items starts a new paragraph.
    std::string out, paragraph;
    std::vector<std::string> items;
    auto flushParagraph = [&]() {
        if (!paragraph.empty())
            out += "<p>" + inlineText(paragraph, links, owner) + "</p>";
        paragraph.clear();
    };
    auto flushItems = [&]() {
        if (items.empty())
            return;
        out += "<ul>";
        for (const std::string &item : items)
            out += "<li>" + inlineText(item, links, owner) + "</li>";
        out += "</ul>";
        items.clear();
    };
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            flushParagraph();
            flushItems();
        } else if (line.rfind("- ", 0) == 0) {
            flushParagraph();
            items.push_back(line.substr(2));
        } else if (!items.empty() && line[0] == ' ') {
            items.back() += " " + line.substr(line.find_first_not_of(' '));
        } else {
            flushItems();
            paragraph += (paragraph.empty() ? "" : " ") + line;
        }
    }
    flushParagraph();
    flushItems();
    return out;
}

// The first sentence of a text, without its markup: the summary in the index.
std::string summary(const std::string &text)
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

std::string example(const std::string &text) { return "<pre class=\"example\"><code>" + htmlText(text) + "</code></pre>"; }

// What a page knows of its plug-in: the registered records and members by key, and which
// entry describes each.
struct PageIndex {
    std::map<std::string, const Record *> records;
    std::map<std::string, const Member *> members;
    std::map<std::string, const Entry *> entries;       // member and record keys
    std::map<std::string, std::string> stored;          // member keys of stored properties
};

PageIndex indexPage(const PluginPage &page)
{
    PageIndex ix;
    for (const Registration &reg : page.plugin->order) {
        if (reg.global) {
            ix.members[memberKey(*reg.global)] = reg.global;
            continue;
        }
        ix.records[recordKey(*reg.record)] = reg.record;
        for (const Member &m : reg.record->members)
            ix.members[memberKey(m)] = &m;
    }
    for (const Entry &e : page.descriptions.entries) {
        for (const Subject &s : e.subjects)
            if (s.isMember() || s.isRecord())
                ix.entries[memberKey(s.kind, s.owner, s.name)] = &e;
        if (const Row *stores = e.row("stores"); stores && e.subjects[0].isRecord()) {
            std::string list = stores->text;
            std::replace(list.begin(), list.end(), ',', ' ');
            std::istringstream names(list);
            for (std::string name; names >> name;)
                ix.stored[memberKey(Subject::Property, e.subjects[0].name, name + " as ")] = name;
        }
    }
    return ix;
}

bool isStored(const PageIndex &ix, const Member &m)
{
    if (m.kind != Member::Property || !m.owner || !m.property)
        return false;
    return ix.stored.count(memberKey(Subject::Property, m.owner->name, std::string(m.property->name) + " as ")) != 0;
}

// ---- Pieces of every page

std::string pageHead(const std::string &title)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           htmlText(title) + "</title>\n<link rel=\"stylesheet\" href=\"reference.css\"></head>\n<body>\n";
}

std::string pageBar(const Site &site, const std::string &current)
{
    std::string out = "<header class=\"bar\"><a class=\"home\" href=\"index.html\">" + std::string(TITLE) + "</a><nav>";
    for (const PluginPage &page : site.pages) {
        std::string name = pluginName(*page.plugin);
        out += "<a href=\"" + pageFile(name) + "\"" + (name == current ? " class=\"here\"" : "") + ">" + htmlText(name) + "</a>";
    }
    if (!site.gallery.empty())
        out += "<a href=\"" + htmlText(site.gallery) + "\">Gallery</a>";
    out += "</nav><input type=\"search\" id=\"search\" placeholder=\"Find a member, e.g. rotate\" autocomplete=\"off\" "
           "aria-label=\"Find a member\"><span id=\"count\"></span></header>\n";
    return out;
}

const char *PAGE_FOOT = "<script src=\"reference.js\"></script>\n</body></html>\n";

// The small labels beside a declaration that come from the registration itself.
std::string tags(const PluginPage &page, const Member &m)
{
    std::string out;
    auto tag = [&](const std::string &t) { out += " <span class=\"tag\">" + htmlText(t) + "</span>"; };
    if (m.kind == Member::Property && m.property) {
        if (!m.property->setter)
            tag("read only");
        if (m.property->enumCount && m.property->enumNames) {
            std::string values;
            for (uint32_t i = 0; i < m.property->enumCount; ++i)
                values += (i ? ", " : "") + std::to_string(i) + " " + m.property->enumNames[i];
            tag("values " + values);
        }
    }
    if (m.kind == Member::Method && m.setter)
        tag("assignable");
    // Members of a record that only newer hosts get carry no tag of their own: the record says so.
    if (page.fromHost35.count(memberKey(m)) && !(m.owner && page.fromHost35.count(recordKey(*m.owner))))
        tag("from host 3.5");
    return out;
}

// A member's declaration as the plug-in registered it, with its kind and owner.
std::string declaration(const PluginPage &page, const Member &m)
{
    std::string owner = m.owner ? "<span class=\"owner\">" + htmlText(m.owner->name) + ".</span>" : "";
    return std::string("<span class=\"kind\">") + subjectWord(subjectKindOf(m)) + "</span> <code class=\"decl\">" + owner +
           htmlText(m.declaration) + "</code>" + tags(page, m);
}

// The attributes of the element that stands for a member: the search box shows and hides it.
std::string memberAttributes(const Member &m)
{
    return "class=\"member\" id=\"" + memberAnchor(m) + "\" data-search=\"" + htmlText(searchText(m)) + "\"";
}

std::string recordFacts(const PluginPage &page, const Record &r)
{
    size_t properties = 0, methods = 0, events = 0;
    for (const Member &m : r.members)
        (m.kind == Member::Property ? properties : m.kind == Member::Event ? events : methods)++;
    std::string facts;
    if (r.kind == Record::Extension)
        facts = "Adds members to the host's class <code>" + htmlText(r.name) + "</code>";
    else
        facts = std::string(r.kind == Record::Control ? "Control" : "Class") + ", " + std::to_string(r.dataSize) +
                " bytes of instance data" + (r.superName.empty() ? "" : ", subclass of <code>" + htmlText(r.superName) + "</code>");
    auto count = [](size_t n, const char *one, const char *many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
    facts += " · " + count(properties, "property", "properties") + ", " + count(methods, "method", "methods") + ", " +
             count(events, "event", "events");
    if (page.fromHost35.count(recordKey(r)))
        facts += " · registered with hosts from version 3.5 on";
    return "<p class=\"facts\">" + facts + "</p>";
}

// The rows of an entry, in the pages' order; `skip` leaves some out.
std::string rowsTable(const Entry &e, const Linker &links, const std::string &owner, std::initializer_list<const char *> skip = {})
{
    std::string out;
    for (const RowKind &kind : ROW_KINDS) {
        const Row *r = e.row(kind.key);
        if (!r || std::any_of(skip.begin(), skip.end(), [&](const char *s) { return std::string_view(s) == kind.key; }))
            continue;
        std::string body = std::string_view(kind.key) == "example" ? example(r->text) : prose(r->text, links, owner);
        out += "<tr><th>" + std::string(kind.heading) + "</th><td>" + body + "</td></tr>";
    }
    return out.empty() ? out : "<table class=\"rows\">" + out + "</table>\n";
}

std::string picturesOf(const Site &site, const std::vector<const Member *> &members)
{
    std::string out;
    std::set<std::string> shown;
    for (const Member *m : members) {
        auto it = site.pictures.find(memberKey(*m));
        if (it == site.pictures.end())
            continue;
        for (const GalleryPicture &p : it->second) {
            if (!shown.insert(p.file).second)
                continue;
            out += "<figure><a href=\"" + htmlText(p.cardLink) + "\"><img src=\"" + htmlText(p.file) + "\" alt=\"" + htmlText(p.caption) +
                   "\"></a><figcaption>" + htmlText(p.card) + ": " + htmlText(p.caption) + "</figcaption></figure>";
        }
    }
    return out.empty() ? out : "<div class=\"pictures\">" + out + "</div>\n";
}

// ---- A page whose entries describe member by member, in the order of its file

// A record's members at a glance: each links its entry, with its default where it is a
// property and its entry gives one.
std::string recordOverview(const PageIndex &ix, const Record &r)
{
    if (r.members.empty())
        return "";
    bool properties = std::any_of(r.members.begin(), r.members.end(), [](const Member &m) { return m.kind == Member::Property; });
    std::string out = "<table class=\"overview\"><tr><th>Member</th>" + std::string(properties ? "<th>Default</th>" : "") +
                      "<th>What it does</th></tr>";
    for (const Member &m : r.members) {
        std::string value, does;
        if (auto e = ix.entries.find(memberKey(m)); e != ix.entries.end()) {
            if (const Row *d = e->second->row("default"); d && m.property)
                value = defaultValue(d->text, m.property->name);
            if (const Row *d = e->second->row("does"))
                does = summary(d->text);
        }
        out += std::string("<tr><td>") + (m.kind == Member::Event ? "event " : "") + "<a href=\"#" + memberAnchor(m) + "\"><code>" +
               htmlText(m.declaration) + "</code></a></td>" +
               (properties ? "<td><code>" + htmlText(value) + "</code></td>" : "") + "<td>" + htmlText(does) + "</td></tr>";
    }
    return out + "</table>\n";
}

void writeEntryPage(std::ostream &out, const Site &site, const PluginPage &page, const PageIndex &ix, const Linker &links)
{
    std::string contents, body;
    bool inGroup = false;
    auto close = [&]() {
        if (inGroup)
            body += "</section>\n";
        inGroup = false;
    };
    int sections = 0;
    for (const Entry &e : page.descriptions.entries) {
        const Subject &first = e.subjects[0];
        if (first.kind == Subject::Plugin)
            continue;
        if (first.kind == Subject::Section) {
            close();
            std::string id = "section-" + std::to_string(++sections);
            body += "<section class=\"group\"><h2 id=\"" + id + "\">" + htmlText(first.name) + "</h2>\n";
            if (const Row *about = e.row("about"))
                body += prose(about->text, links, "");
            contents += "<li><a href=\"#" + id + "\">" + htmlText(first.name) + "</a></li>";
            inGroup = true;
            continue;
        }
        if (first.isRecord()) {
            auto r = ix.records.find(memberKey(first.kind, "", first.name));
            if (r == ix.records.end())
                continue;
            body += "<div class=\"record\" id=\"" + recordAnchor(*r->second) + "\" data-search=\"" + htmlText(lowerCase(first.name)) + "\"><h3>" +
                    subjectWord(first.kind) + " " +
                    htmlText(first.name) + "</h3>" + recordFacts(page, *r->second);
            if (const Row *about = e.row("about"))
                body += prose(about->text, links, first.name);
            body += recordOverview(ix, *r->second) + rowsTable(e, links, first.name, {"about"}) + "</div>\n";
            continue;
        }
        std::vector<const Member *> members;
        for (const Subject &s : e.subjects)
            if (auto m = ix.members.find(memberKey(s.kind, s.owner, s.name)); m != ix.members.end())
                members.push_back(m->second);
        if (members.empty())
            continue;
        body += "<article class=\"entry\">\n";
        for (const Member *m : members)
            body += "<div " + memberAttributes(*m) + ">" + declaration(page, *m) + "</div>\n";
        body += rowsTable(e, links, first.owner) + picturesOf(site, members) + "</article>\n";
    }
    close();
    std::string name = pluginName(*page.plugin);
    out << "<main class=\"with-contents\"><nav class=\"contents\"><ul>" << contents << "</ul></nav><div class=\"page\">\n<h1>"
        << htmlText(name) << "</h1>\n";
    if (const Entry *p = page.descriptions.pluginEntry()) {
        out << "<div class=\"intro\">";
        if (const Row *about = p->row("about"))
            out << prose(about->text, links, "");
        out << rowsTable(*p, links, "", {"about"}) << "</div>\n";
    }
    out << body << "</div></main>\n";
}

// ---- A page whose members answer empty unless described: a table per record

std::string emptyAnswersTable(const PageIndex &ix)
{
    std::map<std::string, size_t> byAnswer;
    for (const auto &[key, m] : ix.members) {
        if (ix.entries.count(key) || isStored(ix, *m) || m->kind == Member::Event)
            continue;
        std::string answer = emptyAnswer(m->signature.result);
        byAnswer[answer.empty() ? "nothing happens (no result)" : answer]++;
    }
    std::string out = "<table class=\"answers\"><tr><th>Declared result</th><th>Answer</th><th>Members</th></tr>";
    const std::pair<const char *, const char *> types[] = {
        {"boolean", "false"}, {"integer", "0"}, {"single, double", "0.0"}, {"color", "colour 0 (black)"},
        {"string", "the empty string"}, {"any object type", "nil"}, {"none", "nothing happens (no result)"},
    };
    for (const auto &[type, answer] : types)
        out += std::string("<tr><td>") + type + "</td><td>" + htmlText(answer) + "</td><td>" + std::to_string(byAnswer[answer]) + "</td></tr>";
    return out + "</table>\n";
}

std::string memberRow(const Site &site, const PluginPage &page, const PageIndex &ix, const Linker &links, const Member &m)
{
    std::string behaviour;
    auto e = ix.entries.find(memberKey(m));
    if (e != ix.entries.end())
        behaviour = rowsTable(*e->second, links, m.owner ? m.owner->name : std::string()) + picturesOf(site, {&m});
    else if (isStored(ix, m))
        behaviour = "<p>Stored: reads back what was last assigned.</p>";
    else
        behaviour = "<p>" + htmlText(emptyBehaviour(m)) + "</p>";
    return "<tr " + memberAttributes(m) + "><td>" + declaration(page, m) + "</td></tr>\n<tr class=\"behaviour\"><td>" + behaviour +
           "</td></tr>\n";
}

void writeTablePage(std::ostream &out, const Site &site, const PluginPage &page, const PageIndex &ix, const Linker &links)
{
    std::string name = pluginName(*page.plugin);
    std::string contents, body;
    for (const Registration &reg : page.plugin->order) {
        if (reg.global)
            continue;
        const Record &r = *reg.record;
        contents += "<li><a href=\"#" + recordAnchor(r) + "\">" + htmlText(r.name) + "</a></li>";
        body += "<section class=\"group record\" id=\"" + recordAnchor(r) + "\"><h2>" + subjectWord(subjectKindOf(r)) + " " +
                htmlText(r.name) + "</h2>" + recordFacts(page, r);
        if (auto e = ix.entries.find(recordKey(r)); e != ix.entries.end()) {
            if (const Row *about = e->second->row("about"))
                body += prose(about->text, links, r.name);
            body += rowsTable(*e->second, links, r.name, {"about", "stores"});
        }
        body += "<table class=\"members\">\n";
        for (const Member &m : r.members)
            body += memberRow(site, page, ix, links, m);
        body += "</table></section>\n";
    }
    std::string globals;
    for (const Registration &reg : page.plugin->order)
        if (reg.global)
            globals += memberRow(site, page, ix, links, *reg.global);
    if (!globals.empty()) {
        contents += "<li><a href=\"#globals\">Global methods</a></li>";
        body += "<section class=\"group\" id=\"globals\"><h2>Global methods</h2><table class=\"members\">\n" + globals + "</table></section>\n";
    }
    out << "<main class=\"with-contents\"><nav class=\"contents\"><ul>" << contents << "</ul></nav><div class=\"page\">\n<h1>"
        << htmlText(name) << "</h1>\n<div class=\"intro\">";
    if (const Entry *p = page.descriptions.pluginEntry()) {
        if (const Row *about = p->row("about"))
            out << prose(about->text, links, "");
        if (const Row *empty = p->row("empty"))
            out << "<h2>Empty answers</h2>" << prose(empty->text, links, "") << emptyAnswersTable(ix);
        if (const Row *gates = p->row("gates"))
            out << "<h2>Host versions</h2>" << prose(gates->text, links, "");
        if (const Row *decisions = p->row("decisions"))
            out << "<h2>Deliberate decisions</h2>" << prose(decisions->text, links, "");
    }
    out << "</div>\n" << body << "</div></main>\n";
}

// ---- The index: every plug-in, and every member of all of them

std::string memberSummary(const PageIndex &ix, const Member &m)
{
    auto e = ix.entries.find(memberKey(m));
    if (e != ix.entries.end())
        if (const Row *does = e->second->row("does"))
            return summary(does->text);
    if (isStored(ix, m))
        return "Stored: reads back what was last assigned.";
    return emptyBehaviour(m);
}

void writeIndex(std::ostream &out, const Site &site, const std::vector<PageIndex> &indexes)
{
    out << "<main><div class=\"page\">\n<h1>" << TITLE << "</h1>\n<div class=\"intro plain\">"
        << "<p>Every class, extension, control and global method that the six plug-ins register, with what it does and what "
           "it answers to bad input. The declarations are what the plug-ins themselves hand to the host. Type in the box "
           "above to narrow the members to those whose owner and declaration hold every word typed.</p>\n"
        << "<p>In the examples, <code>pic</code> is a picture (the 320 × 240 test card), <code>g</code> a Graphics object, "
           "<code>win</code> a window and <code>viewer</code> an HTML viewer control; they run with "
           "<code>qrvhost run</code>.</p>\n"
        << "<p>That host reads a PNG file as the colours stored in it, the same on Linux and on Windows: no gamma or colour "
           "profile is applied, 16-bit samples become the nearest 8-bit ones, and alpha and tRNS transparency are dropped, so "
           "every pixel keeps its stored colour. Its own <code>Min</code> and <code>Max</code> answer NaN when either number "
           "is NaN.</p>\n";
    if (!site.gallery.empty())
        out << "<p>The <a href=\"" << htmlText(site.gallery) << "\">gallery</a> shows every picture operation on a photograph; "
            << "each picture member's entry shows its pictures.</p>\n";
    out << "<table class=\"plugins\"><tr><th>Plug-in</th><th>What it gives a program</th><th>Members</th></tr>\n";
    for (size_t i = 0; i < site.pages.size(); ++i) {
        const PluginPage &page = site.pages[i];
        std::string name = pluginName(*page.plugin);
        std::string about;
        if (const Entry *p = page.descriptions.pluginEntry(); p && p->row("about"))
            about = summary(p->row("about")->text);
        out << "<tr><td><a href=\"" << pageFile(name) << "\">" << htmlText(name) << "</a></td><td>" << htmlText(about) << "</td><td>"
            << indexes[i].members.size() << "</td></tr>\n";
    }
    out << "</table></div>\n<table class=\"index\">\n";
    for (size_t i = 0; i < site.pages.size(); ++i) {
        const PluginPage &page = site.pages[i];
        std::string name = pluginName(*page.plugin);
        out << "<tbody class=\"group\"><tr class=\"plugin\"><th colspan=\"2\">" << htmlText(name) << "</th></tr>\n";
        auto row = [&](const Member &m) {
            std::string owner = m.owner ? "<span class=\"owner\">" + htmlText(m.owner->name) + ".</span>" : "";
            out << "<tr class=\"member\" data-search=\"" << htmlText(searchText(m)) << "\" data-anchor=\"" << pageFile(name) << "#"
                << memberAnchor(m) << "\"><td><a href=\"" << pageFile(name) << "#" << memberAnchor(m) << "\"><code>" << owner
                << htmlText(m.declaration) << "</code></a></td><td>" << htmlText(memberSummary(indexes[i], m)) << "</td></tr>\n";
        };
        for (const Registration &reg : page.plugin->order) {
            if (reg.global)
                row(*reg.global);
            else
                for (const Member &m : reg.record->members)
                    row(m);
        }
        out << "</tbody>\n";
    }
    out << "</table>\n</div></main>\n";
}

const char *STYLE = R"(:root{--ink:#1d2330;--muted:#5a6372;--line:#d9dde3;--paper:#fff;--tint:#f3f5f8;--accent:#1f5fa8}
*{box-sizing:border-box}[hidden]{display:none!important}[id]{scroll-margin-top:4em}:target{background:#fff8d6}
body{margin:0;font:15px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif;color:var(--ink);background:var(--tint)}
a{color:var(--accent);text-decoration:none}a:hover{text-decoration:underline}
code,pre{font:13px/1.45 ui-monospace,"Cascadia Mono",Consolas,"DejaVu Sans Mono",monospace}
.bar{position:sticky;top:0;z-index:2;display:flex;flex-wrap:wrap;align-items:center;gap:.4em 1em;padding:.55em 1.2em;background:#22324a;color:#fff}
.bar a{color:#dfe8f5}.bar .home{font-weight:600;color:#fff}.bar nav{display:flex;flex-wrap:wrap;gap:.2em .8em}.bar nav .here{color:#fff;text-decoration:underline}
#search{flex:1 1 16em;max-width:28em;padding:.35em .6em;border:0;border-radius:4px;font:inherit}
#count{color:#c8d3e3;font-size:.9em}
main{padding:1.2em}.page{max-width:60em;margin:0 auto}
.with-contents{display:flex;gap:1.5em;align-items:flex-start}
.contents{position:sticky;top:3.6em;flex:0 0 15em;max-height:calc(100vh - 5em);overflow-y:auto;overflow-x:hidden;font-size:.85em;overflow-wrap:anywhere}
.contents ul{list-style:none;margin:0;padding:0}.contents li{margin:.2em 0}
.with-contents .page{flex:1;min-width:0;margin:0}
@media (max-width:52em){.with-contents{display:block}.contents{display:none}}
h1{margin:.2em 0 .5em}h2{margin:1.6em 0 .5em;padding-bottom:.2em;border-bottom:1px solid var(--line)}h3{margin:0 0 .3em}
.intro.plain{background:none;border:0;padding:0}
.intro,.record,.entry,section.record{background:var(--paper);border:1px solid var(--line);border-radius:6px;padding:.8em 1em;margin:0 0 1em}
.record{border-left:4px solid var(--accent)}
.facts{color:var(--muted);font-size:.9em;margin:.1em 0 .6em}
.member .kind{display:inline-block;min-width:4.6em;color:var(--muted);font-size:.8em;text-transform:uppercase;letter-spacing:.04em}
.decl{font-weight:600;overflow-wrap:anywhere}.owner{color:var(--muted);font-weight:400}
.tag{display:inline-block;margin-left:.4em;padding:0 .45em;border-radius:3px;background:#e7eef8;color:#2b4c7e;font-size:.78em}
.entry>.member{margin:.1em 0}
table{border-collapse:collapse;width:100%}
.rows{margin-top:.5em}.rows th{width:11em;text-align:left;vertical-align:top;padding:.35em .8em .35em 0;color:var(--muted);font-weight:500}
.rows td{padding:.35em 0;border-top:1px solid var(--tint)}.rows p{margin:0 0 .5em}.rows p:last-child{margin:0}.rows ul{margin:0;padding-left:1.2em}
pre.example{margin:0;padding:.5em .7em;background:var(--tint);border-radius:4px;overflow:auto}
.pictures{display:flex;flex-wrap:wrap;gap:.8em;margin-top:.6em}
.pictures figure{margin:0;max-width:15em}.pictures img{display:block;max-width:15em;max-height:12em;border:1px solid var(--line)}
.pictures figcaption{font-size:.82em;color:var(--muted)}
table.members{margin-top:.6em}table.members tr.member td{padding:.5em 0 .1em;border-top:1px solid var(--line)}
table.members tr.behaviour td{padding:0 0 .5em 4.6em}table.members tr.behaviour p{margin:.1em 0}
table.members .rows th{width:9em}
table.answers,table.plugins,table.index{background:var(--paper)}
table.answers td,table.answers th,table.plugins td,table.plugins th,table.index td{padding:.3em .6em;border:1px solid var(--line);text-align:left;vertical-align:top}
table.overview{margin:.6em 0}table.overview th,table.overview td{padding:.25em .5em;border-bottom:1px solid var(--tint);text-align:left;vertical-align:top;font-size:.92em}
table.overview th{color:var(--muted);font-weight:500}
table.index{margin-top:1.5em}table.index tr.plugin th{background:var(--tint);text-align:left;padding:.5em .6em}
table.index td:first-child{width:55%}
)";

// Narrows the members of the page as the user types: a member stays when its owner and
// declaration hold every word typed, letter case aside.
const char *SCRIPT = R"((function () {
  var box = document.getElementById('search');
  if (!box) return;
  var members = [].slice.call(document.querySelectorAll('.member'));
  var behaviours = [].slice.call(document.querySelectorAll('tr.behaviour'));
  var holders = [].slice.call(document.querySelectorAll('.entry, .group'));
  var records = [].slice.call(document.querySelectorAll('div.record[data-search]'));
  var intros = [].slice.call(document.querySelectorAll('.intro'));
  var count = document.getElementById('count');
  function holdsVisible(el) { return el.querySelector('.member:not([hidden])') !== null; }
  function narrow() {
    var words = box.value.toLowerCase().split(/\s+/).filter(function (w) { return w.length > 0; });
    var shown = 0;
    members.forEach(function (m) {
      var text = m.getAttribute('data-search') || '';
      var match = words.every(function (w) { return text.indexOf(w) >= 0; });
      m.hidden = !match;
      if (match) shown++;
    });
    behaviours.forEach(function (b) { b.hidden = b.previousElementSibling.hidden; });
    holders.forEach(function (h) { h.hidden = words.length > 0 && !holdsVisible(h); });
    intros.forEach(function (i) { i.hidden = words.length > 0; });
    // A record's own description shows while the words typed are all in its name.
    records.forEach(function (r) {
      var name = r.getAttribute('data-search');
      r.hidden = !words.every(function (w) { return name.indexOf(w) >= 0; });
    });
    count.textContent = words.length ? shown + ' of ' + members.length + ' members' : members.length + ' members';
  }
  box.addEventListener('input', narrow);
  var asked = /[?&]q=([^&#]*)/.exec(location.search);
  if (asked) box.value = decodeURIComponent(asked[1].replace(/\+/g, ' '));
  narrow();
})();
)";


}

std::string pageFile(const std::string &plugin) { return plugin + ".html"; }

namespace {

// Tabs and line ends would break the list's lines; no caption or declaration holds one.
std::string field(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

}

std::string galleryPictureLine(const std::string &file, const std::string &card, const std::string &title,
                               const std::string &caption, const Member &member)
{
    return field(file) + '\t' + field(card) + '\t' + field(title) + '\t' + field(caption) + '\t' + subjectWord(subjectKindOf(member)) +
           '\t' + (member.owner ? member.owner->name : std::string()) + '\t' + field(member.declaration) + '\n';
}

bool readGallery(Site &site, const fs::path &gallery, const fs::path &outdir)
{
    std::ifstream in(gallery / GALLERY_PICTURES, std::ios::binary);
    if (!in)
        return false;
    // Links from the reference's folder to the gallery's, as a browser resolves them.
    std::string to = fs::relative(fs::absolute(gallery), fs::absolute(outdir)).generic_string();
    if (to.empty() || to == ".")
        to.clear();
    else
        to += "/";
    site.gallery = to + "index.html";
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');)
            f.push_back(x);
        Subject::Kind kind;
        if (f.size() != 7 || !subjectKindNamed(f[4], kind))
            continue;
        site.pictures[memberKey(kind, f[5], f[6])].push_back({to + f[0], f[3], f[2], site.gallery + "#" + f[1]});
    }
    return true;
}

std::vector<std::string> siteFiles(const Site &site)
{
    std::vector<std::string> files;
    for (const PluginPage &page : site.pages)
        files.push_back(pageFile(pluginName(*page.plugin)));
    for (const char *file : {"index.html", "reference.css", "reference.js"})
        files.push_back(file);
    return files;
}

std::string indexPageStart() { return pageHead(TITLE); }

void writeSite(const Site &site, const fs::path &outdir)
{
    std::vector<PageIndex> indexes;
    for (const PluginPage &page : site.pages)
        indexes.push_back(indexPage(page));
    for (size_t i = 0; i < site.pages.size(); ++i) {
        const PluginPage &page = site.pages[i];
        std::string name = pluginName(*page.plugin);
        Linker links(site, page);
        std::ostringstream out;
        out << pageHead(name + " · " + TITLE) << pageBar(site, name);
        if (page.descriptions.emptyRule())
            writeTablePage(out, site, page, indexes[i], links);
        else
            writeEntryPage(out, site, page, indexes[i], links);
        out << PAGE_FOOT;
        cli::writeOutput((outdir / pageFile(name)).string(), out.str());
    }
    std::ostringstream index;
    index << pageHead(TITLE) << pageBar(site, "");
    writeIndex(index, site, indexes);
    index << PAGE_FOOT;
    cli::writeOutput((outdir / "index.html").string(), index.str());
    cli::writeOutput((outdir / "reference.css").string(), STYLE);
    cli::writeOutput((outdir / "reference.js").string(), SCRIPT);
}

}
