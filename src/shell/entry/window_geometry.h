// Where the main window opens: at the workspace's saved size, centred in
// the work area, or filling the work area.
#pragma once

struct MainWindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  // The header's saved size is replaced by the work area's and saved.
  bool storeSize = false;
  // Re-created windows are placed at (0, 0) from now on.
  bool placeAtOrigin = false;
};

// savedWidth x savedHeight from the header (0 = not saved yet), the work
// area's size. A saved size that fits is centred (halves truncated; the
// work area's own offset is not added); one that does not fit, or an
// unsaved one, fills the work area at (0, 0).
MainWindowGeometry ChooseMainWindowGeometry(int savedWidth, int savedHeight, int workWidth,
                                            int workHeight);
