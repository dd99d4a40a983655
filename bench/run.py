#!/usr/bin/env python3
"""Runs the benchmark that bench/run.sh has prepared; see README.md there."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SETTINGS_KEYS = ["@拡張子(無変換の場合は｢NOCHANGE｣)", "@ヘッターパス", "@フッターパス", "@変換パス", "@出力フォルダ"]
SLOW = 60.0  # seconds: a command this slow is run once


def run_timed(command, stdin=None, stdout=None, cwd=None):
    """Runs command under /usr/bin/time; returns (seconds, peak KiB)."""
    stats = os.path.join(ARGS.data, "time.txt")
    full = ["/usr/bin/time", "-f", "%e %M", "-o", stats] + command
    with open(stdin, "rb") if stdin else open(os.devnull, "rb") as fin, \
            open(stdout, "wb") if stdout else open(os.devnull, "wb") as fout:
        start = time.perf_counter()
        subprocess.run(full, stdin=fin, stdout=fout, cwd=cwd, check=True)
        wall = time.perf_counter() - start
    _, peak = open(stats).read().split()[-2:]
    return wall, int(peak)


def measure(command, runs, **kw):
    times, peaks = [], []
    for _ in range(runs):
        seconds, peak = run_timed(command, **kw)
        times.append(seconds)
        peaks.append(peak)
        if seconds > SLOW:
            break
    return statistics.median(times), max(peaks)


def use_rules(prog, n, utf8=False, link=None):
    """Points the program's settings at the rules file of n rules (its UTF-8
    version in UTF-8 mode), with `link` as @リンク where given."""
    # settings paths are relative to the program's folder: a link there
    # leads to the data folder
    if utf8:
        write_settings(prog, "rules\\rules%d.utf8.rules" % n, encoding="UTF-8", link=link)
    else:
        write_settings(prog, "rules\\rules%d.rules" % n, link=link)
    if os.path.lexists(os.path.join(prog, "rules")):
        os.remove(os.path.join(prog, "rules"))
    os.symlink(ARGS.data, os.path.join(prog, "rules"))


def measure_interleaved(prog, henkan, link, rule_counts):
    """henkan's median time and peak memory at each rule count, its runs
    taken in turns: the machine's speed drifts from minute to minute, and
    the rule counts' times are compared with each other."""
    times = {n: [] for n in rule_counts}
    peaks = {n: [] for n in rule_counts}
    for _ in range(max(ARGS.runs, ARGS.henkan_runs)):
        for n in rule_counts:
            use_rules(prog, n)
            seconds, peak = run_timed([henkan, link])
            times[n].append(seconds)
            peaks[n].append(peak)
    return {n: (statistics.median(times[n]), max(peaks[n])) for n in rule_counts}


def write_settings(prog, rules_path, extension="NOCHANGE", folder="out\\", encoding=None, head=b"", index=None,
                   link=None, more=""):
    """The settings, an empty footer and `head` as the header; where `index`
    (bytes) is given, an index template of that text; `more`, lines after
    the others."""
    os.makedirs(os.path.join(prog, "設定"), exist_ok=True)
    open(os.path.join(prog, "設定", "head.txt"), "wb").write(head)
    open(os.path.join(prog, "設定", "foot.txt"), "wb").close()
    values = [extension, "設定\\head.txt", "設定\\foot.txt", rules_path, folder]
    text = "".join(k + "\r\n" + v + "\r\n" for k, v in zip(SETTINGS_KEYS, values))
    if encoding:
        text += "@文字コード\r\n" + encoding + "\r\n"
    if index is not None:
        open(os.path.join(prog, "設定", "index.html"), "wb").write(index)
        text += "@目次パス\r\n設定\\index.html\r\n"
    if link is not None:
        text += "@リンク\r\n" + link + "\r\n"
    text += more
    open(os.path.join(prog, "設定", "基本設定.ini"), "wb").write(text.encode("cp932"))


def henkan_body(path):
    data = open(path, "rb").read()
    assert data.startswith(b"\r\n") and data.endswith(b"\r\n")
    return data[2:-2]


def character_starts(line):
    """The positions where Shift-JIS characters start."""
    starts = set()
    i = 0
    while i < len(line):
        starts.add(i)
        if (0x81 <= line[i] <= 0x9F or 0xE0 <= line[i] <= 0xFC) and i + 1 < len(line) and \
                (0x40 <= line[i + 1] <= 0x7E or 0x80 <= line[i + 1] <= 0xFC):
            i += 2
        else:
            i += 1
    return starts


