// The programmer's reference as a static site: an index with every member of every
// plug-in, and one page per plug-in with each member's declaration as the plug-in
// registered it, its description, and the gallery's pictures of it. Plain HTML, one style
// sheet and one small script for the search box; nothing is fetched from elsewhere, so the
// pages work from file:// with no network.
#pragma once

#include "cli/descriptions.h"
#include "cli/reference_examples.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qrv::reference {

// One picture of the gallery, as a page of the reference links it.
struct GalleryPicture {
    std::string file;      // relative to the reference's folder
    std::string caption;
    std::string card;      // the card's title
    std::string cardLink;  // the card on the gallery's page, relative to the reference's folder
};

struct PluginPage {
    const Plugin *plugin = nullptr;  // loaded as a current host loads it
    Descriptions descriptions;
    // Keys (memberKey; records as memberKey(kind, "", name)) of what the plug-in registers
    // only with hosts from version 3.5 on.
    std::set<std::string> fromHost35;
    // What its examples did when they were run, by the line of their example row; the
    // pictures they saved are beside the pages, under the names their runs give.
    std::map<int, ExampleRun> examples;
};

// How the names of the pictures the examples saved begin: "example-QRVPicture-88-left.png"
// for the one line 88 of QRVPicture's descriptions saved as "left.png".
inline constexpr const char *EXAMPLE_PICTURE = "example-";

struct Site {
    std::vector<PluginPage> pages;
    std::string gallery;  // the gallery's page relative to the reference's folder; empty without one
    std::map<std::string, std::vector<GalleryPicture>> pictures;  // by member key
};

// `text` with the characters that mean something in HTML (& < > ") written as entities.
std::string htmlText(std::string_view text);

// The page of a plug-in within the site: "QRVPicture.html".
std::string pageFile(const std::string &plugin);

// The gallery tells the reference which of its pictures each member helped to make, in
// GALLERY_PICTURES beside its page: one line per picture and member, tab-separated,
//   FILE  CARD  TITLE  CAPTION  KIND  OWNER  DECLARATION
// FILE relative to the gallery's folder, CARD the fragment of the picture's card on the
// gallery's page, TITLE the card's title, CAPTION the picture's, and KIND, OWNER and
// DECLARATION the member as memberKey takes them (OWNER empty for a global method).
inline constexpr const char *GALLERY_PICTURES = "pictures.tsv";
std::string galleryPictureLine(const std::string &file, const std::string &card, const std::string &title,
                               const std::string &caption, const Member &member);

// Reads the gallery in `gallery` (its page and GALLERY_PICTURES) into `site`, with paths
// relative to `outdir`, where the reference is written. False, leaving `site` alone, when
// the folder holds no such list.
bool readGallery(Site &site, const std::filesystem::path &gallery, const std::filesystem::path &outdir);

// What the search box knows of a member or a record: where its entry is, what it is
// called, and the texts it is found by, in the order hits rank: its name, its declaration
// (with its owner), its summary and description, its terms.
struct SearchEntry {
    std::string href;         // "QRVPicture.html#Picture.RotateQRV-double-color"
    std::string kind;         // "method", "property", "event", "global", "class", "control", "extension"
    std::string owner;        // empty for global methods and records
    std::string name;         // "RotateQRV", "PictureMatrixQRV"
    std::string declaration;  // as registered; a record's name
    std::string summary;
    std::string description;  // the rows of its entry that say what it does
    std::string terms;
    // A member that does nothing on Windows, as its summary says in its first words; it
    // ranks after the members that work and are found as well.
    bool stub = false;
};
std::vector<SearchEntry> searchEntries(const Site &site);

// The file the pages load the search entries from, and the one of their script.
inline constexpr const char *SEARCH_INDEX = "search-index.js";

// Writes index.html, a page per plug-in, reference.css, reference.js and SEARCH_INDEX into `outdir`,
// which must exist, as cli/output.h writes files. Throws HostError when a file cannot be
// written.
void writeSite(const Site &site, const std::filesystem::path &outdir);

// The files writeSite writes for the plug-ins named ("QRVPicture" ...), relative to its
// folder, and how its index page begins (by which the index of an earlier reference is
// known). The pictures of the examples come besides.
std::vector<std::string> siteFiles(const std::vector<std::string> &plugins);
std::string indexPageStart();

}
