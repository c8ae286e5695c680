#include "engine/input/input_devices.h"

// Placeholder until this subsystem's registry is built; the owner replaces this file.
void ClearKeyState() {}
void SetupInput() {}
void ShutdownInput() {}
void PollInputDevices() {}
void OnKeyDown(uint32_t) {}
void OnKeyUp(uint32_t) {}
void OnMouseMove(uint32_t, uint32_t) {}
