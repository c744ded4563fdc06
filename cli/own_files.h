// The files a subcommand writes into an output folder the user names (the gallery's, the
// reference's), and the record of them it keeps there, so that a later run removes or
// replaces only what an earlier run of the same subcommand wrote: never a file of the
// user's, never a link and never a folder.
//
// The record is RECORD_NAME in the folder: a first line naming the subcommand, then one
// name a line, relative to the folder. A name is recorded before its file is written, so
// a run that is stopped half-way leaves no file that the next run does not know.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace qrv::cli {

inline constexpr const char *RECORD_NAME = ".qrvhost-files";

class OwnFiles {
public:
    // Takes `folder` (made when missing) for the subcommand `command` ("gallery"): removes
    // the regular files that the record of an earlier run names (for a folder written
    // before records were kept, the files in `earlier`, which the caller reads from the
    // earlier run's page), and starts a new record. Refuses with one line (exit 2) a
    // folder that cannot be made or written, a record that is not one, and the record of
    // another subcommand.
    OwnFiles(const std::filesystem::path &folder, const std::string &command, const std::vector<std::string> &earlier);

    // The path of `name` in the folder, recorded as this run's. Refuses (exit 2) a name
    // that something not written by this subcommand holds: a file of the user's, a link, a
    // folder, or a folder on the way that is a link.
    std::string claim(const std::string &name);

    const std::filesystem::path &folder() const { return folder_; }

private:
    void writeRecord();

    std::filesystem::path folder_;
    std::string command_;
    std::vector<std::string> claimed_;
    std::set<std::string> known_;
};

// The names a run wrote before records were kept, read from its page: nothing when
// `page` (in `folder`) does not begin with `pageStart`, else the page and `alsoWritten`
// and every file of the folder that the page's src="..." and href="..." attributes name
// and `ours` accepts.
std::vector<std::string> namesOfEarlierPage(const std::filesystem::path &folder, const std::string &page, const std::string &pageStart,
                                            const std::vector<std::string> &alsoWritten, bool (*ours)(const std::string &name));

}
