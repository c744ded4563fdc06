#include "host/vocabulary.h"

#include <cstdio>

namespace qrv {

namespace {

const char *memberKind(const Member &m)
{
    return m.kind == Member::Property ? "property" : m.kind == Member::Event ? "event" : "method";
}

const char *recordKind(const Record &r)
{
    return r.kind == Record::Class ? "class" : r.kind == Record::Extension ? "extension" : "control";
}

}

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
            out << memberKind(m) << '\t' << r.name << '\t' << m.declaration;
            if (m.kind == Member::Method && m.setter)
                out << "\tsetter";
            out << '\n';
        }
    }
}

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void writeVocabularyJson(std::ostream &out, const Plugin &plugin)
{
    out << "{\"plugin\": " << jsonString(plugin.path) << ", \"registered\": [";
    bool first = true;
    for (const Registration &reg : plugin.order) {
        out << (first ? "\n  " : ",\n  ");
        first = false;
        if (reg.global) {
            out << "{\"kind\": \"global\", \"declaration\": " << jsonString(reg.global->declaration) << "}";
            continue;
        }
        const Record &r = *reg.record;
        out << "{\"kind\": \"" << recordKind(r) << "\", \"name\": " << jsonString(r.name);
        if (r.kind == Record::Class)
            out << ", \"super\": " << (r.superName.empty() ? "null" : jsonString(r.superName));
        if (r.kind != Record::Extension)
            out << ", \"size\": " << r.dataSize;
        out << ", \"members\": [";
        bool firstMember = true;
        for (const Member &m : r.members) {
            out << (firstMember ? "\n    " : ",\n    ");
            firstMember = false;
            out << "{\"kind\": \"" << memberKind(m) << "\", \"declaration\": " << jsonString(m.declaration);
            if (m.kind == Member::Method)
                out << ", \"setter\": " << (m.setter ? "true" : "false");
            out << "}";
        }
        out << (firstMember ? "]}" : "\n  ]}");
    }
    out << (first ? "]}\n" : "\n]}\n");
}

}
