#pragma once
#include <cstdint>

int32_t GetMouseX();
int32_t GetMouseY();
int32_t GetMouseZ();
int32_t GetMouseXSpeed();
int32_t GetMouseYSpeed();
int32_t GetMouseZSpeed();
uint32_t GetMouseButtons();
bool IsMouseButtonDown(uint32_t mask);
bool IsMouseButtonReleased(uint32_t mask);
void FlushMouseButtons();
uint32_t WaitMouseButton();  // 0 when the program is asked to quit while waiting
void SetMousePosition(int32_t x, int32_t y);
