#include "engine/pack/pack_mount.h"

#include <cstdio>

#include "engine/frame/engine_state.h"
#include "engine/pack/resource_pack.h"

void OpenPack(const String& fileName) {
    if (gEngine.pack.current) {
        return;
    }
    gEngine.pack.current = new ResourcePack();
    gEngine.pack.current->Open(fileName);
    if (!gEngine.pack.current->IsMounted()) {
        std::fprintf(stderr, "kestrix: cannot mount pack \"%s\": %s\n", fileName.Text(),
                     gEngine.pack.current->OpenError().c_str());
    }
}

void ClosePack() {
    if (!gEngine.pack.current) {
        return;
    }
    gEngine.pack.current->FreeEntryData(AllEntries);
    delete gEngine.pack.current;
    gEngine.pack.current = nullptr;
}
