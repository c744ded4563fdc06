#include "tests/support.h"

#include "host/loader.h"

namespace qrv::test {

std::string plugin(const std::string &name)
{
#if defined(_WIN32)
    return programFolder() + "\\..\\plugins\\" + name + ".dll";
#else
    return programFolder() + "/../plugins/" + name + ".so";
#endif
}

std::string auditText(const Host &host)
{
    std::string text;
    for (auto &p : host.auditProblems())
        text += p + "\n";
    return text;
}

}
