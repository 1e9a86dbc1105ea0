"""The host program: batch framing, exit status and where texts go."""
import os
import subprocess
import sys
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
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "")
        self.assertTrue(r.stderr.startswith(ERROR_HEADER), r.stderr)

    def test_empty_standard_input(self):
        r = subprocess.run([EXE], input="", capture_output=True, text=True)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, "")

    def test_missing_file(self):
        r = subprocess.run([EXE, "/nonexistent/file.wq"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 1)


if __name__ == "__main__":
    unittest.main()
