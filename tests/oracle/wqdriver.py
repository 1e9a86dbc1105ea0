"""Drives the wq host in batch mode: one text in, its exact returned text out.

    with WQ(path_to_wq) as wq:
        text = wq("2^100")          # the returned text
        text, printed = wq.call("print(1); 2")   # and what the library printed
"""
import subprocess

ERROR_HEADER = "[VESK error message]:\n  "


class WQ:
    def __init__(self, exe):
        self.proc = subprocess.Popen([exe, "--batch"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.proc:
            self.proc.stdin.close()
            self.proc.wait(timeout=60)
            self.proc = None

    def _block(self):
        head = self.proc.stdout.readline().decode("latin-1")
        if not head:
            raise EOFError("wq ended")
        kind, n = head.split()
        return kind, self.proc.stdout.read(int(n)).decode("latin-1")

    def call(self, text):
        data = text.encode("latin-1")
        self.proc.stdin.write(b"%d\n" % len(data) + data)
        self.proc.stdin.flush()
        printed = ""
        while True:
            kind, body = self._block()
            if kind == "O":
                printed += body
            else:
                return body, printed

    def __call__(self, text):
        return self.call(text)[0]