def compare_with_sed(corpus, body, sed_out, rules_file):
    """(differing lines, differing lines that a pattern inside a double-byte
    character does not explain). sed matches bytes; henkan matches only at
    character boundaries."""
    if body == sed_out:
        return (0, 0)
    parts = open(rules_file, "rb").read().split(b"\r\n")
    patterns = [parts[i + 1] for i in range(len(parts) - 1) if parts[i] == b"@BEFORE"]
    source = open(corpus, "rb").read().split(b"\n")
    ours, theirs = body.split(b"\n"), sed_out.split(b"\n")
    if len(ours) != len(theirs):
        return (abs(len(ours) - len(theirs)), abs(len(ours) - len(theirs)))
    differing = unexplained = 0
    for number, (a, b) in enumerate(zip(ours, theirs)):
        if a == b:
            continue
        differing += 1
        line = source[number]
        starts = character_starts(line)
        inside = False
        for pattern in patterns:
            at = line.find(pattern)
            while at >= 0 and not inside:
                inside = at not in starts
                at = line.find(pattern, at + 1)
            if inside:
                break
        if not inside:
            unexplained += 1
    return (differing, unexplained)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--henkan", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--sizes", default="20 200")
    parser.add_argument("--rules", default="0 10 100 1000")
    parser.add_argument("--runs", type=int, default=5)
    # henkan's runs are short: more of them steady its medians at no cost
    parser.add_argument("--henkan-runs", type=int, default=7)
    parser.add_argument("--peers", default="sed perl python")
    ARGS = parser.parse_args()
    data = ARGS.data
    sizes = [int(s) for s in ARGS.sizes.split()]
    rule_counts = [int(n) for n in ARGS.rules.split()]
    peers = ARGS.peers.split()

    base = os.path.join(data, "base.cp932")
    for size in sizes:
        corpus = os.path.join(data, "corpus%d.txt" % size)
        if not os.path.exists(corpus):
            subprocess.run([os.path.join(HERE, "make_corpus.sh"), corpus, str(size)], check=True)
    for n in rule_counts:
        subprocess.run([sys.executable, os.path.join(HERE, "make_rules.py"), str(n), base,
                        os.path.join(data, "rules%d" % n)], check=True)

    prog = os.path.join(data, "prog")
    inputs = os.path.join(data, "in")
    shutil.rmtree(prog, ignore_errors=True)
    shutil.rmtree(inputs, ignore_errors=True)
    os.makedirs(prog)
    os.makedirs(inputs)
    shutil.copy(ARGS.henkan, os.path.join(prog, "henkan"))
    henkan = os.path.join(prog, "henkan")
    out_file = os.path.join(data, "peer.out")

    rows = []
    for size in sizes:
        corpus = os.path.join(data, "corpus%d.txt" % size)
        link = os.path.join(inputs, "corpus.txt")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(corpus, link)
        mb = os.path.getsize(corpus) / 1e6
        copy_time, copy_peak = measure([os.path.join(data, "textcopy"), corpus, out_file], ARGS.runs)
        henkan_times = measure_interleaved(prog, henkan, link, rule_counts)
        for n in rule_counts:
            rules = os.path.join(data, "rules%d" % n)
            use_rules(prog, n)
            row = {"size": size, "rules": n, "mb": mb, "copy": (copy_time, copy_peak)}
            row["henkan"] = henkan_times[n]
            if "sed" in peers:
                row["sed"] = measure(["env", "LC_ALL=C", "sed", "-f", rules + ".sed"], ARGS.runs,
                                     stdin=corpus, stdout=out_file)
                if size == min(sizes):
                    run_timed([henkan, link])  # its output for these rules
                    row["same_as_sed"] = compare_with_sed(
                        corpus, henkan_body(os.path.join(inputs, "out", "corpus.txt")),
                        open(out_file, "rb").read(), rules + ".rules")
            if "perl" in peers:
                row["perl"] = measure(["perl", rules + ".pl"], ARGS.runs, stdin=corpus, stdout=out_file)
            if "python" in peers:
                row["python"] = measure(["python3", rules + ".py"], ARGS.runs, stdin=corpus, stdout=out_file)
            rows.append(row)
            print(format_row(row, peers), flush=True)

    small = small_files(prog, henkan, data, os.path.join(data, "corpus%d.txt" % max(sizes)))
    growing = lengthening_rules(prog, henkan, data)
    utf8 = utf8_mode(prog, henkan, data, max(sizes), [n for n in rule_counts if n > 0])
    site = site_runs(prog, henkan, data, max(sizes))
    days = site_redrops(prog, henkan, data, max(sizes))
    tree = site_tree(prog, henkan, data, max(sizes))
    line = long_line(prog, henkan, data)
    links = links_corpus(prog, henkan, data, max(sizes))
    euc = euc_jp_corpus(prog, henkan, data, max(sizes))
    report(rows, peers, small, growing, utf8, site, line, euc, links, days, tree)


