#pragma once
#include <cstdint>

int IsKeyDown(uint32_t key);
int IsKeyHit(uint32_t key);
uint8_t GetKeyChar();
void FlushKeys();
uint32_t WaitKey();  // 0 when the program is asked to quit while waiting
