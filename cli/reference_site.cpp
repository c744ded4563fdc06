#include "cli/reference_site.h"

#include "cli/output.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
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

const char *const RUN_EXAMPLES =
    "Each example is a script that makes what it uses in its first lines. Saved as <code>EXAMPLE.qrv</code>, it runs as "
    "printed from the top of a checkout with <code>build/linux/bin/qrvhost run EXAMPLE.qrv --plugin "
    "build/linux/plugins/QRVPicture.so</code>, naming the plug-in of its page (on Windows <code>qrvhost.exe</code> and the "
    "DLL). Under each example stands what it printed and the pictures it saved when this reference was made.";

// How a plug-in page's examples are run.
std::string runLine(const std::string &plugin)
{
    return "<p class=\"run-it\">Every example on this page runs as printed, from the top of a checkout, with "
           "<code>build/linux/bin/qrvhost run EXAMPLE.qrv --plugin build/linux/plugins/" +
           htmlText(plugin) + ".so</code>; under it stands what it printed and saved.</p>";
}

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
        return "Never raised on Windows: declared so that your code can implement it.";
    std::string answer = emptyAnswer(m.signature.result);
    if (m.kind == Member::Property)
        return "Does nothing on Windows: reads " + answer + (m.property && m.property->setter ? "; assigning does nothing." : "; read only.");
    if (answer.empty())
        return "Does nothing on Windows.";
    return "Does nothing on Windows: answers " + answer + (m.setter ? "; assigning does nothing." : ".");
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
    out += "</nav><div class=\"finder\"><input type=\"search\" id=\"search\" placeholder=\"Find a member: rotate, histogram, blur\" "
           "autocomplete=\"off\" aria-label=\"Find a member\" aria-controls=\"hits\"><ol id=\"hits\" role=\"listbox\" hidden></ol></div>"
           "<span id=\"count\"></span></header>\n";
    return out;
}

const char *PAGE_FOOT = "<script src=\"search-index.js\"></script>\n<script src=\"reference.js\"></script>\n</body></html>\n";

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
std::string memberAttributes(const Member &m) { return "class=\"member\" id=\"" + memberAnchor(m) + "\""; }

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

// An example as the reader types it, and under it what running it printed and saved.
std::string exampleBlock(const PluginPage &page, const Row &row)
{
    std::string out = "<div class=\"example\" data-line=\"" + std::to_string(row.line) + "\"><pre class=\"script\"><code>" +
                      htmlText(row.text) + "</code></pre>";
    auto run = page.examples.find(row.line);
    if (run == page.examples.end())
        return out + "</div>";
    const ExampleRun &r = run->second;
    if (!r.error.empty())
        out += "<p class=\"run-error\">It does not run: " + htmlText(r.error) + "</p>";
    if (!r.printed.empty())
        out += "<p class=\"run-label\">Prints</p><pre class=\"printed\">" + htmlText(r.printed) + "</pre>";
    if (!r.debugged.empty())
        out += "<p class=\"run-label\">Sends to the debugger</p><pre class=\"debugged\">" + htmlText(r.debugged) + "</pre>";
    if (!r.saved.empty()) {
        out += "<p class=\"run-label\">Saves</p><div class=\"pictures saved\">";
        for (const SavedPicture &p : r.saved)
            out += "<figure data-name=\"" + htmlText(p.name) + "\"><img src=\"" + htmlText(p.file) +
                   "\" alt=\"" + htmlText(p.name) + "\"><figcaption><code>" + htmlText(p.name) + "</code>, " + std::to_string(p.width) +
                   " × " + std::to_string(p.height) + "</figcaption></figure>";
        out += "</div>";
    }
    if (r.error.empty() && r.printed.empty() && r.debugged.empty() && r.saved.empty())
        out += "<p class=\"run-label\">Prints nothing and saves nothing.</p>";
    return out + "</div>";
}

// Each member of an entry with its own summary, its name linking its declaration.
std::string summaryList(const Row &row, const Linker &links, const std::string &owner)
{
    std::string out = "<ul class=\"summaries\">";
    for (const auto &[key, text] : summaryItems(row.text)) {
        std::string name = key.substr(0, key.find('('));
        std::string target = links.find(name.substr(0, name.find(' ')), owner);
        std::string code = "<code>" + htmlText(key) + "</code>";
        out += "<li>" + (target.empty() ? code : "<a href=\"" + htmlText(target) + "\">" + code + "</a>") + ": " +
               inlineText(text, links, owner) + "</li>";
    }
    return out + "</ul>";
}

