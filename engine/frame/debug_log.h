#pragma once

void CloseDebugLog();
