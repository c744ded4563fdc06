// qrvhost: the reference host on the command line.
#include "cli/cli.h"
#include "cli/standard_output.h"
#include "host/visible.h"

#include <iostream>
#include <string>

namespace qrv::cli {

namespace {

const char *USAGE =
    "usage: qrvhost COMMAND [ARGS]   (qrvhost COMMAND --help for more)\n"
    "\n"
    "commands:\n"
    "  vocabulary PLUGIN [--json] [--host-version V] [--without ENTRY[,ENTRY...]]\n"
    "      load PLUGIN and list what it registered\n"
    "  run SCRIPT --plugin PLUGIN [--plugin PLUGIN]... [--quiet-debug]\n"
    "      run a script of statements against the plug-ins\n"
    "  gallery OUTDIR [--image FILE] [--plugin PLUGIN] [--reference DIR] [--windows]\n"
    "      render every picture operation on a sample picture into OUTDIR/index.html\n"
    "  reference OUTDIR [--plugins DIR] [--source TREE] [--gallery DIR]\n"
    "      write the reference of every member of the six plug-ins into OUTDIR/index.html\n"
    "  call PLUGIN 'DECLARATION' [ARG...] [-o OUT.png] [--depth N] [--quiet-debug]\n"
    "      call one member with arguments from the command line\n"
    "  help\n"
    "      show this text\n"
    "  --version\n"
    "      show the version of qrvhost and the plug-ins it was built with\n"
    "\n"
    "exit status: 0 done, 1 the run failed (its output too: a write that did not get out),\n"
    "2 bad usage or input\n";

struct Command {
    const char *name;
    int (*run)(const Arguments &);
};

const Command COMMANDS[] = {
    {"vocabulary", vocabularyCommand},
    {"run", runCommand},
    {"gallery", galleryCommand},
    {"reference", referenceCommand},
    {"call", callCommand},
};

}

namespace {

// Runs the command line and answers the exit status; every message is one line (or the
// lines a message is made of), with what cannot be seen in it written out.
int runCommandLine(Arguments args)
{
    auto say = [](const std::string &message) { std::cerr << "qrvhost: " << qrv::visibleLines(message) << '\n'; };
    try {
        if (args.empty())
            throw UsageError{"no command given"};
        std::string command = args[0];
        args.erase(args.begin());
        if (command == "help" || command == "--help" || command == "-h") {
            std::cout << USAGE;
            return 0;
        }
        if (command == "--version") {
            std::cout << "qrvhost " << QRV_VERSION << '\n';
            return 0;
        }
        for (const Command &c : COMMANDS)
            if (command == c.name)
                return c.run(args);
        throw UsageError{"unknown command " + qrv::visible(command)};
    } catch (const UsageError &e) {
        say(e.message);
        if (e.hint)
            std::cerr << "try 'qrvhost help'\n";
        return 2;
    } catch (const RunFailure &e) {
        say(e.message);
        return 1;
    } catch (const qrv::WriteFailure &e) {
        say(e.what());
        return 1;
    } catch (const qrv::HostError &e) {
        say(e.what());
        return 2;
    } catch (const std::exception &e) {
        say(e.what());
        return 1;
    }
}

}

}

int main(int argc, char **argv)
{
    using namespace qrv::cli;
    checkStandardOutput();
    int status = runCommandLine(Arguments(argv + 1, argv + argc));
    // What was written to standard output is checked to its last byte; a run whose output
    // did not get out has failed, and says so once.
    if (!finishStandardOutput()) {
        tellStandardOutputFailure();
        if (status == 0)
            status = 1;
    }
    return status;
}
