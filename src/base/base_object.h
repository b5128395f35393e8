// The root of the engine's objects: one virtual error(code, info) through which every failure is
// reported. The default raises a RuntimeError (the program ends as a run-time error); a descendant may
// replace it and continue after the report, with the object left in the state its operation describes.
#pragma once

#include "base/runtime_error.h"

namespace dbf {

class BaseObject {
 public:
  virtual ~BaseObject() = default;
  virtual void error(int code, int info) { raiseRuntimeError(code, info); }
};

}  // namespace dbf
