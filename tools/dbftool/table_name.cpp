/*
 * An argument without an extension gains .NDX; any other comes back unchanged.
 */
#include "dbftool/table_name.h"

#include "platform/file_names.h"

namespace dbftool {

std::string indexLabel(const std::string& argument) {
  return platform::hasExtension(argument) ? argument : argument + ".NDX";
}

}  // namespace dbftool
