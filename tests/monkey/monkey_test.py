"""The monkey's own tests: how it tells the ends of a run apart, how it
shrinks a finding, what it draws, its script files.  Run by ctest as
monkey.SelfTest (python3 -m unittest monkey_test, in this folder)."""

import os
import random
import re
import signal
import tempfile
import unittest

import monkey

ASAN_USE_AFTER_FREE = """step 24: tap:y
=================================================================
==4711==ERROR: AddressSanitizer: heap-use-after-free on address 0x6110000a1b40 at pc 0x55d1 bp 0x7ffd sp 0x7ffd
READ of size 8 at 0x6110000a1b40 thread T0
    #0 0x55d1 in ZYR_Object::end_modal_loop() ../src/ui/objects/zyr_object.cpp:560
    #1 0x55d2 in CObjStartMenu::runFunction(int) ../src/screens/start_menu.cpp:261
SUMMARY: AddressSanitizer: heap-use-after-free ../src/screens/start_menu.cpp:261 in CObjStartMenu::runFunction(int)
"""

LEAK = """done
=================================================================
==99==ERROR: LeakSanitizer: detected memory leaks

Direct leak of 72 byte(s) in 1 object(s) allocated from:
    #0 0x7f1 in operator new(unsigned long) ../../../../src/libsanitizer/asan/asan_new_delete.cpp:95
    #1 0x55e in createEventSource() ../src/ui/loop/event_source.cpp:40
    #2 0x55f in main ../tests/runners/map_run/main.cpp:1650

SUMMARY: AddressSanitizer: 72 byte(s) leaked in 1 allocation(s).
"""

UNDEFINED = """step 3: tap:q
../src/battle/field/obj_battle.cpp:812:17: runtime error: index 12 out of bounds for type 'int16_t [10]'
    #0 0x55a in CObjBattle::roleAt(short) ../src/battle/field/obj_battle.cpp:812
    #1 0x55b in main ../tests/runners/map_run/main.cpp:1650
"""

STALLED = """step 9: tap:escape
stalled: no pass of the game's loops in 10 s of processor time (step 9 of 40: tap:escape)
    #0 0x7f in __sanitizer_print_stack_trace ../../../../src/libsanitizer/asan/asan_stack.cpp:87
    #1 0x55 in (anonymous namespace)::onProcessorTime(int) ../tests/runners/map_run/stall_watch.cpp:31
    #2 0x7f in __restore_rt
    #3 0x56 in keepThisLead ../src/screens/new_game_setup.cpp:210
    #4 0x57 in setUpNewGame ../src/screens/start_menu.cpp:330
"""

MEMORY = """step 3: tap:down:3
memory: the game holds 518 MiB, past the ceiling of 512 MiB (step 4 of 6: wait:300)
    #0 0x7f7 in __sanitizer_print_stack_trace ../../../../src/libsanitizer/asan/asan_stack.cpp:87
    #1 0x55f in onCeilingPassed /work/tests/runners/map_run/stall_watch.cpp:50
    #2 0x55f in allocated /work/tests/support/allocation_peak.cpp:33
    #3 0x7f7 in __sanitizer::RunMallocHooks(void const*, unsigned long) ../../../../src/libsanitizer/sanitizer_common/sanitizer_common.cpp:308
    #4 0x7f7 in __interceptor_malloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:70
    #5 0x7f7  (/lib/x86_64-linux-gnu/libpng16.so.16+0x19960)
    #6 0x7f7 in png_read_info (/lib/x86_64-linux-gnu/libpng16.so.16+0xfb61)
    #7 0x55f in loadBoundedPng(char const*, PictureBounds const&) /work/src/graphics/bounded_picture.cpp:68
    #8 0x55f in loadSlotPicture(int, int, int) /work/src/world/saves/save_thumbnail.cpp:56
"""

TITLE_ERROR = """step 5: tap:return
Error: Exception caught.
Error number: 7.
Message:
Save 3 has 12 roles past the table.
All file resources released.
"""


