#include "engine/util/file_table.h"

// Placeholder until this subsystem's registry is built; the owner replaces this file.
void CreateFileTable() {}
void FreeFileTable() {}
