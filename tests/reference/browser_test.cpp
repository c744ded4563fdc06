// The reference as a reader sees it, in a real browser: qrvhost writes the site, headless
// Chromium opens every page from file:// with no network, and a probe page next to the
// site looks at each one: every registered member renders with its declaration, typing
// into the search box narrows the members to the right ones, and no link, picture or
// script is broken or fetched from elsewhere. Linux suites only (it starts qrvhost and
// Chromium through a POSIX shell); Chromium is found on PATH, or named by QRV_CHROMIUM.
#include "cli/descriptions.h"
#include "cli/reference_site.h"
#include "host/png.h"
#include "tests/support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qrv {
namespace {

std::string quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int shell(const std::string &command)
{
    int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

fs::path chromium()
{
    if (const char *named = std::getenv("QRV_CHROMIUM"))
        return named;
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string dir; std::getline(path, dir, ':');)
        for (const char *name : {"chromium", "chromium-browser"})
            if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0)
                return fs::path(dir) / name;
    return {};
}

// What a page should show: its members by anchor, each with the text of its declaration;
// and what the search box knows of every member and record.
struct Expected {
    std::map<std::string, std::map<std::string, std::string>> members;  // page -> anchor -> declaration
    std::vector<reference::SearchEntry> search;
};

Expected expectedSite()
{
    Expected e;
    Host host;
    reference::Site site;
    for (const reference::DescribedPlugin &described : reference::DESCRIBED_PLUGINS) {
        reference::PluginPage page;
        page.plugin = &host.load(test::plugin(described.name));
        page.descriptions = reference::readDescriptions(reference::descriptionPath(QRV_SOURCE_DIR, described));
        std::string file = reference::pageFile(described.name);
        auto add = [&](const Member &m) {
            std::string owner = m.owner ? m.owner->name + "." : std::string();
            std::string anchor = reference::memberAnchor(m);
            e.members[file][anchor] = owner + m.declaration;
            e.members["index.html"][file + "#" + anchor] = owner + m.declaration;
        };
        for (const Registration &reg : page.plugin->order) {
            if (reg.global)
                add(*reg.global);
            else
                for (const Member &m : reg.record->members)
                    add(m);
        }
        site.pages.push_back(std::move(page));
    }
    e.search = reference::searchEntries(site);
    return e;
}