class Classify(unittest.TestCase):
    def test_each_end_of_a_run_has_its_kind_and_signature(self):
        cases = [
            ("clean run", 0, "step 1: tap:up\ngame time: 10 ms\ndone\n", "clean", ""),
            ("the keys quit", 0, "step 1: alt+f4\nPlatform closed.\nquit\n", "clean", ""),
            ("the window closed", 0, "step 1: close\nstep 2: tap:y\nquit\nPlatform closed.\n", "clean", ""),
            ("an end no step chose", 0, "step 1: tap:up\nPlatform closed.\n", "end",
             "the game ended with no quit asked for"),
            ("memory past the ceiling", 1, MEMORY, "memory",
             "memory past the ceiling in loadBoundedPng(char const*, PictureBounds const&)"),
            ("use after free", 1, ASAN_USE_AFTER_FREE, "sanitizer",
             "AddressSanitizer: heap-use-after-free in CObjStartMenu::runFunction(int)"),
            ("leak", 1, LEAK, "sanitizer", "LeakSanitizer: leak in createEventSource()"),
            ("undefined behaviour", 1, UNDEFINED, "sanitizer",
             "UndefinedBehaviorSanitizer: index N out of bounds for type 'int16_t [N]' in CObjBattle::roleAt(short)"),
            ("stall", 1, STALLED, "stall", "stalled in keepThisLead"),
            ("runs on", 1, "step 40: wait:100\nstuck: the game runs on after its end\n", "stuck",
             "stuck: the game runs on after its end"),
            ("start not reached", 1, "step 4: wait:focus=101\nstuck: focus=101 never came\nstuck\n", "stuck",
             "stuck: focus=N never came"),
            ("error in the title mode", 1, TITLE_ERROR, "error", "error 7: Save N has N roles past the table."),
            ("error in the slot mode", 1, "step 2: tap:y\nexception: 2 Game quit.\n", "error",
             "error: N Game quit."),
            ("signal", -signal.SIGSEGV, "step 7: tap:e\n", "signal", "signal SIGSEGV"),
            ("other status", 3, "step 7: tap:e\n", "exit", "exit status 3"),
            ("a step the runner does not know", 0, "step 2: jump:up\nunknown step jump\ndone\n", "script",
             "the runner did not take a step: unknown step jump"),
        ]
        for name, status, output, kind, signature in cases:
            with self.subTest(name):
                outcome = monkey.classify(status, output)
                self.assertEqual(outcome.kind, kind)
                self.assertEqual(outcome.signature, signature)
                if kind != "clean":
                    self.assertTrue(outcome.report, "a finding shows the first lines of its report")

    def test_a_kept_stall_or_memory_finding_is_shown_by_any_frame_of_the_games_stack(self):
        outcome = monkey.classify(1, MEMORY)
        for finding, shown in [
            ("memory past the ceiling in loadBoundedPng(char const*, PictureBounds const&)", True),
            ("memory past the ceiling in loadSlotPicture(int, int, int)", True),
            ("stalled in loadSlotPicture(int, int, int)", False),
            ("memory past the ceiling in CObjPanelReplay::draw()", False),
            ("AddressSanitizer: heap-use-after-free in loadSlotPicture(int, int, int)", False),
        ]:
            with self.subTest(finding):
                self.assertEqual(outcome.shows(finding), shown)
        self.assertTrue(monkey.classify(1, STALLED).shows("stalled in setUpNewGame"))

    def test_a_run_past_the_wall_limit_is_a_hang(self):
        outcome = monkey.classify(-signal.SIGKILL, "step 3: wait:100\n", timed_out=True)
        self.assertEqual(outcome.kind, "hang")

    def test_the_last_step_the_pokes_and_the_logged_lines_are_read(self):
        outcome = monkey.classify(0, "step 1: poke:3:50:50\npoke: mclick:10:20\nlog error: Cannot find x.png\n"
                                     "step 2: poke:0:0:0\npoke: nothing shown\nstep 3: wait:40\ndone\n")
        self.assertEqual(outcome.last_step, 3)
        self.assertEqual(outcome.pokes, ["mclick:10:20", "nothing shown"])
        self.assertEqual(outcome.logged, ["log error: Cannot find x.png"])


