// qrvhost reference OUTDIR [--plugins DIR] [--source TREE] [--gallery DIR]
//
// Writes the programmer's reference of the six plug-ins: the declarations as each plug-in
// registers them with a current host (and which of them only hosts from 3.5 on get), the
// descriptions kept beside each plug-in's code, what each example printed and saved when
// it was run, and the gallery's pictures beside the members that make them. Members and
// descriptions that do not match, and examples that do not run, are listed, and make the
// exit status 1; the pages are written all the same.
#include "cli/cli.h"
#include "cli/descriptions.h"
#include "cli/own_files.h"
#include "host/visible.h"
#include "cli/reference_site.h"

#include <filesystem>
#include <iostream>
#include <map>

namespace qrv::cli {

namespace {

namespace fs = std::filesystem;

const char *REFERENCE_USAGE =
    "usage: qrvhost reference OUTDIR [--plugins DIR] [--source TREE] [--gallery DIR]\n"
    "\n"
    "Writes the reference of every member of the six plug-ins into OUTDIR: index.html, a\n"
    "page per plug-in, a style sheet, the search box's script and index, and the pictures\n"
    "the examples saved (example-*.png). The declarations come from the plug-ins\n"
    "themselves, the descriptions from each plug-in's reference.txt, what each example\n"
    "prints, sends to the debugger and saves from running it (from the top of the source\n"
    "tree, as qrvhost run would), and the pictures beside the members from the gallery.\n"
    "\n"
    "  --plugins DIR   the built plug-ins (default: the plugins folder beside qrvhost)\n"
    "  --source TREE   the source tree that holds the descriptions and the samples the\n"
    "                  examples read (default: the tree qrvhost was built from)\n"
    "  --gallery DIR   the gallery whose pictures the entries show (default: OUTDIR/../gallery\n"
    "                  when it holds one)\n";

#ifdef _WIN32
const char *PLUGIN_SUFFIX = ".dll";
#else
const char *PLUGIN_SUFFIX = ".so";
#endif

bool nothingElse(const std::string &) { return false; }

// The keys of everything `plugin` registered: its records and its members.
std::set<std::string> registeredKeys(const Plugin &plugin)
{
    std::set<std::string> keys;
    for (const Registration &reg : plugin.order) {
        if (reg.global) {
            keys.insert(reference::memberKey(*reg.global));
            continue;
        }
        keys.insert(reference::memberKey(reference::subjectKindOf(*reg.record), "", reg.record->name));
        for (const Member &m : reg.record->members)
            keys.insert(reference::memberKey(m));
    }
    return keys;
}

}

int referenceCommand(const Arguments &args)
{
    if (wantsHelp(args)) {
        std::cout << REFERENCE_USAGE;
        return 0;
    }
    std::string plugins, source, gallery;
    std::string outdir = readFolderCommand(
        args, {{"--plugins", &plugins, "a folder"}, {"--source", &source, "a folder"}, {"--gallery", &gallery, "a folder"}},
        "reference");
    fs::path pluginDir = plugins.empty() ? pluginFolder() : fs::path(plugins);
    fs::path sourceDir = source.empty() ? sourceTree() : fs::path(source);

    std::vector<std::string> files;
    std::vector<reference::Descriptions> descriptions;
    for (const reference::DescribedPlugin &described : reference::DESCRIBED_PLUGINS) {
        fs::path file = pluginDir / (std::string(described.name) + PLUGIN_SUFFIX);
        if (!fs::is_regular_file(file))
            throw inputError("no plug-in " + visible(file.string()) + " (build it first, or give --plugins)");
        files.push_back(file.string());
        try {
            descriptions.push_back(reference::readDescriptions(reference::descriptionPath(sourceDir.string(), described)));
        } catch (const reference::DescriptionError &e) {
            throw inputError(e.what());
        }
    }

    // What hosts before 3.5 are not given, from a load as such a host.
    std::vector<std::set<std::string>> old;
    {
        HostSettings settings;
        settings.version = 3.4;
        Host host(settings);
        for (const std::string &file : files)
            old.push_back(registeredKeys(host.load(file)));
    }

    // The gallery beside the reference, when one has been rendered there.
    fs::path out = fs::absolute(outdir).lexically_normal();
    if (out.filename().empty())
        out = out.parent_path();  // "out/reference/" names the same folder as "out/reference"
    reference::Site site;
    fs::path galleryDir = gallery.empty() ? out.parent_path() / "gallery" : fs::path(gallery);
    if (!reference::readGallery(site, galleryDir, out) && !gallery.empty())
        throw inputError("no gallery in " + visible(gallery) + " (qrvhost gallery writes one)");

    // What an earlier reference wrote here goes, and only that; this run's files are
    // recorded as they are written.
    std::vector<std::string> pluginNames;
    for (const reference::DescribedPlugin &described : reference::DESCRIBED_PLUGINS)
        pluginNames.push_back(described.name);
    std::vector<std::string> written = reference::siteFiles(pluginNames);
    OwnFiles own(fs::path(outdir), "reference",
                 namesOfEarlierPage(fs::path(outdir), "index.html", reference::indexPageStart(), written, nothingElse));

    // Every example, run as a reader runs it: in a host of its own, from the top of the
    // source tree. The pictures they save go beside the pages.
    auto place = [&](const std::string &file) { return own.claim(file); };
    size_t problems = 0;
    std::vector<std::map<int, reference::ExampleRun>> runs(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        for (const reference::Entry &e : descriptions[i].entries)
            if (const reference::Row *example = e.row("example")) {
                std::string prefix = reference::EXAMPLE_PICTURE + std::string(reference::DESCRIBED_PLUGINS[i].name) + "-" +
                                     std::to_string(example->line);
                reference::ExampleRun run = reference::runExample(files[i], example->text, sourceDir, prefix, place);
                if (!run.error.empty()) {
                    std::cerr << "qrvhost: " << visible(descriptions[i].file) << ":" << example->line
                              << ": the example does not run: " << visible(run.error) << '\n';
                    ++problems;
                }
                runs[i].emplace(example->line, std::move(run));
            }

    Host host;
    for (size_t i = 0; i < files.size(); ++i) {
        reference::PluginPage page;
        page.plugin = &host.load(files[i]);
        page.descriptions = std::move(descriptions[i]);
        page.examples = std::move(runs[i]);
        for (const std::string &problem : reference::checkDescriptions(*page.plugin, page.descriptions)) {
            std::cerr << "qrvhost: " << visible(problem) << '\n';
            ++problems;
        }
        for (const std::string &key : registeredKeys(*page.plugin))
            if (!old[i].count(key))
                page.fromHost35.insert(key);
        site.pages.push_back(std::move(page));
    }

    for (const std::string &file : written)
        own.claim(file);
    reference::writeSite(site, out);
    bool failed = tellEntryFailures(host);
    for (const std::string &v : host.violations())
        std::cerr << "qrvhost: " << visible(v) << '\n';
    std::cout << (fs::path(outdir) / "index.html").string() << '\n';
    if (problems)
        throw RunFailure{std::to_string(problems) + " problems: descriptions that do not match what the plug-ins register, "
                                                    "or examples that do not run"};
    return failed || !host.violations().empty() ? 1 : 0;
}

}
