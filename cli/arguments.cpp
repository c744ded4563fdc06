// What the subcommands share in reading their command lines and telling what went wrong.
#include "cli/cli.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace qrv::cli {

bool wantsHelp(const Arguments &args)
{
    for (const std::string &a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

const std::string &optionValue(const Arguments &args, size_t &i, bool &seen, const std::string &needs)
{
    const std::string &option = args[i];
    if (seen)
        throw UsageError{option + " is given more than once"};
    if (i + 1 >= args.size())
        throw UsageError{option + " needs " + needs};
    seen = true;
    return args[++i];
}

std::string readFolderCommand(const Arguments &args, const std::vector<FolderOption> &options, const std::string &command)
{
    std::vector<char> seen(options.size(), 0);
    std::string outdir;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        size_t o = 0;
        while (o < options.size() && a != options[o].name)
            ++o;
        if (o < options.size() && options[o].value) {
            bool given = seen[o];
            *options[o].value = optionValue(args, i, given, options[o].needs);
            seen[o] = given;
        } else if (o < options.size()) {
            *options[o].on = true;
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError{"unknown option " + a};
        } else if (outdir.empty()) {
            outdir = a;
        } else {
            throw UsageError{"more than one output folder given"};
        }
    }
    if (outdir.empty())
        throw UsageError{command + " needs an OUTDIR"};
    return outdir;
}

bool tellEntryFailures(const Host &host)
{
    for (const std::string &f : host.entryFailures())
        std::cerr << "qrvhost: the host failed inside " << f << "; the plug-in was given the failure answer\n";
    return !host.entryFailures().empty();
}

bool parseNumber(const std::string &text, double &value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    if (!end || *end != 0)
        return false;
    // strtod answers a number too large for a double with infinity; only the words inf
    // and infinity mean that. (A number too small for a double is taken as the nearest.)
    return !(errno == ERANGE && std::isinf(value));
}

}