class FakePlayer:
    """Plays a script in thought: the finding shows when the steps hold
    "tap:escape" and, later, "tap:e" and "tap:y" in that order; each poke:
    clicks at (N, N)."""

    def __init__(self, needed=("tap:escape", "tap:e", "tap:y")):
        self.needed = needed
        self.played = 0

    def play(self, script):
        self.played += 1
        position = 0
        for step in script.steps:
            if position < len(self.needed) and step == self.needed[position]:
                position += 1
        pokes = [f"mclick:{s.split(':')[1]}:{s.split(':')[1]}" for s in script.steps if s.startswith("poke:")]
        output = "".join(f"step {n + 1}: {s}\n" for n, s in enumerate(script.steps))
        if position == len(self.needed):
            return monkey.Outcome("sanitizer", "AddressSanitizer: heap-use-after-free in f()", pokes=pokes,
                                  last_step=len(script.steps), output=output)
        return monkey.Outcome("clean", pokes=pokes, last_step=len(script.steps), output=output)


class Shrink(unittest.TestCase):
    def test_a_long_script_shrinks_to_the_steps_that_make_its_finding(self):
        rng = random.Random(5)
        for jobs in (1, 3):
            with self.subTest(jobs=jobs):
                steps = monkey.draw_steps(rng, 150)
                steps = [s for s in steps if s not in ("tap:escape", "tap:e", "tap:y")]
                steps[20:20] = ["tap:escape"]
                steps[90:90] = ["tap:e"]
                steps.append("tap:y")
                script = monkey.Script(["--title"], steps, {"found": "seed 1 run 2"})
                player = FakePlayer()
                outcome = player.play(script)
                shrunk, runs = monkey.shrink_finding(player, script, outcome, jobs, log=lambda text: None)
                self.assertEqual(shrunk.steps, ["tap:escape", "tap:e", "tap:y"])
                self.assertEqual(shrunk.header["found"], f"seed 1 run 2; {len(steps)} steps shrunk to 3")
                self.assertLess(runs, 200)

    def test_the_steps_after_the_last_one_played_go_first(self):
        steps = ["wait:40"] * 30 + ["tap:escape", "tap:e", "tap:y"] + ["tap:up"] * 60
        player = FakePlayer()
        shrinker = monkey.Shrinker(player, 1, "AddressSanitizer: heap-use-after-free in f()", log=lambda text: None)
        self.assertEqual(shrinker.shrink(monkey.Script([], steps), last_step=33), ["tap:escape", "tap:e", "tap:y"])
        self.assertTrue(shrinker.cache[tuple(steps[:33])], "the script cut after its last step came first")

    def test_pokes_become_the_clicks_they_gave_where_the_finding_stays(self):
        player = FakePlayer(needed=("poke:7:50:50", "tap:y"))
        script = monkey.Script([], ["poke:7:50:50", "wait:100", "tap:y", "poke:2:0:0"])
        outcome = player.play(script)
        shrunk, _ = monkey.shrink_finding(player, script, outcome, 1, log=lambda text: None)
        # The click itself no longer makes the finding in the fake: the poke stays.
        self.assertEqual(shrunk.steps, ["poke:7:50:50", "tap:y"])
        player = FakePlayer(needed=("tap:y",))
        script = monkey.Script([], ["poke:7:50:50", "tap:y"])
        shrinker = monkey.Shrinker(player, 1, "AddressSanitizer: heap-use-after-free in f()", log=lambda text: None)
        shrinker.same(script, script.steps)
        self.assertEqual(shrinker.concrete(script, script.steps), ["mclick:7:7", "tap:y"])


class Draw(unittest.TestCase):
    def test_a_run_is_drawn_the_same_from_its_seed_and_number(self):
        self.assertEqual(monkey.draw_script(3, 17, 300).text(), monkey.draw_script(3, 17, 300).text())
        self.assertNotEqual(monkey.draw_script(3, 17, 300).text(), monkey.draw_script(3, 18, 300).text())
        self.assertNotEqual(monkey.draw_script(3, 17, 300).text(), monkey.draw_script(4, 17, 300).text())

    def test_every_start_comes_and_every_step_is_one_the_runner_takes(self):
        with open(os.path.join(monkey.ROOT, "tests", "runners", "map_run", "main.cpp"), encoding="utf-8") as f:
            source = f.read()
        kinds = set(re.findall(r'step\.kind == "(\w+)"', source)) | {"modtap"}
        starts = set()
        for index in range(200):
            script = monkey.draw_script(1, index, 300)
            starts.add(script.header["start"])
            for step in script.steps:
                kind = "modtap" if "+" in step and ":" not in step else step.split(":")[0]
                self.assertIn(kind, kinds, step)
                self.assertNotIn(",", step, "a comma would split the step in two")
        self.assertEqual(starts, set(monkey.STARTS))


