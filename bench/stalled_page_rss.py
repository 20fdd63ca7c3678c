#!/usr/bin/env python3
"""Memory of the back end while a page stops reading.

Starts `kelvorssh --serve` with a fresh HOME, connects one page that takes
its events as JSON ("&batch=1"), opens a local terminal that prints as fast as
it can, and then never reads the socket again. Prints the back end's resident
memory every 5 s and after SECONDS (30 by default), and whether the page was
closed.

    bench/stalled_page_rss.py [--bin build/kelvorssh] [--seconds 30]
"""

import argparse
import base64
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def send_text(sock, text):
    """One masked text frame, as a browser sends it."""
    data = text.encode()
    mask = os.urandom(4)
    head = bytearray([0x81])
    if len(data) < 126:
        head.append(0x80 | len(data))
    elif len(data) < 65536:
        head.append(0x80 | 126)
        head += len(data).to_bytes(2, "big")
    else:
        head.append(0x80 | 127)
        head += len(data).to_bytes(8, "big")
    sock.sendall(bytes(head) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))


def recv_exact(sock, n):
    out = b""
    while len(out) < n:
        chunk = sock.recv(n - len(out))
        if not chunk:
            raise EOFError("the back end closed the page")
        out += chunk
    return out


def read_frame(sock):
    b0, b1 = recv_exact(sock, 2)
    n = b1 & 0x7F
    if n == 126:
        n = int.from_bytes(recv_exact(sock, 2), "big")
    elif n == 127:
        n = int.from_bytes(recv_exact(sock, 8), "big")
    return b0 & 0x0F, recv_exact(sock, n)


def answer(sock, call_id):
    """Reads frames until the answer to call_id."""
    while True:
        op, payload = read_frame(sock)
        if op != 1:
            continue
        frame = json.loads(payload)
        for m in frame if isinstance(frame, list) else [frame]:
            if m.get("id") == call_id:
                return m


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(here, "..", "build", "kelvorssh"))
    ap.add_argument("--seconds", type=int, default=30)
    args = ap.parse_args()

    home = tempfile.mkdtemp(prefix="kelvor-rss-")
    env = dict(os.environ, HOME=home + "/home", XDG_CONFIG_HOME=home + "/config", SHELL="/bin/sh")
    os.makedirs(env["HOME"])
    os.makedirs(env["XDG_CONFIG_HOME"])
    proc = subprocess.Popen([args.bin, "--serve", "--port", "0"], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        line = proc.stdout.readline()
        m = re.match(r"KelvorSSH UI: http://127\.0\.0\.1:(\d+)/#token=(\S+)", line)
        if not m:
            sys.exit("no address from the back end: " + line)
        port, token = m.group(1), m.group(2)
        sock = socket.create_connection(("127.0.0.1", int(port)))
        key = base64.b64encode(os.urandom(16)).decode()
        sock.sendall((f"GET /bridge?token={token}&batch=1 HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                      f"Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                      "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += recv_exact(sock, 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            sys.exit("upgrade refused: " + head.decode(errors="replace"))
        send_text(sock, json.dumps({"id": 1, "method": "ListHosts", "args": []}))
        local = answer(sock, 1)["result"][0]["id"]
        send_text(sock, json.dumps({"id": 2, "method": "OpenTerminal", "args": [local, 80, 24]}))
        term = answer(sock, 2)["result"]
        send_text(sock, json.dumps({"id": 3, "method": "TerminalInput",
                                    "args": [term, "yes 'the quick brown fox jumps over the lazy dog 0123456789'\n"]}))
        # From here on the page reads nothing.
        base = rss_kib(proc.pid)
        print(f"start: {base / 1024:.0f} MiB")
        start = time.monotonic()
        for t in range(5, args.seconds + 1, 5):
            time.sleep(max(0.0, start + t - time.monotonic()))
            print(f"after {t:2d} s: {rss_kib(proc.pid) / 1024:.0f} MiB", flush=True)
        # Was the page closed meanwhile? What the socket still holds, then its end.
        sock.settimeout(5)
        closed = "no"
        deadline = time.monotonic() + 10
        try:
            while time.monotonic() < deadline:
                op, payload = read_frame(sock)
                if op == 8:
                    code = int.from_bytes(payload[:2], "big") if len(payload) >= 2 else 0
                    closed = f"yes, code {code}: {payload[2:].decode(errors='replace')}"
                    break
            else:
                closed = "no, its output still streams"
        except EOFError:
            closed = "yes, the connection ended"
        except ConnectionResetError:
            closed = "yes, the connection was reset"
        except socket.timeout:
            closed = "no, the connection is open and silent"
        print(f"page closed by the back end: {closed}")
    finally:
        proc.kill()
        proc.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
