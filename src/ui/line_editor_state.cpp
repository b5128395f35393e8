/*
 * Defines the editor's shared globals and their reset, which leaves holdAtEnd and escapedText as
 * they were.
 */
#include "ui/line_editor_state.h"

namespace dbf {

std::string editExitKeys;
bool templateMode = false;
bool holdAtEnd = false;
bool inputInsertMode = false;
bool inputEscaped = false;
std::string escapedText;

void resetLineEditorState() {
  editExitKeys.clear();
  templateMode = false;
  inputEscaped = false;
  inputInsertMode = false;
}

}  // namespace dbf