std::string lowered(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A text as a list of its words, " like this ": lower case, every run of other characters
// one space.
std::string words(const std::string &text)
{
    std::string out = " ";
    for (char c : lowered(text)) {
        bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (word)
            out += c;
        else if (out.back() != ' ')
            out += ' ';
    }
    if (out.back() != ' ')
        out += ' ';
    return out;
}

// Whether the search box finds `entry` by `word`: within its name or its declaration with
// its owner, or at the start of a word of its summary, description or terms.
bool finds(const reference::SearchEntry &entry, const std::string &word)
{
    std::string w = lowered(word);
    if (lowered(entry.name).find(w) != std::string::npos ||
        lowered((entry.owner.empty() ? "" : entry.owner + ".") + entry.declaration).find(w) != std::string::npos)
        return true;
    std::string start = words(w);
    start.pop_back();
    if (start == " ")
        return false;
    for (const std::string *text : {&entry.summary, &entry.description, &entry.terms})
        if (words(*text).find(start) != std::string::npos)
            return true;
    return false;
}

// The members of `page` found by every word of `query`, by anchor (the index: page#anchor).
std::set<std::string> matching(const Expected &e, const std::string &page, const std::string &query)
{
    std::set<std::string> out;
    for (const reference::SearchEntry &entry : e.search) {
        if (entry.kind == "class" || entry.kind == "control" || entry.kind == "extension")
            continue;
        std::string file = entry.href.substr(0, entry.href.find('#'));
        if (page != "index.html" && file != page)
            continue;
        std::istringstream typed(query);
        bool all = true;
        for (std::string w; typed >> w;)
            all = all && finds(entry, w);
        if (all)
            out.insert(page == "index.html" ? entry.href : entry.href.substr(entry.href.find('#') + 1));
    }
    return out;
}

// The probe: holds each page in a frame, reports every member with its declaration and
// whether it shows, every picture that did not load, every link whose file or fragment is
// missing and everything that points off this machine; then types each query into the
// search box, one character at a time, and reports how many members show after each
// character and which show at the end. One line per finding, in a <pre> that Chromium's
// --dump-dom hands back.
const char *PROBE = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>probe</title></head><body><pre id="out"></pre>
<script>
var lines = [];
function say(line) { lines.push(line); }
var documents = {};
function fetchDocument(url) {
  if (url in documents) return documents[url];
  var request = new XMLHttpRequest();
  try { request.open('GET', url, false); request.send(); }
  catch (e) { return documents[url] = null; }
  return documents[url] = new DOMParser().parseFromString(request.responseText, 'text/html');
}
function shown(el) { return el.getClientRects().length > 0; }
function visibleMembers(doc) {
  return [].filter.call(doc.querySelectorAll('.member'), shown).map(function (m) { return m.id || m.getAttribute('data-anchor'); });
}
function checkPage(page, doc) {
  [].forEach.call(doc.querySelectorAll('.member'), function (m) {
    var code = m.querySelector('code');
    say('member\t' + page + '\t' + (m.id || m.getAttribute('data-anchor')) + '\t' + (shown(m) ? 1 : 0) + '\t' + (code ? code.textContent : ''));
  });
  [].forEach.call(doc.images, function (img) {
    if (!img.complete || img.naturalWidth === 0) say('broken-picture\t' + page + '\t' + img.getAttribute('src'));
  });
  [].forEach.call(doc.querySelectorAll('[src], [href]'), function (el) {
    var target = el.getAttribute('src') || el.getAttribute('href');
    var url = new URL(target, doc.baseURI);
    if (url.protocol !== 'file:') { say('elsewhere\t' + page + '\t' + target); return; }
    if (el.tagName === 'IMG') return;
    var file = url.href.split('#')[0];
    var other = file === doc.baseURI.split('#')[0] ? doc : fetchDocument(file);
    if (!other) { say('broken-link\t' + page + '\t' + target); return; }
    var fragment = decodeURIComponent(url.hash.slice(1));
    if (fragment && !other.getElementById(fragment)) say('broken-link\t' + page + '\t' + target);
  });
}
function typeInto(page, doc, query) {
  var box = doc.getElementById('search');
  box.focus();
  doc.execCommand('selectAll');
  doc.execCommand('delete');
  for (var i = 0; i < query.length; ++i) {
    doc.execCommand('insertText', false, query[i]);
    say('typed\t' + page + '\t' + query.slice(0, i + 1) + '\t' + visibleMembers(doc).length);
  }
  say('shows\t' + page + '\t' + query + '\t' + visibleMembers(doc).join(' '));
  // The hits under the box, best first, and the link that Enter follows (caught here, so
  // that the frame stays on its page).
  var list = doc.getElementById('hits');
  var hits = list.hidden ? [] : [].map.call(list.querySelectorAll('a'), function (a) { return a.getAttribute('href'); });
  say('hits\t' + page + '\t' + query + '\t' + hits.join(' '));
  var opened = '';
  function caught(event) {
    var link = event.target.closest ? event.target.closest('a') : null;
    opened = link ? link.getAttribute('href') : '(not a link)';
    event.preventDefault();
  }
  doc.addEventListener('click', caught, true);
  box.dispatchEvent(new doc.defaultView.KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
  doc.removeEventListener('click', caught, true);
  say('opened\t' + page + '\t' + query + '\t' + opened);
}
// The frames are in the page itself, so that its load event waits for every one of them,
// pictures included, and Chromium dumps the page once this handler has run.
window.onload = function () {
  [].forEach.call(document.querySelectorAll('iframe'), function (frame) {
    var page = frame.getAttribute('src'), doc = frame.contentDocument;
    checkPage(page, doc);
    JSON.parse(frame.getAttribute('data-queries')).forEach(function (q) { typeInto(page, doc, q); });
  });
  say('done');
  document.getElementById('out').textContent = lines.join('\n') + '\n';
};
</script></body></html>
)";

struct Probe {
    std::string page;
    std::vector<std::string> queries;
};

std::string unescape(std::string s)
{
    const std::pair<const char *, const char *> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (auto [from, to] : entities)
        for (size_t at; (at = s.find(from)) != std::string::npos;)
            s.replace(at, std::strlen(from), to);
    return s;
}

class Browser : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qrv-reference-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The probe's lines after Chromium has run it over `probes`, the pages relative to the
    // folder that holds the site.
    std::vector<std::vector<std::string>> probe(const std::vector<Probe> &probes)
    {
        std::string frames;
        for (const Probe &p : probes) {
            std::string queries = "[";
            for (size_t i = 0; i < p.queries.size(); ++i)
                queries += (i ? ", &quot;" : "&quot;") + p.queries[i] + "&quot;";
            frames += "<iframe src=\"" + p.page + "\" data-queries=\"" + queries + "]\" width=\"1200\" height=\"900\"></iframe>\n";
        }
        std::string page = PROBE;
        page.insert(page.find("<script>"), frames);
        std::ofstream(dir_ / "probe.html") << page;
        fs::path browser = chromium();
        EXPECT_FALSE(browser.empty()) << "no chromium on PATH (scripts/setup installs Debian's), nor QRV_CHROMIUM";
        if (browser.empty())
            return {};
        // No network at all: the flags keep Chromium from reaching for its own services.
        std::string command = quoted(browser.string()) +
                              " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                              " --disable-component-update --disable-sync --disable-extensions --allow-file-access-from-files"
                              " --user-data-dir=" +
                              quoted((dir_ / "profile").string()) + (::geteuid() == 0 ? " --no-sandbox" : "") +
                              " --dump-dom " + quoted("file://" + (dir_ / "probe.html").string()) + " >" +
                              quoted((dir_ / "dom.html").string()) + " 2>" + quoted((dir_ / "chromium.log").string());
        EXPECT_EQ(shell(command), 0) << test::fileBytes((dir_ / "chromium.log").string());
        std::string dom = test::fileBytes((dir_ / "dom.html").string());
        size_t begin = dom.find("<pre id=\"out\">"), end = dom.find("</pre>");
        EXPECT_NE(begin, std::string::npos) << dom;
        std::vector<std::vector<std::string>> lines;
        if (begin == std::string::npos || end == std::string::npos)
            return lines;
        std::istringstream text(unescape(dom.substr(begin + 14, end - begin - 14)));
        for (std::string line; std::getline(text, line);) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string f; std::getline(split, f, '\t');)
                fields.push_back(f);
            lines.push_back(fields);
        }
        EXPECT_TRUE(!lines.empty() && lines.back() == std::vector<std::string>{"done"}) << "the probe did not finish:\n" << dom;
        return lines;
    }

    fs::path dir_;
};

