#!/usr/bin/env python3
"""Compiler launcher of the fuzz build: clang with the game's GBK literals.

The engine's sources are UTF-8 and g++ stores their narrow string and
character literals as GBK (-fexec-charset=GBK).  clang, whose libFuzzer the
fuzz targets use, stores literals only as UTF-8.  So for every C++ compile
this launcher
  1. preprocesses the source with the given command (-c becomes -E; the
     dependency file is written by this step),
  2. rewrites every non-ASCII character inside an ordinary narrow literal of
     the preprocessed text as octal escapes of its GBK bytes, converted by the
     C library's iconv, the converter g++ itself uses for -fexec-charset,
  3. compiles the rewritten text with the rest of the command.
Only compiles that carry g++'s -fexec-charset=GBK (the engine's text flags)
are rewritten, and that option is dropped for clang; sources compiled
without it (the viewer, whose texts are Unicode) keep UTF-8 literals as in
the game's build.  Literals with a u8, u, U or L prefix keep their text (no
charset option applies to them); a raw literal holding non-ASCII text is
refused, since it cannot hold escapes.  Any other command (linking, C
sources, the compiler checks of CMake) runs unchanged.

Usage (CMAKE_CXX_COMPILER_LAUNCHER): gbk_compile.py <compiler> <arguments...>
"""
import os
import subprocess
import sys

CXX_SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx", ".C")
GBK_OPTION = "-fexec-charset=GBK"
PREFIXES = ("u8", "u", "U", "L")


def to_gbk(texts):
    """GBK bytes of each text, by the C library's iconv."""
    if not texts:
        return {}
    joined = "\n".join(texts).encode("utf-8")
    done = subprocess.run(["iconv", "-f", "UTF-8", "-t", "GBK"], input=joined, capture_output=True)
    if done.returncode != 0:
        raise SystemExit("gbk_compile: a literal does not convert to GBK: " + done.stderr.decode(errors="replace"))
    parts = done.stdout.split(b"\n")  # GBK never uses the byte 0x0A inside a character
    if len(parts) != len(texts):
        raise SystemExit("gbk_compile: iconv returned a different number of texts")
    return dict(zip(texts, parts))


def escaped(data):
    # Octal escapes take at most three digits, so a following digit or letter
    # never joins them (a hexadecimal escape would swallow it).
    return "".join("\\%03o" % b for b in data)


def literal_spans(text):
    """(start, end, kind) of every string or character literal body: kind is
    'plain', 'prefixed' or 'raw'.  Directive lines (line markers, pragmas) are
    skipped; comments are gone after preprocessing."""
    spans = []
    i = 0
    n = len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            at_line_start = True
            i += 1
            continue
        if at_line_start and c in " \t":
            i += 1
            continue
        if at_line_start and c == "#":
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        at_line_start = False
        if c.isalpha() or c == "_":
            start = i
            while i < n and (text[i].isalnum() or text[i] == "_"):
                i += 1
            word = text[start:i]
            if i < n and text[i] in "\"'":
                raw = word.endswith("R") and text[i] == '"' and word[:-1] in ("",) + PREFIXES
                if raw:
                    i = skip_raw(text, i, spans)
                    continue
                kind = "prefixed" if word in PREFIXES else None
                if kind:
                    i = skip_quoted(text, i, spans, kind)
                    continue
            continue
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            # A number, with digit separators (1'000) and exponents (1e+5).
            i += 1
            while i < n:
                d = text[i]
                if d in "eEpP" and i + 1 < n and text[i + 1] in "+-":
                    i += 2
                elif d == "'" and i + 1 < n and (text[i + 1].isalnum() or text[i + 1] == "_"):
                    i += 2
                elif d.isalnum() or d in "._":
                    i += 1
                else:
                    break
            continue
        if c in "\"'":
            i = skip_quoted(text, i, spans, "plain")
            continue
        i += 1
    return spans


def skip_quoted(text, i, spans, kind):
    quote = text[i]
    start = i + 1
    i = start
    n = len(text)
    while i < n and text[i] != quote:
        if text[i] == "\\":
            i += 1
        elif text[i] == "\n":
            raise SystemExit("gbk_compile: a literal is not closed on its line")
        i += 1
    spans.append((start, i, kind))
    return i + 1


def skip_raw(text, i, spans):
    open_paren = text.index("(", i)
    delimiter = text[i + 1:open_paren]
    closing = ")" + delimiter + '"'
    end = text.index(closing, open_paren + 1)
    spans.append((open_paren + 1, end, "raw"))
    return end + len(closing)


def rewrite(text):
    spans = [s for s in literal_spans(text) if any(ord(ch) > 127 for ch in text[s[0]:s[1]])]
    for start, end, kind in spans:
        if kind == "raw":
            raise SystemExit("gbk_compile: a raw literal holds non-ASCII text: " + text[start:end][:60])
    plain = [s for s in spans if s[2] == "plain"]
    wanted = sorted({ch for start, end, _ in plain for ch in text[start:end] if ord(ch) > 127})
    table = {ch: escaped(data) for ch, data in to_gbk(wanted).items()}
    out = []
    last = 0
    for start, end, _ in plain:
        out.append(text[last:start])
        out.append("".join(table.get(ch, ch) for ch in text[start:end]))
        last = end
    out.append(text[last:])
    return "".join(out)


def compile_with_gbk_literals(command):
    if GBK_OPTION not in command[1:]:
        os.execvp(command[0], command)
    command = [arg for arg in command if arg != GBK_OPTION]
    args = command[1:]
    output = None
    source_index = None
    for index, arg in enumerate(args):
        if arg == "-o" and index + 1 < len(args):
            output = args[index + 1]
        if arg.endswith(CXX_SOURCE_SUFFIXES) and not arg.startswith("-") and (index == 0 or args[index - 1] != "-o"):
            source_index = index
    if "-c" not in args or output is None or source_index is None:
        os.execvp(command[0], command)

    preprocessed = output + ".gbk.ii"
    preprocess = [command[0]]
    skip_next = False
    for index, arg in enumerate(args):
        if skip_next:
            skip_next = False
            continue
        if arg == "-c":
            preprocess.append("-E")
        elif arg == "-o":
            preprocess += ["-o", preprocessed]
            skip_next = True
        else:
            preprocess.append(arg)
    if subprocess.run(preprocess).returncode != 0:
        sys.exit(1)

    with open(preprocessed, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    with open(preprocessed, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(rewrite(text))

    compile_command = [command[0]]
    skip_next = False
    for index, arg in enumerate(args):
        if skip_next:
            skip_next = False
            continue
        if arg in ("-MT", "-MF", "-MQ", "-I", "-isystem", "-iquote", "-include", "-D"):
            skip_next = True  # done by the preprocessing step
        elif arg in ("-MD", "-MMD") or arg.startswith(("-I", "-D", "-isystem")):
            continue
        elif index == source_index:
            compile_command.append(preprocessed)
        else:
            compile_command.append(arg)
    result = subprocess.run(compile_command).returncode
    if result == 0:
        os.remove(preprocessed)
    sys.exit(result)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    compile_with_gbk_literals(sys.argv[1:])
