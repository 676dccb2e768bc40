// What the command line chose for the run; filled once, read-only afterwards.
#pragma once

#include <string>

#include "conversion/bbs_hazards.h"

namespace korvelt {

struct RunSettings {
  std::string callSign = "NOCALL";
  std::string routeSuffix = " @ NLD";
  /// Above 0: batch mode with that many bulletins per import file; 0 or less: one file.
  float bulletinsPerFile = 0;
  /// "/CALL" was found, and the call after it went on past the six characters taken.
  bool callSignGiven = false;
  bool callSignCut = false;
  /// ... or an SSID ("-5") followed the six characters taken.
  bool callSignSsidCut = false;
  /// The one character that "/CALL" passes over was a blank, as the user means it to be.
  bool callSignAfterBlank = false;
  /// --check: the export is read and judged, nothing is written.
  bool checkOnly = false;
  /// --bid: every SB line ends with " $" and the bulletin's BID.
  bool withBid = false;
  /// --bbs: the BBS that the warnings and --check speak of, and (bpq) the files are shaped for;
  /// both when none is named.
  BbsChoice bbses;
  /// --mend: the records changed so that each bulletin reaches those BBSes whole.
  bool mend = false;
};

}  // namespace korvelt
