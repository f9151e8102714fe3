#include "wordpulse/lrc_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "wordpulse/lyric_pages.h"
#include "wordpulse/word_layout.h"

namespace kiln::wordpulse {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A tag meant as a time: a digit first and a colon in it ("[00:1x.00]" is
// a damaged time). Anything else in brackets ("[1st verse]", "<3") is text.
bool looksLikeTime(std::string_view tag) {
  return !tag.empty() && isDigit(tag[0]) && tag.find(':') != std::string_view::npos;
}

// Reads 1 to maxDigits digits at `at`; -1 when there are none or too many.
long readNumber(std::string_view s, size_t& at, size_t maxDigits) {
  const size_t start = at;
  long value = 0;
  while (at < s.size() && isDigit(s[at])) {
    if (at - start == maxDigits) return -1;
    value = value * 10 + (s[at] - '0');
    ++at;
  }
  return at == start ? -1 : value;
}

// Exactly two digits, 00 to 59.
long readSixty(std::string_view s, size_t& at) {
  if (at + 2 > s.size() || !isDigit(s[at]) || !isDigit(s[at + 1])) return -1;
  const long value = (s[at] - '0') * 10 + (s[at + 1] - '0');
  at += 2;
  return value < 60 ? value : -1;
}

// The offset tag's milliseconds: an optional sign and up to seven digits.
bool readOffset(std::string_view value, double* seconds) {
  size_t at = 0;
  while (at < value.size() && isBlank(value[at])) ++at;
  double sign = 1.0;
  if (at < value.size() && (value[at] == '+' || value[at] == '-')) {
    if (value[at] == '-') sign = -1.0;
    ++at;
  }
  const long ms = readNumber(value, at, 7);
  while (at < value.size() && isBlank(value[at])) ++at;
  if (ms < 0 || at != value.size()) return false;
  *seconds = sign * static_cast<double>(ms) / 1000.0;
  return true;
}

// One line of the file with its tags taken apart.
struct SourceLine {
  std::vector<double> times;  // its line time tags, in the order written
  TimedLine timing;           // word times; `time` unused here
  std::string text;           // without tags
  bool malformed = false;     // a tag that looked like a time was none
  bool metadata = false;      // held a [key:value] tag
};

// Takes the word time tags out of `rest`, giving each the word that starts
// after it.
void readWords(std::string_view rest, SourceLine& line) {
  double pending = -1.0;
  bool inWord = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '<') {
      const size_t close = rest.find('>', i + 1);
      if (close != std::string_view::npos && looksLikeTime(rest.substr(i + 1, close - i - 1))) {
        const double t = parseTimeTag(rest.substr(i + 1, close - i - 1));
        if (t < 0.0) {
          line.malformed = true;
        } else {
          pending = t;
        }
        i = close;
        continue;
      }
    }
    const bool word = !isStepSeparator(static_cast<unsigned char>(c));
    if (word && !inWord) {
      line.timing.wordTimes.push_back(pending);
      pending = -1.0;
    }
    inWord = word;
    line.text.push_back(c);
  }
}

SourceLine readLine(std::string_view raw, double* offset, bool* sawTime) {
  SourceLine line;
  size_t at = 0;
  while (true) {
    size_t open = at;
    while (open < raw.size() && isBlank(raw[open])) ++open;
    if (open >= raw.size() || raw[open] != '[') break;
    const size_t close = raw.find(']', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view tag = raw.substr(open + 1, close - open - 1);
    if (looksLikeTime(tag)) {
      const double t = parseTimeTag(tag);
      if (t < 0.0) {
        line.malformed = true;
      } else {
        line.times.push_back(t);
        *sawTime = true;
      }
    } else {
      size_t k = 0;
      while (k < tag.size() && isLetter(tag[k])) ++k;
      if (k == 0 || k >= tag.size() || tag[k] != ':') break;  // text in brackets
      line.metadata = true;
      std::string key(tag.substr(0, k));
      for (char& c : key) c = static_cast<char>(c | 0x20);
      double seconds = 0.0;
      if (key == "offset" && readOffset(tag.substr(k + 1), &seconds)) *offset = seconds;
    }
    at = close + 1;
  }
  readWords(raw.substr(at), line);
  if (line.malformed) {
    line.times.clear();
    std::fill(line.timing.wordTimes.begin(), line.timing.wordTimes.end(), -1.0);
  }
  return line;
}

bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return isStepSeparator(static_cast<unsigned char>(c)); });
}

