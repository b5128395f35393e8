// The Browse command: the grid view of the table, with the read cache set as for indexed reading. The
// record highlighted when Browse ends is the table's current record, so Edit starts on it.
#include "app/browse_view.h"
#include "app/main_program.h"
#include "areas/work_areas.h"

namespace dbf {

void MainProgram::browseRecords() {
  areas::applyIndexedCache();
  drawMainScreen();
  BrowseView view;
  view.run(form);
  drawMainScreen();
  areas::applyPlainCache();
}

}  // namespace dbf