// The rows of an entry, in the pages' order; `skip` leaves some out. The terms are only
// for the search box.
std::string rowsTable(const PluginPage &page, const Entry &e, const Linker &links, const std::string &owner,
                      std::initializer_list<const char *> skip = {})
{
    std::string out;
    for (const RowKind &kind : ROW_KINDS) {
        const Row *r = e.row(kind.key);
        std::string_view key = kind.key;
        if (!r || key == "terms" || std::any_of(skip.begin(), skip.end(), [&](const char *s) { return key == s; }))
            continue;
        std::string body = key == "example" ? exampleBlock(page, *r) : key == "summaries" ? summaryList(*r, links, owner) : prose(r->text, links, owner);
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
            does = memberSummary(*e->second, m);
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
            body += recordOverview(ix, *r->second) + rowsTable(page, e, links, first.name, {"about"}) + "</div>\n";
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
        body += rowsTable(page, e, links, first.owner) + picturesOf(site, members) + "</article>\n";
    }
    close();
    std::string name = pluginName(*page.plugin);
    out << "<main class=\"with-contents\"><nav class=\"contents\"><ul>" << contents << "</ul></nav><div class=\"page\">\n<h1>"
        << htmlText(name) << "</h1>\n";
    if (const Entry *p = page.descriptions.pluginEntry()) {
        out << "<div class=\"intro\">";
        if (const Row *about = p->row("about"))
            out << prose(about->text, links, "");
        out << runLine(name) << rowsTable(page, *p, links, "", {"about"}) << "</div>\n";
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
        behaviour = rowsTable(page, *e->second, links, m.owner ? m.owner->name : std::string()) + picturesOf(site, {&m});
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
            body += rowsTable(page, *e->second, links, r.name, {"about", "stores"});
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
        out << runLine(name);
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

std::string summaryOf(const PageIndex &ix, const Member &m)
{
    auto e = ix.entries.find(memberKey(m));
    if (e != ix.entries.end())
        if (std::string text = memberSummary(*e->second, m); !text.empty())
            return text;
    if (isStored(ix, m))
        return "Stored: reads back what was last assigned.";
    return emptyBehaviour(m);
}

void writeIndex(std::ostream &out, const Site &site, const std::vector<PageIndex> &indexes)
{
    out << "<main><div class=\"page\">\n<h1>" << TITLE << "</h1>\n<div class=\"intro plain\">"
        << "<p>Every class, extension, control and global method that the six plug-ins register, with what it does and what "
           "it answers to bad input. The declarations are what the plug-ins themselves hand to the host. Type in the box "
           "above to find members by name or by what they do (<em>rotate</em>, <em>histogram</em>, <em>blur</em>): the "
           "best hits show under the box, Enter opens the first, and the members below narrow to those that hold every "
           "word typed.</p>\n"
        << "<p>" << RUN_EXAMPLES << "</p>\n"
        << "<p><code>qrvhost</code> reads a PNG file as the colours stored in it, the same on Linux and on Windows: no gamma "
           "or colour profile is applied, 16-bit samples become the nearest 8-bit ones, and alpha and tRNS transparency are "
           "dropped, so every pixel keeps its stored colour. Its own <code>Min</code> and <code>Max</code> answer NaN when "
           "either number is NaN.</p>\n";
    if (!site.gallery.empty())
        out << "<p>The <a href=\"" << htmlText(site.gallery) << "\">gallery</a> shows every picture operation on a photograph; "
            << "each picture member's entry shows its pictures.</p>\n";
    out << "<table class=\"plugins\"><tr><th>Plug-in</th><th>What it gives a program</th><th>Members</th></tr>\n";
    for (size_t i = 0; i < site.pages.size(); ++i) {
        const PluginPage &page = site.pages[i];
        std::string name = pluginName(*page.plugin);
        std::string about;
        if (const Entry *p = page.descriptions.pluginEntry(); p && p->row("about"))
            about = firstSentence(p->row("about")->text);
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
            out << "<tr class=\"member\" data-anchor=\"" << pageFile(name) << "#"
                << memberAnchor(m) << "\"><td><a href=\"" << pageFile(name) << "#" << memberAnchor(m) << "\"><code>" << owner
                << htmlText(m.declaration) << "</code></a></td><td>" << htmlText(summaryOf(indexes[i], m)) << "</td></tr>\n";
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
.finder{position:relative;flex:1 1 16em;max-width:28em}
#search{width:100%;padding:.35em .6em;border:0;border-radius:4px;font:inherit}
#hits{position:absolute;right:0;width:32em;max-width:94vw;top:100%;z-index:3;margin:.25em 0 0;padding:0;list-style:none;background:var(--paper);
color:var(--ink);border:1px solid var(--line);border-radius:4px;box-shadow:0 4px 14px rgba(0,0,0,.18);max-height:70vh;overflow-y:auto}
#hits a{display:block;padding:.35em .6em;color:var(--ink);border-top:1px solid var(--tint)}#hits a:hover,#hits a.active{background:#e7eef8;text-decoration:none}
#hits .hit-name{font-weight:600}#hits .hit-kind{margin-left:.4em;color:var(--muted);font-size:.8em}
#hits .hit-summary{display:block;color:var(--muted);font-size:.85em}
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
.example pre{margin:0;padding:.5em .7em;border-radius:4px;overflow:auto;tab-size:8}
pre.script{background:var(--tint)}pre.printed,pre.debugged{background:#f6f8f2;border:1px solid #dfe6d3}
.run-label{margin:.45em 0 .2em;color:var(--muted);font-size:.85em}.run-error{color:#a11}.run-it{color:var(--muted);font-size:.9em}
.pictures.saved{margin-top:.2em}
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

// The search box. Its entries (search-index.js) are one list per member and record:
// [href, kind, owner, name, declaration, summary, index of its description in
// QRV_SEARCH_TEXTS, terms, and 1 for a stub]. A word typed finds an entry by its name,
// else its declaration with its owner (both anywhere in a word: "box" finds
// HasMaximizeBoxQRV), else its summary, its description or its terms (those three at the
// start of a word); an entry is a hit when it holds every word typed. Hits rank by how
// they were found, in that order, added up over the words, so that name hits come first;
// then members that work before stubs (whose summaries say in their first words that they
// do nothing on Windows), records before members (a class is the broader answer to a word
// about what it does), names that start with the first word, shorter names, and the order
// of the pages. The best hits show under the box as the user types, arrows choose one and
// Enter opens it; the members of the page narrow to the hits.
const char *SCRIPT = R"((function () {
  var box = document.getElementById('search');
  if (!box) return;
  var hitList = document.getElementById('hits');
  var count = document.getElementById('count');
  var SHOWN = 8;
  function words(text) { return ' ' + text.toLowerCase().replace(/[^a-z0-9]+/g, ' ').trim() + ' '; }
  var texts = window.QRV_SEARCH_TEXTS || [];
  var entries = (window.QRV_SEARCH || []).map(function (e, i) {
    return {href: e[0], kind: e[1], owner: e[2], name: e[3], order: i, summary: e[5],
            lname: e[3].toLowerCase(), ldecl: ((e[2] ? e[2] + '.' : '') + e[4]).toLowerCase(),
            record: /^(class|control|extension)$/.test(e[1]) ? 0 : 1, stub: e[8] ? 1 : 0,
            summaryWords: words(e[5]), descriptionWords: words(texts[e[6]] || ''), terms: words(e[7])};
  });
  var byHref = {};
  entries.forEach(function (e) { byHref[e.href] = e; });
  // How well `w` finds `e`: 0 by its name, 1 its declaration, 2 its summary, 3 its
  // description, 4 its terms; -1 not at all.
  function tier(e, w) {
    if (e.lname.indexOf(w) >= 0) return 0;
    if (e.ldecl.indexOf(w) >= 0) return 1;
    var start = words(w).replace(/ $/, '');
    if (start === ' ') return -1;
    if (e.summaryWords.indexOf(start) >= 0) return 2;
    if (e.descriptionWords.indexOf(start) >= 0) return 3;
    if (e.terms.indexOf(start) >= 0) return 4;
    return -1;
  }
  function score(e, typed) {
    var sum = 0;
    for (var i = 0; i < typed.length; ++i) {
      var t = tier(e, typed[i]);
      if (t < 0) return -1;
      sum += t;
    }
    return sum;
  }
  function ranked(typed) {
    var hits = [];
    entries.forEach(function (e) {
      var s = score(e, typed);
      if (s >= 0) hits.push({entry: e, score: s, starts: e.lname.indexOf(typed[0]) === 0 ? 0 : 1});
    });
    hits.sort(function (a, b) {
      return a.score - b.score || a.entry.stub - b.entry.stub || a.entry.record - b.entry.record || a.starts - b.starts ||
             a.entry.name.length - b.entry.name.length || a.entry.order - b.entry.order;
    });
    return hits.map(function (h) { return h.entry; });
  }
  var here = decodeURIComponent(location.pathname.split('/').pop());
  var members = [].slice.call(document.querySelectorAll('.member')).map(function (el) {
    return {el: el, entry: byHref[el.getAttribute('data-anchor') || here + '#' + el.id]};
  });
  var behaviours = [].slice.call(document.querySelectorAll('tr.behaviour'));
  var holders = [].slice.call(document.querySelectorAll('.entry, .group'));
  var records = [].slice.call(document.querySelectorAll('div.record[data-search]'));
  var intros = [].slice.call(document.querySelectorAll('.intro'));
  var active = -1;
  function holdsVisible(el) { return el.querySelector('.member:not([hidden])') !== null; }
  function showHits(hits) {
    hitList.textContent = '';
    active = hits.length ? 0 : -1;
    hits.slice(0, SHOWN).forEach(function (e, i) {
      var item = document.createElement('li');
      var link = document.createElement('a');
      link.href = e.href;
      link.setAttribute('role', 'option');
      if (i === 0) link.className = 'active';
      var name = document.createElement('span');
      name.className = 'hit-name';
      name.textContent = (e.owner ? e.owner + '.' : '') + e.name;
      var kind = document.createElement('span');
      kind.className = 'hit-kind';
      kind.textContent = e.kind;
      var summary = document.createElement('span');
      summary.className = 'hit-summary';
      summary.textContent = e.summary;
      link.appendChild(name);
      link.appendChild(kind);
      link.appendChild(summary);
      link.addEventListener('click', function () { hitList.hidden = true; });
      item.appendChild(link);
      hitList.appendChild(item);
    });
    hitList.hidden = hits.length === 0;
  }
  function choose(step) {
    var links = hitList.querySelectorAll('a');
    if (!links.length) return;
    if (active >= 0) links[active].className = '';
    active = (active + step + links.length) % links.length;
    links[active].className = 'active';
    links[active].scrollIntoView({block: 'nearest'});
  }
  function narrow() {
    var typed = box.value.toLowerCase().split(/\s+/).filter(function (w) { return w.length > 0; });
    var shown = 0;
    members.forEach(function (m) {
      var match = typed.length === 0 || (m.entry !== undefined && score(m.entry, typed) >= 0);
      m.el.hidden = !match;
      if (match) shown++;
    });
    behaviours.forEach(function (b) { b.hidden = b.previousElementSibling.hidden; });
    holders.forEach(function (h) { h.hidden = typed.length > 0 && !holdsVisible(h); });
    intros.forEach(function (i) { i.hidden = typed.length > 0; });
    // A record's own description shows while the words typed are all in its name.
    records.forEach(function (r) {
      var name = r.getAttribute('data-search');
      r.hidden = !typed.every(function (w) { return name.indexOf(w) >= 0; });
    });
    if (typed.length) showHits(ranked(typed)); else { hitList.hidden = true; hitList.textContent = ''; active = -1; }
    count.textContent = typed.length ? shown + ' of ' + members.length + ' members' : members.length + ' members';
  }
  box.addEventListener('input', narrow);
  box.addEventListener('keydown', function (event) {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      choose(event.key === 'ArrowDown' ? 1 : -1);
      event.preventDefault();
    } else if (event.key === 'Enter') {
      var links = hitList.querySelectorAll('a');
      if (active >= 0 && active < links.length) {
        event.preventDefault();
        links[active].click();
      }
    } else if (event.key === 'Escape') {
      hitList.hidden = true;
    }
  });
  box.addEventListener('focus', function () { if (hitList.childNodes.length) hitList.hidden = false; });
  document.addEventListener('click', function (event) {
    if (!event.target.closest || !event.target.closest('.finder')) hitList.hidden = true;
  });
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

namespace {

// `text` as a JavaScript string literal, in ASCII: other characters as \\u escapes (pairs of
// them beyond the first plane), bytes that are no UTF-8 as U+FFFD.
std::string jsString(std::string_view text)
{
    std::string out = "\"";
    auto escape = [&](uint32_t unit) {
        char b[8];
        std::snprintf(b, sizeof b, "\\u%04X", static_cast<unsigned>(unit));
        out += b;
    };
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\')
                out += {'\\', static_cast<char>(c)};
            else if (c == '\n')
                out += "\\n";
            else if (c < 0x20 || c == 0x7F)
                escape(c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        uint32_t point = length ? c & (0x7F >> length) : 0;
        bool valid = length && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = point << 6 | (next & 0x3F);
        }
        if (!valid || point > 0x10FFFF) {
            escape(0xFFFD);
            ++i;
            continue;
        }
        if (point >= 0x10000) {
            escape(0xD800 + ((point - 0x10000) >> 10));
            escape(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            escape(point);
        }
        i += length;
    }
    return out + "\"";
}

// The rows of an entry that tell what its members do, for the search box.
std::string descriptionText(const Entry &e)
{
    std::string text;
    for (const char *key : {"about", "summaries", "does", "shared", "parameters"})
        if (const Row *r = e.row(key))
            text += (text.empty() ? "" : "\n") + r->text;
    return text;
}

std::string termsOf(const Entry *e)
{
    const Row *r = e ? e->row("terms") : nullptr;
    return r ? r->text : std::string();
}

std::string searchIndexScript(const std::vector<SearchEntry> &entries)
{
    std::map<std::string, size_t> numbers;
    std::string texts, list;
    for (const SearchEntry &e : entries) {
        auto [it, fresh] = numbers.emplace(e.description, numbers.size());
        if (fresh)
            texts += (it->second ? ",\n" : "") + jsString(e.description);
        list += (list.empty() ? "" : ",\n") + std::string("[") + jsString(e.href) + "," + jsString(e.kind) + "," + jsString(e.owner) + "," +
                jsString(e.name) + "," + jsString(e.declaration) + "," + jsString(e.summary) + "," + std::to_string(it->second) + "," +
                jsString(e.terms) + (e.stub ? ",1" : "") + "]";
    }
    return "// What the search box finds: see reference.js.\nvar QRV_SEARCH_TEXTS = [\n" + texts + "];\nvar QRV_SEARCH = [\n" + list +
           "];\n";
}

}

std::vector<SearchEntry> searchEntries(const Site &site)
{
    std::vector<SearchEntry> out;
    for (const PluginPage &page : site.pages) {
        PageIndex ix = indexPage(page);
        std::string file = pageFile(pluginName(*page.plugin));
        auto entryOf = [&](const std::string &key) -> const Entry * {
            auto e = ix.entries.find(key);
            return e == ix.entries.end() ? nullptr : e->second;
        };
        auto member = [&](const Member &m) {
            SearchEntry s;
            s.href = file + "#" + memberAnchor(m);
            s.kind = subjectWord(subjectKindOf(m));
            s.owner = m.owner ? m.owner->name : std::string();
            s.name = memberName(m);
            s.declaration = m.declaration;
            s.summary = summaryOf(ix, m);
            const Entry *e = entryOf(memberKey(m));
            s.description = e ? descriptionText(*e) : s.summary;
            s.terms = termsOf(e);
            s.stub = s.summary.rfind("Does nothing on Windows", 0) == 0 || s.summary.rfind("Never raised on Windows", 0) == 0;
            out.push_back(std::move(s));
        };
        for (const Registration &reg : page.plugin->order) {
            if (reg.global) {
                member(*reg.global);
                continue;
            }
            const Record &r = *reg.record;
            SearchEntry s;
            s.href = file + "#" + recordAnchor(r);
            s.kind = subjectWord(subjectKindOf(r));
            s.name = s.declaration = r.name;
            const Entry *e = entryOf(recordKey(r));
            if (const Row *about = e ? e->row("about") : nullptr)
                s.summary = firstSentence(about->text);
            s.description = e ? descriptionText(*e) : std::string();
            s.terms = termsOf(e);
            out.push_back(std::move(s));
            for (const Member &m : r.members)
                member(m);
        }
    }
    return out;
}

std::vector<std::string> siteFiles(const std::vector<std::string> &plugins)
{
    std::vector<std::string> files;
    for (const std::string &plugin : plugins)
        files.push_back(pageFile(plugin));
    for (const char *file : {"index.html", "reference.css", "reference.js", SEARCH_INDEX})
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
    cli::writeOutput((outdir / SEARCH_INDEX).string(), searchIndexScript(searchEntries(site)));
}

}