// One example as its page shows it: the script, what it printed, the pictures it saved.
struct ShownExample {
    std::string plugin;
    std::string line;  // of its example row
    std::string script, printed, debugged;
    std::vector<std::pair<std::string, std::string>> saved;  // the name the script gave, the file beside the page
    bool failed = false;
};

// The text between `open` (from `at` on) and `close`, unescaped; empty when `open` is not there.
std::string between(const std::string &html, size_t &at, const std::string &open, const std::string &close, size_t limit)
{
    size_t begin = html.find(open, at);
    if (begin == std::string::npos || begin >= limit)
        return "";
    begin += open.size();
    size_t end = html.find(close, begin);
    at = end + close.size();
    return unescape(html.substr(begin, end - begin));
}

std::vector<ShownExample> shownExamples(const fs::path &site)
{
    std::vector<ShownExample> out;
    for (const reference::DescribedPlugin &described : reference::DESCRIBED_PLUGINS) {
        std::string html = test::fileBytes((site / reference::pageFile(described.name)).string());
        const std::string start = "<div class=\"example\" data-line=\"";
        for (size_t at = html.find(start); at != std::string::npos; at = html.find(start, at)) {
            ShownExample e;
            e.plugin = described.name;
            size_t next = html.find(start, at + 1);
            size_t limit = html.find("</td>", at);
            e.line = html.substr(at + start.size(), html.find('"', at + start.size()) - at - start.size());
            e.script = between(html, at, "<pre class=\"script\"><code>", "</code></pre>", limit);
            e.failed = html.find("class=\"run-error\"", at) < limit;
            size_t printedAt = at;
            e.printed = between(html, printedAt, "<pre class=\"printed\">", "</pre>", limit);
            size_t debuggedAt = at;
            e.debugged = between(html, debuggedAt, "<pre class=\"debugged\">", "</pre>", limit);
            for (size_t f = html.find("<figure data-name=\"", at); f < limit; f = html.find("<figure data-name=\"", f + 1)) {
                size_t p = f;
                std::string name = between(html, p, "<figure data-name=\"", "\"", limit);
                std::string file = between(html, p, "<img src=\"", "\"", limit);
                e.saved.emplace_back(name, file);
            }
            out.push_back(std::move(e));
            at = next == std::string::npos ? html.size() : next;
        }
    }
    return out;
}

