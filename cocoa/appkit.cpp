// The five application classes of QRVCocoa, registered with every host: menus, menu items,
// status items, the colour panel and spell checking. They keep their handles and ranges
// as plain fields that the host reads and writes itself; everything else answers empty.
// The colour panel's queries clear the caller's variables, and word counting fails with -1,
// since there is no panel or speller to ask.
#include "cocoa/cocoa.h"
#include "framework/empty.h"

#include <stddef.h>

namespace {

// Handle and Release, the fields of every class that wraps one native object.
#define HANDLE_PROPERTIES \
    QRV_PROP_DIRECT("Handle", "Integer", 0), QRV_PROP_DIRECT("Release", "Boolean", 4)

struct SpellCheckingFields {
    int32_t reserved;
    int32_t tag;
    int32_t start;
    int32_t length;
};
static_assert(offsetof(SpellCheckingFields, tag) == 4 && offsetof(SpellCheckingFields, length) == 12 &&
                  sizeof(SpellCheckingFields) == 16,
              "spell-checking layout");

// Stores 0.0 into each of four single variables passed by reference.
void clearSingles(float *a, float *b, float *c, float *d)
{
    float *all[] = {a, b, c, d};
    for (float *v : all)
        if (v)
            *v = 0.0f;
}

HostBool getColors(HostObject, float *red, float *green, float *blue, float *alpha)
{
    clearSingles(red, green, blue, alpha);
    return 0;
}

void getFrame(HostObject, float *left, float *top, float *width, float *height)
{
    clearSingles(left, top, width, height);
}

int32_t countWordsInString(HostObject, HostObject, HostObject) { return -1; }

// CocoaMenuItemQRV
PropertyEntry menuItemProperties[] = {HANDLE_PROPERTIES};
MethodEntry menuItemMethods[] = {
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD("CreateMenuItem(name as CFStringQRV, charcode as CFStringQRV)"),
    QRV_EMPTY_METHOD("CreateSeparator"),
    QRV_EMPTY_METHOD_SET("Title as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("KeyEquivalent as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("KeyEquivalentModifierMask as integer"),
    QRV_EMPTY_METHOD_SET("Tag as variant"),
    QRV_EMPTY_METHOD_SET("ID as integer"),
    QRV_EMPTY_METHOD_SET("State as integer"),
    QRV_EMPTY_METHOD_SET("Enabled as boolean"),
    QRV_EMPTY_METHOD("HasSubmenu as boolean"),
    QRV_EMPTY_METHOD("IsSeparatorItem as boolean"),
    QRV_EMPTY_METHOD_SET("Submenu as CocoaMenuQRV"),
    QRV_EMPTY_METHOD("SetImageWithData(imagedata as CFBinaryDataQRV)"),
    QRV_EMPTY_METHOD("SetImageWithURL(imagedata as CFURLQRV)"),
    QRV_EMPTY_METHOD("SetImageWithMemoryBlock(mem as memoryblock, width as integer, height as integer)"),
};
EventEntry menuItemEvents[] = {QRV_EVENT("Action(id as integer)")};

// CocoaMenuQRV
PropertyEntry menuProperties[] = {HANDLE_PROPERTIES};
MethodEntry menuMethods[] = {
    QRV_EMPTY_METHOD("AddItem(m as CocoaMenuItemQRV)"),
    QRV_EMPTY_METHOD("InsertItem(m as CocoaMenuItemQRV, index as integer)"),
    QRV_EMPTY_METHOD("CountItems as integer"),
    QRV_EMPTY_METHOD("CreateMenu"),
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD_SET("Title as CFStringQRV"),
    QRV_EMPTY_METHOD("RemoveItem(m as CocoaMenuItemQRV)"),
    QRV_EMPTY_METHOD("RemoveItemAtIndex(index as integer)"),
    QRV_EMPTY_METHOD("Item(index as integer) as CocoaMenuItemQRV"),
};

// CocoaStatusItemQRV
PropertyEntry statusItemProperties[] = {HANDLE_PROPERTIES, QRV_EMPTY_PROP_RO("Available", "Boolean")};
MethodEntry statusItemMethods[] = {
    QRV_EMPTY_METHOD("SetAttributedTitle(rtfdata as CFBinaryDataQRV) as boolean"),
    QRV_EMPTY_METHOD("CreateMenu"),
    QRV_EMPTY_METHOD("CreateMenu(length as single)"),
    QRV_EMPTY_METHOD("Close"),
    QRV_EMPTY_METHOD_SET("Title as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("Length as single"),
    QRV_EMPTY_METHOD_SET("ToolTip as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("Menu as CocoaMenuQRV"),
    QRV_EMPTY_METHOD_SET("Enabled as boolean"),
    QRV_EMPTY_METHOD("SetImageWithData(imagedata as CFBinaryDataQRV)"),
    QRV_EMPTY_METHOD("SetImageWithURL(imagedata as CFURLQRV)"),
    QRV_EMPTY_METHOD_SET("HighlightMode as boolean"),
    QRV_EMPTY_METHOD("SetImageWithMemoryBlock(mem as memoryblock, width as integer, height as integer)"),
    QRV_EMPTY_METHOD("SetAlternateImageWithMemoryBlock(mem as memoryblock, width as integer, height as integer)"),
    QRV_EMPTY_METHOD("SetAlternateImageWithURL(imagedata as CFURLQRV)"),
    QRV_EMPTY_METHOD("SetAlternateImageWithData(imagedata as CFBinaryDataQRV)"),
};
EventEntry statusItemEvents[] = {QRV_EVENT("Action")};

// CocoaColorPanelQRV
PropertyEntry colorPanelProperties[] = {QRV_PROP_DIRECT("Handle", "Integer", 0)};
MethodEntry colorPanelMethods[] = {
    QRV_EMPTY_METHOD("Show"),
    QRV_EMPTY_METHOD("Exists as boolean"),
    QRV_EMPTY_METHOD("SetPickerMode(mode as integer)"),
    QRV_EMPTY_METHOD("isVisible as boolean"),
    QRV_EMPTY_METHOD("WindowHandle as integer"),
    QRV_EMPTY_METHOD("Init"),
    QRV_EMPTY_METHOD("CloseWindow"),
    QRV_EMPTY_METHOD("ClearFocus"),
    QRV_EMPTY_METHOD_SET("RGBColor as Color"),
    QRV_EMPTY_METHOD_SET("RGBColorFromClipBoard as Color"),
    QRV_EMPTY_METHOD_SET("Title as CFStringQRV"),
    QRV_EMPTY_METHOD_SET("ShowAlpha as boolean"),
    QRV_EMPTY_METHOD_SET("Continuous as boolean"),
    QRV_METHOD(getColors, "GetColors(byref red as single, byref green as single, byref blue as single, byref alpha as single) as boolean"),
    QRV_METHOD(getColors, "GetColorsFromClipboard(byref red as single, byref green as single, byref blue as single, byref alpha as single) as boolean"),
    QRV_EMPTY_METHOD("SetColors(red as single, green as single, blue as single, alpha as single)"),
    QRV_METHOD(getFrame, "GetFrame(byref left as single, byref top as single, byref width as single, byref height as single)"),
    QRV_EMPTY_METHOD("SetFrame(left as single, top as single, width as single, height as single)"),
};
EventEntry colorPanelEvents[] = {QRV_EVENT("Changed")};

// CocoaSpellCheckingQRV
PropertyEntry spellCheckingProperties[] = {
    QRV_PROP_DIRECT("Tag", "Integer", offsetof(SpellCheckingFields, tag)),
    QRV_PROP_DIRECT("Start", "Integer", offsetof(SpellCheckingFields, start)),
    QRV_PROP_DIRECT("Length", "Integer", offsetof(SpellCheckingFields, length)),
    QRV_EMPTY_PROP_SET("IgnoreWordList", "CFArrayQRV"),
    QRV_EMPTY_PROP_SET("Language", "CFStringQRV"),
};
MethodEntry spellCheckingMethods[] = {
    QRV_EMPTY_METHOD("CheckSpellingOfString(text as CFStringQRV, start as integer) as boolean"),
    QRV_EMPTY_METHOD("CheckSpellingOfStringWithOptions(text as CFStringQRV, start as integer, language as CFStringQRV, wrap as Boolean) as boolean"),
    QRV_EMPTY_METHOD("IgnoreWord(word as CFStringQRV) as boolean"),
    QRV_EMPTY_METHOD("GuessesForWord(word as CFStringQRV) as CFArrayQRV"),
    QRV_METHOD(countWordsInString, "CountWordsInString(text as CFStringQRV, language as CFStringQRV) as integer"),
    QRV_EMPTY_METHOD("CompletionsForPartialWordRange(position as integer, length as integer, text as CFStringQRV, language as CFStringQRV) as CFArrayQRV"),
};

}

ClassDefinition cocoaMenuItemClass = {
    .name = "CocoaMenuItemQRV",
    .dataSize = 8,
    QRV_PROPERTIES(menuItemProperties),
    QRV_METHODS(menuItemMethods),
    QRV_EVENTS(menuItemEvents),
};

ClassDefinition cocoaMenuClass = {
    .name = "CocoaMenuQRV",
    .dataSize = 8,
    QRV_PROPERTIES(menuProperties),
    QRV_METHODS(menuMethods),
};

ClassDefinition cocoaStatusItemClass = {
    .name = "CocoaStatusItemQRV",
    .dataSize = 8,
    QRV_PROPERTIES(statusItemProperties),
    QRV_METHODS(statusItemMethods),
    QRV_EVENTS(statusItemEvents),
};

ClassDefinition cocoaColorPanelClass = {
    .name = "CocoaColorPanelQRV",
    .dataSize = 4,
    QRV_PROPERTIES(colorPanelProperties),
    QRV_METHODS(colorPanelMethods),
    QRV_EVENTS(colorPanelEvents),
};

ClassDefinition cocoaSpellCheckingClass = {
    .name = "CocoaSpellCheckingQRV",
    .dataSize = sizeof(SpellCheckingFields),
    QRV_PROPERTIES(spellCheckingProperties),
    QRV_METHODS(spellCheckingMethods),
};
