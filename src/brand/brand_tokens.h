// The clock tokens of brand text lines: "{TIME}" (24-hour "09:05:07") and
// "{DATE}" (day first, "04/03/2025"), in the machine's local time.
#pragma once

#include <ctime>
#include <string>

namespace kiln::brand {

struct ClockText {
  std::string time;  // "%02d:%02d:%02d"
  std::string date;  // "%02d/%02d/%04d": day, month 1-12, full year
};

// The texts of a local time; with no time every field is 0 (00:00:00 and,
// with the month and year offsets, 00/01/1900).
ClockText clockText(const std::tm* local);

// Replaces every "{TIME}", then every "{DATE}" (case-sensitive).
void expandBrandTokens(std::string& line, const ClockText& clock);

}  // namespace kiln::brand
