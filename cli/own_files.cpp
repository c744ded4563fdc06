/*
 * Keeps a record of the files written into an output folder and clears those of an earlier run.
 * The constructor checks the folder, takes the names from the old record or, when there is none,
 * from the caller, deletes the regular files among them and starts a fresh record. After that,
 * claim has to be asked for a path before its file is written, and it saves the record with the
 * name added. Both put names through plainName and foldersOnTheWayAreReal, which keep them inside
 * the folder.
 */
#include "cli/own_files.h"

#include "cli/cli.h"
#include "cli/output.h"
#include "host/visible.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace qrv::cli {

namespace fs = std::filesystem;

namespace {

// The constructor compares the whole line and, separately, its beginning, so a change of wording
// makes it refuse folders whose records were written before the change.
std::string recordHeader(const std::string &command)
{
    return "# the files qrvhost " + command + " wrote here; its next run here removes them and nothing else";
}

// A name a record may hold: relative, made of plain names (no "." or ".."), without
// a line end.
bool plainName(const std::string &name)
{
    // NUL needs a search of its own, as the character list is a C string and ends at one. Of the
    // names that go on, pics/a.png passes, while ../a.png and pics/ fail, the latter because its
    // last part is empty.
    if (name.empty() || name.find_first_of("\\\n\r") != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    fs::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory())
        return false;
    for (const fs::path &part : p)
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

// True when every folder on the way from `folder` to `name` is a folder of its own, not a
// link to one elsewhere.
bool foldersOnTheWayAreReal(const fs::path &folder, const std::string &name)
{
    // For a/b/c.png this checks a and a/b, not the file; a bare name has no folder to check and
    // passes. A missing folder gives false.
    fs::path at = folder;
    fs::path parent = fs::path(name).parent_path();
    for (const fs::path &part : parent) {
        at /= part;
        std::error_code ec;
        fs::file_status s = fs::symlink_status(at, ec);
        if (ec || !fs::is_directory(s))
            return false;
    }
    return true;
}

}

OwnFiles::OwnFiles(const fs::path &folder, const std::string &command, const std::vector<std::string> &earlier)
    : folder_(folder), command_(command)
{
    checkFileName(folder.string());
    const std::string shown = visible(folder.string());
    std::error_code ec;
    fs::file_status status = fs::status(folder, ec);
    if (fs::exists(status) && !fs::is_directory(status))
        throw inputError("cannot make the output folder " + shown + ": a file of that name is there");
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
        throw inputError("cannot make the output folder " + shown + (ec ? ": " + ec.message() : std::string()));

    // What an earlier run here wrote: its record, or for a folder from before records, its page.
    std::vector<std::string> names = earlier;
    fs::path record = folder / RECORD_NAME;
    fs::file_status recordStatus = fs::symlink_status(record, ec);
    // A missing record may also come back as an error, and only means that none was kept here.
    // After any other error it is unknown what the record says, so nothing is deleted.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw inputError("cannot read the output folder " + shown + ": " + ec.message());
    if (fs::exists(recordStatus)) {
        std::ifstream in(record, std::ios::binary);
        std::string first;
        if (!fs::is_regular_file(recordStatus) || !in || !std::getline(in, first) || first.rfind("# the files qrvhost ", 0) != 0)
            throw inputError(visible(record.string()) + " is no record of qrvhost's: the output folder is not left as qrvhost wrote it");
        if (first != recordHeader(command))
            throw inputError("the output folder " + shown + " holds what another qrvhost subcommand wrote; give " + command +
                             " a folder of its own");
        // A record outweighs the caller's list, even when it names nothing.
        names.clear();
        for (std::string line; std::getline(in, line);)
            names.push_back(line);
    }
    for (const std::string &name : names) {
        if (!plainName(name) || !foldersOnTheWayAreReal(folder, name))
            continue;
        fs::path file = folder / name;
        // symlink_status does not follow a link, so one that has taken the place of a recorded
        // file is left alone.
        if (fs::is_regular_file(fs::symlink_status(file, ec)))
            fs::remove(file, ec);
    }
    // Only now, after the deletions: a run stopped during them leaves the old record, and the next
    // run can finish the work.
    writeRecord();
}

std::string OwnFiles::claim(const std::string &name)
{
    const std::string path = (folder_ / name).string();
    // A name claimed before may already have its file, which the check below would take for a
    // foreign one.
    if (known_.count(name))
        return path;
    std::error_code ec;
    fs::file_status s = fs::symlink_status(folder_ / name, ec);
    if (!plainName(name) || !foldersOnTheWayAreReal(folder_, name) || fs::exists(s))
        throw inputError("cannot write " + visible(path) + ": " +
                         (fs::is_symlink(s) ? "a link" : fs::is_directory(s) ? "a folder" : "a file") +
                         " that qrvhost " + command_ + " did not write is there, and it replaces nothing else");
    claimed_.push_back(name);
    known_.insert(name);
    writeRecord();
    return path;
}

void OwnFiles::writeRecord()
{
    std::string text = recordHeader(command_) + "\n";
    for (const std::string &name : claimed_)
        text += name + "\n";
    writeOutput((folder_ / RECORD_NAME).string(), text);
}

std::vector<std::string> namesOfEarlierPage(const fs::path &folder, const std::string &page, const std::string &pageStart,
                                            const std::vector<std::string> &alsoWritten, bool (*ours)(const std::string &name))
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(folder / page, ec)))
        return {};
    std::ifstream in(folder / page, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    if (text.compare(0, pageStart.size(), pageStart) != 0)
        return {};
    std::vector<std::string> names = alsoWritten;
    names.push_back(page);
    for (const char *attribute : {"src=\"", "href=\""})
        for (size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at)) {
            at += std::strlen(attribute);
            size_t end = text.find('"', at);
            if (end == std::string::npos)
                break;
            std::string name = text.substr(at, end - at);
            // A name may get in twice; the constructor finds its file gone the second time and
            // passes over it.
            if (ours(name))
                names.push_back(name);
        }
    return names;
}

}
