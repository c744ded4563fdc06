// The vocabulary a plug-in registered, as text.
#pragma once

#include "host/host.h"

#include <ostream>

namespace qrv {

// One line each, tab-separated, in registration order:
//   class NAME SUPER SIZE | extension NAME | control NAME SIZE
//   property|method|event OWNER DECLARATION [setter]
//   global - DECLARATION
void writeVocabulary(std::ostream &out, const Plugin &plugin);

}
