// Which window backend the process runs with, fixed at the first question:
// TESSALY_VIDEO=headless gives no window, no system clipboard, no dialogs and
// no opener (all kept in memory for tests); anything else the real desktop.
#pragma once

bool HeadlessVideo();
