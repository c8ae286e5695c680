#pragma once

void CreateStateMachineList();
void FreeStateMachineList();
