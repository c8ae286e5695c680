#pragma once

// The fire that burns behind the closing credits.
void UpdateFire();
void DrawFire();
