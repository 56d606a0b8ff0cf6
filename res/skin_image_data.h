// The embedded image files, defined by the source the build generates.
#pragma once

#include <cstddef>

#include "platform/resources.h"

extern const ImageResource kSkinImageResources[];
extern const size_t kSkinImageResourceCount;
