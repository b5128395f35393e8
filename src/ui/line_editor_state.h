// The line input editor's process-wide state, shared with its callers: the keys that end an input
// besides Enter, the date template mode, holding at the end, insert mode and how the last input ended.
// The editor itself (lineInput) builds on this; the console toolkit's start-up resets it.
#pragma once

#include <string>

namespace dbf {

// Key codes (one per character) that end the input as Enter does; the caller fills it, lineInput empties it.
extern std::string editExitKeys;
extern bool templateMode;
extern bool holdAtEnd;
extern bool inputInsertMode;
extern bool inputEscaped;
extern std::string escapedText;

// Start-up state: no exit keys, template, insert and escaped flags off.
void resetLineEditorState();

}  // namespace dbf
