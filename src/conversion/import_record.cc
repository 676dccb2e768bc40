/*
 * Joins the opening line of an import record in one string, reserving three bytes for the " < "
 * between.
 */
#include "conversion/import_record.h"

namespace korvelt {

std::string SbLine(std::string_view prefix, std::string_view routeSuffix, std::string_view callSign) {
  std::string line;
  line.reserve(prefix.size() + routeSuffix.size() + 3 + callSign.size());
  line.append(prefix).append(routeSuffix).append(" < ").append(callSign);
  return line;
}

}  // namespace korvelt