class Hostile(unittest.TestCase):
    FILES = ["save/save2.png", "replay/worst.zyrrep", "config.xml"]

    def draw(self, index):
        with tempfile.TemporaryDirectory() as out:
            for name in monkey.HOSTILE:
                monkey.write_lines(os.path.join(out, f"hostile-{name}.files"), self.FILES)
            return monkey.draw_script(2, index, 300, list(monkey.HOSTILE), out)

    def test_runs_on_hostile_folders_name_their_folder_and_half_mutate_its_files(self):
        scripts = [self.draw(index) for index in range(200)]
        self.assertEqual({s.header["folder"] for s in scripts}, set(monkey.HOSTILE))
        self.assertEqual({s.header["start"] for s in scripts}, set(monkey.HOSTILE_STARTS))
        mutated = [s for s in scripts if "mutate" in s.header]
        self.assertTrue(60 < len(mutated) < 140, len(mutated))
        for script in mutated:
            for mutation in script.header["mutate"].split("; "):
                path, operation, at, amount = mutation.rsplit(":", 3)
                self.assertIn(path, self.FILES)
                self.assertIn(operation, dict(monkey.MUTATIONS))
                self.assertTrue(0 <= int(at) < 1000)
        self.assertEqual(self.draw(7).text(), self.draw(7).text())

    def test_each_mutation_changes_the_file_the_same_way_every_time(self):
        original = bytes(range(256)) * 4
        cases = [
            ("flip", "f:flip:500:3", lambda d: len(d) == 1024 and 1 <= sum(a != b for a, b in zip(d, original)) <= 3),
            ("cut", "f:cut:500:4", lambda d: d == original[:512] + original[516:]),
            ("truncate", "f:truncate:250:0", lambda d: d == original[:256]),
            ("repeat", "f:repeat:0:4", lambda d: d == original[:4] + original),
            ("word", "f:word:1000:4", lambda d: d == original + b"\xff\xff\xff\xff"),
        ]
        for name, mutation, holds in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                results = []
                for _ in range(2):
                    with open(os.path.join(folder, "f"), "wb") as f:
                        f.write(original)
                    monkey.mutate(folder, mutation)
                    with open(os.path.join(folder, "f"), "rb") as f:
                        results.append(f.read())
                self.assertTrue(holds(results[0]), results[0][:16])
                self.assertEqual(results[0], results[1])


class Files(unittest.TestCase):
    def test_a_script_written_reads_back_the_same(self):
        script = monkey.Script(["--title", "--seed", "7", "--text", "林 小舟"], ["tap:left", "wait:100"],
                               {"finding": "signal SIGSEGV", "pending": "lifetime", "found": "seed 1 run 4",
                                "folder": "worst", "mutate": "config.xml:flip:10:3; save/save2.png:cut:5:64"},
                               ["Two lines", "of notes."])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "a.txt")
            monkey.write_script(path, script)
            self.assertEqual(monkey.read_script(path), script)

    def test_settings_are_changed_in_place_or_added_before_the_roots_end(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "config.xml")
            with open(path, "wb") as f:
                f.write('<?xml version="1.0" encoding="gbk"?>\n<配置>\n\t<Audio value="1" comment="声音" />\n'
                        '</配置>\n'.encode("gbk"))
            monkey.set_settings(path, {"Audio": 0, "OpenGL": 0})
            with open(path, "rb") as f:
                self.assertEqual(f.read().decode("gbk"),
                                 '<?xml version="1.0" encoding="gbk"?>\n<配置>\n\t<Audio value="0" comment="声音" />\n'
                                 '\t<OpenGL value="0" comment="" />\n</配置>\n')

    def test_each_kept_script_reads_and_a_pending_one_names_its_finding(self):
        for path in monkey.kept_scripts(monkey.KEPT):
            with self.subTest(os.path.basename(path)):
                script = monkey.read_script(path)
                self.assertTrue(script.steps)
                if "pending" in script.header:
                    self.assertIn("finding", script.header)
                if "folder" in script.header:
                    self.assertIn(script.header["folder"], monkey.HOSTILE)


if __name__ == "__main__":
    unittest.main()
