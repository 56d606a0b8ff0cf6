// A skin image of the panels by its name without the skin prefix
// ("TL_MORE" becomes "WHITE_TL_MORE" in skin 3); a missing one is blank.
#pragma once

#include <memory>

#include "platform/image.h"

std::unique_ptr<IMAGE> LoadPanelSkinImage(const char* name, int skin);
