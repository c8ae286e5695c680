/*
 * Shows one pack picture at full-screen size, filtered, until Escape, Enter, a click or the first
 * joystick button. It then flushes the keys and frees the picture.
 */
#include "game/flow/picture_screen.h"

void ShowPicture(const String& name) {
    uint32_t picture = LoadPackImage(name);
    SetImageSize(picture, GetScreenWidth(), GetScreenHeight());
    while (UpdateFrame()) {
        if (IsKeyHit(kKeyEscape) || IsKeyHit(kKeyEnter) || IsMouseButtonReleased(kMouseLeft) ||
            IsJoystickButtonReleased(kJoystickButton1, 0)) {
            break;
        }
        SetTextureFilter(1);
        DrawImage(picture, 0, 0, 0);
        SetTextureFilter(0);
        EndFrame();
    }
    FlushKeys();
    FreeImage(picture);
}
