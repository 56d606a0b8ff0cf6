// Where a test program writes the pictures people look at: the program's
// own build folder, whatever folder it was started in.
#pragma once

#include <string>

inline std::string ShotPath(const std::string& name) { return std::string(TESSALY_SHOT_DIR) + "/" + name; }
