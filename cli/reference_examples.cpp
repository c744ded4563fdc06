/*
 * Runs one script against a fresh Host with one plug-in loaded and gathers its output, pictures
 * and failures into an ExampleRun. The load and save callbacks given to runScript turn the
 * script's paths into files: reading goes by the checkout, saving by the caller's place.
 */
#include "cli/reference_examples.h"

#include "cli/cli.h"
#include "host/debug_output.h"
#include "host/pictures.h"
#include "host/script.h"
#include "host/visible.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace qrv::reference {

namespace {

namespace fs = std::filesystem;

// "out/left view.png" becomes "left_view.png", and a path that ends in a slash, with no file name,
// becomes "picture".
std::string fileName(const std::string &path)
{
    std::string name = fs::path(path).filename().string();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    return name.empty() ? "picture" : name;
}

}

ExampleRun runExample(const std::string &pluginFile, const std::string &script, const fs::path &checkout,
                      const std::string &prefix, const PicturePlace &place)
{
    ExampleRun run;
    std::ostringstream printed;
    try {
        Host host;
        host.load(pluginFile);
        // Made after the load, so what the plug-in sends while loading is not kept.
        DebugOutputWatch debugger([&](const std::string &text) { run.debugged += visible(text) + "\n"; });
        PictureFiles png = cli::pngFiles();
        ScriptSetup setup;
        setup.files.load = [&](Host &h, const std::string &path) {
            fs::path p(path);
            return png.load(h, (p.is_absolute() ? p : checkout / p).string());
        };
        setup.files.save = [&](Host &h, void *picture, const std::string &path) {
            SavedPicture saved;
            saved.name = path;
            saved.file = prefix + "-" + fileName(path);
            PictureState state = pictureState(h, picture);
            saved.width = state.width;
            saved.height = state.height;
            png.save(h, picture, place(saved.file));
            // a/left.png and b/left.png reduce to the same file name; only the later one stays
            // listed, at the end.
            auto same = std::find_if(run.saved.begin(), run.saved.end(), [&](const SavedPicture &s) { return s.file == saved.file; });
            if (same != run.saved.end())
                run.saved.erase(same);
            run.saved.push_back(saved);
        };
        std::istringstream in(script);
        runScript(host, in, printed, std::move(setup));
        // A script that ran to its end may still have left failures behind; they become one text,
        // joined with "; ".
        std::vector<std::string> problems = host.auditProblems();
        problems.insert(problems.end(), host.entryFailures().begin(), host.entryFailures().end());
        for (const std::string &p : problems)
            run.error += (run.error.empty() ? "" : "; ") + p;
    } catch (const ScriptError &e) {
        run.error = e.what();
    } catch (const std::exception &e) {
        run.error = e.what();
    }
    // Outside the try, so an example that stops halfway still shows what it printed.
    run.printed = printed.str();
    return run;
}

}
