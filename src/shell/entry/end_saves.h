// The program's end with changes that could not be written (a card's, the
// making of a new case, board, frame, problem or sentry, or the frame header
// that drops a deleted board): they are tried once more (not more often than
// once a second, however the end is asked for), and when some still fail
// the user is asked whether to end anyway (the changes are lost) or go back
// to the program (they stay in it, and the autosave keeps trying). Every way
// to end asks the one question: a request to end while it waits waits for
// the same answer.
#pragma once

#include <cstdint>

// Called by the main loop each time the frame loop ends with an ending
// application state. True when the program may end now: nothing is left
// unsaved, or the user chose to end anyway. False when it must go on: the
// question is shown, and answering "end anyway" sets `endingState` again.
// Main thread only; the autosave must rest (WaitUntilAutosaveRests).
bool MayEndNow(int32_t endingState);

// A new main loop: no end has been asked for or tried yet.
void ForgetEndSaves();

// The question's text.
const char* UnsavedAtEndText();
