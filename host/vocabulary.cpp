#include "host/vocabulary.h"

namespace qrv {

void writeVocabulary(std::ostream &out, const Plugin &plugin)
{
    for (const Registration &reg : plugin.order) {
        if (reg.global) {
            out << "global\t-\t" << reg.global->declaration << '\n';
            continue;
        }
        const Record &r = *reg.record;
        switch (r.kind) {
        case Record::Class:
            out << "class\t" << r.name << '\t' << (r.superName.empty() ? "-" : r.superName) << '\t' << r.dataSize << '\n';
            break;
        case Record::Extension:
            out << "extension\t" << r.name << '\n';
            break;
        case Record::Control:
            out << "control\t" << r.name << '\t' << r.dataSize << '\n';
            break;
        }
        for (const Member &m : r.members) {
            const char *kind = m.kind == Member::Property ? "property" : m.kind == Member::Event ? "event" : "method";
            out << kind << '\t' << r.name << '\t' << m.declaration;
            if (m.kind == Member::Method && m.setter)
                out << "\tsetter";
            out << '\n';
        }
    }
}

}
