#!/usr/bin/python3
"""Times newsbrief-text on hostile pages and on a large ordinary page.

    bench/hostile_pages.py BUILD_DIR

Generates each page into a temporary folder, runs BUILD_DIR/newsbrief-text on
it under /usr/bin/time -v, and prints the wall time, the peak memory and the
length of the extracted text. A page that crashes the program, takes more
than a minute or needs more than 8 GB of address space is reported as such.
"""
import os
import random
import re
import resource
import subprocess
import sys
import tempfile

MB = 1 << 20


def nested_divs():
    return b"<div>" * 1_000_000 + b"deep"


def unclosed_formatting():
    return b"".join(b"<b class=c%d>x" % i for i in range(100_000)) + b"end"


def nested_tables():
    return b"<table><tr><td>" * 100_000 + b"cell"


def nested_mixed():
    tags = [b"<div>", b"<b>", b"<i>", b"<span>", b"<a href=#>", b"<p>", b"<li>", b"<font>"]
    rng = random.Random(3)
    return b"".join(rng.choice(tags) for _ in range(1_500_000)) + b"x"


def formatting_reopened_in_paragraphs():
    return b"<i>x<p>" * (63 * MB // 7)


def anchors():
    return b"<a>x" * (64 * MB // 4)


def nested_select_copies():
    # Each level's option holds the next select, whose selectedcontent gets a
    # copy of its option: copies of copies, doubling per level.
    return b"<select><button><selectedcontent></button><option>x<table><td>" * 40


def table_parts_at_the_depth_bound():
    return (b"<x>" * 507 + b"<template><tr><td><a></tr>x") * 2000


def huge_attribute():
    return b"<p title=\"" + b"a&amp;" * (10 * MB // 6) + b"\">after</p>"


def many_attributes():
    return b"<p " + b" ".join(b"a%d=%d" % (i, i) for i in range(700_000)) + b">after</p>"


def nul_and_invalid_utf8():
    rng = random.Random(7)
    alphabet = b"\0\xff\xfe\xc3\x80<>&#;/=\"' ab\r\n"
    return bytes(rng.choice(alphabet) for _ in range(10 * MB))


def unclosed_comment_and_script():
    return b"<body>text<script>" + b"<!--<script>" * (10 * MB // 12)


def ordinary_page(size):
    rng = random.Random(11)
    out = [b"<!DOCTYPE html><html><head><title>t</title><style>p{margin:0}</style>"
           b"<script>var a = 1 < 2;</script></head><body>"]
    n = 0
    while n < size:
        depth = rng.randint(3, 20)
        text = "".join(chr(rng.randint(0x4E00, 0x9FFF)) for _ in range(80)).encode()
        block = (b"<div class=\"wrap\" id=\"b%d\">" % rng.randint(0, 1 << 30)) * depth
        block += b"<p class=\"text\">" + text + b" <a href=\"/a?x=1&amp;y=2\">more</a>&nbsp;</p>"
        block += b"<script>window.q.push('<div>');</script>" if rng.random() < 0.3 else b""
        block += b"</div>" * depth + b"\n"
        out.append(block)
        n += len(block)
    out.append(b"</body></html>")
    return b"".join(out)


PAGES = [
    ("1,000,000 nested div", nested_divs),
    ("100,000 unclosed b with distinct attributes", unclosed_formatting),
    ("100,000 nested tables", nested_tables),
    ("1,500,000 mixed unclosed inline and block tags", nested_mixed),
    ("10 MB attribute value with references", huge_attribute),
    ("700,000 attributes on one tag", many_attributes),
    ("10 MB of NUL, invalid UTF-8 and markup bytes", nul_and_invalid_utf8),
    ("10 MB unclosed script of comment openers", unclosed_comment_and_script),
    ("63 MB of <i>x<p>", formatting_reopened_in_paragraphs),
    ("64 MB of <a>x", anchors),
    ("40 nested select, selectedcontent and option", nested_select_copies),
    ("2,000 templates with rows at the depth bound", table_parts_at_the_depth_bound),
    ("20 MB ordinary page", lambda: ordinary_page(20 * MB)),
]


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (8 << 30, 8 << 30))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.join(sys.argv[1], "newsbrief-text")
    with tempfile.TemporaryDirectory() as folder:
        for name, make in PAGES:
            path = os.path.join(folder, "page.html")
            page = make()
            with open(path, "wb") as f:
                f.write(page)
            try:
                run = subprocess.run(["/usr/bin/time", "-v", program, path], capture_output=True,
                                     timeout=60, preexec_fn=limit_address_space)
            except subprocess.TimeoutExpired:
                print(f"{name}: TIMEOUT after 60 s")
                continue
            report = run.stderr.decode(errors="replace")
            wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", report)
            seconds = (int(wall.group(1) or 0) * 3600 + int(wall.group(2)) * 60
                       + float(wall.group(3)))
            rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1))
            status = "ok" if run.returncode == 0 else f"EXIT {run.returncode}"
            print(f"{name}: {len(page) / MB:.1f} MB in {seconds:.2f} s, "
                  f"peak {rss / 1024:.0f} MB, text {len(run.stdout)} bytes, {status}")


if __name__ == "__main__":
    main()
