// qrvhost: the reference host on the command line.
#include "host/host.h"
#include "host/vocabulary.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *USAGE =
    "usage: qrvhost COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  vocabulary PLUGIN [--host-version V] [--without ENTRY[,ENTRY...]]\n"
    "      load PLUGIN and list what it registered, one tab-separated line each\n"
    "  help\n"
    "      show this text\n";

struct UsageError {
    std::string message;
};

bool parseDouble(const std::string &text, double &value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end && *end == 0;
}

void splitInto(const std::string &list, std::set<std::string> &out)
{
    std::stringstream s(list);
    std::string item;
    while (std::getline(s, item, ','))
        if (!item.empty())
            out.insert(item);
}

int vocabulary(const std::vector<std::string> &args)
{
    qrv::HostSettings settings;
    std::string plugin;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--host-version") {
            double v;
            if (i + 1 >= args.size() || !parseDouble(args[i + 1], v))
                throw UsageError{"--host-version needs a number"};
            settings.version = v;
            ++i;
        } else if (a == "--without") {
            if (i + 1 >= args.size())
                throw UsageError{"--without needs a list of entry points"};
            splitInto(args[++i], settings.missing);
        } else if (a == "--help" || a == "-h") {
            std::cout << "usage: qrvhost vocabulary PLUGIN [--host-version V] [--without ENTRY[,ENTRY...]]\n";
            return 0;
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
    qrv::Host host(settings);
    qrv::Plugin &p = host.load(plugin);
    writeVocabulary(std::cout, p);
    for (auto &v : host.violations())
        std::cerr << "qrvhost: " << plugin << ": " << v << '\n';
    return host.violations().empty() ? 0 : 1;
}

}

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty())
            throw UsageError{"no command given"};
        std::string command = args[0];
        args.erase(args.begin());
        if (command == "help" || command == "--help" || command == "-h") {
            std::cout << USAGE;
            return 0;
        }
        if (command == "vocabulary")
            return vocabulary(args);
        throw UsageError{"unknown command " + command};
    } catch (const UsageError &e) {
        std::cerr << "qrvhost: " << e.message << "\n" << "try 'qrvhost help'\n";
        return 2;
    } catch (const qrv::HostError &e) {
        std::cerr << "qrvhost: " << e.what() << '\n';
        return 2;
    } catch (const std::exception &e) {
        std::cerr << "qrvhost: " << e.what() << '\n';
        return 1;
    }
}
