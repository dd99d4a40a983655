#!/usr/bin/env python3
"""make_rules.py N BASE OUT_PREFIX

Writes N literal rules, the same for the same N and base text, as
OUT_PREFIX.rules (henkan's rules file: CP932, CR LF) and as the equivalent
OUT_PREFIX.sed (run with LC_ALL=C sed -f), OUT_PREFIX.pl and OUT_PREFIX.py
(both read standard input and write standard output, as bytes).

The first three rules escape & < > for HTML. The others mix, in a fixed
interleaving: ASCII words by frequency and at random, ASCII two-word phrases,
Japanese words (katakana and kanji runs) by frequency and at random, and
ASCII and Japanese strings that never occur. Replacements: upper case,
<em>..</em>, 「..」, another word, or nothing.
"""
import random
import re
import sys
from collections import Counter

CATEGORIES = ["ascii_freq", "ascii_random", "ja_freq", "ja_random", "phrase", "never_ascii", "never_ja"]
WEIGHTS = [20, 20, 15, 20, 10, 8, 7]


def words(text):
    ascii_words = Counter(re.findall(r"(?<![A-Za-z0-9_\\])[A-Za-z][A-Za-z0-9_]{2,15}(?![A-Za-z0-9_])", text))
    for stop in ("amp", "lt", "gt", "em"):
        ascii_words.pop(stop, None)
    phrases = Counter(re.findall(r"(?<![A-Za-z])[A-Za-z]{3,10} [A-Za-z]{3,10}(?![A-Za-z])", text))
    ja = Counter(re.findall(r"[\u30a1-\u30fa\u30fc]{2,8}|[\u4e00-\u9fff]{2,4}", text))
    return ascii_words, phrases, ja


def by_frequency(counter, limit):
    return [w for w, _ in counter.most_common(limit)]


def build(n, text, seed=1):
    rng = random.Random(seed)
    ascii_words, phrases, ja = words(text)
    pools = {
        "ascii_freq": by_frequency(ascii_words, 500),
        "ascii_random": sorted(w for w, c in ascii_words.items() if c >= 3),
        "ja_freq": by_frequency(ja, 500),
        "ja_random": sorted(w for w, c in ja.items() if c >= 3),
        "phrase": by_frequency(phrases, 2000),
    }
    for name in ("ascii_random", "ja_random", "phrase"):
        rng.shuffle(pools[name])
    used = set()
    rules = [("&", "&amp;"), ("<", "&lt;"), (">", "&gt;")]
    counts = Counter()
    while len(rules) < n:
        # the category furthest below its share comes next
        total = len(rules) - 3 + 1
        category = max(CATEGORIES, key=lambda c: WEIGHTS[CATEGORIES.index(c)] * total / 100 - counts[c])
        counts[category] += 1
        if category == "never_ascii":
            pattern = "zq" + "".join(rng.choice("xjqvkz") for _ in range(6))
        elif category == "never_ja":
            pattern = "".join(chr(rng.randrange(0x9F8D, 0x9FA0)) for _ in range(2))
        else:
            pool = pools[category]
            pattern = None
            while pool:
                candidate = pool.pop(0)
                if candidate not in used:
                    pattern = candidate
                    break
            if pattern is None:
                continue
        if pattern in used:
            continue
        try:
            pattern.encode("cp932")
        except UnicodeEncodeError:
            continue
        used.add(pattern)
        choice = rng.randrange(5)
        if choice == 0:
            replacement = pattern.upper()
        elif choice == 1:
            replacement = "<em>" + pattern + "</em>"
        elif choice == 2:
            replacement = "「" + pattern + "」"
        elif choice == 3:
            replacement = rng.choice(pools["ascii_freq"][:50])
        else:
            replacement = ""
        rules.append((pattern, replacement))
    return rules[:n]


def sed_escaped(b, special):
    """b with a backslash before every byte of `special`."""
    out = bytearray()
    for c in b:
        if chr(c) in special:
            out += b"\\"
        out.append(c)
    return bytes(out)


def main():
    n, base, prefix = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    text = open(base, "rb").read().decode("cp932", errors="replace")
    rules = [(p.encode("cp932"), r.encode("cp932")) for p, r in build(n, text)] if n else []
    with open(prefix + ".rules", "wb") as f:
        for p, r in rules:
            f.write(b"@BEFORE\r\n" + p + b"\r\n@AFTER\r\n" + r + b"\r\n@END\r\n")
    with open(prefix + ".sed", "wb") as f:
        for p, r in rules:
            f.write(b"s/" + sed_escaped(p, "\\.*[]^$/") + b"/" + sed_escaped(r, "\\&/") + b"/g\n")
    with open(prefix + ".pl", "w") as f:
        f.write("binmode STDIN; binmode STDOUT;\nmy @rules = (\n")
        for p, r in rules:
            f.write('  [qr/\\Q%s\\E/, pack("H*", "%s")],\n' % ("".join("\\x%02x" % c for c in p), r.hex()))
        f.write(");\nwhile (my $line = <STDIN>) {\n  for my $rule (@rules) { $line =~ s/$rule->[0]/$rule->[1]/g; }\n"
                "  print $line;\n}\n")
    with open(prefix + ".py", "w") as f:
        f.write("import sys\nrules = [\n")
        for p, r in rules:
            f.write("    (bytes.fromhex('%s'), bytes.fromhex('%s')),\n" % (p.hex(), r.hex()))
        f.write("]\nout = sys.stdout.buffer\nfor line in sys.stdin.buffer:\n    for p, r in rules:\n"
                "        line = line.replace(p, r)\n    out.write(line)\n")


if __name__ == "__main__":
    main()
