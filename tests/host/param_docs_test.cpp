// Names typed by a user, parameter notes and the shortened option lists.
#include "host/core/param_docs.h"

#include <gtest/gtest.h>

#include "host/core/param_lookup.h"
#include "host/core/param_value.h"

namespace kiln::host {
namespace {

// Sets only the index and the two names; the type keeps its default until a test assigns one, as
// the option list test does.
ParameterInfo parameter(uint32_t index, const std::string& name, const std::string& display) {
  ParameterInfo p;
  p.index = index;
  p.name = name;
  p.displayName = display;
  return p;
}

TEST(ParamLookup, ResolvesNamesDisplayNamesAndLooseSpellings) {
  const std::vector<ParameterInfo> list = {parameter(0, "Beats_Per_Word", "Beats Per Word"),
                                           parameter(1, "Size", "Size"),
                                           parameter(2, "Amount", "Amount Value")};
  struct Case {
    const char* typed;
    int index;  // -1: none
  };
  // Case does not matter, nor does a space in place of an underscore, but the whole name must be
  // there: "Sizes" has one letter too many and finds nothing.
  for (const Case& c :
       {Case{"Beats_Per_Word", 0}, Case{"Beats Per Word", 0}, Case{"beats per word", 0},
        Case{"BEATS_per word", 0}, Case{"size", 1}, Case{"amount value", 2},
        Case{"Amount_Value", 2}, Case{"Sizes", -1}, Case{"", -1}}) {
    const ParameterInfo* found = resolveParameter(list, c.typed);
    EXPECT_EQ(found ? static_cast<int>(found->index) : -1, c.index) << c.typed;
  }
}

TEST(ParamLookup, NearestWordsRankByEditDistanceIgnoringCase) {
  const std::vector<std::string> names = {"Logo_X", "Logo_Y", "Logo_Size",
                                          "Size",   "Scope",  "Weight"};
  // From "sise", Size is one edit away and Scope three, while the other names need five or six, so
  // these two come back in that order.
  EXPECT_EQ(nearestWords(names, "sise", 2), (std::vector<std::string>{"Size", "Scope"}));
  EXPECT_EQ(nearestWords(names, "logo size", 1), (std::vector<std::string>{"Logo_Size"}));
  EXPECT_EQ(nearestWords(names, "Wieght", 1), (std::vector<std::string>{"Weight"}));
  EXPECT_EQ(nearestWords({}, "x", 3).size(), 0u);
}

TEST(ParamDocs, LongOptionListsShowTwelveAndTheCount) {
  ParameterInfo font = parameter(1, "Font", "Font");
  font.type = FF_TYPE_OPTION;
  // Each value equals its index, so the summary shows bare labels without "=value".
  for (int i = 0; i < 20; ++i) font.options.push_back({"F" + std::to_string(i), float(i)});
  const std::string summary = optionSummary(font);
  EXPECT_NE(summary.find("F0, F1, "), std::string::npos) << summary;
  // F11 is the twelfth label; the dots and the count stand for the other eight.
  EXPECT_NE(summary.find("F11, ... (20 entries: info PLUGIN --param Font)"), std::string::npos)
      << summary;
  EXPECT_EQ(summary.find("F12"), std::string::npos) << summary;

  // Twelve entries just fit, so the whole list is shown, with no dots and no count.
  font.options.resize(12);
  font.options[3].value = 7;  // a value that is not the index is shown
  EXPECT_EQ(optionSummary(font), "F0, F1, F2, F3=7, F4, F5, F6, F7, F8, F9, F10, F11");

  std::string error;
  // Grows the list back to 20 with eight entries labelled Anton. "Antn" lacks one letter of it, so
  // parsing fails and the message suggests the label.
  font.options.resize(20, {"Anton", 19});
  EXPECT_FALSE(parseParameterValue(font, "Antn", &error));
  EXPECT_NE(error.find("the nearest of its 20 entries are: Anton"), std::string::npos) << error;
}

TEST(ParamDocs, NotesParseAndReportBadLines) {
  std::map<std::string, ParameterNote> notes;
  std::string error;
  // An indented line continues the value above it and is joined to it by one space. In entries,
  // the number before the bar becomes shownEntries and the text after it restOfEntries.
  ASSERT_TRUE(
      parseParameterNotes("# comment\n[Font]\ndoes: The typeface\n  of the words.\n"
                          "needs: -\nentries: 9 | then the machine's fonts\n\n[Size]\n"
                          "does: Height.\n",
                          notes, &error))
      << error;
  EXPECT_EQ(notes["Font"].does, "The typeface of the words.");
  EXPECT_EQ(notes["Font"].shownEntries, 9u);
  EXPECT_EQ(notes["Font"].restOfEntries, "then the machine's fonts");
  EXPECT_EQ(notes["Size"].does, "Height.");

  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c : {Case{"does: x\n", "line 1: text before the first [Name]"},
                        Case{"[A]\nwhat: x\n", "line 2: unknown key what"},
                        Case{"[A]\n[A]\n", "line 2: second block for A"},
                        Case{"[A]\nentries: many\n", "expected entries: N | what follows"},
                        Case{"[A]\n  loose\n", "continued line follows no"}}) {
    // A fresh map for each case matters because [A] appears in several: a block kept from one case
    // would count as a second block in the next.
    std::map<std::string, ParameterNote> bad;
    EXPECT_FALSE(parseParameterNotes(c.text, bad, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }

  const std::vector<ParameterInfo> list = {parameter(0, "Font", "Font"),
                                           parameter(1, "Mix", "Mix")};
  // Font has both a parameter and a note, Size only a note and Mix only a parameter. The [] reads
  // above would insert an empty note for a key the parser had missed, and such a name could show
  // up here.
  EXPECT_EQ(notesWithoutParameter(list, notes), (std::vector<std::string>{"Size"}));
  EXPECT_EQ(parametersWithoutNote(list, notes), (std::vector<std::string>{"Mix"}));
}

}  // namespace
}  // namespace kiln::host
