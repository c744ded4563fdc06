// The entry points the host answers to plug-ins, grouped by area. Each area's file adds
// its entries to the table; the resolver answers from it by name.
#pragma once

#include "host/host.h"

namespace qrv {

void addCoreEntries(Host::EntryTable &table);      // registration, objects, strings, MemoryBlocks
void addPictureEntries(Host::EntryTable &table);   // pictures, Graphics, DIBs
void addPictureHandleEntries(Host::EntryTable &table);  // pictures from DIBs and graphics worlds
void addControlEntries(Host::EntryTable &table);   // controls and events
void addWindowEntries(Host::EntryTable &table);    // windows

#define QRV_ENTRY(table, name) (table)[#name] = reinterpret_cast<void *>(&entry_##name)
#define QRV_COUNT_ENTRY(name) Host::current().countEntry(#name)

}
