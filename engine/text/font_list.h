#pragma once

// Font registry life cycle, driven by start-up, shutdown and device-loss recovery.
void CreateFontList();      // registry plus the default bold 12-pixel "Courier" as handle 1, selected
void FreeFontList();        // frees every font and the registry
void ReleaseFontObjects();  // window minimised: drop each font's device object
void RestoreFontObjects();  // after a reset: make each font's device object again