// The page shows under each example what it printed, sent to the debugger and saved when
// the reference ran it; run as a reader runs it, saved as a file and given to qrvhost run
// in a checkout, it prints, sends and saves the very same.
TEST_F(Browser, EachExampleShowsWhatRunningItAsPrintedGives)
{
    std::string command = quoted(QRV_HOST_BINARY) + " reference " + quoted((dir_ / "reference").string()) + " >" +
                          quoted((dir_ / "qrvhost.log").string()) + " 2>&1";
    ASSERT_EQ(shell(command), 0) << test::fileBytes((dir_ / "qrvhost.log").string());
    std::vector<ShownExample> examples = shownExamples(dir_ / "reference");
    EXPECT_GT(examples.size(), 100u);
    // A checkout as far as the examples reach into one: its samples.
    fs::path checkout = dir_ / "checkout";
    fs::create_directories(checkout);
    fs::create_directory_symlink(fs::path(QRV_SOURCE_DIR) / "samples", checkout / "samples");
    size_t pictures = 0;
    for (const ShownExample &e : examples) {
        SCOPED_TRACE(e.plugin + " example on line " + e.line + ":\n" + e.script);
        EXPECT_FALSE(e.failed);
        std::ofstream(checkout / "example.qrv", std::ios::binary) << e.script;
        std::string run = "cd " + quoted(checkout.string()) + " && " + quoted(QRV_HOST_BINARY) + " run example.qrv --plugin " +
                          quoted(test::plugin(e.plugin)) + " >printed.txt 2>errors.txt";
        EXPECT_EQ(shell(run), 0) << test::fileBytes((checkout / "errors.txt").string());
        EXPECT_EQ(test::fileBytes((checkout / "printed.txt").string()), e.printed);
        // Standard error holds what went to the debugger, and nothing else.
        std::string debugged;
        std::istringstream lines(e.debugged);
        for (std::string line; std::getline(lines, line);)
            debugged += "debug: " + line + "\n";
        EXPECT_EQ(test::fileBytes((checkout / "errors.txt").string()), debugged);
        for (const auto &[name, file] : e.saved) {
            EXPECT_EQ(test::fileBytes((checkout / name).string()), test::fileBytes((dir_ / "reference" / file).string())) << name;
            fs::remove(checkout / name);
            ++pictures;
        }
    }
    EXPECT_GT(pictures, 30u);
}

