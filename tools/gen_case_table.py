#!/usr/bin/env python3
"""Writes the letter-case tables of src/text/letter_case.cpp from the Unicode
Character Database that Debian's unicode-data package installs.

Tables (all sorted by code point, for a binary search):
- upper and lower: Unicode's full case mapping, that is the unconditional
  entries of SpecialCasing.txt (sharp s to SS, ligatures, ...) over the
  simple mappings of UnicodeData.txt. Language-specific entries (Turkish,
  Lithuanian) are left out: the default mapping applies.
- For Greek, capitals carry no accents (the rule for Greek text in CLDR's
  upper-casing): the upper-case form of a Greek letter is decomposed, its
  tonos/oxia, varia, perispomeni and breathings dropped, the diaeresis kept,
  and what is left composed again.
- cased and case-ignorable ranges (DerivedCoreProperties.txt), for the final
  sigma when lower-casing.

Usage: tools/gen_case_table.py UNICODE_DIR OUTPUT
"""
import os
import re
import sys

GREEK = [(0x0370, 0x03FF), (0x1F00, 0x1FFF)]
# Accents Greek capitals go without; U+0308 (diaeresis) stays.
GREEK_DROPPED = [0x0300, 0x0301, 0x0342, 0x0313, 0x0314, 0x0343, 0x0344]


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield line


def main():
    ucd, output = sys.argv[1], sys.argv[2]
    upper, lower, decomposition = {}, {}, {}
    version = "unknown"
    readme = os.path.join(ucd, "ReadMe.txt")
    if os.path.exists(readme):
        with open(readme, encoding="utf-8", errors="replace") as f:
            match = re.search(r"Version (\d+\.\d+\.\d+)", f.read())
            if match:
                version = match.group(1)
    for line in read_lines(os.path.join(ucd, "UnicodeData.txt")):
        fields = line.split(";")
        cp = int(fields[0], 16)
        if fields[5] and not fields[5].startswith("<"):
            decomposition[cp] = [int(x, 16) for x in fields[5].split()]
        if fields[12]:
            upper[cp] = [int(fields[12], 16)]
        if fields[13]:
            lower[cp] = [int(fields[13], 16)]
    for line in read_lines(os.path.join(ucd, "SpecialCasing.txt")):
        fields = [x.strip() for x in line.split(";")]
        if len(fields) > 4 and fields[4]:
            continue  # a condition: language or context
        cp = int(fields[0], 16)
        lower[cp] = [int(x, 16) for x in fields[1].split()]
        upper[cp] = [int(x, 16) for x in fields[3].split()]

    exclusions = set()
    for line in read_lines(os.path.join(ucd, "CompositionExclusions.txt")):
        exclusions.add(int(line.split()[0], 16))
    compose = {}
    for cp, parts in decomposition.items():
        if len(parts) == 2 and cp not in exclusions:
            compose[tuple(parts)] = cp

    def decompose(cps):
        out = []
        for cp in cps:
            if cp in decomposition:
                out.extend(decompose(decomposition[cp]))
            else:
                out.append(cp)
        return out

    def recompose(cps):
        out = []
        for cp in cps:
            if out and (out[-1], cp) in compose:
                out[-1] = compose[(out[-1], cp)]
            else:
                out.append(cp)
        return out

    def is_greek(cp):
        return any(lo <= cp <= hi for lo, hi in GREEK)

    for cp in range(0x10000):
        if not is_greek(cp):
            continue
        mapped = upper.get(cp, [cp])
        bare = [c for c in decompose(mapped) if c not in GREEK_DROPPED]
        bare = recompose(bare)
        if bare != [cp] and bare != mapped:
            upper[cp] = bare

    properties = {"Cased": [], "Case_Ignorable": []}
    for line in read_lines(os.path.join(ucd, "DerivedCoreProperties.txt")):
        fields = [x.strip() for x in line.split(";")]
        if fields[1] in properties:
            span = fields[0].split("..")
            lo = int(span[0], 16)
            hi = int(span[-1], 16)
            properties[fields[1]].append((lo, hi))

    pool = []

    def entries(table):
        rows = []
        for cp in sorted(table):
            seq = table[cp]
            if seq == [cp]:
                continue
            rows.append((cp, len(pool), len(seq)))
            pool.extend(seq)
        return rows

    upper_rows = entries(upper)
    lower_rows = entries(lower)

    def ranges(spans):
        spans.sort()
        merged = []
        for lo, hi in spans:
            if merged and lo <= merged[-1][1] + 1:
                merged[-1] = (merged[-1][0], max(hi, merged[-1][1]))
            else:
                merged.append((lo, hi))
        return merged

    def rows_text(rows, per_line):
        parts = ["{0x%04X, %d, %d}" % row for row in rows]
        return "\n".join(", ".join(parts[i:i + per_line]) + ","
                         for i in range(0, len(parts), per_line))

    def range_text(spans):
        parts = ["{0x%04X, 0x%04X}" % span for span in spans]
        return "\n".join(", ".join(parts[i:i + 5]) + "," for i in range(0, len(parts), 5))

    pool_parts = ["0x%04X" % cp for cp in pool]
    pool_text = "\n".join(", ".join(pool_parts[i:i + 10]) + ","
                          for i in range(0, len(pool_parts), 10))
    with open(output, "w", encoding="utf-8") as f:
        f.write("// Generated by tools/gen_case_table.py from the Unicode Character "
                "Database %s\n// (Debian's unicode-data package); do not edit.\n" % version)
        f.write("constexpr CaseEntry kUpperTable[] = {\n%s\n};\n" % rows_text(upper_rows, 5))
        f.write("constexpr CaseEntry kLowerTable[] = {\n%s\n};\n" % rows_text(lower_rows, 5))
        f.write("constexpr char32_t kCasePool[] = {\n%s\n};\n" % pool_text)
        f.write("constexpr CaseRange kCasedRanges[] = {\n%s\n};\n"
                % range_text(ranges(properties["Cased"])))
        f.write("constexpr CaseRange kCaseIgnorableRanges[] = {\n%s\n};\n"
                % range_text(ranges(properties["Case_Ignorable"])))
        f.write("constexpr char32_t kGreekDroppedMarks[] = {%s};\n"
                % ", ".join("0x%04X" % cp for cp in GREEK_DROPPED))
        f.write("constexpr CaseRange kGreekRanges[] = {%s};\n"
                % ", ".join("{0x%04X, 0x%04X}" % span for span in GREEK))


if __name__ == "__main__":
    main()
