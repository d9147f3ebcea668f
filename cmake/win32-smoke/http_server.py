#!/usr/bin/env python3
"""A static HTTP server on a free loopback port, started and stopped as CTest fixtures.

    http_server.py start <state folder> <folder to serve> <port file>
    http_server.py stop <state folder>

`start` returns once the server accepts connections, with the port written to <port file> (where
a Windows program under Wine reads it) and the server's pid in the state folder. The server runs in
a session of its own with none of the caller's descriptors, so CTest does not wait for it.
"""
import functools
import http.server
import os
import select
import signal
import subprocess
import sys


def serve(root):
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=root)
    handler.log_message = lambda *args: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    # Bound and listening: tell the starter the port, then let go of its pipe.
    sys.stdout.write(f"{server.server_address[1]}\n")
    sys.stdout.flush()
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)
    signal.signal(signal.SIGTERM, lambda *args: sys.exit(0))
    server.serve_forever()


def start(state, root, port_file):
    stop(state)
    os.makedirs(state, exist_ok=True)
    with open(os.path.join(state, "server.log"), "wb") as log:
        child = subprocess.Popen([sys.executable, __file__, "serve", root], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=log, start_new_session=True)
    port = child.stdout.readline().strip()
    child.stdout.close()
    if not port:
        child.wait()
        sys.exit("http_server.py: the server did not start (see server.log)")
    with open(os.path.join(state, "pid"), "w") as f:
        f.write(f"{child.pid}\n")
    with open(port_file, "w") as f:
        f.write(port.decode() + "\n")
    print(f"serving {root} on 127.0.0.1:{port.decode()}")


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
        if not select.select([handle], [], [], 10)[0]:
            os.kill(pid, signal.SIGKILL)
    os.close(handle)
    os.remove(pid_file)


def main():
    action = sys.argv[1] if len(sys.argv) > 1 else ""
    if action == "serve" and len(sys.argv) == 3:
        serve(sys.argv[2])
    elif action == "start" and len(sys.argv) == 5:
        start(*sys.argv[2:5])
    elif action == "stop" and len(sys.argv) == 3:
        stop(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
