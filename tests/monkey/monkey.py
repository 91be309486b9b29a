#!/usr/bin/env python3
"""The monkey: seeded random key and click scripts played on the whole game.

Each run plays one script on the map runner (tests/runners/map_run) in a fresh
copy of a prepared data folder, under the sanitizers of the build it comes
from, and looks at how the run ended.  A finding is

  - a sanitizer report (AddressSanitizer, LeakSanitizer,
    UndefinedBehaviorSanitizer),
  - a death by a signal,
  - an error that ends the game (its message box "Error", or the runner's
    "exception:"),
  - a game that stops answering: no pass of its loops for ten seconds of
    processor time (the runner's --stall-limit), a game that runs on after its
    end, a step the game never lets finish ("stuck"), or, as a last guard, a
    run still alive after WALL_LIMIT seconds on the wall,
  - a game that takes more memory than MEMORY_CEILING MiB (the runner's
    --memory-limit: the allocation that passes it, with its stack),
  - a game that ends when its steps neither ended it nor chose a quit (no
    "done" nor "quit" line, status 0).

A script is the runner's arguments and its steps (see Script); it starts from
one of the STARTS: the title, a new game, the first slot loaded from the
title, a battle, the replay panel (or a replay played from it), a point of
the main road played from the first slot.  Run i of seed S is drawn from
random.Random("S:i"), so a session is the same every time; how many runs a
time limit lets through depends on the machine.

Hostile folders: with --folders NAME,... the runs play on copies of the
folders HOSTILE names (DIR/hostile-NAME: the base folder with the worst file
of each kind a player can hand the game written into it by the hostile_folder
runner: the settings stores and patch descriptions, slots, their pictures,
profiles and replays at every bound the game checks, the files one past each
bound, the pictures whose decoding costs what their headers do not say, links
in the place of the files the game writes, fonts the font library refuses or
runs slowly), and
half the runs first mutate some of those files (flipped bytes, a cut, a
truncation, a repeated part, a word set to an extreme), drawn with the run
and written into its script ("# mutate:"), so that a kept script plays on the
same files.

Commands (all take --runner MAP_RUN and --out DIR):

  base   --demo FOLDER [--hostile-tool HOSTILE_FOLDER]
                                prepares DIR/base: a copy of the demo folder
                                with the first slot saved (the playthrough's
                                first start) and the kept replays; with
                                --hostile-tool also the hostile folders
  hostile --hostile-tool HOSTILE_FOLDER
                                prepares the hostile folders from DIR/base
  run    [--seconds S | --runs N] [--seed S] [--first I] [--jobs J]
         [--shrink] [--kept DIR] [--demo FOLDER] [--folders NAME,...]
                                random runs; each finding goes to
                                DIR/findings/ (its script and the run's
                                output); with --shrink each new kind of
                                finding is shrunk once.  Fails when a finding
                                is not one that a kept script waits for.  The
                                warning and error lines the game logged are
                                no findings: DIR/logged-sSEED.txt lists them
                                (DIR/logged-sSEED-hostile.txt on hostile
                                folders), the errors are printed at the end.
  replay FILE...                plays kept scripts: one without a "pending:"
                                line must run clean; one with it must still
                                show its "finding:" (its fix is on the branch
                                named there, not yet merged).
  shrink FILE [--jobs J]        shrinks a finding's script to its fewest
                                steps (delta debugging), kept beside it as
                                NAME.shrunk.txt.
  draw   [--seed S] [--first I] [--folders NAME,...]
                                prints the script of run I of seed S.
"""

import argparse
import concurrent.futures
import os
import random
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
KEPT = os.path.join(ROOT, "tests", "fixtures", "monkey")
PLAYTHROUGH = os.path.join(ROOT, "tests", "tools", "playthrough", "new_game_to_the_tablet.txt")
ROAD = os.path.join(ROOT, "tests", "tools", "playthrough", "tablet_to_the_ending.txt")
REPLAYS = os.path.join(ROOT, "tests", "fixtures", "replays")

# Processor seconds without a pass of the game's loops that make a stall.
STALL_LIMIT = 10
# The last guard against a run that waits for something that never comes
# without using the processor: seconds on the wall.  A run takes seconds.
WALL_LIMIT = 600
# Processor seconds a run may take in all.
CPU_LIMIT = 600
# The most memory a run's game may hold, in MiB (the runner's --memory-limit,
# counted on the sanitizers' allocation hooks): the demo's game holds some 20
# MiB; a folder's worst files may add up to 256 MB by design, the worst
# replay's record 128 MiB; and room to spare.
MEMORY_CEILING = 512

# The hostile folders: the kinds of files the hostile_folder runner writes
# into each (tests/runners/hostile_folder/main.cpp says what each holds).
HOSTILE = {
    # Every kind at every bound at once; the slot and the replays one past
    # theirs beside.
    "worst": ["settings", "slots", "replays"],
    # gamec.zml and the patch descriptions one byte past their bound, the
    # profiles one number or byte past theirs, a slot's picture one byte
    # past its size.
    "past": ["past"],
    # Pictures within every bound of their headers that cost what the
    # headers do not say.
    "pictures": ["pictures"],
    # A replay folder of 1000 copies of the worst replay.
    "listing": ["listing"],
    # Automatic replays a friend's folder brings, recorded now, and replays
    # of the largest size that are a header and a hole.
    "handed": ["handed", "sparse"],
    # A replay folder of a million names (hard links of a few files).
    "names": ["names"],
    # Links in the place of the automatic save's files, leading to slot 1,
    # the game's font and its pack.
    "links": ["links"],
    # Fonts the settings' list offers: config.xml names one whose glyphs the
    # font library refuses; another's glyph programs loop for seconds.
    "fonts": ["fonts"],
}


