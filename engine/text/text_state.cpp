/*
 * Defines the single TextState that holds the font registry and the selected font handle.
 */
#include "engine/text/text_state.h"

TextState gText;
