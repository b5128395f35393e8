// The File and Index commands: the file dialog chooses a table (opened in work area 1) or an index for it.
#include "app/main_program.h"

namespace dbf {

void MainProgram::chooseTable() {}

void MainProgram::chooseIndex() {}

}  // namespace dbf
