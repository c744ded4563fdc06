#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace qrv::cli {

namespace {

// Hands every character to stdout at once (stdout buffers them), as std::cout does when it
// is kept in step with the C library, and keeps the reason of the first refusal while
// errno still holds it.
class CheckedBuffer : public std::streambuf {
public:
    bool failed = false;
    bool closed = false;  // stdout is closed: nothing reaches it any more
    std::string reason;

    void noteFailure()
    {
        if (failed)
            return;
        failed = true;
        reason = errno ? std::strerror(errno) : "";
    }

protected:
    int_type overflow(int_type c) override
    {
        if (closed)
            return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        errno = 0;
        if (std::fputc(traits_type::to_char_type(c), stdout) == EOF) {
            noteFailure();
            return traits_type::eof();
        }
        return c;
    }

    std::streamsize xsputn(const char *text, std::streamsize count) override
    {
        if (closed)
            return 0;
        errno = 0;
        size_t written = std::fwrite(text, 1, static_cast<size_t>(count), stdout);
        if (written != static_cast<size_t>(count))
            noteFailure();
        return static_cast<std::streamsize>(written);
    }

    int sync() override
    {
        if (closed)
            return 0;
        errno = 0;
        if (std::fflush(stdout) != 0) {
            noteFailure();
            return -1;
        }
        return 0;
    }
};

// Never destroyed: std::cout writes through it until the very end of the process, when the
// library's own objects flush it after every static object of the program is gone.
CheckedBuffer &checked = *new CheckedBuffer;

}

void checkStandardOutput() { std::cout.rdbuf(&checked); }

bool standardOutputFailed() { return checked.failed || (!checked.closed && std::ferror(stdout)); }

std::string standardOutputFailure()
{
    return "cannot write standard output" + (checked.reason.empty() ? std::string() : ": " + checked.reason);
}

void tellStandardOutputFailure()
{
    static bool told = false;
    if (!told)
        std::cerr << "qrvhost: " << standardOutputFailure() << '\n';
    told = true;
}

bool finishStandardOutput()
{
    if (checked.closed)
        return !checked.failed;
    std::cout.flush();
    if (std::ferror(stdout))
        checked.noteFailure();
    errno = 0;
    if (std::fclose(stdout) != 0)
        checked.noteFailure();
    checked.closed = true;
    return !checked.failed;
}

}
