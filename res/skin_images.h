// The skin image set built into the program.
#pragma once

// Makes the built-in images the program's "IMGS" resources, so that
// getimage(img, "IMGS", name) finds them. Called once at start-up.
void RegisterSkinImages();
