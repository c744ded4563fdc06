// The files the user names for output: pictures (-o, SavePicture, the gallery's), string
// results (-o) and the gallery's page.
//
// A regular file or a new name is written atomically: the bytes go to a temporary file in
// the same folder, renamed onto the name once complete, so that no reader ever sees half
// a file and a run that fails leaves whatever was there (a file it replaces keeps its
// permissions). A symbolic link is followed to the file it names, which is written the
// same way, and stays a link. A device or a FIFO (the null device, /dev/stdout, a named
// pipe) cannot be replaced atomically and is not meant to be: it is opened and written
// directly. A folder is refused.
//
// The temporary has a short name of its own (.qrvhost-PID-N.tmp), so that every name the
// user may give works; it goes when the write fails, when the OutputFile goes without
// being committed, and when SIGINT, SIGTERM or SIGHUP ends the run. Errors name the
// user's file, never the temporary: a name that cannot be written at all (a folder, a
// missing or read-only folder, a NUL in the name) is a HostError, bytes that did not get
// out to the end (a full disk, an error of the device), through the last close and
// rename, a WriteFailure.
#pragma once

#include <cstddef>
#include <string>

namespace qrv::cli {

class OutputFile {
public:
    explicit OutputFile(const std::string &path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    void write(const void *bytes, size_t size);
    // Puts the written bytes in place: renames the temporary onto the file.
    void commit();

private:
    [[noreturn]] void refuse(const std::string &why);  // the name cannot be written
    [[noreturn]] void fail(const std::string &why);    // the bytes did not get out
    void discard();

    std::string path_;       // as the user gave it
    std::string target_;     // the file written, after following links
    std::string temporary_;  // empty when writing directly
    int fd_ = -1;            // POSIX
    void *handle_ = nullptr; // Windows: a HANDLE
    bool keepMode_ = false;
    unsigned mode_ = 0;
};

// The whole of `bytes` into `path`, by the rules above.
void writeOutput(const std::string &path, const std::string &bytes);

}
