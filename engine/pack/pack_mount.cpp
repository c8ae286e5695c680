#include "engine/pack/pack_mount.h"

#include <cstdio>

#include "engine/pack/pack_state.h"
#include "engine/pack/resource_pack.h"

void OpenPack(const String& fileName) {
    if (gPack.current) {
        return;
    }
    gPack.current = new ResourcePack();
    gPack.current->Open(fileName);
    if (!gPack.current->IsMounted()) {
        std::fprintf(stderr, "kestrix: cannot mount pack \"%s\": %s\n", fileName.Text(),
                     gPack.current->OpenError().c_str());
    }
}

void ClosePack() {
    if (!gPack.current) {
        return;
    }
    gPack.current->FreeEntryData(AllEntries);
    delete gPack.current;
    gPack.current = nullptr;
}
