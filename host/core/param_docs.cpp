/*
 * Joins a plugin's parameter list with a map of notes to produce a Markdown table or a JSON
 * document. parseParameterNotes fills the map, keyed by exact parameter name; both document
 * builders look each parameter up in it by p.name, and two cross-check functions compare the same
 * names in either direction. All input is already read into PluginInfo and ParameterInfo values,
 * so nothing here calls the plugin or keeps state between calls. A note whose name matches no
 * parameter leaves no trace in either document, so notesWithoutParameter is the way to find it.
 */
#include "host/core/param_docs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "host/core/param_value.h"

namespace kiln::host {
namespace {

// Text made up only of these characters gives an empty string. That case returns early because
// find_first_not_of then yields npos, on which substr would throw.
std::string trimmed(const std::string& text) {
  const size_t a = text.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = text.find_last_not_of(" \t\r");
  return text.substr(a, b - a + 1);
}

// A bare | would end the table cell and a line break would end the row, so the first is escaped
// and the second becomes a space.
std::string markdownCell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|') {
      out += "\\|";
    } else if (c == '\n' || c == '\r') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// JSON has no infinity or NaN, so those become null. Nine significant digits are enough to get the
// same float back: 0.1f is written as 0.100000001.
std::string jsonNumber(float value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// The value is shown only where it differs from the position: the entry at i = 2 labelled Red
// gives "Red" when its value is 2 and "Red=5" when it is 5. The index i must be below
// p.options.size().
std::string optionEntry(const ParameterInfo& p, size_t i) {
  std::string entry = p.options[i].label;
  if (p.options[i].value != static_cast<float>(i)) {
    entry += "=" + formatNumber(p.options[i].value);
  }
  return entry;
}

std::string typeText(const ParameterInfo& p) {
  std::string type = parameterTypeWord(p.type);
  if (!p.visible) type += ", hidden";
  if (p.usage == 1) type += ", FFT";
  return type;
}

}  // namespace

// Walks the text once, keeping the open block in current and the last key in lastKey. `out` is not
// cleared first, so a name it already holds counts as a second block, and after a failure the
// blocks read so far stay in it. `error` must point to a string.
bool parseParameterNotes(const std::string& text, std::map<std::string, ParameterNote>& out,
                         std::string* error) {
  std::istringstream lines(text);
  std::string line, current, lastKey;
  int number = 0;
  // Returns false so that a caller can write `return fail(...)`; number is captured by reference
  // and so names the line being read.
  const auto fail = [&](const std::string& why) {
    *error = "notes line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A # starts a comment only in the first column; after white space it is part of a continued
    // line. Blank lines leave lastKey alone, so a continued line may follow one.
    if (trimmed(line).empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // The first ] closes the name, and only white space may follow it: "[Speed] x" is refused.
      if (close == std::string::npos || trimmed(line.substr(close + 1)) != "") {
        return fail("expected [Name]");
      }
      current = trimmed(line.substr(1, close - 1));
      if (current.empty()) return fail("empty name");
      if (out.count(current)) return fail("second block for " + current);
      // Creates an empty note at once, so a block without keys still counts as a note and a
      // repeated name is caught above.
      out[current];
      // Without this, an indented line right after the header would be judged by the previous
      // block's key.
      lastKey.clear();
      continue;
    }
    if (current.empty()) return fail("text before the first [Name]");
    ParameterNote& note = out[current];
    if (line[0] == ' ' || line[0] == '\t') {
      // Joined with one space. Only does and needs can run over several lines; a continued entries
      // line is an error.
      if (lastKey == "does") {
        note.does += " " + trimmed(line);
      } else if (lastKey == "needs") {
        note.needs += " " + trimmed(line);
      } else {
        return fail("a continued line follows no does: or needs:");
      }
      continue;
    }
    // Only the first colon splits the line, so the text after it may hold more of them.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return fail("expected key: text");
    const std::string key = trimmed(line.substr(0, colon));
    const std::string value = trimmed(line.substr(colon + 1));
    if (key == "does") {
      note.does = value;
    } else if (key == "needs") {
      note.needs = value;
    } else if (key == "entries") {
      const size_t bar = value.find('|');
      char* end = nullptr;
      const std::string count = trimmed(value.substr(0, bar));
      const long n = std::strtol(count.c_str(), &end, 10);
      // strtol stops at the first character it can't use, so "9x" leaves end on the x and is
      // refused. A missing bar must be refused here too, before bar + 1 is used below.
      if (count.empty() || *end != '\0' || n <= 0 || bar == std::string::npos) {
        return fail("expected entries: N | what follows");
      }
      note.shownEntries = static_cast<size_t>(n);
      note.restOfEntries = trimmed(value.substr(bar + 1));
    } else {
      return fail("unknown key " + key + " (does, needs, entries)");
    }
    lastKey = key;
  }
  return true;
}

// Names must match exactly, case included, and display names don't count. The result follows the
// map's sorted order, while parametersWithoutNote keeps the parameters' order.
std::vector<std::string> notesWithoutParameter(const std::vector<ParameterInfo>& parameters,
                                               const std::map<std::string, ParameterNote>& notes) {
  std::vector<std::string> out;
  for (const auto& [name, note] : notes) {
    bool found = false;
    for (const ParameterInfo& p : parameters) found = found || p.name == name;
    if (!found) out.push_back(name);
  }
  return out;
}

std::vector<std::string> parametersWithoutNote(const std::vector<ParameterInfo>& parameters,
                                               const std::map<std::string, ParameterNote>& notes) {
  std::vector<std::string> out;
  for (const ParameterInfo& p : parameters) {
    if (!notes.count(p.name)) out.push_back(p.name);
  }
  return out;
}

// Serves option and file parameters alike: readMetadata fills options only for the first and
// fileExtensions only for the second, so one of the two loops has nothing to do. With 15 options
// it writes 12 entries, then the total of 15 and the command that shows the rest.
std::string optionSummary(const ParameterInfo& p) {
  std::string text;
  const size_t shown = std::min(p.options.size(), kShortListEntries);
  for (size_t i = 0; i < shown; ++i) text += (i ? ", " : "") + optionEntry(p, i);
  if (shown < p.options.size()) {
    text += ", ... (" + std::to_string(p.options.size()) + " entries: info PLUGIN --param " +
            p.name + ")";
  }
  for (size_t i = 0; i < p.fileExtensions.size(); ++i) {
    text += (i ? ", ." : ".") + p.fileExtensions[i];
  }
  return text;
}

// An option default is matched to an entry by value, not by position, and the first match wins. A
// default that equals no entry's value is shown as a number.
std::string defaultText(const ParameterInfo& p) {
  if (p.isText()) return "\"" + p.defaultText + "\"";
  if (p.type == FF_TYPE_OPTION) {
    for (const ParameterOption& option : p.options) {
      if (option.value == p.defaultValue) return option.label;
    }
  }
  return formatNumber(p.defaultValue);
}

std::string parametersMarkdown(const PluginInfo& info, const std::vector<ParameterInfo>& parameters,
                               const std::map<std::string, ParameterNote>& notes) {
  std::string out = "# " + info.name + " parameters\n\n";
  out +=
      "<!-- Generated by scripts/parameters-doc.sh from the plugin (kiln-host info PLUGIN "
      "--format markdown) and docs/parameter-notes.txt. Edit the notes, not this file. -->\n\n";
  out += std::to_string(parameters.size()) +
         " parameters, in the order a host lists them. `kiln-host render --set Name=Value` takes "
         "the name or the display name (case and spaces do not matter); an option takes an "
         "entry's label or its number.\n\n";
  out +=
      "| # | Name | Display name | Group | Type | Default | Range or entries | What it does "
      "| Depends on |\n";
  out += "|---|---|---|---|---|---|---|---|---|\n";
  for (const ParameterInfo& p : parameters) {
    const auto found = notes.find(p.name);
    // A parameter without a note gets an empty one, so its row is still written with the last two
    // cells blank.
    const ParameterNote note = found == notes.end() ? ParameterNote() : found->second;
    std::string range;
    if (p.type == FF_TYPE_OPTION) {
      // The note's count applies only while it leaves something out. With "entries: 9" and 40
      // options the cell lists 9 and then the note's text; with 9 options or fewer it falls back
      // to optionSummary and that text is not used.
      if (note.shownEntries > 0 && note.shownEntries < p.options.size()) {
        for (size_t i = 0; i < note.shownEntries; ++i) range += (i ? ", " : "") + optionEntry(p, i);
        range += ", " + note.restOfEntries;
      } else {
        range = optionSummary(p);
      }
    } else if (p.type == FF_TYPE_FILE) {
      // Files are tested before isText(), so they list their extensions even where isText() holds
      // for them as well.
      range = "a file: " + optionSummary(p);
    } else if (p.isText()) {
      range = "any text";
    } else if (p.hasRange) {
      range = formatNumber(p.min) + " .. " + formatNumber(p.max);
    }
    // The nine cells must keep the order and number of the header row above.
    out += "| " + std::to_string(p.index) + " | `" + p.name + "` | " + markdownCell(p.displayName) +
           " | " + markdownCell(p.group) + " | " + typeText(p) + " | " +
           markdownCell(defaultText(p)) + " | " + markdownCell(range) + " | " +
           markdownCell(note.does) + " | " + markdownCell(note.needs) + " |\n";
  }
  return out;
}

std::string parametersJson(const PluginInfo& info, const std::vector<ParameterInfo>& parameters,
                           const std::map<std::string, ParameterNote>& notes) {
  std::string out = "{\n  \"name\": " + jsonString(info.name) +
                    ",\n  \"id\": " + jsonString(info.id) + ",\n  \"parameters\": [";
  for (size_t n = 0; n < parameters.size(); ++n) {
    const ParameterInfo& p = parameters[n];
    // The comma goes before each element but the first, here and in the inner lists, so no
    // trailing comma can appear.
    out += n ? ",\n    {" : "\n    {";
    out += "\"index\": " + std::to_string(p.index) + ", \"name\": " + jsonString(p.name) +
           ", \"displayName\": " + jsonString(p.displayName) +
           ", \"type\": " + jsonString(parameterTypeWord(p.type)) +
           ", \"group\": " + jsonString(p.group) +
           ", \"visible\": " + (p.visible ? "true" : "false") +
           ", \"usage\": " + std::to_string(p.usage) + ", \"default\": ";
    // The JSON type of "default" varies: a string for text parameters, otherwise a number, or null
    // when it is not finite.
    out += p.isText() ? jsonString(p.defaultText) : jsonNumber(p.defaultValue);
    if (p.hasRange) out += ", \"min\": " + jsonNumber(p.min) + ", \"max\": " + jsonNumber(p.max);
    if (p.type == FF_TYPE_OPTION) {
      out += ", \"options\": [";
      for (size_t i = 0; i < p.options.size(); ++i) {
        // The std::string is needed because two plain literals can't be joined with +.
        out += (i ? ", " : "") + std::string("{\"label\": ") + jsonString(p.options[i].label) +
               ", \"value\": " + jsonNumber(p.options[i].value) + "}";
      }
      out += "]";
    }
    if (p.type == FF_TYPE_FILE) {
      out += ", \"extensions\": [";
      for (size_t i = 0; i < p.fileExtensions.size(); ++i) {
        out += (i ? ", " : "") + jsonString(p.fileExtensions[i]);
      }
      out += "]";
    }
    // These two keys are left out when there is no note, so a reader must allow for their absence;
    // an empty note gives empty strings.
    if (const auto found = notes.find(p.name); found != notes.end()) {
      out += ", \"does\": " + jsonString(found->second.does) +
             ", \"dependsOn\": " + jsonString(found->second.needs);
    }
    out += "}";
  }
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace kiln::host