# ---- Scripts ---------------------------------------------------------------


@dataclass
class Script:
    """The runner's arguments (before --keys) and its steps; the header's
    "# key: value" lines (finding, pending, found, start, folder, mutate) and
    its other comment lines, kept as they are."""

    arguments: list
    steps: list
    header: dict = field(default_factory=dict)
    notes: list = field(default_factory=list)

    def text(self):
        lines = ["# " + note if note else "#" for note in self.notes]
        for key in ("finding", "pending", "start", "found", "folder", "mutate"):
            if key in self.header:
                lines.append(f"# {key}: {self.header[key]}")
        lines.append("# arguments: " + shlex.join(self.arguments))
        lines.extend(self.steps)
        return "\n".join(lines) + "\n"


HEADER_LINE = re.compile(r"^# ?(finding|pending|start|found|folder|mutate|arguments): ?(.*)$")


def read_script(path):
    arguments, steps, header, notes = None, [], {}, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n").rstrip()
            if not line:
                continue
            match = HEADER_LINE.match(line)
            if match:
                if match.group(1) == "arguments":
                    arguments = shlex.split(match.group(2))
                else:
                    header[match.group(1)] = match.group(2).strip()
            elif line.startswith("#"):
                notes.append(line[1:].lstrip(" ") if line != "#" else "")
            else:
                steps.append(line)
    if arguments is None:
        raise ValueError(f"{path}: no '# arguments:' line")
    return Script(arguments, steps, header, notes)


def write_script(path, script):
    temporary = path + ".part"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(script.text())
    os.replace(temporary, path)


# ---- Drawing a script ------------------------------------------------------

NAMES = ["林", "小舟", "阿青", "东方", "慕容", "一", "无名", "欧阳", "长孙无忌"]
ARROWS = ["up", "down", "left", "right"]
# The letters and digits screens take as hot keys (the picture menu, the
# battle's commands, the panels' tabs, the boxes' yes and no ...), the boxes'
# yes and no the most.
LETTERS = [(letter, 1) for letter in "eqwasdxzcfgikopr123456789"] + [("y", 5), ("n", 3)]
# The game's own hot keys (src/game/hot_keys.cpp); 44 is the comma, which
# would split a step list.
GAME_KEYS = ["tab", "44", ".", ";", "'", "-", "=", "[", "]", "p", "f1", "f2", "f3", "f4", "f5", "f6"]
MODIFIED = ["ctrl+left", "ctrl+right", "ctrl+up", "ctrl+down", "ctrl+return", "shift+up", "shift+return",
            "alt+s", "alt+return", "alt+v", "ctrl+space"]
# Keys that end the game at once: rare, or every run would be short.
# The window's close (the runner's close step) asks as alt+F4 does.
ENDING = ["alt+f4", "alt+d", "close"]
WAITS = [(40, 2), (100, 3), (300, 3), (500, 2), (1000, 2), (3000, 1)]


def pick(rng, weighted):
    items, weights = zip(*weighted)
    return rng.choices(items, weights)[0]


def draw_action(rng):
    """One thing a player does, as weighted as players do it."""
    kind = pick(rng, [("arrow", 30), ("return", 12), ("escape", 9), ("space", 4), ("letter", 12), ("gamekey", 3),
                      ("modified", 2), ("ending", 0.3), ("walk", 8), ("poke", 8), ("click", 4), ("rclick", 2),
                      ("drag", 0.5), ("move", 0.5)])
    if kind == "arrow":
        count = pick(rng, [(1, 6), (2, 2), (3, 1)])
        return f"tap:{rng.choice(ARROWS)}" + (f":{count}" if count > 1 else "")
    if kind in ("return", "escape", "space"):
        return f"tap:{kind}"
    if kind == "letter":
        return f"tap:{pick(rng, LETTERS)}"
    if kind == "gamekey":
        return f"tap:{rng.choice(GAME_KEYS)}"
    if kind == "modified":
        return rng.choice(MODIFIED)
    if kind == "ending":
        return rng.choice(ENDING)
    if kind == "walk":
        return f"hold:{rng.choice(ARROWS)}:{rng.choice([100, 200, 400, 800, 1500, 2500])}"
    if kind == "poke":
        return f"poke:{rng.randrange(40)}:{rng.randrange(100)}:{rng.randrange(100)}"
    if kind in ("click", "rclick"):
        return f"{'mclick' if kind == 'click' else 'rclick'}:{rng.randrange(640)}:{rng.randrange(480)}"
    if kind == "drag":
        return f"drag:{rng.randrange(640)}:{rng.randrange(480)}:{rng.randrange(640)}:{rng.randrange(480)}"
    return f"move:{rng.randrange(640)}:{rng.randrange(480)}"


def draw_steps(rng, count):
    steps = []
    for _ in range(count):
        steps.append(draw_action(rng))
        if rng.random() < 0.6:
            steps.append(f"wait:{pick(rng, WAITS)}")
    return steps


# Who leads the roles of a battle (map_run's --player, --ai, --strike).
BATTLE_LEADS = [(["--player"], 4), (["--player", "--ai"], 2), (["--ai"], 1), (["--strike"], 1), ([], 1)]


def new_game_steps(rng):
    """From the title's lit load button to the new game's option pages, each
    page answered with a few arrows and Return."""
    steps = ["tap:left", "wait:100", "tap:return", "wait:focus=101"]
    for _ in range(7):
        moves = pick(rng, [(0, 4), (1, 3), (2, 2), (3, 1)])
        if moves:
            steps.append(f"tap:{rng.choice(['right', 'left', 'down', 'up'])}" + (f":{moves}" if moves > 1 else ""))
        steps += ["tap:return", "wait:100"]
    return steps + ["wait:400"]


