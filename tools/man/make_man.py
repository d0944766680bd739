#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The manual pages, made from the README: its sections, tables and code
blocks become man(7) text, so that the options and statuses are written once.

    make_man.py README.md VERSION OUT_DIR

writes OUT_DIR/tinsel.1 and OUT_DIR/pltool.1. Each page is a list of its
sections, each taken from a README heading (everything up to the next
heading of the same or a higher level).
"""
import re
import sys

PAGES = {
    "tinsel": {
        "name": "tinsel \\- the 1985 holiday shop-window demonstration, in a window or headless",
        "synopsis": ["tinsel [host options] [\\-\\-] [words for the program]"],
        "sections": [
            ("DESCRIPTION", "# Tinsel", False),
            ("THE WINDOW", "## In the window", True),
            ("IN A SHOP WINDOW", "## In a shop window", True),
            ("OPTIONS", "## Host options", True),
            ("FILES", "## Where the demonstration keeps its files", True),
            ("THE SHOP'S NAME", "## Your shop's name", True),
            ("YOUR OWN PICTURES", "## Your own pictures", False),
            ("EXIT STATUS", "## Exit status", True),
        ],
        "see_also": "pltool(1)",
    },
    "pltool": {
        "name": "pltool \\- make, list and take apart the picture libraries of tinsel",
        "synopsis": None,  # the section's first code block
        "sections": [("DESCRIPTION", "### pltool", True)],
        "see_also": "tinsel(1)",
    },
}


def sections(text):
    """heading line -> its lines, with the sub-headings' lines in them."""
    lines = text.splitlines()
    found = {}
    for i, line in enumerate(lines):
        m = re.match(r"(#+) ", line)
        if not m:
            continue
        level = len(m.group(1))
        end = i + 1
        in_code = False
        while end < len(lines):
            if lines[end].startswith("```"):
                in_code = not in_code
            m2 = re.match(r"(#+) ", lines[end])
            if not in_code and m2 and len(m2.group(1)) <= level:
                break
            end += 1
        found[line] = lines[i + 1:end]
    return found


def inline(text):
    out, at = [], 0
    for m in re.finditer(r"`([^`]+)`|\*\*([^*]+)\*\*|\*([^*]+)\*|!?\[([^\]]*)\]\([^)]*\)", text):
        out.append(escape(text[at:m.start()]))
        if m.group(1) is not None:
            out.append("\\fB" + escape(m.group(1), code=True) + "\\fR")
        elif m.group(2) is not None:
            out.append("\\fB" + escape(m.group(2)) + "\\fR")
        elif m.group(3) is not None:
            out.append("\\fI" + escape(m.group(3)) + "\\fR")
        else:
            out.append(escape(m.group(4)))
        at = m.end()
    out.append(escape(text[at:]))
    return "".join(out)


def escape(text, code=False):
    text = text.replace("\\|", "|").replace("\\", "\\e")
    if code:
        text = text.replace("-", "\\-")
    return text


def line_safe(text):
    return "\\&" + text if text[:1] in (".", "'") else text


def roff(lines, skip_first_table_header=True):
    """README lines as man(7) requests."""
    out, para, i = [], [], 0

    def flush():
        if para:
            out.append(".PP")
            out.append(line_safe(inline(" ".join(para))))
            para.clear()

    while i < len(lines):
        line = lines[i]
        if not line.strip() or line.startswith("![") :
            flush()
            i += 1
        elif line.startswith("```"):
            flush()
            j = i + 1
            block = []
            while j < len(lines) and not lines[j].startswith("```"):
                block.append(lines[j])
                j += 1
            out += code_block(block)
            i = j + 1
        elif line.startswith("    "):
            flush()
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                block.append(lines[i][4:])
                i += 1
            while block and not block[-1].strip():
                block.pop()
            out += code_block(block)
        elif line.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            out += table(rows)
        elif re.match(r"#+ ", line):
            flush()
            out.append(".SS " + inline(line.lstrip("#").strip()))
            i += 1
        else:
            para.append(line.strip())
            i += 1
    flush()
    return out


def code_block(block):
    return [".PP", ".RS 4", ".nf"] + [line_safe(escape(l, code=True)) for l in block] + [
        ".fi", ".RE"]


def cells(row):
    parts = re.split(r"(?<!\\)\|", row.strip())
    return [p.strip() for p in parts[1:-1]]


def table(rows):
    out = []
    for row in rows[2:]:  # the header and its rule are the page's section name
        first, *rest = cells(row)
        out += [".TP", inline(first), line_safe(inline(" ".join(rest)))]
    return out


def page(name, layout, readme, version):
    found = sections(readme)
    out = [f'.TH {name.upper()} 1 "" "tinsel {version}" "User Commands"', ".SH NAME",
           layout["name"], ".SH SYNOPSIS"]
    first_section = found[layout["sections"][0][1]]
    if layout["synopsis"]:
        out += [".nf"] + layout["synopsis"] + [".fi"]
    else:
        start = next(i for i, l in enumerate(first_section) if l.startswith("    "))
        end = start
        while end < len(first_section) and first_section[end].startswith("    "):
            end += 1
        out += [".nf"] + [line_safe(escape(re.sub(r"\s+#.*", "", l[4:]), code=True))
                          for l in first_section[start:end]] + [".fi"]
    for title, heading, whole in layout["sections"]:
        if heading not in found:
            continue
        lines = found[heading]
        if not whole:  # up to the first sub-heading only
            cut = next((i for i, l in enumerate(lines) if l.startswith("#")), len(lines))
            lines = lines[:cut]
        out.append(".SH " + title)
        out += roff(lines)
    out += [".SH SEE ALSO", layout["see_also"]]
    return "\n".join(out) + "\n"


def main():
    readme_path, version, out_dir = sys.argv[1:4]
    with open(readme_path, encoding="utf-8") as f:
        readme = f.read()
    for name, layout in PAGES.items():
        with open(f"{out_dir}/{name}.1", "w", encoding="utf-8") as f:
            f.write(page(name, layout, readme, version))


if __name__ == "__main__":
    main()
