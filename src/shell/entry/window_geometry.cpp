/*
 * Picks the main window's size and position from the saved size and the work area.
 */
#include "shell/entry/window_geometry.h"

MainWindowGeometry ChooseMainWindowGeometry(int savedWidth, int savedHeight, int workWidth,
                                            int workHeight) {
  MainWindowGeometry g;
  if (savedWidth != 0 && savedHeight != 0) {
    // For example, a saved 1600x900 in a 1440x900 area is too wide, so the window becomes 1440x900
    // and both flags are set.
    if (savedWidth > workWidth || savedHeight > workHeight) {
      g.width = workWidth;
      g.height = workHeight;
      g.storeSize = true;
      g.placeAtOrigin = true;
    } else {
      g.width = savedWidth;
      g.height = savedHeight;
      // For example, a saved 1000x700 in a 1920x1080 area gives x 460 and y 190.
      g.x = (workWidth - savedWidth) / 2;
      g.y = (workHeight - savedHeight) / 2;
    }
    return g;
  }
  g.width = workWidth;
  g.height = workHeight;
  g.storeSize = true;
  return g;
}
