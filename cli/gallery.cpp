// qrvhost gallery OUTDIR [--image FILE] [--plugin PLUGIN] [--windows]
//
// Runs every card script of examples/gallery/ on a sample picture (see cli/gallery.h),
// one PNG per picture a card saves, and writes a contact sheet (index.html) with each
// card's script, the declarations of the members it called, what it printed and the time
// the calls took. A card that fails is shown as failed and makes the exit status 1.
#include "cli/cli.h"
#include "cli/descriptions.h"
#include "cli/gallery.h"
#include "cli/output.h"
#include "cli/own_files.h"
#include "cli/reference_site.h"
#include "host/pictures.h"
#include "host/png.h"
#include "host/visible.h"
#include "host/vocabulary.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace qrv::cli {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char *GALLERY_USAGE =
    "usage: qrvhost gallery OUTDIR [--image FILE] [--plugin PLUGIN] [--reference DIR] [--windows]\n"
    "\n"
    "Renders every picture operation of the plug-in on a sample picture into OUTDIR:\n"
    "one PNG per result and index.html, a contact sheet of cards. Each card is a script\n"
    "of examples/gallery/ and shows the script, the members it called, what it printed\n"
    "and the time it took. Progress goes to standard error.\n"
    "\n"
    "  --image FILE     the sample picture (PNG; default samples/astronaut.png)\n"
    "  --plugin PLUGIN  the picture plug-in (default: QRVPicture beside qrvhost)\n"
    "  --reference DIR  where the reference (qrvhost reference) that the cards link to is\n"
    "                   written (default: OUTDIR/../reference)\n"
    "  --windows        also run the Windows build under Wine into OUTDIR/windows and show,\n"
    "                   beside every picture, whether its pixels are the same\n";

// How the page begins, by which an earlier gallery's page is known.
const char *const PAGE_START = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>QRVPicture gallery</title>";

// A picture an earlier gallery wrote, as its page names it: NN-caption.png, and the map
// of differing pixels it wrote beside the Windows build's pictures.
bool earlierPicture(const std::string &name)
{
    std::string file = name.rfind("windows/", 0) == 0 ? name.substr(8) : name;
    bool numbered = file.size() > 7 && std::isdigit(static_cast<unsigned char>(file[0])) &&
                    std::isdigit(static_cast<unsigned char>(file[1])) && file[2] == '-' &&
                    file.find('/') == std::string::npos && file.compare(file.size() - 4, 4, ".png") == 0;
    bool map = file.size() > 16 && file.compare(file.size() - 16, 16, "-differences.png") == 0;
    return numbered && (file == name || map);
}

// One card of the contact sheet: what its script printed and saved, and the members it
// called (plug-in members only, in the order of their first call).
struct Output {
    std::string file;
    std::string label;
    // the methods (not properties) the card called since its picture before this one
    std::vector<const Member *> members;
    std::string windows;     // with --windows: what the Windows build gave for the same file
    std::string difference;  // and where they differ, the map of differing pixels
};

struct Card {
    const GalleryScript *script = nullptr;
    std::vector<const Member *> members;
    std::vector<Output> outputs;
    std::string printed;
    std::string error;
    double milliseconds = 0;
};

// Saves the pictures of one card as NN-caption.png and keeps the time that takes apart
// from the time of the card.
struct CardFiles {
    Host &host;
    OwnFiles &own;
    Card &card;
    int index;
    double outsideTime = 0;
    std::vector<const Member *> called;  // methods called since the last picture saved

    // Set when a picture's file could not be written: what went wrong, and whether the
    // bytes failed to get out (exit 1) rather than the name being refused (exit 2).
    std::string failure;
    bool writeFailed = false;

