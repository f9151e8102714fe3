/*
 * Turns cue texts into Cue values and binds them to a plugin's parameters. parseCue reads one text
 * and readCueFile passes it the lines of a file; neither knows the plugin, so names and values are
 * checked later, in scheduleCues. Both lists stop at the first bad cue and leave the reason in
 * error.
 */
#include "host/commands/cue_list.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/core/param_lookup.h"

namespace kiln::host {

namespace {

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool parseWhen(const std::string& when, Cue& cue) {
  char* end = nullptr;
  if (when.size() >= 2 && (when[0] == 'f' || when[0] == 'F')) {
    const long frame = std::strtol(when.c_str() + 1, &end, 10);
    // Digits too large for long come back from strtol as its limits, so the range check refuses
    // them as well.
    if (end != when.c_str() + when.size() || frame < 1 || frame > 1000000) return false;
    cue.atFrame = true;
    cue.frame = static_cast<int>(frame);
    return true;
  }
  if (when.size() >= 2 && (when.back() == 's' || when.back() == 'S')) {
    const std::string number = when.substr(0, when.size() - 1);
    const double seconds = std::strtod(number.c_str(), &end);
    // Unlike frame numbers, which start at 1, a time of 0 is valid and means the first frame.
    if (end != number.c_str() + number.size() || !std::isfinite(seconds) || seconds < 0 ||
        seconds > 1e6)
      return false;
    cue.seconds = seconds;
    return true;
  }
  return false;
}

}  // namespace

std::optional<Cue> parseCue(const std::string& text, const std::string& origin,
                            std::string* error) {
  Cue cue;
  cue.origin = origin;
  // The first colon and, after it, the first '=' split the text, so a value may contain both:
  // "2.5s:Text=a:b" sets Text to "a:b".
  const size_t colon = text.find(':');
  const std::string form = " (a cue is WHEN:NAME[=VALUE], WHEN as 2.5s or f75)";
  if (colon == std::string::npos) {
    *error = origin + ": " + text + " is no cue" + form;
    return std::nullopt;
  }
  if (!parseWhen(trimmed(text.substr(0, colon)), cue)) {
    *error = origin + ": " + trimmed(text.substr(0, colon)) +
             " is no time of the clip: seconds like 2.5s or a frame like f75";
    return std::nullopt;
  }
  const std::string rest = text.substr(colon + 1);
  const size_t eq = rest.find('=');
  cue.name = trimmed(rest.substr(0, eq));
  // "NAME=" gives an empty value, which is still a value and not a press.
  if (eq != std::string::npos) cue.value = trimmed(rest.substr(eq + 1));
  if (cue.name.empty()) {
    *error = origin + ": " + text + " names no parameter" + form;
    return std::nullopt;
  }
  return cue;
}

bool readCueFile(const std::string& path, std::vector<Cue>& cues, std::string* error) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  if (!file) {
    *error = "cannot read the cues file " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    // Cuts at the first '#' wherever it stands, so a value in a file cannot contain one.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = trimmed(line);
    if (line.empty()) continue;
    const std::optional<Cue> cue = parseCue(line, path + ":" + std::to_string(number), error);
    if (!cue) return false;
    cues.push_back(*cue);
  }
  return true;
}

int cueFrameIndex(const Cue& cue, double fps) {
  if (cue.atFrame) return cue.frame - 1;
  // The first frame whose time (index / fps) is at or after the cue's.
  return static_cast<int>(std::ceil(cue.seconds * fps - 1e-9));
}

bool scheduleCues(const std::vector<Cue>& cues, const Plugin& plugin, double fps,
                  std::vector<ScheduledCue>& scheduled, std::string* error) {
  for (const Cue& cue : cues) {
    const ParameterInfo* parameter = resolveParameter(plugin.parameters(), cue.name);
    if (parameter == nullptr) {
      std::vector<std::string> names;
      for (const ParameterInfo& p : plugin.parameters()) names.push_back(p.name);
      *error = cue.origin + ": unknown parameter " + cue.name +
               "; the nearest are: " + joinWords(nearestWords(names, cue.name, 3));
      return false;
    }
    ScheduledCue item;
    item.frameIndex = cueFrameIndex(cue, fps);
    item.parameter = parameter;
    if (!cue.value) {
      if (parameter->type != FF_TYPE_EVENT) {
        *error = cue.origin + ": " + parameter->name + " is no button; give it a value (" +
                 cue.name + "=VALUE)";
        return false;
      }
      // Marks the cue for release by the render loop on the next frame. An event given an explicit
      // value is not marked and keeps that value.
      item.press = true;
      item.value.number = 1.0f;
    } else {
      std::string why;
      const std::optional<ParameterValue> value = parseParameterValue(*parameter, *cue.value, &why);
      if (!value) {
        *error = cue.origin + ": " + why;
        return false;
      }
      item.value = *value;
    }
    scheduled.push_back(item);
  }
  return true;
}

}  // namespace kiln::host
