#pragma once

// The scene tour: a fly-over of a height-map terrain under a sky, with a loaded tower,
// lit shapes, glowing billboards and a glass cube sorted into the alpha pass. Opens its
// own 800x600 mode. True when the viewer asked for the next demo (Tab), false on
// Escape or close.
bool RunFlyover();
