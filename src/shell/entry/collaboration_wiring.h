// Wires the collaboration into the program: the start-up tables, discovery,
// the goodbye at shutdown, the send pass, and what a finished join starts.
#pragma once

// Called once at the start of the program, before PrepareProgram.
void InstallCollaboration();
