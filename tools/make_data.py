#!/usr/bin/env python3
"""Writes the data files that ship with ZORVALEN from their UTF-8 sources.

    data/src/lexicon.txt   ->  data/analisis.len
    data/src/help.txt      ->  data/analisis.hlp
    data/src/tutorial.txt  ->  data/analisis.tut

The program reads code page 437 text, so the outputs are code page 437 with
CR LF line ends. Run it from anywhere: python3 tools/make_data.py
With --check it writes nothing and fails when an output is out of date.

The sources are checked before anything is written, because a mistake in
them would only show up much later inside the program:
- every character must exist in code page 437;
- help and tutorial lines fit the 76 columns of the viewer and hold no tabs
  or other control characters;
- every lexicon word is a single word for the sentence splitter (a word the
  splitter cuts in two could never match a typed sentence);
- no word stands twice in one class, and no word is in two of sust, propio,
  pronom or in two of art, adj, adv (the word list of the analysis would
  label it "paraula desconeguda");
- the words of the analysis screen's example sentence keep the one class
  that gives its usual tree.
"""
import argparse
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "data" / "src"
OUT = ROOT / "data"

CLASSES = ["sust", "propio", "pronom", "rel", "art", "adj", "adv", "conjunc", "prepos", "verb"]
VIEWER_COLUMNS = 76

# The example sentence "el meu avi agafa el seu abric" draws its usual tree
# only when each of its words is in exactly this one class.
EXAMPLE_WORDS = {
    "el": "art",
    "meu": "adj",
    "seu": "adj",
    "avi": "sust",
    "abric": "sust",
    "agafa": "verb",
}
# The reflexive pronouns that the tree display labels " REFL ".
REFLEXIVES = ["em", "et", "es", "ens", "us", "li"]


class SourceError(Exception):
    pass


def to_cp437(text, where):
    try:
        return text.encode("cp437")
    except UnicodeEncodeError as e:
        raise SourceError(f"{where}: {text[e.start]!r} is not in code page 437") from None


# Byte sorts of the sentence splitter.
def is_letter(b):
    return (0x41 <= b <= 0x5A or 0x61 <= b <= 0x7A or 0x81 <= b <= 0x9B
            or 0x9D <= b <= 0xA7 or b in (0xA9, 0xAA))


def is_digit(b):
    return 0x30 <= b <= 0x39


def is_blank(b):
    return 0x09 <= b <= 0x0D or b == 0x20


def is_single_token(word):
    """True when the splitter gives back exactly this word as one token."""
    if not word:
        return False
    first = word[0]
    if is_letter(first):
        return all(is_letter(b) or is_digit(b) or b == 0x5F for b in word[1:])
    if is_digit(first):
        return all(is_digit(b) for b in word) and int(word) <= 32767
    return len(word) == 1 and not is_blank(first)


def read_lexicon_source(path):
    """The classes and their words, in source order: {class: [word, ...]}."""
    tables = {c: [] for c in CLASSES}
    current = None
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        where = f"{path.name}:{number}"
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1]
            if current not in tables:
                raise SourceError(f"{where}: unknown class {current!r}")
            continue
        if current is None:
            raise SourceError(f"{where}: word before the first [class] line")
        for word in line.split():
            tables[current].append((word, where))
    return tables


def check_lexicon(tables):
    encoded = {c: [] for c in CLASSES}
    for c in CLASSES:
        seen = set()
        for word, where in tables[c]:
            data = to_cp437(word, where)
            if not is_single_token(data):
                raise SourceError(f"{where}: {word!r} is not one word for the splitter")
            if word in seen:
                raise SourceError(f"{where}: {word!r} stands twice in {c}")
            seen.add(word)
            encoded[c].append(data)
    members = {c: {w for w, _ in tables[c]} for c in CLASSES}
    for group in (("sust", "propio", "pronom"), ("art", "adj", "adv")):
        for i, a in enumerate(group):
            for b in group[i + 1:]:
                both = members[a] & members[b]
                if both:
                    raise SourceError(f"in both {a} and {b}: {sorted(both)}")
    for word, only in EXAMPLE_WORDS.items():
        classes = [c for c in CLASSES if word in members[c]]
        if classes != [only]:
            raise SourceError(f"{word!r} must be only {only}, is {classes}")
    for word in REFLEXIVES:
        if word not in members["pronom"]:
            raise SourceError(f"reflexive {word!r} missing from pronom")
    return encoded


def escape_word(data):
    return data.replace(b"\\", b"\\\\").replace(b'"', b'\\"').replace(b"\n", b"\\n")


def lexicon_bytes(encoded):
    out = bytearray()
    for c in CLASSES:
        for data in encoded[c]:
            out += c.encode("ascii") + b'("' + escape_word(data) + b'")\r\n'
    return bytes(out)


def text_bytes(path):
    """A help or tutorial source as viewer text: code page 437, CR LF."""
    out = bytearray()
    lines = path.read_text(encoding="utf-8").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        where = f"{path.name}:{number}"
        line = line.rstrip(" ")
        if any(ord(ch) < 0x20 or ord(ch) == 0x7F for ch in line):
            raise SourceError(f"{where}: control character (tabs included)")
        if len(line) > VIEWER_COLUMNS:
            raise SourceError(f"{where}: {len(line)} columns, the viewer shows {VIEWER_COLUMNS}")
        out += to_cp437(line, where) + b"\r\n"
    return bytes(out)


def build():
    tables = read_lexicon_source(SRC / "lexicon.txt")
    encoded = check_lexicon(tables)
    outputs = {
        OUT / "analisis.len": lexicon_bytes(encoded),
        OUT / "analisis.hlp": text_bytes(SRC / "help.txt"),
        OUT / "analisis.tut": text_bytes(SRC / "tutorial.txt"),
    }
    counts = {c: len(encoded[c]) for c in CLASSES}
    return outputs, counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail when an output differs from its source")
    args = parser.parse_args()
    try:
        outputs, counts = build()
    except SourceError as e:
        print(f"make_data: {e}", file=sys.stderr)
        return 1
    stale = []
    for path, data in outputs.items():
        if path.exists() and path.read_bytes() == data:
            continue
        stale.append(path.name)
        if not args.check:
            path.write_bytes(data)
    summary = ", ".join(f"{c} {n}" for c, n in counts.items())
    print(f"analisis.len: {sum(counts.values())} words ({summary})")
    if args.check and stale:
        print(f"make_data: out of date: {', '.join(stale)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