def playthrough_lines(path):
    """A playthrough script's steps, its named points (which print and draw
    what its test checks) as ("point", NAME), the others as ("step", STEP)."""
    lines = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith(("print:", "state:", "shot:", "lead:")):
                lines.append(("point", line.split(":", 1)[1]))
            else:
                lines.append(("step", line))
    return lines


def road_steps(rng):
    """The playthrough's second start, from the first slot loaded to one of
    its named points, drawn: the town, the mountain, past the bandit fight,
    the temple, ... (the party, the bag and the places of the main road)."""
    lines = playthrough_lines(ROAD)
    points = []
    for kind, text in lines:
        if kind == "point" and text not in points:
            points.append(text)
    stop = rng.choice(points)
    until = lines.index(("point", stop))
    return stop, [text for kind, text in lines[:until] if kind == "step"]


# The starts: the runner's arguments and the steps that reach the place; the
# wait: conditions among them hold each run to reaching it.
STARTS = {
    "title": (2, lambda rng: ([], [])),
    "newgame": (3, lambda rng: ([], new_game_steps(rng))),
    # The first slot, saved at the village's stone tablet, loaded from the
    # title's lit load button; the tablet's event goes on and is answered.
    "slot": (3, lambda rng: ([], ["tap:return", "wait:focus=112", "tap:return", "taps:return:menu=0"])),
    # A battle in the place of the first slot (whose tablet event goes on
    # first, answered until it ends): mostly the party's members wait for the
    # keys in the command menu; else every role acts by itself while the keys
    # reach the battle's screens.
    "battle": (2, lambda rng: (["--slot", "1", "--battle", str(rng.choice([1, 2])), "--mode",
                                str(rng.choice([1, 2]))] + pick(rng, BATTLE_LEADS), ["taps:return:event=0"])),
    # The title's replay panel, listing the kept replays; or one of them
    # played (1 plays the replay chosen).
    "replays": (2, lambda rng: ([], ["tap:right", "wait:100", "tap:return", "wait:focus=114"] + (
        [f"tap:down:{rng.randint(1, 3)}", "wait:200", "tap:1", "wait:battle=1"] if rng.random() < 0.5 else []))),
    # The main road played from the first slot to one of its named points.
    "road": (2, lambda rng: ([], road_steps(rng)[1])),
}


# The starts of the runs on a hostile folder: mostly where its files are read
# (the load panel, the replay panel), the other starts from the title now and
# then; each first answers what the start may tell of a damaged file (a box
# before the title).
HOSTILE_STARTS = {
    # The title's load panel open, its first slot lit.
    "loadpanel": (4, lambda rng: ([], ["tap:return", "wait:focus=112"])),
    # The title's replay panel listing the folder's replays.
    "replays": (4, lambda rng: ([], ["tap:right", "wait:100", "tap:return", "wait:focus=114"])),
    "title": (1, None),
    "newgame": (1, None),
    "slot": (2, None),
}
BEFORE_THE_TITLE = ["taps:return:title=1"]


# The ways a file of a hostile folder is mutated: OPERATION:AT:AMOUNT, AT in
# thousandths of the file's length.
MUTATIONS = [("flip", 4), ("cut", 2), ("truncate", 2), ("repeat", 1), ("word", 2)]
# The 32-bit words a "word" mutation writes (little-endian): the extremes a
# count or a size may hold.
WORDS = [0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000]


def draw_mutations(rng, files):
    """One to three mutations of the files given, "PATH:OP:AT:AMOUNT"."""
    drawn = []
    for _ in range(rng.randint(1, 3)):
        operation = pick(rng, MUTATIONS)
        amount = {"flip": rng.randint(1, 16), "cut": rng.choice([1, 4, 64, 4096]), "truncate": 0,
                  "repeat": rng.choice([4, 64, 4096]), "word": rng.randrange(len(WORDS))}[operation]
        drawn.append(f"{rng.choice(files)}:{operation}:{rng.randrange(1000)}:{amount}")
    return drawn


def mutate(folder, mutation):
    """Applies one "PATH:OP:AT:AMOUNT" to the file PATH of the folder; the
    bytes a flip changes are drawn from the mutation's own text."""
    path, operation, at, amount = mutation.rsplit(":", 3)
    at, amount = int(at), int(amount)
    full = os.path.join(folder, path)
    with open(full, "rb") as f:
        data = bytearray(f.read())
    where = len(data) * at // 1000
    if operation == "flip":
        rng = random.Random(mutation)
        for _ in range(amount):
            if data:
                data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
    elif operation == "cut":
        del data[where:where + amount]
    elif operation == "truncate":
        del data[where:]
    elif operation == "repeat":
        data[where:where] = data[where:where + amount]
    elif operation == "word":
        data[where:where + 4] = WORDS[amount % len(WORDS)].to_bytes(4, "little")
    else:
        raise ValueError(f"unknown mutation {mutation}")
    # A new file in its place: the other names of the file stay as they were.
    os.unlink(full)
    with open(full, "wb") as f:
        f.write(data)


def hostile_files(out, name):
    """The files the hostile_folder runner wrote into DIR/hostile-NAME."""
    listing = os.path.join(out, f"hostile-{name}.files")
    if not os.path.exists(listing):
        return []
    with open(listing, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip()]


