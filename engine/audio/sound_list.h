#pragma once

void CreateSoundList();
void FreeSoundList();
bool HasSoundList();
void UpdateSoundList();  // per frame: sounds marked to repeat that have stopped start again