def utf8_mode(prog, henkan, data, size, rule_counts):
    """The UTF-8 mode on the corpus and rules converted to UTF-8 by iconv,
    against the Shift-JIS mode on the corpus, in turns: the median times at
    each rule count."""
    corpus = os.path.join(data, "corpus%d.txt" % size)
    as_utf8 = os.path.join(data, "corpus%d.utf8.txt" % size)
    if not os.path.exists(as_utf8):
        with open(as_utf8, "wb") as out:
            subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8", corpus], stdout=out, check=True)
    for n in rule_counts:
        rules = os.path.join(data, "rules%d" % n)
        with open(rules + ".utf8.rules", "wb") as out:
            subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8", rules + ".rules"], stdout=out, check=True)
    links = {}
    for name, target in (("corpus.txt", corpus), ("corpus.utf8.txt", as_utf8)):
        links[name] = os.path.join(data, "in", name)
        if os.path.lexists(links[name]):
            os.remove(links[name])
        os.symlink(target, links[name])
    times = {(n, mode): [] for n in rule_counts for mode in ("sjis", "utf8")}
    # Each corpus in the other mode, converted as it is read, at 10 rules.
    converting = 10 if 10 in rule_counts else rule_counts[0]
    times[(converting, "utf8 into sjis")] = []
    times[(converting, "sjis into utf8")] = []
    peaks = []
    for _ in range(max(ARGS.runs, ARGS.henkan_runs)):
        for n in rule_counts:
            use_rules(prog, n)
            times[(n, "sjis")].append(run_timed([henkan, links["corpus.txt"]])[0])
            if n == converting:
                seconds, peak = run_timed([henkan, links["corpus.utf8.txt"]])
                times[(n, "utf8 into sjis")].append(seconds)
                peaks.append(peak)
            use_rules(prog, n, utf8=True)
            times[(n, "utf8")].append(run_timed([henkan, links["corpus.utf8.txt"]])[0])
            if n == converting:
                seconds, peak = run_timed([henkan, links["corpus.txt"]])
                times[(n, "sjis into utf8")].append(seconds)
                peaks.append(peak)
    os.remove(os.path.join(data, "in", "out", "corpus.utf8.txt"))
    mb = os.path.getsize(as_utf8) / 1e6
    return {"size": size, "mb": mb, "sjis_mb": os.path.getsize(corpus) / 1e6, "converting": converting,
            "converting_peak": max(peaks),
            "times": {key: statistics.median(values) for key, values in times.items()}, "rules": rule_counts}


def links_corpus(prog, henkan, data, size, n=10):
    """The corpus at `n` rules with @リンク set (its 84,642 addresses made
    links), against the same run without it, in turns: the median of each,
    and the median of the pairs' ratios."""
    corpus = os.path.join(data, "in", "corpus.txt")
    without, with_links = [], []
    for _ in range(max(ARGS.runs, ARGS.henkan_runs)):
        use_rules(prog, n)
        without.append(run_timed([henkan, corpus])[0])
        use_rules(prog, n, link='<a href="{{リンク先}}">{{リンク}}</a>')
        with_links.append(run_timed([henkan, corpus])[0])
    use_rules(prog, n)
    return {"rules": n, "without": statistics.median(without), "with": statistics.median(with_links),
            "ratio": statistics.median(w / o for w, o in zip(with_links, without))}


def euc_jp_corpus(prog, henkan, data, size, n=10):
    """The corpus saved as EUC-JP (iconv's EUC-JP-MS, which writes no 8F
    for it) in the Shift-JIS mode, against the corpus itself, in turns at
    `n` rules: the median of each, and the median of the pairs' ratios."""
    corpus = os.path.join(data, "corpus%d.txt" % size)
    as_euc = os.path.join(data, "corpus%d.euc.txt" % size)
    if not os.path.exists(as_euc):
        with open(as_euc, "wb") as out:
            subprocess.run(["iconv", "-f", "CP932", "-t", "EUC-JP-MS", corpus], stdout=out, check=True)
    links = {}
    for name, target in (("corpus.txt", corpus), ("corpus.euc.txt", as_euc)):
        links[name] = os.path.join(data, "in", name)
        if os.path.lexists(links[name]):
            os.remove(links[name])
        os.symlink(target, links[name])
    use_rules(prog, n)
    sjis, euc = [], []
    for _ in range(max(ARGS.runs, ARGS.henkan_runs)):
        sjis.append(run_timed([henkan, links["corpus.txt"]])[0])
        euc.append(run_timed([henkan, links["corpus.euc.txt"]])[0])
    os.remove(os.path.join(data, "in", "out", "corpus.euc.txt"))
    return {"rules": n, "sjis": statistics.median(sjis), "euc": statistics.median(euc),
            "ratio": statistics.median(e / s for e, s in zip(euc, sjis))}


