/*
 * Creates and destroys the single pack held in gPack. OpenPack installs a new pack only when none
 * exists and warns if it fails to mount. ClosePack frees every entry before deleting the pack.
 */
#include "engine/pack/pack_mount.h"

#include "engine/pack/pack_state.h"
#include "engine/pack/resource_pack.h"
#include "platform/os/last_error.h"

void OpenPack(const String& fileName) {
    if (gPack.current) {
        return;
    }
    gPack.current = new ResourcePack();
    gPack.current->Open(fileName);
    if (!gPack.current->IsMounted()) {
        os::Warn("cannot mount pack \"%s\": %s", fileName.Text(), gPack.current->OpenError().c_str());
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