TEST_F(Browser, EveryMemberRendersTheSearchBoxNarrowsAndNothingIsBroken)
{
    // The site as scripts/demo writes it: the gallery (of a small picture, to be quick) and
    // the reference beside it, each linking the other.
    std::string error;
    ASSERT_TRUE(test::writeSmallSample((dir_ / "small.png").string(), error)) << error;
    for (std::string command : {"gallery " + quoted((dir_ / "gallery").string()) + " --image " + quoted((dir_ / "small.png").string()),
                                "reference " + quoted((dir_ / "reference").string())}) {
        command = quoted(QRV_HOST_BINARY) + " " + command + " >" + quoted((dir_ / "qrvhost.log").string()) + " 2>&1";
        ASSERT_EQ(shell(command), 0) << command << "\n" << test::fileBytes((dir_ / "qrvhost.log").string());
    }

    Expected expected = expectedSite();
    // Words a reader looks for, and the member or record (owner "" for globals and
    // records) that must be among the best hits under the box, or the first of them.
    struct Meaning {
        const char *query, *owner, *name;
        bool first;
    };
    const Meaning meanings[] = {
        {"histogram", "Picture", "CountColorsQRV", true},
        {"blur", "", "PictureMatrixQRV", true},  // the kernel filter
        {"sharpen", "", "PictureMatrixQRV", true},
        {"edge", "", "PictureMatrixQRV", false},
        {"gaussian", "", "PictureConvolutionQRV", true},
        {"scrollbar", "HTMLViewerQRV", "ScollbarH", true},  // as the host's vocabulary misspells it
        {"scrollbar", "HTMLViewerQRV", "ScollbarV", false},
        {"grey", "", "TintPictureQRV", true},
        {"greyscale", "", "PictureSepiaQRV", false},
        {"gray", "", "NewGrayPaletteQRV", true},
        {"mask", "Picture", "EmbededMaskQRV", true},
        {"transparent", "Picture", "EmbededMaskQRV", false},
        {"clipboard", "Picture", "MakeHBITMAPQRV", false},
        {"screenshot", "", "ScreenshotQRV", true},
        {"resize picture", "Picture", "ScaleQRV", true},
        {"negative", "Picture", "InvertQRV", false},
        {"minimise", "window", "IsIconicQRV", false},
        {"sepia", "", "PictureSepiaQRV", true},
        {"rotate", "Picture", "RotateQRV", true},
        {"desktop wallpaper", "graphics", "PaintDesktopQRV", true},
    };
    auto hrefOf = [&](const Meaning &m) {
        for (const reference::SearchEntry &e : expected.search)
            if (e.owner == m.owner && e.name == m.name)
                return e.href;
        ADD_FAILURE() << "no entry " << m.owner << "." << m.name;
        return std::string();
    };
    // Queries, and the pages they are typed on: a member name, words in any order across
    // owner and declaration, a word in nothing, and the words above.
    std::vector<std::pair<std::string, std::string>> queries = {
        {"index.html", "rotate"},        {"index.html", "qrv as picture picture."}, {"index.html", "xyzzy"},
        {"QRVPicture.html", "minx"},     {"QRVCG.html", "cgrectqrv binary"},       {"QRVCocoa.html", "lasterror"},
        {"QRVHTML.html", "GoTo"},        {"QRVWindow.html", "box"},                {"QRVPicture.html", "blur"},
    };
    for (const Meaning &m : meanings)
        if (std::find(queries.begin(), queries.end(), std::make_pair(std::string("index.html"), std::string(m.query))) == queries.end())
            queries.emplace_back("index.html", m.query);
    std::vector<Probe> probes = {{"reference/index.html", {}}, {"gallery/index.html", {}}};
    for (const reference::DescribedPlugin &described : reference::DESCRIBED_PLUGINS)
        probes.push_back({"reference/" + reference::pageFile(described.name), {}});
    for (auto &[page, query] : queries)
        for (Probe &p : probes)
            if (p.page == "reference/" + page)
                p.queries.push_back(query);

    std::map<std::string, std::map<std::string, std::string>> rendered;
    std::map<std::string, size_t> previous;  // page and query -> members after the last character
    std::map<std::string, std::vector<std::string>> hits;  // page and query -> the hits under the box, best first
    std::map<std::string, std::string> opened;             // page and query -> what Enter opened
    for (const std::vector<std::string> &f : probe(probes)) {
        const std::string &kind = f[0];
        if (kind == "member") {
            ASSERT_EQ(f.size(), 5u);
            std::string page = f[1].substr(f[1].find('/') + 1);
            EXPECT_EQ(f[3], "1") << f[2] << " on " << page << " does not show";
            EXPECT_TRUE(rendered[page].emplace(f[2], f[4]).second) << f[2] << " shows twice on " << page;
        } else if (kind == "typed") {
            // Each character can only narrow the members shown.
            std::string query = f[2].substr(0, f[2].size() - 1);
            size_t count = std::stoul(f[3]);
            auto last = previous.find(f[1] + "\t" + query);
            if (last != previous.end()) {
                EXPECT_LE(count, last->second) << "typing " << f[2] << " on " << f[1];
            }
            previous[f[1] + "\t" + f[2]] = count;
        } else if (kind == "shows") {
            std::string page = f[1].substr(f[1].find('/') + 1);
            std::set<std::string> shownMembers;
            std::istringstream anchors(f.size() > 3 ? f[3] : "");
            for (std::string a; anchors >> a;)
                shownMembers.insert(a);
            EXPECT_EQ(shownMembers, matching(expected, page, f[2])) << "after typing \"" << f[2] << "\" on " << page;
        } else if (kind == "hits") {
            std::istringstream list(f.size() > 3 ? f[3] : "");
            std::vector<std::string> &h = hits[f[1].substr(f[1].find('/') + 1) + "\t" + f[2]];
            for (std::string href; list >> href;)
                h.push_back(href);
        } else if (kind == "opened") {
            opened[f[1].substr(f[1].find('/') + 1) + "\t" + f[2]] = f.size() > 3 ? f[3] : "";
        } else if (kind != "done") {
            ADD_FAILURE() << kind << " on " << f[1] << ": " << (f.size() > 2 ? f[2] : "");
        }
    }
    // Every registered member is on its plug-in's page and in the index, once, with the
    // declaration the plug-in registered; and nothing else is.
    EXPECT_EQ(rendered.size(), expected.members.size());
    for (auto &[page, members] : expected.members) {
        SCOPED_TRACE(page);
        EXPECT_EQ(rendered[page], members);
    }
    // The typing really narrowed: the member name matched some but not all, the nonsense
    // word none.
    EXPECT_FALSE(matching(expected, "index.html", "rotate").empty());
    EXPECT_LT(matching(expected, "index.html", "rotate").size(), 30u);
    EXPECT_TRUE(matching(expected, "index.html", "xyzzy").empty());
    // The box shows the best few hits as the user types, and Enter opens the first; a word
    // that finds nothing shows none and opens nothing.
    for (auto &[page, query] : queries) {
        const std::vector<std::string> &h = hits[page + "\t" + query];
        SCOPED_TRACE("typing \"" + query + "\" on " + page);
        EXPECT_LE(h.size(), 8u);
        EXPECT_EQ(opened[page + "\t" + query], h.empty() ? "" : h[0]);
        EXPECT_EQ(h.empty(), matching(expected, "index.html", query).empty() &&
                                 std::none_of(expected.search.begin(), expected.search.end(),
                                              [&](const reference::SearchEntry &e) { return finds(e, query); }));
    }
    for (const Meaning &m : meanings) {
        const std::vector<std::string> &h = hits[std::string("index.html\t") + m.query];
        std::string href = hrefOf(m);
        std::string shown;
        for (const std::string &x : h)
            shown += "\n  " + x;
        if (m.first)
            EXPECT_TRUE(!h.empty() && h[0] == href) << "\"" << m.query << "\" does not find " << href << " first; it shows:" << shown;
        else
            EXPECT_NE(std::find(h.begin(), h.end(), href), h.end()) << "\"" << m.query << "\" does not show " << href << "; it shows:" << shown;
    }
    // The gallery's pictures stand beside their members, and its cards link the members.
    std::string picturePage = test::fileBytes((dir_ / "reference" / "QRVPicture.html").string());
    EXPECT_NE(picturePage.find("src=\"../gallery/02-90.png\""), std::string::npos);
    std::string gallery = test::fileBytes((dir_ / "gallery" / "index.html").string());
    EXPECT_NE(gallery.find("href=\"../reference/QRVPicture.html#Picture.Rotate90QRV\""), std::string::npos);
}

}
}