def draw_script(seed, index, steps_per_run, folders=None, out=None):
    """Run `index` of `seed`; with `folders` (names of HOSTILE) on one of
    them, half the time with some of its files mutated."""
    rng = random.Random(f"{seed}:{index}")
    folder = rng.choice(folders) if folders else None
    starts = HOSTILE_STARTS if folder else STARTS
    start = pick(rng, [(name, weight) for name, (weight, _) in starts.items()])
    # The hostile starts that are the usual ones draw as those do.
    arguments, prefix = (starts[start][1] or STARTS[start][1])(rng)
    if folder:
        prefix = BEFORE_THE_TITLE + prefix
    if "--slot" not in arguments:
        arguments = ["--title"] + arguments
    # The main road holds to the rolls of its own seed (the runner's first).
    arguments += ["--seed", "1" if start == "road" else str(rng.randint(1, 1000))]
    if "--title" in arguments:
        for _ in range(rng.randint(0, 4)):
            arguments += ["--text", rng.choice(NAMES)]
    steps = prefix + draw_steps(rng, rng.randint(steps_per_run // 2, steps_per_run))
    header = {"start": start, "found": f"seed {seed} run {index}"}
    if folder:
        header["folder"] = folder
        files = hostile_files(out, folder) if out else []
        if files and rng.random() < 0.5:
            header["mutate"] = "; ".join(draw_mutations(rng, files))
    return Script(arguments, steps, header)


# ---- Playing a script ------------------------------------------------------


@dataclass
class Outcome:
    kind: str  # "clean", or the kind of finding
    signature: str = ""  # what tells one finding from another
    report: list = field(default_factory=list)  # the first lines of the report
    last_step: int = 0  # the last step started (from 1), 0 if none
    pokes: list = field(default_factory=list)  # the clicks the poke: steps gave, in order
    logged: list = field(default_factory=list)  # the game's warning and error lines
    output: str = ""
    stack: list = field(default_factory=list)  # a stall's or a memory finding's frames in the game

    @property
    def finding(self):
        return self.kind != "clean"

    def shows(self, finding):
        """Whether this is the finding a kept script names: its signature;
        for a stall or the memory ceiling, a function anywhere on the game's
        part of its stack (where the processor stood when the watch looked
        varies from run to run, the caller that holds the game does not)."""
        if self.signature == finding:
            return True
        match = re.match(r"^(stalled|memory past the ceiling) in (.+)$", finding)
        return bool(match) and self.kind == {"stalled": "stall"}.get(match.group(1), "memory") and \
            match.group(2) in self.stack


class Player:
    """Plays scripts on copies of the base folder, in a scratch folder of its
    own (in memory where there is /dev/shm)."""

    def __init__(self, runner, base):
        self.runner = os.path.abspath(runner)
        self.base = os.path.abspath(base)
        # The hostile folders lie beside the base folder.
        self.out = os.path.dirname(self.base)
        scratch_root = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
        self.scratch = tempfile.mkdtemp(prefix="monkey-", dir=scratch_root)
        self.bin = os.path.join(self.scratch, "bin")
        os.makedirs(self.bin)
        # The desktop opener answers without opening anything.
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(opener, 0o755)
        self.counter = 0
        self.lock = threading.Lock()

    def close(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def environment(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)  # no window, no desktop dialog: the console's
        env.update({
            "SDL_VIDEODRIVER": "dummy",
            "SDL_AUDIODRIVER": "dummy",
            "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0:strict_string_checks=1",
            "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
            "PATH": self.bin + os.pathsep + env.get("PATH", ""),
        })
        return env

    def play(self, script):
        with self.lock:
            self.counter += 1
            folder = os.path.join(self.scratch, f"run{self.counter}")
        base = self.base
        if "folder" in script.header:
            base = os.path.join(self.out, "hostile-" + script.header["folder"])
            if not os.path.isdir(base):
                raise SystemExit(f"monkey: no hostile folder {base}: make it with "
                                 f"'base --hostile-tool' (tests/runners/hostile_folder)")
        # As cp -a copies: links as links, the files of many names once (a
        # folder of a million names would take 4 GB copied file by file) and
        # holes as holes (a replay that is mostly a hole 128 MiB).
        subprocess.run(["cp", "-a", base, folder], check=True, stdin=subprocess.DEVNULL)
        for mutation in filter(None, (m.strip() for m in script.header.get("mutate", "").split(";"))):
            mutate(folder, mutation)
        command = [self.runner, folder, "--trace-steps", "--levels", "--stall-limit", str(STALL_LIMIT),
                   "--memory-limit", str(MEMORY_CEILING)]
        command += script.arguments + ["--keys"] + script.steps

        def limits():
            resource.setrlimit(resource.RLIMIT_CPU, (CPU_LIMIT, CPU_LIMIT + 10))
            os.setsid()

        try:
            with open(os.path.join(folder, "monkey-output.txt"), "w+b") as out:
                process = subprocess.Popen(command, cwd=folder, env=self.environment(), stdin=subprocess.DEVNULL,
                                           stdout=out, stderr=subprocess.STDOUT, preexec_fn=limits)
                try:
                    status = process.wait(timeout=WALL_LIMIT)
                    timed_out = False
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    status = process.wait()
                    timed_out = True
                out.seek(0)
                output = out.read().decode("utf-8", errors="replace")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        return classify(status, output, timed_out)


# ---- Telling how a run ended -----------------------------------------------

ALLOCATORS = re.compile(r"^(operator new|operator delete|malloc|calloc|realloc|strdup|strndup|__interceptor_|"
                        r"__asan_|__sanitizer_|posix_memalign|aligned_alloc|memalign)")
# A frame of a stack; one of a library without symbols has no "in NAME".
FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+\s+(?:in )?(.+)$")


def normalised(text):
    """A message with its numbers and addresses left out, to tell kinds."""
    text = re.sub(r"0x[0-9a-fA-F]+", "ADDR", text)
    return re.sub(r"\b\d+\b", "N", text).strip()


def frames(lines, start):
    """The functions of the stack that begins after line `start`."""
    found = []
    for line in lines[start + 1:]:
        match = FRAME.match(line)
        if match:
            # "NAME SOURCE:LINE:COLUMN", "NAME (MODULE+0xOFFSET)" or NAME alone.
            name, _, source = match.group(1).rpartition(" ")
            if not name or not ("/" in source or source.startswith("(")):
                name, source = match.group(1), ""
            found.append((name, re.sub(r"(:\d+)+$", "", source)))
        elif found:
            break
    return found


def in_game(source):
    """Whether a frame's source is the game's (or the runner's), not the
    sanitizers' or the stall watch's own."""
    if "libsanitizer" in source or source.endswith("stall_watch.cpp"):
        return False
    return "/src/" in source or "/tests/runners/" in source or source.startswith(("src/", "tests/"))


def classify(status, output, timed_out=False):
    lines = output.splitlines()
    outcome = Outcome("clean", output=output)
    for line in lines:
        match = re.match(r"^step (\d+): ", line)
        if match:
            outcome.last_step = int(match.group(1))
        elif line.startswith("poke: "):
            outcome.pokes.append(line[len("poke: "):])
        elif line.startswith(("log warning: ", "log error: ")):
            outcome.logged.append(line)

    def found(kind, signature, at):
        outcome.kind, outcome.signature = kind, signature
        outcome.report = [l for l in lines[at:at + 40] if l.strip()][:12]
        return outcome

    for n, line in enumerate(lines):
        # AddressSanitizer (and the rest of its reports), LeakSanitizer.
        match = re.search(r"ERROR: (AddressSanitizer|LeakSanitizer|MemorySanitizer): (.*)", line)
        if match:
            tool, what = match.groups()
            if "detected memory leaks" in what:
                for m in range(n + 1, len(lines)):
                    if re.match(r"^(Direct|Indirect) leak", lines[m]):
                        stack = [name for name, _ in frames(lines, m) if not ALLOCATORS.match(name)]
                        where = stack[0] if stack else "?"
                        return found("sanitizer", f"LeakSanitizer: leak in {where}", n)
                return found("sanitizer", "LeakSanitizer: leak", n)
            kind_of = what.split(" on ")[0].split(" ")[0]
            for m in range(n, len(lines)):
                summary = re.match(r"^SUMMARY: \w+: (\S+) .* in (.+)$", lines[m])
                if summary:
                    return found("sanitizer", f"{tool}: {summary.group(1)} in {summary.group(2)}", n)
            stack = frames(lines, n)
            where = stack[0][0] if stack else "?"
            return found("sanitizer", f"{tool}: {kind_of} in {where}", n)
        match = re.search(r"^(\S+?):\d+:\d+: runtime error: (.*)$", line)
        if match:
            stack = frames(lines, n)
            where = stack[0][0] if stack else os.path.basename(match.group(1))
            return found("sanitizer", f"UndefinedBehaviorSanitizer: {normalised(match.group(2))} in {where}", n)
    for n, line in enumerate(lines):
        if line.startswith("stalled: "):
            outcome.stack = [name for name, source in frames(lines, n) if in_game(source)]
            return found("stall", f"stalled in {outcome.stack[0] if outcome.stack else '?'}", n)
        if line.startswith("memory: the game holds "):
            outcome.stack = [name for name, source in frames(lines, n) if in_game(source)]
            return found("memory", f"memory past the ceiling in {outcome.stack[0] if outcome.stack else '?'}", n)
        if line.startswith("stuck: "):
            return found("stuck", normalised(line), n)
    if timed_out:
        return found("hang", f"no end after {WALL_LIMIT} s on the wall", max(0, len(lines) - 12))
    if status < 0:
        return found("signal", f"signal {signal.Signals(-status).name}", max(0, len(lines) - 12))
    if status != 0:
        for n, line in enumerate(lines):
            if line.startswith("Error: Exception caught."):
                message = lines[n + 3] if n + 3 < len(lines) else ""
                number = re.search(r"\d+", lines[n + 1]) if n + 1 < len(lines) else None
                return found("error", f"error {number.group(0) if number else '?'}: {normalised(message)}", n)
            if line.startswith("exception: "):
                return found("error", "error: " + normalised(line[len("exception: "):]), n)
        return found("exit", f"exit status {status}", max(0, len(lines) - 12))
    # The game ended by itself: neither the steps' end ("done") nor a quit
    # they chose ("quit").
    if not any(line in ("done", "quit") for line in lines):
        return found("end", "the game ended with no quit asked for", max(0, len(lines) - 12))
    # A step the runner did not take: the monkey draws what the runner no
    # longer knows.
    for n, line in enumerate(lines):
        if line.startswith("unknown step ") or re.match(r"^\S+ .*: not done$", line) or line.endswith(
                "+: not a modifier"):
            return found("script", f"the runner did not take a step: {line}", n)
    return outcome


# ---- Shrinking -------------------------------------------------------------


class Shrinker:
    """Delta debugging over a script's steps: the fewest steps that still
    end the same way (the same signature)."""

    def __init__(self, player, jobs, signature, log=print):
        self.player = player
        self.jobs = max(1, jobs)
        self.signature = signature
        self.cache = {}
        self.log = log
        self.runs = 0
        self.last = None  # the outcome of the smallest script found

    def same(self, script, steps):
        key = tuple(steps)
        if key not in self.cache:
            self.runs += 1
            outcome = self.player.play(Script(script.arguments, list(steps)))
            self.cache[key] = outcome.shows(self.signature)
            if self.cache[key] and (self.last is None or len(steps) <= self.last[0]):
                self.last = (len(steps), outcome)
        return self.cache[key]

    def first_that_fails(self, script, candidates):
        """The first candidate (in order) that ends the same way; the
        candidates run side by side, `jobs` at a time."""
        with concurrent.futures.ThreadPoolExecutor(self.jobs) as pool:
            for start in range(0, len(candidates), self.jobs):
                batch = candidates[start:start + self.jobs]
                results = list(pool.map(lambda steps: self.same(script, steps), batch))
                for steps, result in zip(batch, results):
                    if result:
                        return steps
        return None

    def shrink(self, script, last_step=0):
        steps = list(script.steps)
        # What came after the step the run ended in plays no part, unless the
        # fault shows only at the end of the run.
        if 0 < last_step < len(steps) and self.same(script, steps[:last_step]):
            steps = steps[:last_step]
        granularity = 2
        while len(steps) >= 2:
            size = len(steps)
            chunks = [steps[size * k // granularity:size * (k + 1) // granularity] for k in range(granularity)]
            subsets = [chunk for chunk in chunks if chunk]
            complements = [[s for j, chunk in enumerate(chunks) if j != k for s in chunk] for k in range(granularity)]
            candidates = subsets + (complements if granularity > 2 else [])
            found = self.first_that_fails(script, candidates)
            if found is not None:
                steps = found
                granularity = 2 if found in subsets else max(granularity - 1, 2)
                self.log(f"  shrunk to {len(steps)} steps ({self.runs} runs)")
            elif granularity < len(steps):
                granularity = min(len(steps), granularity * 2)
            else:
                break
        return steps

    def concrete(self, script, steps):
        """The steps with each poke: replaced by the click it gave, where the
        script still ends the same way."""
        if self.last is None or not any(s.startswith("poke:") for s in steps):
            return steps
        outcome = self.player.play(Script(script.arguments, steps))
        if not outcome.shows(self.signature):
            return steps
        clicks = iter(outcome.pokes)
        rewritten = []
        for step in steps:
            if step.startswith("poke:"):
                click = next(clicks, None)
                if click is None or not click.startswith("mclick:"):
                    return steps
                rewritten.append(click)
            else:
                rewritten.append(step)
        return rewritten if self.same(script, rewritten) else steps


def shrink_finding(player, script, outcome, jobs, log=print):
    shrinker = Shrinker(player, jobs, outcome.signature, log)
    steps = shrinker.shrink(script, outcome.last_step)
    steps = shrinker.concrete(script, steps)
    shrunk = Script(script.arguments, steps, dict(script.header), list(script.notes))
    found = script.header.get("found", "")
    shrunk.header["found"] = (found + "; " if found else "") + f"{len(script.steps)} steps shrunk to {len(steps)}"
    return shrunk, shrinker.runs


# ---- Commands --------------------------------------------------------------


def save_slot_steps():
    return [text for kind, text in playthrough_lines(PLAYTHROUGH) if kind == "step"]


# The settings of every test's data folder: no first-run notice, no updater,
# no OpenGL (the dummy video driver has none) and no sound: the dummy audio
# driver plays in time on the wall, while the runner's clock runs ahead of
# it, so a run that waits for a sound would not be the same twice.
TEST_SETTINGS = {"FirstTimeRun": 0, "AutoUpdate": 0, "Audio": 0, "OpenGL": 0}


def set_settings(path, values):
    """Sets values of a config.xml (GBK; the keys are ASCII): each element
    <KEY value="..." .../> changed, or added before the root's end."""
    with open(path, "rb") as f:
        text = f.read()
    for key, value in values.items():
        element = re.compile(rb'(<' + key.encode() + rb'\s+value=")[^"]*(")')
        if element.search(text):
            text = element.sub(rb"\g<1>" + str(value).encode() + rb"\g<2>", text)
        else:
            end = text.rindex(b"</")
            text = text[:end] + f'\t<{key} value="{value}" comment="" />\n'.encode() + text[end:]
    with open(path + ".part", "wb") as f:
        f.write(text)
    os.replace(path + ".part", path)


def prepare_base(runner, demo, out):
    """DIR/base: the demo folder with the tests' settings, its first slot
    saved at the tablet by the playthrough's first start, the kept replays in
    its replay folder."""
    base = os.path.join(out, "base")
    building = base + ".part"
    shutil.rmtree(building, ignore_errors=True)
    shutil.copytree(demo, building, symlinks=True)
    set_settings(os.path.join(building, "config.xml"), TEST_SETTINGS)
    os.makedirs(os.path.join(building, "replay"), exist_ok=True)
    for name in sorted(os.listdir(REPLAYS)):
        if name.endswith(".zyrrep"):
            shutil.copy(os.path.join(REPLAYS, name), os.path.join(building, "replay", name))
    player = Player(runner, building)
    try:
        # Played in the folder itself: the slot is what it leaves.
        command = [player.runner, building, "--title", "--seed", "7", "--text", "林", "--text", "小舟", "--keys"]
        result = subprocess.run(command + save_slot_steps(), env=player.environment(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=WALL_LIMIT)
    finally:
        player.close()
    if result.returncode != 0 or not os.path.exists(os.path.join(building, "save", "mirel_save1.zx")):
        sys.stdout.write(result.stdout.decode("utf-8", errors="replace")[-4000:])
        raise SystemExit("monkey: the first slot could not be saved for the base folder")
    shutil.rmtree(base, ignore_errors=True)
    os.replace(building, base)
    return base


def prepare_hostile(tool, out):
    """DIR/hostile-NAME for each of HOSTILE: a copy of DIR/base with the files
    of its kinds written by the hostile_folder runner, and beside it
    DIR/hostile-NAME.files, the files written (the ones runs mutate)."""
    base = os.path.join(out, "base")
    for name, kinds in HOSTILE.items():
        folder = os.path.join(out, f"hostile-{name}")
        building = folder + ".part"
        shutil.rmtree(building, ignore_errors=True)
        shutil.copytree(base, building, symlinks=True)
        result = subprocess.run([os.path.abspath(tool), building] + kinds, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=WALL_LIMIT)
        output = result.stdout.decode("utf-8", errors="replace")
        if result.returncode != 0:
            sys.stdout.write(output[-4000:])
            raise SystemExit(f"monkey: the hostile folder {name} could not be written")
        files = sorted({line[len("wrote "):] for line in output.splitlines() if line.startswith("wrote ")})
        shutil.rmtree(folder, ignore_errors=True)
        os.replace(building, folder)
        write_lines(os.path.join(out, f"hostile-{name}.files"), files)


def write_lines(path, lines):
    with open(path + ".part", "w", encoding="utf-8") as f:
        f.writelines(line + "\n" for line in lines)
    os.replace(path + ".part", path)


def kept_scripts(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".txt"))


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")[:60] or "finding"


def print_finding(outcome, path):
    print(f"  {outcome.signature}")
    for line in outcome.report:
        print(f"    | {line}")
    print(f"    kept as {path}")


def command_base(options):
    base = prepare_base(options.runner, options.demo, options.out)
    print(f"monkey: base folder {base}")
    if options.hostile_tool:
        prepare_hostile(options.hostile_tool, options.out)
        print(f"monkey: hostile folders {', '.join(HOSTILE)}")


def command_run(options):
    base = os.path.join(options.out, "base")
    if options.demo:
        base = prepare_base(options.runner, options.demo, options.out)
        if options.hostile_tool:
            prepare_hostile(options.hostile_tool, options.out)
    folders = folder_names(options)
    # The runs on hostile folders keep their findings and lines apart.
    session = f"s{options.seed}" + ("-hostile" if folders else "")
    findings_folder = os.path.join(options.out, "findings")
    os.makedirs(findings_folder, exist_ok=True)
    known = {}
    for path in kept_scripts(options.kept):
        script = read_script(path)
        if "pending" in script.header and "finding" in script.header:
            known[script.header["finding"]] = f"{os.path.basename(path)}, waits for {script.header['pending']}"
    player = Player(options.runner, base)
    started = time.monotonic()
    stats = {"runs": 0, "steps": 0, "played": 0}
    per_start = {}
    logged = {}
    seen = {}
    new_findings = []
    lock = threading.Lock()

    def one(index):
        script = draw_script(options.seed, index, options.steps, folders, options.out)
        return index, script, player.play(script)

    def more(index):
        if options.runs is not None:
            return index < options.first + options.runs
        return time.monotonic() - started < options.seconds

    try:
        with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
            index = options.first
            running = set()
            while True:
                while len(running) < options.jobs and more(index):
                    running.add(pool.submit(one, index))
                    index += 1
                if not running:
                    break
                done, running = concurrent.futures.wait(running, return_when=concurrent.futures.FIRST_COMPLETED)
                for future in done:
                    n, script, outcome = future.result()
                    with lock:
                        stats["runs"] += 1
                        if stats["runs"] % 100 == 0:
                            print(f"monkey: {stats['runs']} runs, {len(seen)} kinds of finding, "
                                  f"{time.monotonic() - started:.0f} s")
                        stats["steps"] += len(script.steps)
                        stats["played"] += outcome.last_step
                        start = script.header["start"] + (f" on {script.header['folder']}"
                                                          if "folder" in script.header else "")
                        runs, played = per_start.get(start, (0, 0))
                        per_start[start] = (runs + 1, played + outcome.last_step)
                        for line in set(outcome.logged):
                            first = logged.setdefault(normalised(line), [line, n, 0])
                            first[2] += 1
                    if not outcome.finding:
                        continue
                    script.header["finding"] = outcome.signature
                    name = f"{slug(outcome.signature)}-{session}-r{n}"
                    path = os.path.join(findings_folder, name + ".txt")
                    write_script(path, script)
                    with open(os.path.join(findings_folder, name + ".output.txt"), "w", encoding="utf-8") as f:
                        f.write(outcome.output)
                    kept = next((k for k in known if outcome.shows(k)), None)
                    if kept:
                        # Counted under the kept script's name.
                        outcome.signature = kept
                    first = outcome.signature not in seen
                    seen.setdefault(outcome.signature, []).append(path)
                    status = "known: " + known[kept] if kept else ("new" if first else "again")
                    print(f"monkey: run {n} ({start}, {len(script.steps)} steps): {outcome.kind} ({status})")
                    if first:
                        print_finding(outcome, path)
                    if not kept and first:
                        new_findings.append((outcome, path, script))
        if options.shrink:
            for outcome, path, script in new_findings:
                print(f"monkey: shrinking {os.path.basename(path)} ({len(script.steps)} steps)")
                if not player.play(script).shows(outcome.signature):
                    print("  not reproduced: kept as found")
                    continue
                shrunk, runs = shrink_finding(player, script, outcome, options.jobs,
                                              log=lambda text: print(text, flush=True))
                shrunk_path = path[:-len(".txt")] + ".shrunk.txt"
                write_script(shrunk_path, shrunk)
                print(f"  {len(shrunk.steps)} steps after {runs} runs: {shrunk_path}")
    finally:
        player.close()
    elapsed = time.monotonic() - started
    starts = ", ".join(f"{name} {runs} ({played} steps)" for name, (runs, played) in sorted(per_start.items()))
    print(f"monkey: seed {options.seed}, {stats['runs']} runs: {starts}; {stats['played']} of "
          f"{stats['steps']} steps played (the others after the game's end), {elapsed:.0f} s; "
          f"{len(seen)} kinds of finding, {len(new_findings)} not known")
    # What the game logged: no finding (a warning is often the game working
    # round a file as it should), but where a fault may show.
    with open(os.path.join(options.out, f"logged-{session}.txt"), "w", encoding="utf-8") as f:
        for _, (line, n, runs) in sorted(logged.items()):
            f.write(f"{runs} runs, first run {n}: {line}\n")
    errors = sorted((line, n, runs) for line, n, runs in logged.values() if line.startswith("log error: "))
    if errors:
        print(f"monkey: the game logged {len(errors)} kinds of error (all it logged: "
              f"{os.path.join(options.out, f'logged-{session}.txt')}):")
        for line, n, runs in errors:
            print(f"  {runs} runs, first run {n}: {line[len('log error: '):]}")
    for signature, paths in sorted(seen.items()):
        print(f"  {len(paths)} x {signature}" + (f"  [known: {known[signature]}]" if signature in known else ""))
    if new_findings:
        print("monkey: replay a finding with: tests/monkey/monkey.py replay FILE (same --runner and --out); "
              "shrink it with: scripts/monkey --shrink FILE")
    return 1 if new_findings else 0


def command_replay(options):
    player = Player(options.runner, os.path.join(options.out, "base"))
    failed = 0
    try:
        for path in options.files:
            script = read_script(path)
            outcome = player.play(script)
            name = os.path.basename(path)
            pending = script.header.get("pending")
            expected = script.header.get("finding") if pending else None
            if pending and outcome.shows(expected):
                print(f"{name}: still shows its finding; its fix waits on the branch {pending}")
            elif pending and not outcome.finding:
                failed += 1
                print(f"{name}: runs clean, though it waits for the fix on the branch {pending}: once that fix "
                      f"has landed, delete the script's 'pending:' line (or the script no longer reaches the "
                      f"place of its finding: look at it again)")
            elif not outcome.finding:
                print(f"{name}: clean")
            else:
                failed += 1
                print(f"{name}: {outcome.kind}" + (f" where {expected} was expected" if pending else ""))
                print_finding(outcome, path)
    finally:
        player.close()
    return 1 if failed else 0


def command_shrink(options):
    player = Player(options.runner, os.path.join(options.out, "base"))
    try:
        script = read_script(options.files[0])
        outcome = player.play(script)
        if not outcome.finding:
            print("monkey: the script runs clean: nothing to shrink")
            return 1
        print(f"monkey: {outcome.signature}; shrinking {len(script.steps)} steps")
        shrunk, runs = shrink_finding(player, script, outcome, options.jobs, log=lambda t: print(t, flush=True))
        shrunk.header["finding"] = outcome.signature
        path = re.sub(r"(\.shrunk)?\.txt$", "", options.files[0]) + ".shrunk.txt"
        write_script(path, shrunk)
        print(f"monkey: {len(shrunk.steps)} steps after {runs} runs: {path}")
    finally:
        player.close()
    return 0


def folder_names(options):
    """The hostile folders --folders names, None for the base folder."""
    if not options.folders:
        return None
    names = [name for name in options.folders.split(",") if name]
    unknown = [name for name in names if name not in HOSTILE]
    if unknown:
        raise SystemExit(f"monkey: no hostile folder {', '.join(unknown)} (of: {', '.join(HOSTILE)})")
    return names


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["base", "hostile", "run", "replay", "shrink", "draw"])
    parser.add_argument("files", nargs="*")
    parser.add_argument("--runner", required=True, help="the map runner program")
    parser.add_argument("--out", required=True, help="the folder of the base folder, findings and summaries")
    parser.add_argument("--demo", help="the demo folder the base folder is made from")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--runs", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--first", type=int, default=0, help="the first run's number")
    parser.add_argument("--steps", type=int, default=300, help="the most steps a run draws")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--shrink", action="store_true")
    parser.add_argument("--kept", default=KEPT)
    parser.add_argument("--hostile-tool", help="the hostile_folder runner, which writes the hostile folders")
    parser.add_argument("--folders", help="the hostile folders the runs play on (of: " + ", ".join(HOSTILE) + ")")
    options = parser.parse_intermixed_args(argv)
    # A long run's lines as they come, also into a file.
    sys.stdout.reconfigure(line_buffering=True)
    os.makedirs(options.out, exist_ok=True)
    if options.command == "base":
        if not options.demo:
            parser.error("base needs --demo")
        return command_base(options) or 0
    if options.command == "hostile":
        if not options.hostile_tool:
            parser.error("hostile needs --hostile-tool")
        prepare_hostile(options.hostile_tool, options.out)
        return 0
    if options.command == "run":
        return command_run(options)
    if options.command == "draw":
        sys.stdout.write(draw_script(options.seed, options.first, options.steps, folder_names(options),
                                     options.out).text())
        return 0
    if not options.files:
        parser.error(f"{options.command} needs a script")
    return command_replay(options) if options.command == "replay" else command_shrink(options)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
