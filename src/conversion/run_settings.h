// What the command line chose for the run; filled once, read-only afterwards.
#pragma once

#include <string>

namespace korvelt {

struct RunSettings {
  std::string callSign = "NOCALL";
  std::string routeSuffix = " @ NLD";
  /// Above 0: batch mode with that many bulletins per import file; 0 or less: one file.
  float bulletinsPerFile = 0;
};

}  // namespace korvelt
