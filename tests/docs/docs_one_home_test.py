#!/usr/bin/env python3
"""One home per fact in the documents.

Usage: docs_one_home_test.py SOURCE_DIR

- README.md stays a short guide: at most 200 lines.
- The settings' names are the same in the manual page's ENVIRONMENT, in the comment of
  src/core/settings.h and in what src/front_end/environment_settings.cpp reads.
- The manual page is the reference for the roles, settings, files, exit statuses, limits and
  error codes: no run of seven words of those sections (30 characters or more) is repeated in
  README.md or doc/*.md, however it is set (case, Markdown's marks, line breaks).
- Every doc/*.md page is linked from README.md exactly once, and every relative link in README.md,
  ARCHITECTURE.md and doc/*.md reaches an existing file (and, for a Markdown file, a heading there).
"""
import pathlib
import re
import sys

README_MAX_LINES = 200
MAN_PAGE = "doc/tavrin-m47-k2d-e.1"
# The manual's reference sections; NAME, SYNOPSIS, DESCRIPTION, EXAMPLES and SEE ALSO may be told
# again as a guide.
REFERENCE_SECTIONS = {"ROLES", "ENVIRONMENT", "FILES", "EXIT STATUS", "LIMITS", "DIAGNOSTICS"}
REPEAT_WORDS = 7
REPEAT_CHARACTERS = 30

failures = []


def fail(message):
    failures.append(message)


def man_sections(text):
    """{section name: [source lines]} of a man(7) page."""
    sections, name = {}, None
    for line in text.splitlines():
        m = re.match(r'\.SH\s+"?([^"]*)"?\s*$', line)
        if m:
            name = m.group(1).strip()
            sections[name] = []
        elif name is not None:
            sections[name].append(line)
    return sections


def roff_text(lines):
    """The words of roff source lines: comments and requests' names dropped, escapes resolved."""
    words = []
    for line in lines:
        if line.startswith('.\\"'):
            continue
        m = re.match(r"\.([A-Za-z]+)\s*(.*)$", line)
        if m:
            if m.group(1) in ("B", "I", "BR", "RB", "BI", "IB", "IR", "RI"):
                line = m.group(2).replace('"', "")  # alternating fonts: the arguments run together
                if m.group(1) not in ("B", "I"):
                    line = line.replace(" ", "")
            else:
                line = m.group(2)
        line = re.sub(r"\\f[BIRP]", "", line)
        line = line.replace("\\-", "-").replace("\\e", "\\").replace("\\~", " ").replace("\\&", "")
        line = re.sub(r"\\\((dq|aq|oq|cq|rs|en)", lambda e: {"dq": '"', "aq": "'", "oq": "'", "cq": "'",
                                                             "rs": "\\", "en": "-"}[e.group(1)], line)
        words.append(line)
    return " ".join(words)


def normalised(text):
    """Lower case, Markdown's marks and repeated white space taken out, so that a sentence matches
    however it is set."""
    text = re.sub(r"[`*|]", " ", text.lower())
    return re.sub(r"\s+", " ", text).strip()


def runs_of_words(text):
    """Every run of REPEAT_WORDS words of a text, normalised, of at least REPEAT_CHARACTERS."""
    words = normalised(text).split()
    runs = (" ".join(words[i:i + REPEAT_WORDS]) for i in range(len(words) - REPEAT_WORDS + 1))
    return [r for r in runs if len(r) >= REPEAT_CHARACTERS]


def github_anchor(heading):
    """The anchor GitHub gives a Markdown heading."""
    slug = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return slug.replace(" ", "-")


def markdown_anchors(path):
    text = re.sub(r"```.*?```", "", path.read_text(encoding="utf-8"), flags=re.S)
    return {github_anchor(m.group(1)) for m in re.finditer(r"^#{1,6}\s+(.*?)\s*$", text, re.M)}


def markdown_links(path):
    """The link targets of a Markdown file, code blocks and code spans left out."""
    text = re.sub(r"```.*?```", "", path.read_text(encoding="utf-8"), flags=re.S)
    text = re.sub(r"`[^`\n]*`", "", text)
    return re.findall(r"\]\(([^)\s]+)\)", text)


def check_readme_length(root):
    lines = (root / "README.md").read_text(encoding="utf-8").count("\n")
    if lines > README_MAX_LINES:
        fail("README.md has %d lines, more than %d: move what is not a newcomer's to doc/"
             % (lines, README_MAX_LINES))


def check_settings_names(root, sections):
    man = set(re.findall(r"^\.B (TAVRIN_[A-Z_]+)\s*$", "\n".join(sections.get("ENVIRONMENT", [])), re.M))
    header = (root / "src/core/settings.h").read_text(encoding="utf-8")
    comment = "\n".join(l for l in header.splitlines() if l.lstrip().startswith("//"))
    in_header = set(re.findall(r"\bTAVRIN_[A-Z_]+\b", comment))
    reader = (root / "src/front_end/environment_settings.cpp").read_text(encoding="utf-8")
    read = set(re.findall(r'setting\("(TAVRIN_[A-Z_]+)"', reader))
    named = {"the manual page's ENVIRONMENT": man, "src/core/settings.h": in_header,
             "src/front_end/environment_settings.cpp": read}
    for where, names in named.items():
        if len(names) < 5:  # a parse that found nothing would let everything pass
            fail("%s: found only %s among the settings" % (where, sorted(names)))
    for where, names in named.items():
        for other, other_names in named.items():
            for name in sorted(names - other_names):
                fail("%s names %s, %s does not" % (where, name, other))


def check_no_repeats(root, sections):
    documents = [root / "README.md"] + sorted((root / "doc").glob("*.md"))
    texts = {d: normalised(d.read_text(encoding="utf-8")) for d in documents}
    checked = 0
    for section in sorted(REFERENCE_SECTIONS):
        if section not in sections:
            fail("the manual page has no section %s" % section)
            continue
        repeated = {}  # document: the first repeated run of each stretch, not every run in it
        previous = {}
        for run in runs_of_words(roff_text(sections[section])):
            checked += 1
            for document, text in texts.items():
                inside = run in text
                if inside and not previous.get(document):
                    repeated.setdefault(document, []).append(run)
                previous[document] = inside
        for document, runs in repeated.items():
            for run in runs:
                fail("%s repeats the manual's %s: \"%s ...\"; link the manual instead"
                     % (document.relative_to(root), section, run))
    if checked < 500:
        fail("only %d runs of words of the manual's reference sections were read" % checked)


def check_links(root):
    readme = root / "README.md"
    pages = sorted((root / "doc").glob("*.md"))
    readme_targets = [t.split("#")[0] for t in markdown_links(readme)]
    for page in pages:
        count = readme_targets.count("doc/" + page.name)
        if count != 1:
            fail("README.md links doc/%s %d times, not once" % (page.name, count))
    for document in [readme, root / "ARCHITECTURE.md"] + pages:
        for target in markdown_links(document):
            if re.match(r"[a-z]+:", target):  # https:, mailto: and the like
                continue
            file_part, _, anchor = target.partition("#")
            destination = (document.parent / file_part).resolve() if file_part else document
            where = "%s: link %s" % (document.relative_to(root), target)
            if not destination.is_file():
                fail("%s: no such file" % where)
            elif anchor and destination.suffix == ".md" and anchor not in markdown_anchors(destination):
                fail("%s: no such heading" % where)


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    sections = man_sections((root / MAN_PAGE).read_text(encoding="utf-8"))
    check_readme_length(root)
    check_settings_names(root, sections)
    check_no_repeats(root, sections)
    check_links(root)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
