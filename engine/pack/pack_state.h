#pragma once

class ResourcePack;

// The mounted resource pack.
struct PackState {
    // The current pack behind OpenPack and ClosePack: null when there is none. It may be
    // unmounted when its file could not be read; the loaders then find nothing in it.
    ResourcePack* current = nullptr;
};

// Reached only by this subsystem's own code; the others call its functions.
extern PackState gPack;
