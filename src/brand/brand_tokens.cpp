#include "brand/brand_tokens.h"

#include <cstdio>
#include <string_view>

namespace kiln::brand {

namespace {

void replaceAll(std::string& line, std::string_view token, const std::string& text) {
  // Searched again from the start after each replacement; the texts never
  // contain a token, so this ends.
  for (size_t at = line.find(token); at != std::string::npos; at = line.find(token)) {
    line.replace(at, token.size(), text);
  }
}

}  // namespace

ClockText clockText(const std::tm* local) {
  std::tm zero{};
  const std::tm& t = local != nullptr ? *local : zero;
  // Bounded prints into 16 bytes: a field out of its usual range (a broken
  // time) is cut, never written past the buffer.
  char time[16], date[16];
  if (std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec) < 0)
    time[0] = '\0';
  if (std::snprintf(date, sizeof date, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1,
                    t.tm_year + 1900) < 0)
    date[0] = '\0';
  return {time, date};
}

void expandBrandTokens(std::string& line, const ClockText& clock) {
  replaceAll(line, "{TIME}", clock.time);
  replaceAll(line, "{DATE}", clock.date);
}

}  // namespace kiln::brand
