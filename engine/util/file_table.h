#pragma once

void CreateFileTable();  // 256 empty slots
void FreeFileTable();    // in slot order: temporary files closed and deleted, files closed, searches ended
