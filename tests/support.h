// Shared helpers of the test suites.
#pragma once

#include "host/host.h"

#include <gtest/gtest.h>

#include <string>

namespace qrv::test {

// Path of a built plug-in by name ("QRVDebug").
std::string plugin(const std::string &name);

// Everything that is wrong with the host's state, one line each; empty when clean.
std::string auditText(const Host &host);

}

// Passes when the host saw no contract violation, holds no lock and keeps no object alive.
#define EXPECT_CLEAN_AUDIT(host) EXPECT_EQ(::qrv::test::auditText(host), "")
