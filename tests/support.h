// Shared helpers of the test suites.
#pragma once

#include "host/host.h"
#include "host/pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::test {

// Path of a built plug-in by name ("QRVDebug").
std::string plugin(const std::string &name);

// A path in the temporary folder for a file of this test program: the name with the
// process's number before it, since other programs may run the same tests at once.
std::string tempPath(const std::string &name);

// The bytes of a file; empty when it cannot be read.
std::string fileBytes(const std::string &path);

// PNG files made by hand, without any PNG or zlib library: a word as PNG stores it (big
// endian), and a whole chunk of `type` holding `data` (length, type, data, CRC).
std::string bigEndianWord(uint32_t v);
std::string pngChunk(const std::string &type, const std::string &data);

// The QuickTime double as it is built, in a folder of its own:
// build/PRESET/quicktime/QuickTime.qts (see tests/quicktime).
std::string quickTimeDouble();

// A path of this machine as the plug-ins see it: a Windows path (on Linux, the stand-in's,
// whose drive Z: is the Linux root).
std::string windowsPathOf(const std::string &path);

// An environment variable's value as the plug-ins read it; empty when unset.
std::string environmentValue(const char *name);

// An environment variable's value for the length of a scope (empty: unset).
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char *name, const std::string &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

  private:
    const char *name_;
    std::string old_;
};

// The current folder for the length of a scope.
class ScopedCurrentFolder {
  public:
    explicit ScopedCurrentFolder(const std::string &folder);
    ~ScopedCurrentFolder();
    ScopedCurrentFolder(const ScopedCurrentFolder &) = delete;
    ScopedCurrentFolder &operator=(const ScopedCurrentFolder &) = delete;

  private:
    std::string old_;
};

// A new, empty folder, removed with all it holds at the end of the scope.
class TemporaryFolder {
  public:
    explicit TemporaryFolder(const std::string &path);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

  private:
    std::string path_;
};

// Everything that is wrong with the host's state, one line each; empty when clean.
std::string auditText(const Host &host);

// A PNG file of a small picture of scattered colours, 37 x 23 (odd sizes catch off-by-one
// faults): a quick sample for the gallery. It makes a host of its own, so no other may live
// while it runs. False with `error` set when the file cannot be written.
bool writeSmallSample(const std::string &path, std::string &error);

// Pictures written as text: rows separated by spaces, one letter a pixel.
//   k black 000000   w white FFFFFF   r red FF0000    g green 00FF00   b blue 0000FF
//   c cyan 00FFFF    m magenta FF00FF  y yellow FFFF00 o orange FF8000  p purple 800080
//   s silver C0C0C0  d dark 404040     n navy 000080   e olive 808000
//   .  the colour of every new picture (kPictureFill)
// "rgb wkb" is 3 x 2: red, green, blue on top; white, black, blue below.
uint32_t letterColour(char letter);
Ref pictureFromText(Host &host, std::string_view rows, int32_t depth = 32);
// The picture as such text, from the low 24 bits of each pixel; '?' for a colour without
// a letter.
std::string pictureText(Host &host, const void *picture);
// Width x height of a picture, as "7x5".
std::string pictureSize(Host &host, const void *picture);

// What a plug-in registered, as the golden vocabulary files hold it: qrvhost's listing
// line for line (see host/vocabulary.h), each property row followed by where its value
// lives ("field OFFSET" for one the host reads and writes itself, "accessors" for one
// read and written through functions; "read-only" when it cannot be assigned), and any
// row whose flags are not 0 followed by "flags N".
std::string vocabularyRows(const Plugin &plugin);

}

// Passes when the host saw no contract violation, holds no lock and keeps no object alive.
#define EXPECT_CLEAN_AUDIT(host) EXPECT_EQ(::qrv::test::auditText(host), "")
