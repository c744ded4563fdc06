// qrvhost vocabulary PLUGIN [--json] [--host-version V] [--without ENTRY,...]
#include "cli/cli.h"
#include "host/visible.h"
#include "host/vocabulary.h"

#include <iostream>
#include <set>
#include <sstream>

namespace qrv::cli {

namespace {

const char *VOCABULARY_USAGE =
    "usage: qrvhost vocabulary PLUGIN [--json] [--host-version V] [--without ENTRY[,ENTRY...]]\n"
    "\n"
    "Loads PLUGIN and prints what it registered, in registration order, one line each,\n"
    "tab-separated:\n"
    "  class NAME SUPER SIZE | extension NAME | control NAME SIZE\n"
    "  property|method|event OWNER DECLARATION [setter]\n"
    "  global - DECLARATION\n"
    "\n"
    "  --json             one JSON document instead\n"
    "  --host-version V   the host version the plug-in is told (default 2012)\n"
    "  --without LIST     entry points the host does not offer, comma-separated\n";

// The entry points of a comma-separated list; each must be one the host answers.
void addEntries(const std::string &list, std::set<std::string> &out)
{
    std::stringstream s(list);
    std::string item;
    while (std::getline(s, item, ',')) {
        if (item.empty())
            continue;
        if (!Host::entryTable().count(item))
            throw UsageError{"--without: the host has no entry point " + item};
        out.insert(item);
    }
}

}

int vocabularyCommand(const Arguments &args)
{
    if (wantsHelp(args)) {
        std::cout << VOCABULARY_USAGE;
        return 0;
    }
    HostSettings settings;
    std::string plugin;
    bool json = false;
    bool versionSeen = false, withoutSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--host-version") {
            double v;
            if (!parseNumber(optionValue(args, i, versionSeen, "a number"), v))
                throw UsageError{"--host-version needs a number, not '" + args[i] + "'"};
            settings.version = v;
        } else if (a == "--without") {
            addEntries(optionValue(args, i, withoutSeen, "a list of entry points"), settings.missing);
        } else if (a == "--json") {
            json = true;
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError{"unknown option " + a};
        } else if (plugin.empty()) {
            plugin = a;
        } else {
            throw UsageError{"more than one plug-in given"};
        }
    }
    if (plugin.empty())
        throw UsageError{"vocabulary needs a PLUGIN"};
    Host host(settings);
    Plugin &p = host.load(plugin);
    if (json)
        writeVocabularyJson(std::cout, p);
    else
        writeVocabulary(std::cout, p);
    for (auto &v : host.violations())
        std::cerr << "qrvhost: " << visible(plugin) << ": " << visible(v) << '\n';
    return host.violations().empty() ? 0 : 1;
}

}
