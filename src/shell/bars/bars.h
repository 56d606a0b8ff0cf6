// The bars and the small panels beside them: tool bar, top bar, case action
// bar, problem labels, left bar, arrangement, About panel, update notice and
// test mode, wired into the main view, the frame and the input routing.
#pragma once

// Sets every call point these pieces answer. Called once before the main
// view is built.
void InstallBars();

// The main view's bar panels, made after its other panels: the case action
// bar, the update notice, the About panel and the left bar, whose icons
// then follow the open panels.
void CreateBarPanels();
