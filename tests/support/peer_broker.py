#!/usr/bin/env python3
"""Starts the Linux peers (package server, collector, publish-package) for Windows tests under Wine.

A Windows program under Wine gets no output from a Linux program it starts, so it cannot see a
peer's "listening on 127.0.0.1:<port>" line or publish-package's answer. This broker runs on the
Linux side as a CTest fixture and does it for the tests, over HTTP on a loopback port:

    peer_broker.py start <state folder> <port file> <native programs folder> <wine prefix>
    peer_broker.py stop <state folder>

`start` returns once the broker accepts connections, with its port written to <port file> (where
the Windows tests read it). `stop` ends the broker, and the broker ends every peer still running.

Requests (POST, JSON bodies; answers are JSON, 200 on success, 400/500 with {"error": ...}):
    /start {"argv": [...]}          start a program, wait for its listening line:
                                    {"id": n, "port": p}
    /stop  {"id": n}                SIGTERM, SIGKILL after 5 s: {"status": s, "errors": "..."}
                                    (s: the exit code, or 128 + the signal that ended it)
    /run   {"argv": [...], "timeout": s}   run to completion: {"status": s, "output": "...",
                                    "errors": "..."}
    /path  {"path": "C:\\..."}      the Linux name of a Windows path: {"path": "/..."}
A program named without a folder ("quorvane-package-server") is taken from the native programs
folder. Standard error of each program goes to a file of its own, handed back by /stop and /run.
"""
import http.server
import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time

LISTEN_PREFIX = b"listening on 127.0.0.1:"
START_TIMEOUT = 15


def exit_status(code):
    return 128 - code if code < 0 else code


class Broker:
    """Owns the started peers; `lock` guards `peers` and `next_id` (requests run on their own threads)."""

    def __init__(self, programs, prefix, state):
        self.programs = programs
        self.prefix = prefix
        self.state = state
        self.lock = threading.Lock()
        self.peers = {}
        self.next_id = 1

    def program(self, argv):
        if not argv or not all(isinstance(a, str) for a in argv):
            raise ValueError("argv must be a list of texts")
        if "/" not in argv[0]:
            argv = [os.path.join(self.programs, argv[0])] + argv[1:]
        return argv

    def error_file(self):
        return tempfile.NamedTemporaryFile(prefix="peer-", suffix=".stderr", dir=self.state, delete=False)

    def start(self, request):
        argv = self.program(request.get("argv"))
        errors = self.error_file()
        child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=errors,
                                 start_new_session=True)
        errors.close()
        line = b""
        deadline = time.monotonic() + START_TIMEOUT
        while not line.endswith(b"\n") and time.monotonic() < deadline:
            if not select.select([child.stdout], [], [], max(0, deadline - time.monotonic()))[0]:
                break
            byte = os.read(child.stdout.fileno(), 1)
            if not byte:
                break
            line += byte
        # Nothing more is expected on standard output: a peer that writes anyway gets an error.
        child.stdout.close()
        if not line.startswith(LISTEN_PREFIX):
            self.end(child)
            message = read_and_remove(errors.name)
            raise RuntimeError(f"{argv[0]} did not start listening (first line: {line!r}) {message}")
        port = int(line[len(LISTEN_PREFIX):])
        with self.lock:
            peer_id = self.next_id
            self.next_id += 1
            self.peers[peer_id] = (child, errors.name)
        return {"id": peer_id, "port": port}

    def stop(self, request):
        with self.lock:
            child, errors = self.peers.pop(int(request.get("id", 0)), (None, None))
        if child is None:
            raise ValueError("no such peer")
        return {"status": self.end(child), "errors": read_and_remove(errors)}

    def run(self, request):
        argv = self.program(request.get("argv"))
        errors = self.error_file()
        try:
            done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=errors,
                                  timeout=float(request.get("timeout", 120)))
            status, output = exit_status(done.returncode), done.stdout
        except subprocess.TimeoutExpired as e:
            status, output = -1, e.stdout or b""
        errors.close()
        return {"status": status, "output": output.decode("utf-8", "replace"),
                "errors": read_and_remove(errors.name)}

    def unix_path(self, request):
        path = request.get("path", "")
        if len(path) < 2 or path[1] != ":" or not path[0].isalpha():
            raise ValueError(f"not a drive path: {path!r}")
        # Wine maps each drive letter through a link in the prefix's dosdevices folder.
        drive = os.path.realpath(os.path.join(self.prefix, "dosdevices", path[0].lower() + ":"))
        rest = path[2:].replace("\\", "/").lstrip("/")
        return {"path": os.path.join(drive, rest) if rest else drive}

    @staticmethod
    def end(child):
        if child.poll() is None:
            child.send_signal(signal.SIGTERM)
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()
        return exit_status(child.wait())

    def end_all(self):
        with self.lock:
            peers, self.peers = self.peers, {}
        for child, errors in peers.values():
            self.end(child)
            read_and_remove(errors)


def read_and_remove(path):
    try:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        os.remove(path)
        return text
    except OSError:
        return ""


def serve(state, programs, prefix):
    broker = Broker(programs, prefix, state)
    actions = {"/start": broker.start, "/stop": broker.stop, "/run": broker.run, "/path": broker.unix_path}

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            action = actions.get(self.path)
            try:
                if action is None:
                    raise ValueError(f"unknown request {self.path}")
                length = int(self.headers.get("Content-Length", 0))
                request = json.loads(self.rfile.read(length) or b"{}")
                status, answer = 200, action(request)
            except ValueError as e:
                status, answer = 400, {"error": str(e)}
            except Exception as e:  # noqa: BLE001 — any failure is the test's to report
                status, answer = 500, {"error": str(e)}
            body = json.dumps(answer).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True

    def shut_down(*args):
        broker.end_all()
        os._exit(0)

    signal.signal(signal.SIGTERM, shut_down)
    # Bound and listening: tell the starter the port, then let go of its pipe.
    sys.stdout.write(f"{server.server_address[1]}\n")
    sys.stdout.flush()
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)
    server.serve_forever()


def start(state, port_file, programs, prefix):
    stop(state)
    os.makedirs(state, exist_ok=True)
    with open(os.path.join(state, "broker.log"), "wb") as log:
        child = subprocess.Popen([sys.executable, __file__, "serve", state, programs, prefix],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log, start_new_session=True)
    port = child.stdout.readline().strip()
    child.stdout.close()
    if not port:
        child.wait()
        sys.exit("peer_broker.py: the broker did not start (see broker.log)")
    with open(os.path.join(state, "pid"), "w") as f:
        f.write(f"{child.pid}\n")
    with open(port_file, "w") as f:
        f.write(port.decode() + "\n")
    print(f"peer broker on 127.0.0.1:{port.decode()}, programs from {programs}")


def stop(state):
    pid_file = os.path.join(state, "pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read())
        handle = os.pidfd_open(pid)
    except (OSError, ValueError):
        return
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            ours = __file__.encode() in f.read()
    except OSError:
        ours = False
    if ours:
        os.kill(pid, signal.SIGTERM)
        if not select.select([handle], [], [], 15)[0]:
            os.kill(pid, signal.SIGKILL)
    os.close(handle)
    os.remove(pid_file)


def main():
    action = sys.argv[1] if len(sys.argv) > 1 else ""
    if action == "serve" and len(sys.argv) == 5:
        serve(*sys.argv[2:5])
    elif action == "start" and len(sys.argv) == 6:
        start(*sys.argv[2:6])
    elif action == "stop" and len(sys.argv) == 3:
        stop(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
