"""The host program: batch framing, exit status and where texts go."""
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from wqdriver import WQ, ERROR_HEADER  # noqa: E402

EXE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/wq"


class Host(unittest.TestCase):
    def test_batch_answers_every_request_in_order(self):
        with WQ(EXE) as wq:
            answers = [wq(t) for t in ["", "1/0", "", "1+1", "[1,2;3,4]"]]
        self.assertEqual(answers[0], "")
        self.assertEqual(answers[2], "")
        self.assertEqual(answers[1], ERROR_HEADER + "division by zero")
        self.assertEqual(answers[3], "2")
        self.assertEqual(answers[4], "\n[1 2]\n\n[3 4]\n")  # the value's text holds newlines

    def test_each_value_is_shown_once(self):
        r = subprocess.run([EXE, "-e", "1+1", "-e", "2*3"], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "2\n6\n", ""))

    def test_brace_group_spans_lines(self):
        r = subprocess.run([EXE], input="{a=3;\nb=4}\na*b\n", capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout), (0, "4\n12\n"))

    def test_error_goes_to_stderr_and_status_is_one(self):
        r = subprocess.run([EXE, "-e", "1/0", "-e", "2"], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout), (1, ""))
        self.assertEqual(r.stderr, "  ***   division by zero\n")

    def test_empty_standard_input(self):
        r = subprocess.run([EXE], input="", capture_output=True, text=True)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, "")

    def test_missing_file(self):
        r = subprocess.run([EXE, "/nonexistent/file.wq"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 1)


def run(*args, stdin=""):
    env = dict(os.environ)
    env.pop("VESK_NO_SUCH_VARIABLE", None)
    r = subprocess.run([EXE, *args], input=stdin, capture_output=True, text=True, env=env)
    return r.returncode, r.stdout, r.stderr


class Terminal(unittest.TestCase):
    """The terminal modes print the error function's full report."""

    def test_untrapped_errors_print_their_arguments(self):
        cases = [
            ('error("bad input: ", 42)', "  ###   user error: bad input: 42\n"),
            ("primepi(10^6)",
             "  *** primepi: not enough precomputed primes, need primelimit ~ 1000000.\n"),
            ("default(nosuch)", "  *** default: unknown default: nosuch.\n"),
            ("1/0", "  ***   division by zero\n"),
        ]
        for text, err in cases:
            with self.subTest(text=text):
                self.assertEqual(run("-e", text), (1, "", err))

    def test_file_error_names_the_file(self):
        status, out, err = run("-e", 'readvec("/nonexistent/f.txt")')
        self.assertEqual((status, out), (1, ""))
        self.assertIn("  ***   error opening input file: /nonexistent/f.txt\n", err)

    def test_syntax_error_marks_the_position(self):
        # 27 characters precede the fault: "..." and the last 25 of them
        text = "x=3;y=(1+2+3+4+5+6+7+8+9+10"
        status, out, err = run("-e", text)
        self.assertEqual((status, out), (1, ""))
        first, pointer = err.split("\n")[:2]
        self.assertTrue(first.startswith("  ***   expected character: ')' instead of: "
                                         "...3;y=(1+2+3+4+5+6+7+8+9+10"), first)
        self.assertEqual(pointer.rstrip(), " " * len(first) + "^", err)  # under the fault

    def test_stack_overflow_gives_the_hint(self):
        status, out, err = run("-e", "vector(10^7, i, i)")
        self.assertEqual(status, 1)
        self.assertIn("the VESK stack overflows !\n"
                      "  current stack size: 16000000 (15.259 Mbytes)\n"
                      "  [hint] you can increase WQ stack with allocatemem()\n", err)

    def test_script_error_names_file_and_line(self):
        script = ("a = 5\n"
                  "\\\\ a comment\n"
                  "{f(n) =\n"
                  "  n^2 +* 1}\n"
                  "print(\"not reached\")\n")
        with tempfile.NamedTemporaryFile("w", suffix=".wq", delete=False) as f:
            f.write(script)
        try:
            status, out, err = run(f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual((status, out), (1, "5\n"))
        lines = err.split("\n")
        self.assertTrue(lines[0].startswith("  ***   unexpected character: f(n)=n^2+*1"), err)
        self.assertIn("^", lines[1])
        self.assertIn("  ***   in %s, line 3" % f.name, err)

    def test_values_and_printing_in_order(self):
        status, out, err = run("-e", 'print("a"); 1+1', "-e", "for(i=1,2,print(i))",
                               "-e", "f(n)=n^2", "-e", "f(3)")
        self.assertEqual((status, out, err), (0, "a\n2\n1\n2\n9\n", ""))

    def test_warnings_and_traces_go_to_stderr(self):
        texts = ['Strexpand("$VESK_NO_SUCH_VARIABLE")',
                 "default(debug, 3); factor(2^64+1); default(debug, 0)"]
        for text in texts:
            with self.subTest(text=text):
                status, out, err = run("-e", text)
                self.assertEqual(status, 0)
                self.assertNotIn("***", out)
                self.assertNotIn("IFAC", out)
                self.assertTrue(err, text)
        # batch mode: the same, outside the framing
        env = dict(os.environ)
        env.pop("VESK_NO_SUCH_VARIABLE", None)
        data = texts[0].encode()
        r = subprocess.run([EXE, "--batch"], input=b"%d\n" % len(data) + data,
                           capture_output=True, env=env)
        self.assertEqual(r.stdout, b"R 0\n")
        self.assertIn(b"undefined environment variable: VESK_NO_SUCH_VARIABLE", r.stderr)

    def test_usage(self):
        for flag in ["--help", "-h"]:
            status, out, err = run(flag)
            self.assertEqual((status, err), (0, ""))
            for word in ["-e TEXT", "FILE", "--batch", "end of input"]:
                self.assertIn(word, out)
        status, out, err = run("--nosuch")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("usage:", err)

    def test_prompt_survives_errors_and_interrupts(self):
        pid, fd = pty.fork()
        if pid == 0:
            os.execv(EXE, [EXE])
        got = b""

        def read_until(marker, seconds=30):
            nonlocal got
            end = time.time() + seconds
            while marker not in got and time.time() < end:
                if select.select([fd], [], [], 0.1)[0]:
                    try:
                        got += os.read(fd, 4096)
                    except OSError:
                        break
            return marker in got

        try:
            self.assertTrue(read_until(b"? "))
            os.write(fd, b"a = 5\n1/0\na + 1\n")
            self.assertTrue(read_until(b"6\r\n"), got)
            self.assertIn(b"division by zero", got)
            os.write(fd, b"s = 0; for(i = 1, 10^10, s += i)\n")
            time.sleep(1)
            os.kill(pid, signal.SIGINT)
            self.assertTrue(read_until(b"user interrupt"), got)
            os.write(fd, b"1+1\n")
            self.assertTrue(read_until(b"2\r\n? "), got)
            os.write(fd, b"\x04")
            self.assertEqual(os.waitpid(pid, 0)[1], 0)
        finally:
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except OSError:
                pass
            os.close(fd)


if __name__ == "__main__":
    unittest.main()