std::vector<std::string_view> splitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    lines.push_back(bytes.substr(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// A timed line and the untimed lines that go with it, at one of its times.
struct Group {
  double time = 0.0;
  size_t order = 0;  // in the file, for equal times
  std::vector<const SourceLine*> lines;
};

}  // namespace

double parseTimeTag(std::string_view tag) {
  size_t at = 0;
  const long first = readNumber(tag, at, 5);
  if (first < 0 || at >= tag.size() || tag[at] != ':') return -1.0;
  ++at;
  const long second = readSixty(tag, at);
  if (second < 0) return -1.0;
  double seconds = 0.0;
  if (at < tag.size() && tag[at] == ':') {
    // h:mm:ss
    ++at;
    const long third = readSixty(tag, at);
    if (first > 999 || third < 0) return -1.0;
    seconds = static_cast<double>(first) * 3600.0 + static_cast<double>(second) * 60.0 +
              static_cast<double>(third);
  } else {
    seconds = static_cast<double>(first) * 60.0 + static_cast<double>(second);
  }
  if (at < tag.size() && tag[at] == '.') {
    ++at;
    double scale = 0.1;
    const size_t digits = at;
    while (at < tag.size() && isDigit(tag[at]) && at - digits < 3) {
      seconds += scale * (tag[at] - '0');
      scale *= 0.1;
      ++at;
    }
    if (at == digits) return -1.0;
  }
  return at == tag.size() ? seconds : -1.0;
}

bool hasLrcName(std::string_view path) {
  if (path.size() < 4) return false;
  std::string end(path.substr(path.size() - 4));
  for (char& c : end) c = static_cast<char>(c | 0x20);
  return end == ".lrc";
}

LyricFileText readLyricFile(std::string_view bytes, bool lrcByName) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

  double offset = 0.0;
  bool sawTime = false;
  std::vector<SourceLine> lines;
  for (std::string_view raw : splitLines(bytes)) lines.push_back(readLine(raw, &offset, &sawTime));

  LyricFileText out;
  if (!lrcByName && !sawTime) {
    out.text.assign(bytes);
    return out;
  }
  out.offsetSeconds = offset;
  if (!sawTime) {
    // Untimed LRC: its text lines, without the metadata lines.
    bool first = true;
    for (const SourceLine& line : lines) {
      if (line.metadata && line.times.empty() && blank(line.text)) continue;
      if (!first) out.text += '\n';
      out.text += line.text;
      first = false;
    }
    return out;
  }

  // Groups: each timed line once per time tag, the untimed lines under it
  // going along.
  std::vector<Group> groups;
  std::vector<const SourceLine*> leading;
  std::vector<size_t> heads;  // indices into `groups` of the last timed line's copies
  size_t order = 0;
  for (const SourceLine& line : lines) {
    if (!line.times.empty()) {
      heads.clear();
      for (double t : line.times) {
        heads.push_back(groups.size());
        groups.push_back({t, order++, {&line}});
      }
      continue;
    }
    if (blank(line.text)) continue;
    if (heads.empty()) {
      leading.push_back(&line);
    } else {
      for (size_t h : heads) groups[h].lines.push_back(&line);
    }
  }
  if (!leading.empty()) groups.push_back({0.0, 0, leading});
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return a.time < b.time || (a.time == b.time && a.order < b.order);
  });

  out.timed = true;
  for (const Group& group : groups) {
    for (size_t k = 0; k < group.lines.size(); ++k) {
      const SourceLine& line = *group.lines[k];
      TimedLine timed = line.timing;
      // Word times of a repeated line move with the line.
      const double shift = line.times.empty() ? 0.0 : group.time - line.times.front();
      for (double& t : timed.wordTimes)
        if (t >= 0.0) t = std::max(t + shift, 0.0);
      timed.time = k == 0 ? group.time : -1.0;
      if (!out.lines.empty()) out.text += '\n';
      out.text += line.text;
      out.lines.push_back(std::move(timed));
    }
  }
  if (!out.lines.empty() && blank(out.text.substr(out.text.rfind('\n') + 1))) out.text += '\n';
  return out;
}

}  // namespace kiln::wordpulse