    void save(const void *picture, const std::string &label)
    {
        auto start = Clock::now();
        std::string slug;
        for (char c : label)
            slug += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '-';
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%02d-", index);
        std::string file = prefix + slug + ".png";
        try {
            savePicture(host, picture, own.claim(file));
        } catch (const UsageError &e) {
            failure = e.message;
            throw;
        } catch (const HostError &e) {
            failure = e.what();
            writeFailed = dynamic_cast<const WriteFailure *>(&e) != nullptr;
            throw;
        }
        card.outputs.push_back({file, label, std::move(called), {}, {}});
        called.clear();
        outsideTime += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

// Runs one card's script, with `pic` and `mask` set and the drawing aids at hand.
void runCard(Host &host, Card &card, int index, OwnFiles &own, int32_t width, int32_t height, const std::vector<uint32_t> &sample)
{
    CardFiles files{host, own, card, index, 0, {}, {}, false};
    ScriptSetup setup;
    setup.files.load = [](Host &, const std::string &path) -> Ref { throw HostError("the gallery loads no file: " + path); };
    setup.files.save = [&](Host &, void *picture, const std::string &label) { files.save(picture, label); };
    setup.functions = galleryAids();
    setup.variables = galleryVariables(host, width, height, sample);
    host.onCall = [&card, &files](const Member &m) {
        if (std::find(card.members.begin(), card.members.end(), &m) == card.members.end())
            card.members.push_back(&m);
        // The pictures a member helped to make, for the reference; properties only hand
        // values in and out.
        if (m.kind != Member::Property && std::find(files.called.begin(), files.called.end(), &m) == files.called.end())
            files.called.push_back(&m);
    };
    auto start = Clock::now();
    try {
        std::istringstream script(card.script->text);
        std::ostringstream printed;
        try {
            runScript(host, script, printed, std::move(setup));
        } catch (...) {
            card.printed += printed.str();
            throw;
        }
        card.printed += printed.str();
    } catch (const ScriptError &e) {
        card.error = e.what();
    } catch (const UsageError &) {
        host.onCall = nullptr;
        throw;
    } catch (const std::exception &e) {
        card.error = e.what();
    } catch (const RunFailure &e) {
        card.error = e.message;
    }
    host.onCall = nullptr;
    // A picture that could not be written stops the gallery: the next would fail the same way.
    if (!files.failure.empty()) {
        if (files.writeFailed)
            throw RunFailure{files.failure};
        throw inputError(files.failure);
    }
    card.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count() - files.outsideTime;
}

// The script as the card shows it: without its title line.
std::string shownScript(const GalleryScript &s)
{
    size_t end = s.text.find('\n');
    return end == std::string::npos ? std::string() : s.text.substr(end + 1);
}


std::string cardAnchor(size_t index) { return "card-" + std::to_string(index + 1); }

// The gallery's pictures and the members that made each, for the reference's entries.
void writePictureList(OwnFiles &own, const std::vector<Card> &cards)
{
    std::string list = "# The pictures of this gallery and the methods each card called for them, for qrvhost reference.\n";
    for (size_t i = 0; i < cards.size(); ++i)
        for (const Output &o : cards[i].outputs)
            for (const Member *m : o.members)
                list += reference::galleryPictureLine(o.file, cardAnchor(i), cards[i].script->title, o.label, *m);
    writeOutput(own.claim(reference::GALLERY_PICTURES), list);
}

// `toReference` is the reference's folder as the page links it, relative to the gallery's,
// and `plugin` the page of the plug-in's members in it.
void writePage(OwnFiles &own, const std::string &imageName, const std::vector<Card> &cards, const std::string &toReference,
               const std::string &plugin)
{
    std::ostringstream page;
    page << PAGE_START << "\n"
            "<style>body{font-family:sans-serif;margin:1.5em;background:#f4f4f4}"
            ".card{background:#fff;margin:0 0 1.5em;padding:1em;border-radius:6px}"
            "h2{margin:0 0 .4em;font-size:1.2em}code,pre{font-size:.85em}pre{background:#eee;padding:.5em;overflow:auto}"
            "figure{display:inline-block;margin:.4em;vertical-align:top}figure img{max-width:360px;max-height:360px;border:1px solid #ccc}"
            ".failed{color:#b00;font-weight:bold}.time{color:#555}</style></head><body>\n"
            "<h1>QRVPicture gallery</h1>\n<p>Sample picture: "
         << reference::htmlText(imageName) << ". Each card shows the members called, the script that called them "
                              "(examples/gallery/), the time the calls took (saving excluded) and every picture they gave. "
                              "Each member links its entry in the <a href=\""
         << reference::htmlText(toReference) << "index.html\">reference</a>.</p>\n";
    for (size_t i = 0; i < cards.size(); ++i) {
        const Card &c = cards[i];
        page << "<div class=\"card\" id=\"" << cardAnchor(i) << "\"><h2>" << reference::htmlText(c.script->title) << "</h2>\n";
        for (const Member *m : c.members)
            page << "<div><a href=\"" << reference::htmlText(toReference + plugin + "#" + reference::memberAnchor(*m))
                 << "\"><code>" << reference::htmlText(m->declaration) << "</code></a></div>\n";
        page << "<pre>" << reference::htmlText(shownScript(*c.script)) << "</pre>\n";
        page << "<div class=\"time\">" << std::fixed;
        page.precision(2);
        page << c.milliseconds << " ms</div>\n";
        if (!c.printed.empty())
            page << "<pre>" << reference::htmlText(c.printed) << "</pre>\n";
        if (!c.error.empty())
            page << "<div class=\"failed\">failed: " << reference::htmlText(c.error) << "</div>\n";
        for (const Output &o : c.outputs) {
            page << "<figure><img src=\"" << reference::htmlText(o.file) << "\" alt=\"" << reference::htmlText(o.label) << "\"><figcaption>" << reference::htmlText(o.label)
                 << "</figcaption></figure>\n";
            if (!o.windows.empty()) {
                page << "<figure><img src=\"windows/" << reference::htmlText(o.file) << "\" alt=\"" << reference::htmlText(o.label) << " (Windows)\"><figcaption"
                     << (o.windows == "identical" ? "" : " class=\"failed\"") << ">Windows: " << reference::htmlText(o.windows) << "</figcaption></figure>\n";
            }
            if (!o.difference.empty())
                page << "<figure><img src=\"" << reference::htmlText(o.difference) << "\" alt=\"differing pixels\"><figcaption>differing pixels in red"
                     << "</figcaption></figure>\n";
        }
        page << "</div>\n";
    }
    page << "</body></html>\n";
    writeOutput(own.claim("index.html"), page.str());
}

std::string defaultImage() { return (sourceTree() / "samples" / "astronaut.png").string(); }

// Runs the same gallery with the Windows build under Wine into OUTDIR/windows and notes,
// for every picture, whether the Windows build gave the same pixels.
void compareWithWindows(Host &host, OwnFiles &own, const std::string &image, std::vector<Card> &cards)
{
    const fs::path &outdir = own.folder();
    fs::path root = sourceTree();
    fs::path exe = root / "build" / "windows" / "bin" / "qrvhost.exe";
    fs::path dll = root / "build" / "windows" / "plugins" / "QRVPicture.dll";
    if (!fs::exists(exe) || !fs::exists(dll))
        throw UsageError{"--windows needs the Windows build (scripts/build windows): no " + exe.string()};
    fs::path windows = fs::absolute(outdir) / "windows";
    auto quote = [](const std::string &s) {
        std::string q = "'";
        for (char c : s)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    std::string command = quote((root / "scripts" / "wine-run").string()) + " " + quote(exe.string()) + " gallery " +
                          quote(windows.string()) + " --image " + quote(fs::absolute(image).string()) + " --plugin " +
                          quote(dll.string()) + " >/dev/null";
    std::cerr << "the same under Wine: " << command << std::endl;
    int status = std::system(command.c_str());
    if (status != 0)
        std::cerr << "    the Windows gallery did not finish cleanly (status " << status << ")\n";
    for (Card &card : cards)
        for (Output &o : card.outputs) {
            std::string error;
            fs::path other = windows / o.file;
            if (!fs::exists(other)) {
                o.windows = "missing from the Windows run";
                continue;
            }
            Ref a = loadPng(host, (outdir / o.file).string(), 32, error);
            Ref b = loadPng(host, other.string(), 32, error);
            if (!a || !b) {
                o.windows = "unreadable: " + error;
                continue;
            }
            PictureState sa = pictureState(host, a.get()), sb = pictureState(host, b.get());
            if (sa.width != sb.width || sa.height != sb.height) {
                o.windows = "differs in size";
                continue;
            }
            std::vector<uint32_t> wa = pictureWords(host, a.get()), wb = pictureWords(host, b.get());
            // Which pixels differ: red on a faded copy of the Linux result.
            std::vector<uint32_t> marked(wa.size());
            size_t differing = 0;
            for (size_t i = 0; i < wa.size(); ++i) {
                bool same = (wa[i] & 0xFFFFFF) == (wb[i] & 0xFFFFFF);
                differing += !same;
                marked[i] = same ? (wa[i] >> 2 & 0x3F3F3F) + 0xA0A0A0 : 0xFF0000;
            }
            if (!differing) {
                o.windows = "identical";
                continue;
            }
            o.windows = std::to_string(differing) + " pixels differ";
            o.difference = "windows/" + fs::path(o.file).stem().string() + "-differences.png";
            Ref map = makePicture(host, sa.width, sa.height, marked);
            savePicture(host, map.get(), own.claim(o.difference));
        }
}

}

int galleryCommand(const Arguments &args)
{
    if (wantsHelp(args)) {
        std::cout << GALLERY_USAGE;
        return 0;
    }
    std::string image, plugin, referenceDir;
    bool windows = false;
    std::string outdir = readFolderCommand(args,
                                           {{"--windows", nullptr, "", &windows},
                                            {"--image", &image, "a file"},
                                            {"--plugin", &plugin, "a file"},
                                            {"--reference", &referenceDir, "a folder"}},
                                           "gallery");
    if (image.empty())
        image = defaultImage();
    if (plugin.empty())
        plugin = pluginFile("QRVPicture");

    Host host;
    std::string error;
    std::vector<uint32_t> sampleWords;
    int32_t width = 0, height = 0;
    {
        Ref sample = loadPng(host, image, 32, error);
        if (!sample)
            throw inputError(error);
        PictureState state = pictureState(host, sample.get());
        width = state.width;
        height = state.height;
        sampleWords = pictureWords(host, sample.get());
    }
    Plugin &loaded = host.load(plugin);
    bool pictureMembers = false;
    for (const auto &r : loaded.records)
        pictureMembers = pictureMembers || (r->kind == Record::Extension && equalsIgnoringCase(r->name, "picture"));
    if (!pictureMembers)
        throw inputError(visible(plugin) + " registers no members of Picture: the gallery shows picture operations");
    std::vector<GalleryScript> scripts = galleryScripts((sourceTree() / "examples" / "gallery").string());

    // What an earlier gallery wrote here goes, and only that, so that the folder holds what
    // this page shows beside whatever else the user keeps there.
    OwnFiles own(fs::path(outdir), "gallery",
                 namesOfEarlierPage(fs::path(outdir), "index.html", PAGE_START, {reference::GALLERY_PICTURES}, earlierPicture));

    std::vector<Card> cards;
    int failures = 0;
    for (const GalleryScript &script : scripts) {
        Card card;
        card.script = &script;
        int index = static_cast<int>(cards.size() + 1);
        std::cerr << "[" << index << "/" << scripts.size() << "] " << script.title << std::endl;
        runCard(host, card, index, own, width, height, sampleWords);
        for (const std::string &v : host.violations())
            card.error += (card.error.empty() ? "" : "; ") + v;
        if (!card.error.empty()) {
            ++failures;
            std::cerr << "    failed: " << card.error << '\n';
        }
        cards.push_back(std::move(card));
        if (!host.violations().empty())
            break;   // a plug-in that broke the contract is not called again
    }
    if (windows)
        compareWithWindows(host, own, image, cards);
    // The cards link the reference, which sits beside the gallery unless told otherwise.
    fs::path out = fs::absolute(outdir).lexically_normal();
    if (out.filename().empty())
        out = out.parent_path();
    fs::path referenceFolder = referenceDir.empty() ? out.parent_path() / "reference" : fs::absolute(referenceDir);
    std::string toReference = fs::relative(referenceFolder, out).generic_string() + "/";
    writePictureList(own, cards);
    writePage(own, fs::path(image).filename().string(), cards, toReference, reference::pageFile(reference::pluginName(loaded)));
    std::cout << (fs::path(outdir) / "index.html").string() << '\n';
    if (failures)
        throw RunFailure{std::to_string(failures) + " of " + std::to_string(cards.size()) + " cards failed; see the page"};
    return 0;
}

}
