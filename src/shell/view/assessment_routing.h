// Connects the assessment windows to the shell's input routing: hover and
// click, drag steps and the release (which also ends a resize), the wheel,
// and the drag capture the windows set.
//
// Main (UI) thread only.
#pragma once

// Called by the main view once its assessment windows are made.
void InstallAssessmentRouting();
// Called before the windows are freed.
void RemoveAssessmentRouting();
