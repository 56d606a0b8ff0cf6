// The save dialog of the image export.
#pragma once

#include <string>

#include "platform/window.h"

// Shows the save dialog "导出图片" for JPEG and BMP pictures, asking before
// an existing file is replaced. *path comes pre-filled by the caller (the
// export command starts with "*.jpg") and receives the chosen GBK path.
// False when the user cancelled (the path is left as it was).
bool ChooseExportImageFile(WindowHandle owner, std::string* path);
