// The Edit and Append commands: the record form over the table's records, and blank forms appended.
#include "app/main_program.h"

namespace dbf {

void MainProgram::editRecords() {}

void MainProgram::appendRecords() {}

}  // namespace dbf
