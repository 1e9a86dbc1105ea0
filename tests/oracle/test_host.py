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
            answers = [wq(t) for t in ["", "1/0", "", "x\ny"]]
        self.assertEqual(answers[0], "")
        self.assertEqual(answers[2], "")
        self.assertTrue(answers[1].startswith(ERROR_HEADER))
        self.assertTrue(answers[3].startswith(ERROR_HEADER))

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
