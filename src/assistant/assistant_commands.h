// What the commands of the popup menu and the right bar do with the
// assistant's conversations beyond making them (CAssistantWindow::NewSession):
// delete one, and copy the shown answer.
#pragma once

struct InputState;

// Command 108: closes the text panels when c is the selected conversation,
// deletes it and, when conversations remain, selects conversation 0 and
// binds the open panels to it (the old editors' text is not written back).
void DeleteAssistantConversation(InputState& input, int c);

// Command 106: the answer shown in the Report panel onto the clipboard.
void CopyReportAnswer();
