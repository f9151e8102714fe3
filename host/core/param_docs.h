// A plugin's parameter table as documents and scripts read it: Markdown
// (merged with per-parameter notes in a VJ's words) and JSON.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/core/plugin_host.h"

namespace kiln::host {

// What a notes file says about one parameter.
struct ParameterNote {
  std::string does;   // what it does, in a VJ's words
  std::string needs;  // the other parameters it depends on
  // For lists whose tail differs between machines (installed fonts): how
  // many entries the document lists, and what it says about the rest.
  size_t shownEntries = 0;  // 0: the usual shortening
  std::string restOfEntries;
};

// Notes by parameter name. The file holds blocks like
//   [Beats_Per_Word]
//   does: How many beats each word stays on screen.
//   needs: nothing
//   entries: 9 | then every font installed on the machine
// Blank lines and lines starting with '#' are skipped; a line that starts
// with white space continues the previous key. False with the line number
// and a reason for anything else.
bool parseParameterNotes(const std::string& text, std::map<std::string, ParameterNote>& out,
                         std::string* error);

// The names in `notes` that are no parameter (a note for a renamed or
// removed parameter), and the parameters without a note.
std::vector<std::string> notesWithoutParameter(const std::vector<ParameterInfo>& parameters,
                                               const std::map<std::string, ParameterNote>& notes);
std::vector<std::string> parametersWithoutNote(const std::vector<ParameterInfo>& parameters,
                                               const std::map<std::string, ParameterNote>& notes);

// An option parameter's entries for a table cell: every label when there
// are at most 12 (with "=value" where a value is not the entry's index),
// else the first 12 and the total.
std::string optionSummary(const ParameterInfo& parameter);

// The default as a person reads it: quoted text, or an option's label.
std::string defaultText(const ParameterInfo& parameter);

std::string parametersMarkdown(const PluginInfo& info, const std::vector<ParameterInfo>& parameters,
                               const std::map<std::string, ParameterNote>& notes);

std::string parametersJson(const PluginInfo& info, const std::vector<ParameterInfo>& parameters,
                           const std::map<std::string, ParameterNote>& notes);

}  // namespace kiln::host
