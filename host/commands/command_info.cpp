/*
 * Loads a plugin and prints what it declares, either one parameter in detail or the whole list as
 * a text table, Markdown or JSON. runInfo settles the arguments and reads the notes file before it
 * loads the plugin, so mistakes there are reported without running plugin code. A short-lived
 * instance then fills in the display names, the notes are held against the parameters, and only
 * after that does anything go to standard output.
 */
#include "host/commands/command_info.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/commands/cli_common.h"
#include "host/core/gl_context.h"
#include "host/core/param_docs.h"
#include "host/core/param_lookup.h"
#include "host/core/param_value.h"
#include "host/core/plugin_host.h"

namespace kiln::host::cli {

namespace {

const char* pluginTypeWord(uint32_t type) {
  switch (type) {
    case FF_EFFECT:
      return "effect";
    case FF_SOURCE:
      return "source";
    case FF_MIXER:
      return "mixer";
    default:
      return "unknown";
  }
}

// Works in two passes, since a column's width is known only after every row has been seen. Rows
// may have different lengths; the width list grows to the longest.
void printTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line = " ";
    for (size_t c = 0; c < row.size(); ++c) {
      line += " " + row[c];
      // The last cell gets no padding. With the space put before each cell, columns stand at least
      // two apart: "id" in a column of width 4 is followed by four spaces.
      if (c + 1 < row.size()) line.append(widths[c] - row[c].size() + 1, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}

void printParameterTable(const Plugin& plugin) {
  const PluginInfo& info = plugin.info();
  std::printf("Name:        %s\n", info.name.c_str());
  std::printf("ID:          %s\n", info.id.c_str());
  std::printf("FFGL API:    %u.%u\n", info.apiMajor, info.apiMinor);
  std::printf("Type:        %s\n", pluginTypeWord(info.type));
  std::printf("Version:     %u.%u\n", info.versionMajor, info.versionMinor);
  std::printf("Description: %s\n", info.description.c_str());
  std::printf("About:       %s\n", info.about.c_str());
  std::printf("Inputs:      %u to %u\n", info.minInputs, info.maxInputs);
  std::printf("Set time:    %s\n", info.canSetTime ? "yes" : "no");
  std::printf("Top-left textures: %s\n", info.topLeftTextures ? "yes" : "no");
  std::printf("Parameters:  %zu\n", plugin.parameters().size());
  std::vector<std::vector<std::string>> rows = {
      {"#", "name", "display name", "type", "default", "range", "options", "group"}};
  for (const ParameterInfo& p : plugin.parameters()) {
    std::string name = p.name;
    if (!p.visible) name += " (hidden)";
    if (p.usage == 1) name += " (FFT)";
    // A summary that refers the reader to "info PLUGIN" gets the full command with this plugin's
    // path instead.
    const std::string options = withPluginPath(optionSummary(p), plugin.path());
    rows.push_back(
        {std::to_string(p.index), name, p.displayName, parameterTypeWord(p.type), defaultText(p),
         p.hasRange ? formatNumber(p.min) + " .. " + formatNumber(p.max) : "", options, p.group});
  }
  printTable(rows);
}

void printParameter(const ParameterInfo& p) {
  std::printf("Parameter:    %u %s\n", p.index, p.name.c_str());
  std::printf("Display name: %s\n", p.displayName.c_str());
  std::printf("Type:         %s%s\n", parameterTypeWord(p.type), p.visible ? "" : " (hidden)");
  std::printf("Default:      %s\n", defaultText(p).c_str());
  if (p.hasRange) {
    std::printf("Range:        %s .. %s\n", formatNumber(p.min).c_str(),
                formatNumber(p.max).c_str());
  }
  if (!p.group.empty()) std::printf("Group:        %s\n", p.group.c_str());
  // The first entry brings the label and the last one the line break, so a parameter without
  // extensions prints nothing. "jpg" and "png" give "Extensions:   .jpg, .png".
  for (size_t i = 0; i < p.fileExtensions.size(); ++i) {
    std::printf("%s.%s", i ? ", " : "Extensions:   ", p.fileExtensions[i].c_str());
    if (i + 1 == p.fileExtensions.size()) std::printf("\n");
  }
  if (p.type == FF_TYPE_OPTION) {
    std::printf("Entries:      %zu\n", p.options.size());
    // Digits in the number of entries, used to right-align the indexes: 12 entries give 2, so 0 to
    // 9 line up with 10 and 11.
    const int width = static_cast<int>(std::to_string(p.options.size()).size());
    for (size_t i = 0; i < p.options.size(); ++i) {
      std::string line = p.options[i].label;
      // The value is shown only where it differs from the position in the list: entry 2 with value
      // 2 stays plain, with value 5 it is spelled out.
      if (p.options[i].value != static_cast<float>(i)) {
        line += " (value " + formatNumber(p.options[i].value) + ")";
      }
      std::printf("  %*zu  %s\n", width, i, line.c_str());
    }
  }
}

// Takes the path as UTF-8 and keeps the bytes unchanged. An empty file succeeds with an empty
// text, because finding nothing to copy marks `bytes` as failed, not `file`. If the file cannot be
// opened, `text` is left as it was.
bool readWholeFile(const std::string& path, std::string& text) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  if (!file) return false;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  text = bytes.str();
  return !file.bad();
}

}  // namespace

int runInfo(const std::vector<std::string>& args) {
  std::string pluginPath, param, format = "text", notesPath;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--param" || arg == "--format" || arg == "--notes") {
      // The value is taken as it stands, even if it starts with a dash, and a repeated option
      // overrides the earlier one.
      if (i + 1 >= args.size()) return fail(kExitUsage, arg + " needs a value\n" + kSeeHelp);
      (arg == "--param" ? param : arg == "--format" ? format : notesPath) = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return fail(kExitUsage, "unknown option " + arg + "\n" + kSeeHelp);
    } else if (pluginPath.empty()) {
      pluginPath = arg;
    } else {
      return fail(kExitUsage, std::string("info takes one plugin\n") + kSeeHelp);
    }
  }
  if (pluginPath.empty())
    return fail(kExitUsage, std::string("info takes one plugin\n") + kSeeHelp);
  if (format != "text" && format != "markdown" && format != "json") {
    return fail(kExitUsage, "--format takes text, markdown or json, not " + format);
  }
  std::map<std::string, ParameterNote> notes;
  std::string error;
  if (!notesPath.empty()) {
    std::string text;
    if (!readWholeFile(notesPath, text)) return fail(kExitUsage, "cannot read notes " + notesPath);
    if (!parseParameterNotes(text, notes, &error))
      return fail(kExitUsage, notesPath + ": " + error);
  }
  auto plugin = Plugin::load(pluginPath, &error);
  if (!plugin) return fail(kExitUsage, error);
  // Display names need an instance, and an instance needs a GL context;
  // without one the table shows the names.
  if (auto context = GLContext::create(&error)) {
    // Failing here is not an error for the command: the reason stays unprinted in `error` and the
    // listing goes on. The instance is closed while its context still exists, and the context ends
    // with this block, so nothing below may use GL.
    if (auto instance = Instance::create(*plugin, 64, 36, &error)) {
      plugin->readDisplayNames(instance->handle());
      instance->close();
    }
  }
  printPluginLog();
  if (!notesPath.empty()) {
    // The notes follow the plugin: a note for a parameter it does not have
    // is stale, and one it lacks is missing.
    const auto stale = notesWithoutParameter(plugin->parameters(), notes);
    // Stale notes end the command with a failure before any listing, even when --param asks for a
    // single parameter. Missing notes only give a warning and leave the exit status alone.
    if (!stale.empty()) {
      return fail(kExitFailure, notesPath + ": notes for parameters the plugin does not have: " +
                                    joinWords(stale));
    }
    const auto missing = parametersWithoutNote(plugin->parameters(), notes);
    if (!missing.empty()) warn(notesPath + " has no notes for " + joinWords(missing));
  }
  // --param takes precedence over --format: the answer is plain text whichever format was named,
  // and the notes do not appear in it.
  if (!param.empty()) {
    const ParameterInfo* p = lookUp(*plugin, param, &error);
    if (!p) return fail(kExitUsage, withPluginPath(error, pluginPath));
    printParameter(*p);
    return 0;
  }
  // Only Markdown and JSON carry the notes; the text table is printed without them.
  if (format == "markdown") {
    std::fputs(parametersMarkdown(plugin->info(), plugin->parameters(), notes).c_str(), stdout);
  } else if (format == "json") {
    std::fputs(parametersJson(plugin->info(), plugin->parameters(), notes).c_str(), stdout);
  } else {
    printParameterTable(*plugin);
  }
  return 0;
}

}  // namespace kiln::host::cli
