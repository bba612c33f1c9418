#!/usr/bin/env python3
"""Build step of the code-page layer: the Simplified twins of the system's own texts.

Every string literal with non-ASCII characters in the system's sources is converted from
Traditional to Simplified Chinese with opencc (t2s) and written as a sorted table of
(Traditional, Simplified) UTF-8 pairs into a C++ source; cp::tr uses a pair under code page 936
when no twin is given beside the text or registered for it. Without opencc the table is empty
and the Traditional texts are shown as they stand (GBK holds them too).

usage: gen_twins.py SOURCE_ROOT OUTPUT.cpp
"""
import os
import re
import shutil
import subprocess
import sys

FOLDERS = ["platform", "qmtdll", "kvd0", "kvd1", "kvd2", "kvd", "cb4table", "kvd_ext", "ravik"]
LITERAL = re.compile(r'(?<![A-Za-z0-9_])(?:u8)?"((?:[^"\\\n]|\\.)*)"')
SIMPLE_ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'", "r": "\r"}


def unescape(body):
    """The literal's value, or None when it holds escapes this step does not read."""
    out, i = [], 0
    while i < len(body):
        ch = body[i]
        if ch != "\\":
            out.append(ch)
            i += 1
            continue
        nxt = body[i + 1] if i + 1 < len(body) else ""
        if nxt not in SIMPLE_ESCAPES:
            return None
        out.append(SIMPLE_ESCAPES[nxt])
        i += 2
    return "".join(out)


def literals(root):
    found = set()
    for folder in FOLDERS:
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in LITERAL.finditer(text):
                    value = unescape(m.group(1))
                    if value and any(ord(c) > 0x7F for c in value) and "\ufffd" not in value:
                        found.add(value)
    return sorted(found)


def simplified(texts):
    opencc = shutil.which("opencc")
    if not opencc or not texts:
        if texts:
            print("gen_twins: opencc not found; no Simplified twins", file=sys.stderr)
        return list(texts)
    # one text per line; line breaks inside a text travel as a control character
    feed = "\n".join(t.replace("\n", "\x01") for t in texts) + "\n"
    run = subprocess.run([opencc, "-c", "t2s.json"], input=feed.encode("utf-8"),
                         stdout=subprocess.PIPE, check=True)
    lines = run.stdout.decode("utf-8").split("\n")
    if len(lines) < len(texts):
        print("gen_twins: opencc returned too few lines; no Simplified twins", file=sys.stderr)
        return list(texts)
    return [lines[i].replace("\x01", "\n") for i in range(len(texts))]


def cxx(s):
    out = []
    for b in s.encode("utf-8"):
        if b in (0x22, 0x5C):
            out.append("\\" + chr(b))
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def main():
    root, output = sys.argv[1], sys.argv[2]
    texts = literals(root)
    pairs = [(t, s) for t, s in zip(texts, simplified(texts)) if s != t]
    body = ",\n".join("    {%s, %s}" % (cxx(t), cxx(s)) for t, s in pairs)
    code = (
        "// Made by scripts/gen_twins.py at build time: Simplified twins of the system's texts.\n"
        "#include <algorithm>\n#include <iterator>\n#include <string_view>\n\n"
        "namespace cp {\nnamespace {\n"
        "struct Pair { std::string_view traditional, simplified; };\n"
        "constexpr Pair kPairs[] = {\n%s%s};\n"
        "}  // namespace\n\n"
        "std::string_view buildTimeTwin(std::string_view traditionalUtf8) {\n"
        "  auto it = std::lower_bound(std::begin(kPairs), std::end(kPairs), traditionalUtf8,\n"
        "      [](const Pair& p, std::string_view t) { return p.traditional < t; });\n"
        "  if (it != std::end(kPairs) && it->traditional == traditionalUtf8) return it->simplified;\n"
        "  return {};\n}\n\n}  // namespace cp\n"
    ) % (body, "\n" if not pairs else "\n")
    if not pairs:
        code = code.replace("constexpr Pair kPairs[] = {\n\n};", "constexpr Pair kPairs[] = {{\"\", \"\"}};")
    tmp = output + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(code)
    # keep the old file when nothing changed, so nothing rebuilds
    if os.path.exists(output) and open(output, encoding="utf-8").read() == code:
        os.remove(tmp)
    else:
        os.replace(tmp, output)


if __name__ == "__main__":
    main()
