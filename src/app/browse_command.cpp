// The Browse command: the grid view of the table.
#include "app/main_program.h"

namespace dbf {

void MainProgram::browseRecords() {}

}  // namespace dbf
