// The programmer's descriptions of a plug-in's members, kept beside its code as one text
// file per plug-in (picture/reference.txt and so on), and their check against what the
// plug-in registers.
//
// A file is a list of entries. An entry starts with one or more subject lines in the first
// column, which name what it describes, and goes on with rows, each indented by two spaces
// and introduced by its key; a row's text continues on lines indented by four spaces or
// more, and a blank line inside a row starts a new paragraph. Lines that start with '#'
// are comments.
//
//   plugin QRVPicture                                 the plug-in itself, once per file
//   section Turning and mirroring                     a heading of the page
//   class PictureMatrixQRV                            a record: class, extension, control
//   property PictureMatrixQRV: ScaleFactor as Double  a member, by owner and declaration
//   method Picture: Rotate90QRV as picture
//   event HTMLViewerQRV: Opened
//   global: ScreenshotQRV as picture                  a global method
//     does: what it does ...
//     terms: screen capture, grab                     more words the search box finds it by
//     example:
//       pic = LoadPicture("samples/testcard.png")
//       SavePicture pic.Rotate90QRV, "turned.png"
//
// Several subject lines in a row share one entry (overloads, families of properties).
// Each member's summary, the first sentence of "does", is what the index shows and what
// the search box matches first after the declaration, so members of one entry give each
// its own in a "summaries" row, one "- NAME: sentence" item a member (NAME its
// declaration where overloads share a name); or a "shared" row says why one summary
// fits them all. The rows an entry may have depend on what it describes;
// checkDescriptions says which are missing.
//
// An example is a script that `qrvhost run` runs as printed from the top of a checkout:
// it makes what it uses in its first lines (a picture from samples/, a window, a
// control). The reference runs each one and shows what it printed and saved.
#pragma once

#include "host/host.h"

#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::reference {

// A description file that cannot be read, with the file and line in the message.
struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Subject {
    enum Kind { Plugin, Section, Class, Extension, Control, Property, Method, Event, Global };
    Kind kind = Plugin;
    std::string owner;  // the record a member belongs to; empty for everything else
    std::string name;   // a member's declaration, a record's or plug-in's name, a section's title
    int line = 0;

    bool isMember() const { return kind >= Property; }
    bool isRecord() const { return kind >= Class && kind <= Control; }
};

struct Row {
    std::string key;
    std::string text;  // continuation lines joined with '\n', their four-space indent taken off
    int line = 0;
};

struct Entry {
    std::vector<Subject> subjects;
    std::vector<Row> rows;
    const Row *row(std::string_view key) const;
};

struct Descriptions {
    std::string file;  // where they were read from, for messages
    std::vector<Entry> entries;
    const Entry *pluginEntry() const;
    // Whether members without an entry of their own answer the empty value of their type
    // (the plug-in entry has an "empty" row); otherwise every member needs an entry.
    bool emptyRule() const;
};

// The row keys, in the order pages show them, with the heading each is shown under.
struct RowKind {
    const char *key;
    const char *heading;
};
extern const std::vector<RowKind> ROW_KINDS;

Descriptions parseDescriptions(std::istream &in, const std::string &file);
Descriptions readDescriptions(const std::string &path);

// The six plug-ins, in the order the reference shows them, with the folder of each one's
// sources, which holds its descriptions as reference.txt.
struct DescribedPlugin {
    const char *name;
    const char *folder;
};
extern const DescribedPlugin DESCRIBED_PLUGINS[6];
std::string descriptionPath(const std::string &sourceTree, const DescribedPlugin &plugin);

// What `kind` is called in a subject line and on the page ("method", "class" ...), and
// back: false when `word` names no kind.
const char *subjectWord(Subject::Kind kind);
bool subjectKindNamed(std::string_view word, Subject::Kind &kind);
Subject::Kind subjectKindOf(const Member &member);
Subject::Kind subjectKindOf(const Record &record);

// The first sentence of a text, without its markup.
std::string firstSentence(const std::string &text);

// The items of a "summaries" row, key and text: "- KEY: text", each going on over the
// lines below it.
std::vector<std::pair<std::string, std::string>> summaryItems(const std::string &row);

// What a member does in one sentence: its item of the entry's "summaries" row, or else the
// first sentence of its "does" row; empty when the entry has neither.
std::string memberSummary(const Entry &entry, const Member &member);

// The default a "default" row gives the property `name`: the row's first word when it is a
// value ("0", "1.0", "nil", "True", "\"\""), the rest of the row being prose; or, in an entry
// of several properties, the value after the name in "NAME VALUE, NAME VALUE ...".
// Empty when the row names no value for it.
std::string defaultValue(const std::string &row, const std::string &name);

// The name a member is known by: "SourcePicture" for "SourcePicture as Picture",
// "RotateQRV" for "RotateQRV(angle as double,background as color) as picture".
std::string memberName(const Member &member);

// A key that tells every member of a plug-in from every other: kind, owner, declaration.
std::string memberKey(Subject::Kind kind, std::string_view owner, std::string_view declaration);
std::string memberKey(const Member &member);

// The fragment identifier of a member's or a record's entry on its plug-in's page:
// "Picture.RotateQRV-double-color", "PictureMatrixQRV.ScaleFactor",
// "HTMLViewerQRV.event.Opened", "class.PictureMatrixQRV". Overloads differ in their
// parameter types; only letters, digits, '.', '-' and '_' occur.
std::string memberAnchor(const Member &member);
std::string recordAnchor(const Record &record);

// The name of the plug-in a loaded file is: "QRVPicture" for ".../QRVPicture.so".
std::string pluginName(const Plugin &plugin);

// Everything that does not agree between what `plugin` registered and `descriptions`, one
// line each, naming the file and line: registered members and records without a
// description, descriptions of members the plug-in does not register, members described
// twice, entries without the rows their kind needs, and summaries that several members
// share word for word while no "shared" row of theirs says why.
std::vector<std::string> checkDescriptions(const Plugin &plugin, const Descriptions &descriptions);

}
