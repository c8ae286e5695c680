#pragma once

// The player's cannon: its start, its movement and fire request, its sprite frame and the
// charge meter that limits firing.

// Resets the game state for a new game and loads the player sheet and the particle images.
void ResetPlayer();
// Movement by mouse, joystick and arrow keys, then the fire request; true when a volley
// is fired this frame. Only called while the cannon is alive.
bool MoveAndFirePlayer();
// Fires the volley: restarts the shot sound and spawns the two player shots.
void FireVolley();
// The idle animation, and the firing frame on the frame of a shot.
void AdvancePlayerFrame();
// Regains one point of charge on a frame that started ready; otherwise becomes ready.
void RechargePlayer();
