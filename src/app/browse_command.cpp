// The Browse command: the grid view of the table, with the read cache set as for indexed reading.
#include "app/browse_view.h"
#include "app/main_program.h"
#include "areas/work_areas.h"

namespace dbf {

void MainProgram::browseRecords() {
  areas::applyIndexedCache();
  drawMainScreen();
  BrowseView view(form);
  view.browseTable();
  drawMainScreen();
  areas::applyPlainCache();
}

}  // namespace dbf