def lengthening_rules(prog, henkan, data):
    """Peak memory and time where the rules make the text 10,000 times
    longer: one rule writes 100,000 bytes for each of the ten bytes of 1,000
    short lines, 1 GB in all. Memory should stay near the longest line's
    rewrite (1 MB), not grow with what is written."""
    rules = os.path.join(data, "lengthening.rules")
    open(rules, "wb").write(b"@BEFORE\r\na\r\n@AFTER\r\n" + b"Z" * 100000 + b"\r\n@END\r\n")
    use_rules(prog, 0)
    write_settings(prog, "rules\\lengthening.rules")
    text = os.path.join(data, "in", "lengthening.txt")
    open(text, "wb").write(b"aaaaaaaaaa\r\n" * 1000)
    result = measure([henkan, text], 1)
    os.remove(os.path.join(data, "in", "out", "lengthening.txt"))
    return result


SAMPLE_RULES = os.path.join(HERE, "..", "設定", "変換.txt")


def long_line(prog, henkan, data, size=1 << 30):
    """A line of 1 GB full of the sample rules' matches, against the same
    text with a line end every 9 kB, in turns: (time, peak KiB) of each.
    The line should cost at most twice the time of the lines, and memory
    the line itself and little more."""
    unit = "<p>R&D 報告 & 予定 </p> ".encode("cp932")
    count = size // len(unit)
    per_line = 9000 // len(unit)
    one = os.path.join(data, "in", "line.txt")
    many = os.path.join(data, "in", "lines.txt")
    with open(one, "wb") as f:
        for _ in range(count // 4096):
            f.write(unit * 4096)
        f.write(b"\r\n")
    with open(many, "wb") as f:
        for _ in range(count // per_line):
            f.write(unit * per_line + b"\r\n")
    shutil.copy(SAMPLE_RULES, os.path.join(data, "sample.rules"))
    use_rules(prog, 0)
    write_settings(prog, "rules\\sample.rules")
    results = {one: [], many: []}
    for _ in range(3):
        for text in (one, many):
            results[text].append(run_timed([henkan, text]))
    for text in (one, many):
        os.remove(os.path.join(data, "in", "out", os.path.basename(text)))
        os.remove(text)
    best = {text: (statistics.median(t for t, _ in runs), max(p for _, p in runs)) for text, runs in results.items()}
    return best[one], best[many]


TITLE_HEAD = "<title>{{見出し}}</title>\r\n".encode("cp932")
TREE_HEAD = "<title>{{見出し}}</title><a href=\"{{上の目次}}\">up</a>\r\n".encode("cp932")
NAME_HEAD = "<title>{{ファイル名}}</title>\r\n".encode("cp932")
INDEX = "<ul>\r\n{{各ページ}}\r\n<li><a href=\"{{ページ}}\">{{見出し}}</a> {{更新日}}\r\n{{/各ページ}}\r\n</ul>\r\n".encode(
    "cp932")
TREE_INDEX = ("<a href=\"{{上の目次}}\">up</a>\r\n<ul>\r\n{{各フォルダー}}\r\n"
              "<li><a href=\"{{フォルダー}}\">{{フォルダー名}}</a> {{ページ数}}\r\n{{/各フォルダー}}\r\n</ul>\r\n").encode(
    "cp932") + INDEX


def write_notes(folder, corpus, count=5000):
    """`count` notes of about 2 KB, whole lines of the corpus, p0000.txt on,
    in `folder` made afresh; returns the folder."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(corpus, "rb") as f:
        text = f.read(count * 2200 + 100000)
    pos = 0
    for i in range(count):
        end = text.index(b"\r\n", pos + 2000) + 2
        open(os.path.join(folder, "p%04d.txt" % i), "wb").write(text[pos:end])
        pos = end
    return folder


def site_runs(prog, henkan, data, size):
    """What making a site costs, in turns with the same runs without it, at
    10 rules: 5,000 files of about 2 KB with titles read and an index
    written, against the same files with the file name as the title and
    no index; and the largest corpus with the title read, against the file
    name. The median times of each."""
    corpus = os.path.join(data, "corpus%d.txt" % size)
    folder = write_notes(os.path.join(data, "site"), corpus)
    link = os.path.join(data, "in", "corpus.txt")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(corpus, link)
    use_rules(prog, 10)
    runs = {
        "files": lambda: write_settings(prog, "rules\\rules10.rules", extension="html", head=NAME_HEAD),
        "files as a site": lambda: write_settings(prog, "rules\\rules10.rules", extension="html", head=TITLE_HEAD,
                                                  index=INDEX),
        "corpus": lambda: write_settings(prog, "rules\\rules10.rules", head=NAME_HEAD),
        "corpus with its title": lambda: write_settings(prog, "rules\\rules10.rules", head=TITLE_HEAD),
    }
    times = {kind: [] for kind in runs}
    kinds = list(runs)
    for round in range(max(ARGS.runs, ARGS.henkan_runs)):
        # Each round in another order: a run that follows one which wrote
        # 200 MB finds the disk still busy with it.
        for kind in kinds[round % len(kinds):] + kinds[:round % len(kinds)]:
            runs[kind]()
            times[kind].append(run_timed([henkan, folder if kind.startswith("files") else link])[0])
    return {kind: statistics.median(values) for kind, values in times.items()}


def site_redrops(prog, henkan, data, size):
    """What a site costs on the days after the first, at 10 rules: 5,000
    notes of about 2 KB with titles and an index, made into an empty
    output folder; the same folder dropped again unchanged; one note of it
    edited and dropped alone. The notes and settings are dated an hour back,
    as a day's notes are by the time they are dropped. Median times, and
    the medians of each round's ratios to its first run."""
    corpus = os.path.join(data, "corpus%d.txt" % size)
    folder = write_notes(os.path.join(data, "site_days"), corpus)
    use_rules(prog, 10)
    write_settings(prog, "rules\\rules10.rules", extension="html", head=TITLE_HEAD, index=INDEX)
    hour_ago = time.time() - 3600
    for name in os.listdir(os.path.join(prog, "設定")):
        os.utime(os.path.join(prog, "設定", name), (hour_ago, hour_ago))
    for name in os.listdir(folder):
        os.utime(os.path.join(folder, name), (hour_ago, hour_ago))
    edited = os.path.join(folder, "p2500.txt")
    times = {"first": [], "again": [], "one edited": []}
    for round in range(max(ARGS.runs, ARGS.henkan_runs)):
        shutil.rmtree(os.path.join(folder, "out"), ignore_errors=True)
        times["first"].append(run_timed([henkan, folder])[0])
        times["again"].append(run_timed([henkan, folder])[0])
        with open(edited, "ab") as f:
            f.write(b"x\r\n")
        os.utime(edited, (hour_ago + round + 1, hour_ago + round + 1))
        times["one edited"].append(run_timed([henkan, edited])[0])
    result = {kind: statistics.median(values) for kind, values in times.items()}
    for kind in ("again", "one edited"):
        result[kind + " ratio"] = statistics.median(t / f for t, f in zip(times[kind], times["first"]))
    return result


def site_tree(prog, henkan, data, size):
    """What a tree of indexes costs, at 10 rules: 5,000 notes of about 2 KB
    in 50 sub-folders of 100 (a tree run, every folder with an index that
    lists the folders below it and links up), against the same notes in one
    folder, each made into empty output folders, in turns. Median times."""
    corpus = os.path.join(data, "corpus%d.txt" % size)
    flat = write_notes(os.path.join(data, "tree_flat"), corpus)
    top = os.path.join(data, "tree")
    shutil.rmtree(top, ignore_errors=True)
    for k in range(50):
        os.makedirs(os.path.join(top, "f%02d" % k))
        for i in range(100):
            name = "p%04d.txt" % (k * 100 + i)
            shutil.copyfile(os.path.join(flat, name), os.path.join(top, "f%02d" % k, name))
    use_rules(prog, 10)
    write_settings(prog, "rules\\rules10.rules", extension="html", head=TREE_HEAD, index=TREE_INDEX,
                   more="@サブフォルダ\r\n含める\r\n")
    outputs = {"one folder": [os.path.join(flat, "out")],
               "tree": [os.path.join(top, "out")] + [os.path.join(top, "f%02d" % k, "out") for k in range(50)]}
    dropped = {"one folder": flat, "tree": top}
    times = {kind: [] for kind in outputs}
    kinds = list(outputs)
    for round in range(max(ARGS.runs, ARGS.henkan_runs)):
        for kind in kinds[round % 2:] + kinds[:round % 2]:
            for folder in outputs[kind]:
                shutil.rmtree(folder, ignore_errors=True)
            times[kind].append(run_timed([henkan, dropped[kind]])[0])
    return {kind: statistics.median(values) for kind, values in times.items()}


def small_files(prog, henkan, data, corpus):
    """1000 inputs of about 10 KB in one run, against sed once per file with
    the header and footer added by cat."""
    folder = os.path.join(data, "small")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    text = open(corpus, "rb").read()
    names = []
    pos = 0
    for i in range(1000):
        end = text.index(b"\r\n", pos + 10000) + 2
        name = os.path.join(folder, "f%04d.txt" % i)
        open(name, "wb").write(text[pos:end])
        names.append(name)
        pos = end
    write_settings(prog, "rules\\rules10.rules", extension="html")
    head = os.path.join(prog, "設定", "head.txt")
    foot = os.path.join(prog, "設定", "foot.txt")
    open(head, "wb").write(b"<html><body>\r\n")
    open(foot, "wb").write(b"</body></html>\r\n")
    henkan_time, _ = measure([henkan] + names, ARGS.runs)
    script = os.path.join(data, "small.sh")
    open(script, "w").write(
        'mkdir -p "$1/sed-out"\nfor f in "$1"/*.txt; do\n'
        '  { cat "%s"; LC_ALL=C sed -f "%s" "$f"; cat "%s"; } > "$1/sed-out/$(basename "$f" .txt).html"\n'
        "done\n" % (head, os.path.join(data, "rules10.sed"), foot))
    sed_time, _ = measure(["sh", script, folder], ARGS.runs)
    return henkan_time, sed_time


def format_row(row, peers):
    parts = ["%4d MB %4d rules: henkan %.3f s" % (row["size"], row["rules"], row["henkan"][0])]
    for peer in peers + ["copy"]:
        if peer in row:
            parts.append("%s %.3f s" % (peer, row[peer][0]))
    return ", ".join(parts)


def utf8_throughput_ratio(utf8, n):
    """The UTF-8 mode's MB/s over the Shift-JIS mode's at n rules."""
    return (utf8["mb"] / utf8["times"][(n, "utf8")]) / (utf8["sjis_mb"] / utf8["times"][(n, "sjis")])


def report(rows, peers, small, growing, utf8, site, line, euc, links, days, tree):
    header = ["corpus", "rules", "henkan s", "henkan MB/s"] + ["%s s" % p for p in peers] + ["C copy s"]
    header += ["× %s" % p for p in peers] + ["÷ C copy", "henkan peak MiB"]
    if "sed" in peers:
        header.append("sed peak MiB")
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for row in rows:
        h = row["henkan"][0]
        cells = ["%d MB" % row["size"], str(row["rules"]), "%.3f" % h, "%.0f" % (row["mb"] / h)]
        cells += ["%.3f" % row[p][0] for p in peers]
        cells.append("%.3f" % row["copy"][0])
        cells += ["%.1f" % (row[p][0] / h) for p in peers]
        cells.append("%.2f" % (h / row["copy"][0]))
        cells.append("%.1f" % (row["henkan"][1] / 1024))
        if "sed" in peers:
            cells.append("%.1f" % (row["sed"][1] / 1024))
        lines.append("| " + " | ".join(cells) + " |")
    big = [r for r in rows if r["size"] == max(r["size"] for r in rows)]
    by_rules = {r["rules"]: r for r in big}
    goals = []
    if 0 in by_rules:
        r = by_rules[0]
        goals.append(("0 rules: time ÷ C copy ≤ 1.0", r["henkan"][0] / r["copy"][0], lambda v: v <= 1.0))
    for n, factor in ((10, 8), (100, 25), (1000, 200)):
        if n in by_rules and "sed" in by_rules[n]:
            r = by_rules[n]
            goals.append(("%d rules: × sed ≥ %d" % (n, factor), r["sed"][0] / r["henkan"][0],
                          lambda v, f=factor: v >= f))
    if 10 in by_rules and 1000 in by_rules:
        goals.append(("time at 1000 rules ÷ time at 10 rules ≤ 3",
                      by_rules[1000]["henkan"][0] / by_rules[10]["henkan"][0], lambda v: v <= 3))
    goals.append(("peak memory ≤ 8 MiB (MiB, largest)", max(r["henkan"][1] for r in big) / 1024, lambda v: v <= 8))
    goals.append(("1000 files of 10 KB: × sed per file ≥ 5", small[1] / small[0], lambda v: v >= 5))
    goals.append(("rules writing 1 GB from 11 KB: peak memory ≤ 8 MiB (MiB)", growing[1] / 1024, lambda v: v <= 8))
    goals.append(("a 1 GB line of matches ÷ the same text in lines of 9 kB ≤ 2 (time)", line[0][0] / line[1][0],
                  lambda v: v <= 2))
    goals.append(("%d rules, Shift-JIS mode: corpus as EUC-JP ÷ corpus as Shift-JIS ≤ 1.3 (time, median of pairs)"
                  % euc["rules"], euc["ratio"], lambda v: v <= 1.3))
    goals.append(("%d rules: @リンク set ÷ not set ≤ 1.05 (time, median of pairs)" % links["rules"], links["ratio"],
                  lambda v: v <= 1.05))
    goals.append(("a 1 GB line of matches: peak memory ≤ the line + 64 MiB (MiB past 1 GiB)",
                  line[0][1] / 1024 - 1024, lambda v: v <= 64))
    # The same text is about a quarter longer as UTF-8 and the time follows
    # the bytes, so the modes compare in megabytes a second.
    for n in utf8["rules"]:
        goals.append(("%d rules: UTF-8 mode's MB/s on the corpus as UTF-8 ÷ Shift-JIS mode's MB/s ≥ 0.95" % n,
                      utf8_throughput_ratio(utf8, n), lambda v: v >= 0.95))
    # Text saved in the other encoding, converted as it is read, against the
    # same run on text that needs no converting.
    c = utf8["converting"]
    goals.append(("%d rules, Shift-JIS mode: corpus as UTF-8 ÷ corpus as Shift-JIS ≤ 1.5 (time)" % c,
                  utf8["times"][(c, "utf8 into sjis")] / utf8["times"][(c, "sjis")], lambda v: v <= 1.5))
    goals.append(("%d rules, UTF-8 mode: corpus as Shift-JIS ÷ corpus as UTF-8 ≤ 1.5 (time)" % c,
                  utf8["times"][(c, "sjis into utf8")] / utf8["times"][(c, "utf8")], lambda v: v <= 1.5))
    goals.append(("converting as it reads: peak memory ≤ 8 MiB (MiB)", utf8["converting_peak"] / 1024,
                  lambda v: v <= 8))
    goals.append(("5,000 files of 2 KB: titles read and an index written ÷ neither ≤ 1.10 (time)",
                  site["files as a site"] / site["files"], lambda v: v <= 1.10))
    goals.append(("5,000 notes with an index: the unchanged folder dropped again ÷ the first run ≤ 0.30 (time, "
                  "median of rounds)", days["again ratio"], lambda v: v <= 0.30))
    goals.append(("5,000 notes with an index: one edited note dropped alone ÷ the first run ≤ 0.35 (time, "
                  "median of rounds)", days["one edited ratio"], lambda v: v <= 0.35))
    goals.append(("5,000 notes in a tree of 50 folders of 100 ÷ the same notes in one folder ≤ 1.10 (time)",
                  tree["tree"] / tree["one folder"], lambda v: v <= 1.10))
    goals.append(("largest corpus: {{見出し}} in the header ÷ {{ファイル名}} ≤ 1.02 (time)",
                  site["corpus with its title"] / site["corpus"], lambda v: v <= 1.02))
    same = [r for r in rows if "same_as_sed" in r]
    if same:
        goals.append(("lines differing from sed not explained by double-byte characters",
                      sum(r["same_as_sed"][1] for r in same), lambda v: v == 0))
        lines += ["", "Compared with sed's output on the %d MB corpus, lines that differ (and of those, lines "
              "that no pattern inside a double-byte character explains): %s" % (
                  min(r["size"] for r in rows),
                  ", ".join("%d rules %d (%d)" % ((r["rules"],) + r["same_as_sed"]) for r in same))]
    lines += ["", "1000 inputs of 10 KB, 10 rules: henkan %.3f s in one run, sed once per file %.3f s" % small,
              "", "One rule writing 100,000 bytes for each of 10,000 (1,000 lines, 1 GB written): henkan %.3f s, "
              "peak %.1f MiB" % (growing[0], growing[1] / 1024),
              "", "A line of 1 GB full of the sample rules' matches: %.3f s, peak %.0f MiB; the same text with a line "
              "end every 9 kB: %.3f s, peak %.1f MiB" % (line[0][0], line[0][1] / 1024, line[1][0], line[1][1] / 1024),
              "", "The largest corpus saved as EUC-JP (iconv's EUC-JP-MS), %d rules, Shift-JIS mode: %.3f s, against "
              "%.3f s as Shift-JIS, in turns" % (euc["rules"], euc["euc"], euc["sjis"]),
              "", "The largest corpus at %d rules with @リンク set: %.3f s, against %.3f s without it, in turns"
              % (links["rules"], links["with"], links["without"]),
              "", "The corpus converted to UTF-8 by iconv (%d MB as Shift-JIS, %.0f MB as UTF-8), with the rules "
              "converted too, in UTF-8 mode, against the Shift-JIS mode on the corpus, in turns:" % (utf8["size"], utf8["mb"]),
              "", "| rules | Shift-JIS mode s | UTF-8 mode s | time ratio | Shift-JIS MB/s | UTF-8 MB/s | MB/s ratio |",
              "|---|---|---|---|---|---|---|"]
    sjis_mb = utf8["sjis_mb"]
    for n in utf8["rules"]:
        s_time, u_time = utf8["times"][(n, "sjis")], utf8["times"][(n, "utf8")]
        lines.append("| %d | %.3f | %.3f | %.2f | %.0f | %.0f | %.2f |" % (
            n, s_time, u_time, u_time / s_time, sjis_mb / s_time, utf8["mb"] / u_time, utf8_throughput_ratio(utf8, n)))
    c = utf8["converting"]
    lines += ["", "Each corpus read in the other mode, converted as it is read, at %d rules, in the same turns: the "
              "corpus as UTF-8 in the Shift-JIS mode %.3f s (the corpus as Shift-JIS %.3f s), the corpus as Shift-JIS "
              "in the UTF-8 mode %.3f s (the corpus as UTF-8 %.3f s); peak %.1f MiB." % (
                  c, utf8["times"][(c, "utf8 into sjis")], utf8["times"][(c, "sjis")],
                  utf8["times"][(c, "sjis into utf8")], utf8["times"][(c, "utf8")], utf8["converting_peak"] / 1024)]
    lines += ["", "A site, in the same turns at 10 rules: 5,000 files of 2 KB %.3f s with titles read and an index "
              "written, %.3f s without; the largest corpus %.3f s with {{見出し}} in the header, %.3f s with "
              "{{ファイル名}}." % (site["files as a site"], site["files"], site["corpus with its title"],
                                 site["corpus"])]
    lines += ["", "The days after: the same 5,000 notes with an index, the first run into an empty output folder "
              "%.3f s, the unchanged folder dropped again %.3f s, one edited note dropped alone %.3f s." % (
                  days["first"], days["again"], days["one edited"])]
    lines += ["", "| goal (largest corpus) | measured | met |", "|---|---|---|"]
    lines += ["| %s | %.2f | %s |" % (name, value, "yes" if ok(value) else "**no**") for name, value, ok in goals]
    commit = subprocess.run(["git", "-C", HERE, "describe", "--always", "--dirty"], capture_output=True,
                            text=True).stdout.strip()
    lines += ["", "Measured %s on %s, henkan at %s." % (time.strftime("%Y-%m-%d"), os.uname().nodename, commit)]
    text = "\n".join(lines) + "\n"
    open(os.path.join(ARGS.out, "results.md"), "w").write(text)
    print(text)
    plot(big, peers)


def plot(rows, peers):
    tsv = os.path.join(ARGS.data, "throughput.tsv")
    with open(tsv, "w") as f:
        for row in rows:
            # zero rules cannot sit on a log scale: shown at 1
            f.write("%d %s\n" % (max(row["rules"], 1), " ".join(
                "%.2f" % (row["mb"] / row[p][0]) for p in ["henkan"] + peers + ["copy"])))
    columns = ["henkan"] + peers + ["C text-mode copy"]
    plots = ", ".join('"%s" using 1:%d with linespoints title "%s"' % (tsv, i + 2, name)
                      for i, name in enumerate(columns))
    script = """set terminal pngcairo size 900,560
set output "%s"
set logscale xy
set xlabel "rules (0 shown at 1)"
set ylabel "MB/s (%d MB corpus)"
set key outside right
set grid
plot %s
""" % (os.path.join(ARGS.out, "throughput.png"), rows[0]["size"], plots)
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


if __name__ == "__main__":
    main()
