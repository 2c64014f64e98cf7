"""A small client for driving sorvane-lsp over stdio in tests and benchmarks."""
import json
import queue
import subprocess
import sys
import threading
import time


class Server:
    def __init__(self, binary, root=None, capabilities=None, stderr=subprocess.PIPE, echo=True,
                 threaded=True):
        """threaded=False reads replies in the calling thread, without timeouts: the
        benchmark's way, so that a thread hand-over is not timed with the server."""
        self.echo = echo
        self.threaded = threaded
        self.proc = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=stderr)
        self.messages = queue.Queue()
        self.notifications = []
        self.requests = []  # requests the server sent us
        self.next_id = 1000
        self.root = root
        if threaded:
            threading.Thread(target=self._read, daemon=True).start()
        if stderr == subprocess.PIPE:
            self.stderr_lines = []
            threading.Thread(target=self._read_stderr, daemon=True).start()

    def _read_one(self):
        out = self.proc.stdout
        length = None
        while True:
            line = out.readline()
            if not line:
                return None
            if line in (b"\r\n", b"\n"):
                break
            name, _, value = line.decode().partition(":")
            if name.strip().lower() == "content-length":
                length = int(value)
        return json.loads(out.read(length))

    def _read(self):
        while True:
            message = self._read_one()
            self.messages.put(message)
            if message is None:
                return

    def _read_stderr(self):
        # Passed on, so that a failing run's log shows what the server said.
        for line in self.proc.stderr:
            text = line.decode(errors="replace").rstrip("\n")
            self.stderr_lines.append(text)
            if self.echo:
                sys.stderr.write(text + "\n")

    def write_raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.write_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def notify(self, method, params=None):
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)

    def next_message(self, timeout=20):
        message = self.messages.get(timeout=timeout) if self.threaded else self._read_one()
        if message is None:
            raise EOFError("the server closed its output")
        if "method" in message and "id" in message:
            self.requests.append(message)
            # Every request the server makes is answered with success.
            self.send({"jsonrpc": "2.0", "id": message["id"], "result": None})
        elif "method" in message:
            self.notifications.append(message)
        return message

    def response(self, request_id, timeout=20):
        deadline = time.time() + timeout
        while True:
            message = self.next_message(max(0.01, deadline - time.time()))
            if "method" not in message and message.get("id") == request_id:
                return message

    def request(self, method, params=None, timeout=20):
        self.next_id += 1
        message = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)
        return self.response(self.next_id, timeout)

    def wait_notification(self, predicate, timeout=20):
        """The first notification (already seen or coming) that satisfies predicate."""
        deadline = time.time() + timeout
        seen = 0
        while True:
            for n in self.notifications[seen:]:
                if predicate(n):
                    return n
            seen = len(self.notifications)
            self.next_message(max(0.01, deadline - time.time()))

    def initialize(self, capabilities=None):
        caps = capabilities if capabilities is not None else {
            "window": {"workDoneProgress": True},
            "textDocument": {"documentSymbol": {"hierarchicalDocumentSymbolSupport": True}}}
        params = {"processId": None, "capabilities": caps,
                  "rootUri": ("file://" + self.root) if self.root else None}
        reply = self.request("initialize", params)
        self.notify("initialized", {})
        return reply

    def wait_indexed(self, timeout=60):
        return self.wait_notification(
            lambda n: n["method"] == "$/progress" and n["params"]["value"]["kind"] == "end", timeout)

    def close(self, timeout=10):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        return self.proc.wait(timeout)
