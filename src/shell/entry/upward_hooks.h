// The calls the lower pieces make into the shell and the pieces above
// them, set in one place at start-up.
//
// Inside a piece, and from a higher piece to a lower one, code calls
// directly. A hook remains only where a lower piece must reach up: the
// board into the shell's labels, bars, boxes, command set and frame pacing,
// or into the assessment windows and the relation explorer; the analysis
// and the collaboration into the shell. Each hook table lists its fields
// (`ForEachHook`) and lists itself where it is defined
// (platform/hook_tables.h), and a test walks every listed table to prove
// every field set after the real start-up.
#pragma once

// Sets every hook of every lower piece. Called once by the program's entry
// before anything else runs; calling it again changes nothing.
void SetUpwardHooks();
