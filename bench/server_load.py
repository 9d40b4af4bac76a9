#!/usr/bin/env python3
"""Load on the built local server, on 127.0.0.0/8 only.

Starts build/bin/pennora-local-server with the demo data in a folder of its own and measures:

  clients      64 clients at once making calls with their sessions (book/list), eight of them
               logging in first (a password hash each), as the program signs them: time, answers
               per second, latencies, failures and time-outs (15 s, the program's receive time-out).
  half-sent    ~1,000 connections that send a request's head and part of its body, then wait
               (from 127.0.0.2 to 127.0.0.5, under the cap per client address), while one client
               of 127.0.0.1 makes calls: its latencies, the server's CPU use meanwhile, and how the
               held connections end (408 after the request time-out).

  upload-list  64 clients at once for 20 s, each uploading a new bill (bill/syncall) and then
               listing the month (bill/list), one after another: answers, latencies, failures,
               time-outs, and whether every bill the server confirmed is in the store afterwards.
               With --per-upload N each upload carries N bills: the client's N newest again (an
               edit each, half of them an older edit the server keeps its version of) after the
               first upload, and N new ones.

  mix          for each number of clients (16, 64 and 256) and each store, a server of its own:
               every client registers (a verification code from the server's console, then the
               account), logs in, then uploads a bill and lists its month, one call after another,
               for the duration; halfway the server is stopped for 3 s (SIGSTOP, then SIGCONT).
               Each client has a source address of its own on 127.0.0.0/8. One row each: calls,
               calls a second, the median and 99th percentile of a call, errors by code, time-outs
               (15 s, the program's receive time-out) and confirmed bills missing from the store.

  import       a table of 20,000 bills uploaded, read (import/submitfile) and kept
               (import/confirmresult) on each store: how long the reading and the keeping take.

    python3 bench/server_load.py [--build build] [--port 18799] [--request-timeout 30]
    python3 bench/server_load.py --scenario upload-list [--store sqlite|postgresql] [--duration 20] [--per-upload 1]
    python3 bench/server_load.py --scenario mix [--stores sqlite,postgresql] [--counts 16,64,256] [--duration 20]
    python3 bench/server_load.py --scenario import [--stores sqlite,postgresql] [--bills 20000]

With --store postgresql the server runs on a throw-away PostgreSQL cluster of its own
(scripts/test-postgres), reached through a unix socket.

Prints a small report; the numbers in server/README.md come from it (with the machine's load).
"""

import argparse
import asyncio
import hashlib
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

PACKAGE = b"com.dalvimo.pennora.fltlinux"
VERSION = b"1"
DEMO_ACCOUNTS = ("demo@example.com", "friend@example.com")
DEMO_PASSWORD = "demo1234"
RECEIVE_TIMEOUT = 15.0


def md5hex(data: bytes) -> bytes:
    return hashlib.md5(data).hexdigest().encode()


def build_settings(build: str) -> dict:
    """The signing values of the build, from its generated settings header."""
    values = {}
    with open(os.path.join(build, "generated", "pennora", "build_settings.h"), encoding="utf-8") as header:
        for line in header:
            for name in ("requestIdOffset", "requestIdSalt", "requestTokenSalt", "requestTokenInnerSalt"):
                if f"*{name} = " in line:
                    values[name] = line.split('"')[1].encode()
    return values


class Signer:
    """Signs requests as the program does; never two of one action in the same millisecond."""

    def __init__(self, settings: dict):
        self.s = settings
        self.last = {}

    def headers(self, ctrl: bytes, act: bytes) -> dict:
        now = int(time.time() * 1000)
        key = ctrl + b"/" + act
        now = max(now, self.last.get(key, 0) + 1)
        self.last[key] = now
        stamp = now + int(VERSION) + int(self.s["requestIdOffset"])
        rid = md5hex(PACKAGE + str(stamp).encode() + ctrl + act + self.s["requestIdSalt"])
        tok = md5hex(rid + self.s["requestTokenSalt"] + ctrl + md5hex(rid + self.s["requestTokenInnerSalt"]) + act)
        return {b"Pkg": PACKAGE, b"VS": VERSION, b"Ctrl": ctrl, b"Act": act, b"Reqidv2": rid, b"Tok": tok}


def post_bytes(port: int, route: str, fields: dict, headers: dict) -> bytes:
    body = urllib.parse.urlencode(fields).encode()
    out = f"POST /{route} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n".encode()
    out += b"Content-Type: application/x-www-form-urlencoded\r\n"
    for name, value in headers.items():
        out += name + b": " + value + b"\r\n"
    return out + b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body


async def read_answer(reader: asyncio.StreamReader) -> tuple:
    head = await reader.readuntil(b"\r\n\r\n")
    status = int(head[9:12])
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":", 1)[1])
    body = await reader.readexactly(length) if length else b""
    return status, body


class Client:
    """One keep-alive connection that makes signed calls one after another."""

    def __init__(self, port: int, signer: Signer, device: bytes, source: str = "127.0.0.1"):
        self.port, self.signer, self.device, self.source = port, signer, device, source
        self.reader = self.writer = None
        self.token = b""
        self.uid = ""

    async def open(self):
        self.reader, self.writer = await asyncio.open_connection("127.0.0.1", self.port, local_addr=(self.source, 0))

    async def call(self, route: str, fields: dict) -> tuple:
        ctrl, act = route.encode().split(b"/")
        headers = {b"devid": self.device, **self.signer.headers(ctrl, act)}
        if self.token:
            headers[b"utoken"] = self.token
            fields = {**fields, "fr": self.uid}
        self.writer.write(post_bytes(self.port, route, fields, headers))
        await self.writer.drain()
        status, body = await asyncio.wait_for(read_answer(self.reader), RECEIVE_TIMEOUT)
        envelope = json.loads(body) if status == 200 else {}
        return status, envelope

    async def close(self):
        if self.writer:
            self.writer.close()


def percentiles(values: list) -> str:
    if not values:
        return "none"
    values = sorted(values)
    pick = lambda q: values[min(len(values) - 1, int(q * len(values)))] * 1000
    return f"median {pick(0.5):.0f} ms, 95 % {pick(0.95):.0f} ms, max {values[-1] * 1000:.0f} ms"


async def login(client: "Client", account: str) -> bool:
    status, envelope = await client.call(
        "account/login", {"v": account, "pwd": hashlib.md5(DEMO_PASSWORD.encode()).hexdigest()})
    if envelope.get("ec") != 200:
        return False
    client.token = envelope["data"]["token"].encode()
    client.uid = envelope["data"]["user"]["id"]
    return True


async def many_clients(port: int, settings: dict, clients: int, calls: int, logging_in: int) -> None:
    """All clients at once: `logging_in` of them start with a login (a password hash; from
    addresses of their own, at most four an account, under the guessing limits), the others
    with a session made before; then each makes its calls."""
    sessions = []
    for n in range(clients - logging_in):
        client = Client(port, Signer(settings), f"load-{n}".encode())
        await client.open()
        if not await login(client, DEMO_ACCOUNTS[n % 2]):
            raise RuntimeError("the demo user cannot log in")
        sessions.append(client)
    latencies, logins, failures, timeouts = [], [], 0, 0

    async def one(n: int):
        nonlocal failures, timeouts
        client = sessions[n] if n < len(sessions) else None
        try:
            if client is None:
                client = Client(port, Signer(settings), f"load-{n}".encode(), f"127.0.1.{n}")
                await client.open()
                started = time.monotonic()
                if not await login(client, DEMO_ACCOUNTS[n % 2]):
                    failures += 1
                    return
                logins.append(time.monotonic() - started)
            for _ in range(calls):
                started = time.monotonic()
                status, envelope = await client.call("book/list", {"uid": client.uid, "v": "-1"})
                latencies.append(time.monotonic() - started)
                if envelope.get("ec") != 200:
                    failures += 1
        except asyncio.TimeoutError:
            timeouts += 1
        except (OSError, asyncio.IncompleteReadError, json.JSONDecodeError, KeyError):
            failures += 1
        finally:
            await client.close()

    started = time.monotonic()
    await asyncio.gather(*(one(n) for n in range(clients)))
    wall = time.monotonic() - started
    answered = len(logins) + len(latencies)
    print(f"clients: {clients} at once, {logging_in} of them logging in first, {calls} calls each: {wall:.1f} s, "
          f"{answered / wall:.0f} answers a second, {failures} failures, {timeouts} time-outs")
    print(f"  logins: {percentiles(logins)}")
    print(f"  calls:  {percentiles(latencies)}")


async def upload_and_list(port: int, settings: dict, clients: int, duration: float, per_upload: int = 1) -> tuple:
    """Each client, until the time is up: uploads one new bill, then lists the month. Returns
    the ids of the bills the server confirmed (named in "new_ids" or "update_ids") and the
    count of failures and time-outs."""
    sessions = []
    for n in range(clients):
        client = Client(port, Signer(settings), f"upload-{n}".encode())
        await client.open()
        if not await login(client, DEMO_ACCOUNTS[n % 2]):
            raise RuntimeError("the demo user cannot log in")
        sessions.append(client)
    uploads, lists, confirmed, told = [], [], set(), []
    failures, timeouts = 0, 0
    today = time.localtime()
    deadline = time.monotonic() + duration

    async def one(n: int, client: Client):
        nonlocal failures, timeouts
        serial = 0
        last = []
        try:
            while time.monotonic() < deadline:
                now = int(time.time())
                batch = []
                for k, old in enumerate(last):
                    # The client's newest bills again: an edit each, every other one older than
                    # what the server holds (it keeps its version).
                    batch.append(dict(old, remark=old["remark"] + " *",
                                      updatetime=old["updatetime"] + (1 if k % 2 == 0 else -1)))
                fresh = []
                for _ in range(per_upload):
                    serial += 1
                    bill_id = 700000000000000000 + n * 1000000 + serial
                    fresh.append({"id": bill_id, "bookid": -1, "type": 0, "money": round(1 + serial * 0.01, 2),
                                  "cateid": 0, "time": now, "createtime": now, "updatetime": now,
                                  "remark": f"load {n}/{serial}"})
                batch += fresh
                if per_upload > 1:
                    last = fresh
                started = time.monotonic()
                status, envelope = await client.call(
                    "bill/syncall", {"v": json.dumps({"bills": {"changelist": batch, "dellist": []}})})
                uploads.append(time.monotonic() - started)
                result = envelope.get("data", {}).get("sync_result", {}).get("bill", {})
                if envelope.get("ec") != 200 or result.get("has_failed"):
                    failures += 1
                    told.append(f"upload: HTTP {status}, ec {envelope.get('ec')} {envelope.get('em', '')}")
                else:
                    stored = set(result.get("new_ids", []) + result.get("update_ids", []))
                    confirmed.update(bill["id"] for bill in fresh if bill["id"] in stored)
                started = time.monotonic()
                status, envelope = await client.call(
                    "bill/list", {"bookid": "-1", "year": str(today.tm_year), "month": str(today.tm_mon)})
                lists.append(time.monotonic() - started)
                if envelope.get("ec") != 200:
                    failures += 1
                    told.append(f"list: HTTP {status}, ec {envelope.get('ec')} {envelope.get('em', '')}")
        except asyncio.TimeoutError:
            timeouts += 1
        except (OSError, asyncio.IncompleteReadError, json.JSONDecodeError, KeyError) as error:
            failures += 1
            told.append(f"{type(error).__name__}: {error}")
        finally:
            await client.close()

    started = time.monotonic()
    await asyncio.gather(*(one(n, client) for n, client in enumerate(sessions)))
    wall = time.monotonic() - started
    print(f"upload-list: {clients} clients for {wall:.1f} s, {per_upload} new bill(s) an upload: "
          f"{len(uploads)} uploads and {len(lists)} lists, "
          f"{(len(uploads) + len(lists)) / wall:.0f} answers a second, {failures} failures, {timeouts} time-outs, "
          f"{len(confirmed)} bills confirmed")
    print(f"  uploads: {percentiles(uploads)}")
    print(f"  lists:   {percentiles(lists)}")
    for line in told[:5]:
        print(f"  failed: {line}")
    return confirmed, failures + timeouts


def stored_ids(store: str, folder: str, socket_dir: str, bindir: str) -> set:
    """The ids of the bills in the store, read after the server stopped."""
    query = "SELECT id FROM bills WHERE id >= 700000000000000000 AND deleted = 0"
    if store == "postgresql":
        out = subprocess.run([os.path.join(bindir, "psql"), "-h", socket_dir, "-U", "pennora_test", "-d",
                              "pennora_load", "-At", "-c", query], check=True, capture_output=True, text=True)
        return {int(line) for line in out.stdout.split()}
    import sqlite3
    with sqlite3.connect(os.path.join(folder, "data", "pennora-local.db")) as db:
        return {row[0] for row in db.execute(query)}


def postgres_bindir() -> str:
    found = sorted(d for d in (os.path.join("/usr/lib/postgresql", v, "bin") for v in os.listdir("/usr/lib/postgresql"))
                   if os.path.exists(os.path.join(d, "initdb")))
    if not found:
        raise RuntimeError("PostgreSQL's server programs are not installed")
    return found[-1]


def cpu_seconds(pid: int) -> float:
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


async def half_sent(port: int, settings: dict, pid: int, held: int, timeout: int) -> None:
    sources = ["127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"]
    connections = []
    opened_at = time.monotonic()
    refused = 0
    for n in range(held):
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(sources[n % len(sources)], 0))
        except OSError:
            refused += 1
            continue
        writer.write(f"POST /book/list HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n".encode() +
                     b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 1000\r\n\r\nuid=abc")
        connections.append((reader, writer))
    await asyncio.sleep(1)
    print(f"half-sent: {len(connections)} connections hold a request's head and 7 of its 1000 bytes"
          f" ({refused} refused at connect)")

    client = Client(port, Signer(settings), b"load-alone")
    await client.open()
    if not await login(client, DEMO_ACCOUNTS[0]):
        raise RuntimeError("the demo user cannot log in")
    cpu_before, wall_before = cpu_seconds(pid), time.monotonic()
    latencies, failures = [], 0
    for _ in range(50):
        started = time.monotonic()
        status, envelope = await client.call("book/list", {"uid": client.uid, "v": "-1"})
        latencies.append(time.monotonic() - started)
        failures += envelope.get("ec") != 200
        await asyncio.sleep(0.1)
    idle_from = time.monotonic()
    await asyncio.sleep(5)
    cpu = (cpu_seconds(pid) - cpu_before) / (time.monotonic() - wall_before)
    await client.close()
    print(f"  50 calls of another client meanwhile: {percentiles(latencies)}, {failures} failures")
    print(f"  the server's CPU while they are held: {cpu * 100:.1f} % of one core")

    async def ending(reader):
        try:
            status, _ = await asyncio.wait_for(read_answer(reader), timeout + 30)
            return status, time.monotonic() - opened_at
        except (asyncio.TimeoutError, asyncio.IncompleteReadError, OSError):
            return None, time.monotonic() - opened_at

    endings = await asyncio.gather(*(ending(reader) for reader, _ in connections))
    statuses = {}
    for status, _ in endings:
        statuses[status] = statuses.get(status, 0) + 1
    last = max((at for _, at in endings), default=0)
    print(f"  how they ended: {statuses} (status: count), the last {last:.1f} s after they opened")
    for _, writer in connections:
        writer.close()


# ---- the mix: registration, login, uploads and lists through a stall --------------------------

class Codes:
    """The verification codes the server prints on its console, by account."""

    def __init__(self, stream):
        import threading
        self.codes = {}
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        import re
        line_form = re.compile(r"验证码 (\S+) \[[^\]]+\]: (\d{6})")
        for raw in stream:
            match = line_form.search(raw.decode("utf-8", "replace"))
            if match:
                self.codes[match.group(1)] = match.group(2)

    async def code_for(self, account: str, wait: float = 15.0) -> str:
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            if account in self.codes:
                return self.codes.pop(account)
            await asyncio.sleep(0.02)
        return ""


class Tally:
    """Every call of a run: its kind, how long it took, and how it ended."""

    def __init__(self):
        self.latencies = {}
        self.errors = {}
        self.timeouts = 0

    def add(self, kind: str, seconds: float, outcome: str):
        self.latencies.setdefault(kind, []).append(seconds)
        if outcome == "time-out":
            self.timeouts += 1
        elif outcome != "ok":
            self.errors[outcome] = self.errors.get(outcome, 0) + 1

    def all(self) -> list:
        return sorted(v for values in self.latencies.values() for v in values)


def pick(values: list, q: float) -> float:
    return values[min(len(values) - 1, int(q * len(values)))] * 1000 if values else 0.0


async def mix_client(n: int, port: int, settings: dict, codes: Codes, tally: Tally, deadline: float,
                     confirmed: set, today) -> None:
    client = Client(port, Signer(settings), f"mix-{n}".encode(), f"127.0.{1 + n // 250}.{1 + n % 250}")

    async def timed(kind: str, route: str, fields: dict):
        started = time.monotonic()
        try:
            if client.writer is None:
                await client.open()
            status, envelope = await client.call(route, fields)
        except asyncio.TimeoutError:
            tally.add(kind, time.monotonic() - started, "time-out")
            await client.close()
            client.writer = None
            return None
        except (OSError, asyncio.IncompleteReadError, json.JSONDecodeError) as error:
            tally.add(kind, time.monotonic() - started, f"connection: {type(error).__name__}")
            await client.close()
            client.writer = None
            return None
        if status != 200:
            tally.add(kind, time.monotonic() - started, f"HTTP {status}")
            return None
        ec = envelope.get("ec")
        tally.add(kind, time.monotonic() - started, "ok" if ec == 200 else f"ec {ec}")
        return envelope if ec == 200 else None

    account = f"mix{n}@example.com"
    password = hashlib.md5(b"secret1").hexdigest()
    if not await timed("register", "account/getverifycode", {"v": account, "t": "1"}):
        return
    code = await codes.code_for(account)
    profile = {"name": f"mix{n}", "gender": "1", "pwd": password, "code": code, "account": account, "avatar": ""}
    if not await timed("register", "account/register", {"v": json.dumps(profile)}):
        return
    envelope = await timed("login", "account/login", {"v": account, "pwd": password})
    if not envelope:
        return
    client.token = envelope["data"]["token"].encode()
    client.uid = envelope["data"]["user"]["id"]
    serial = 0
    while time.monotonic() < deadline:
        serial += 1
        bill_id = 700000000000000000 + n * 1000000 + serial
        now = int(time.time())
        bill = {"id": bill_id, "bookid": -1, "type": 0, "money": round(1 + serial * 0.01, 2), "cateid": 0,
                "time": now, "createtime": now, "updatetime": now, "remark": f"mix {n}/{serial}"}
        envelope = await timed("upload", "bill/syncall",
                               {"v": json.dumps({"bills": {"changelist": [bill], "dellist": []}})})
        if envelope:
            result = envelope.get("data", {}).get("sync_result", {}).get("bill", {})
            if bill_id in result.get("new_ids", []) + result.get("update_ids", []):
                confirmed.add(bill_id)
            elif result.get("has_failed"):
                tally.errors["upload not confirmed"] = tally.errors.get("upload not confirmed", 0) + 1
        await timed("list", "bill/list", {"bookid": "-1", "year": str(today.tm_year), "month": str(today.tm_mon)})
    await client.close()


async def mix_run(port: int, settings: dict, codes: Codes, pid: int, clients: int, duration: float,
                  stall: float) -> tuple:
    tally, confirmed = Tally(), set()
    today = time.localtime()
    started = time.monotonic()
    deadline = started + duration

    async def stop_for_a_while():
        await asyncio.sleep(duration / 2)
        os.kill(pid, signal.SIGSTOP)
        await asyncio.sleep(stall)
        os.kill(pid, signal.SIGCONT)

    staller = asyncio.ensure_future(stop_for_a_while())
    await asyncio.gather(*(mix_client(n, port, settings, codes, tally, deadline, confirmed, today)
                           for n in range(clients)))
    await staller
    return tally, confirmed, time.monotonic() - started


def start_server(build: str, folder: str, port: int, store_args: list, capture: bool, extra=()) -> subprocess.Popen:
    return subprocess.Popen(
        [os.path.join(build, "bin", "pennora-local-server"), "--port", str(port), "--data-dir",
         os.path.join(folder, "data"), "--key-file", os.path.join(folder, "local-server.key"),
         "--code-resend-seconds", "0"] + list(extra) + store_args,
        stdout=subprocess.PIPE if capture else subprocess.DEVNULL, stderr=subprocess.STDOUT if capture else
        subprocess.DEVNULL)


def wait_listening(port: int) -> None:
    for _ in range(300):
        try:
            socket.create_connection(("127.0.0.1", port), 0.1).close()
            return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("the server did not start")


class Stores:
    """SQLite folders, and one throw-away PostgreSQL cluster with a database per run."""

    def __init__(self, root: str, folder: str, wanted: list):
        self.root, self.folder, self.socket_dir, self.bindir, self.runs = root, folder, "", "", 0
        if "postgresql" in wanted:
            self.bindir = postgres_bindir()
            state = os.path.join(folder, "pg-state")
            subprocess.run(["bash", os.path.join(root, "scripts", "test-postgres"), "start", state], check=True,
                           stdout=subprocess.DEVNULL)
            with open(os.path.join(state, "cluster")) as cluster:
                self.socket_dir = cluster.read().strip()

    def new(self, store: str) -> tuple:
        """A fresh store: (run folder, server arguments, database name)."""
        self.runs += 1
        run = os.path.join(self.folder, f"run{self.runs}")
        os.makedirs(run)
        if store != "postgresql":
            return run, [], ""
        name = f"pennora_bench_{self.runs}"
        subprocess.run([os.path.join(self.bindir, "psql"), "-h", self.socket_dir, "-U", "pennora_test", "-d",
                        "postgres", "-q", "-c", f"CREATE DATABASE {name}"], check=True)
        return run, ["--database", "postgresql://pennora_test@" + urllib.parse.quote(self.socket_dir, safe="") +
                     f":5432/{name}"], name

    def stored(self, store: str, run: str, name: str, query: str) -> list:
        if store == "postgresql":
            out = subprocess.run([os.path.join(self.bindir, "psql"), "-h", self.socket_dir, "-U", "pennora_test",
                                  "-d", name, "-At", "-c", query], check=True, capture_output=True, text=True)
            return out.stdout.split()
        import sqlite3
        with sqlite3.connect(os.path.join(run, "data", "pennora-local.db")) as db:
            return [str(row[0]) for row in db.execute(query)]

    def close(self):
        if self.socket_dir:
            subprocess.run(["bash", os.path.join(self.root, "scripts", "test-postgres"), "stop",
                            os.path.join(self.folder, "pg-state")], check=False)


def mix(args, settings: dict, root: str, folder: str) -> int:
    wanted = args.stores.split(",")
    stores = Stores(root, folder, wanted)
    rows, bad = [], False
    try:
        for store in wanted:
            for clients in [int(c) for c in args.counts.split(",")]:
                run, store_args, name = stores.new(store)
                port = free_port()
                server = start_server(args.build, run, port, store_args, capture=True)
                try:
                    wait_listening(port)
                    codes = Codes(server.stdout)
                    load = os.getloadavg()[0]
                    tally, confirmed, wall = asyncio.run(
                        mix_run(port, settings, codes, server.pid, clients, args.duration, args.stall))
                finally:
                    server.send_signal(signal.SIGCONT)
                    server.send_signal(signal.SIGTERM)
                    server.wait(60)
                stored = {int(i) for i in stores.stored(store, run, name,
                                                         "SELECT id FROM bills WHERE id >= 700000000000000000")}
                missing = len(confirmed - stored)
                latencies = tally.all()
                errors = ", ".join(f"{k}: {v}" for k, v in sorted(tally.errors.items())) or "none"
                bad = bad or bool(tally.errors) or tally.timeouts > 0 or missing > 0
                rows.append((store, clients, load, len(latencies), len(latencies) / wall, pick(latencies, 0.5),
                             pick(latencies, 0.99), errors, tally.timeouts, missing, len(confirmed)))
                kinds = "; ".join(f"{k} {len(v)}: p50 {pick(sorted(v), 0.5):.0f} ms, p99 {pick(sorted(v), 0.99):.0f} ms"
                                  for k, v in tally.latencies.items())
                print(f"{store} {clients} clients (load {load:.1f}): {len(latencies)} calls in {wall:.1f} s; {kinds}",
                      flush=True)
    finally:
        stores.close()
    print()
    print("| store | clients | load average | calls | calls a second | p50 / p99 of a call | errors by code | "
          "time-outs | confirmed bills missing |")
    print("|---|---|---|---|---|---|---|---|---|")
    for store, clients, load, calls, rate, p50, p99, errors, timeouts, missing, confirmed in rows:
        print(f"| {'SQLite' if store == 'sqlite' else 'PostgreSQL'} | {clients} | {load:.1f} | {calls:,} | {rate:.0f} | "
              f"{p50:,.0f} / {p99:,.0f} ms | {errors} | {timeouts} | {missing} of {confirmed:,} |")
    return 1 if bad else 0


# ---- the import of a large table -----------------------------------------------------------

def import_table(bills: int) -> bytes:
    lines = ["date,amount,category,account,remark"]
    for i in range(bills):
        lines.append(f"2025-{1 + i % 12:02d}-{1 + i % 28:02d},-{1 + i % 500}.25,分类{i % 40},账户{i % 5},第 {i} 条")
    return ("\n".join(lines) + "\n").encode("utf-8")


async def import_run(port: int, settings: dict, codes: Codes, bills: int) -> tuple:
    client = Client(port, Signer(settings), b"import-device")
    await client.open()
    account = "importer@example.com"
    password = hashlib.md5(b"secret1").hexdigest()
    await client.call("account/getverifycode", {"v": account, "t": "1"})
    profile = {"name": "importer", "gender": "1", "pwd": password, "code": await codes.code_for(account),
               "account": account, "avatar": ""}
    await client.call("account/register", {"v": json.dumps(profile)})
    _, envelope = await client.call("account/login", {"v": account, "pwd": password})
    client.token = envelope["data"]["token"].encode()
    client.uid = envelope["data"]["user"]["id"]
    _, envelope = await client.call("common/uploadtoken", {"uid": client.uid, "dt": "3"})
    key = f"importfile/{client.uid}_" + os.urandom(16).hex()
    boundary = b"----pennora-bench-boundary"
    body = b""
    for name, value in ((b"key", key.encode()), (b"token", envelope["data"]["v"].encode())):
        body += b"--" + boundary + b"\r\nContent-Disposition: form-data; name=\"" + name + b"\"\r\n\r\n" + value + b"\r\n"
    body += (b"--" + boundary + b"\r\nContent-Disposition: form-data; name=\"file\"; filename=\"bills.csv\"\r\n"
             b"Content-Type: text/csv\r\n\r\n" + import_table(bills) + b"\r\n--" + boundary + b"--\r\n")
    client.writer.write(f"POST /upload HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n".encode() +
                        b"Content-Type: multipart/form-data; boundary=" + boundary + b"\r\n" +
                        b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
    await client.writer.drain()
    status, _ = await read_answer(client.reader)
    if status != 200:
        raise RuntimeError(f"the import file was not taken: HTTP {status}")
    started = time.monotonic()
    _, envelope = await client.call("import/submitfile", {"uid": client.uid, "bookid": "-1", "v": key, "pt": "2",
                                                          "filename": "bills.csv"})
    read = time.monotonic() - started
    if envelope.get("ec") != 200:
        raise RuntimeError(f"the import file was not read: {envelope}")
    pack = envelope["data"]["pack"]["id"]
    started = time.monotonic()
    _, envelope = await client.call("import/confirmresult", {"uid": client.uid, "v": "1", "did": str(pack)})
    kept = time.monotonic() - started
    if envelope.get("ec") != 200:
        raise RuntimeError(f"the import was not kept: {envelope}")
    await client.close()
    return read, kept, pack


def import_scenario(args, settings: dict, root: str, folder: str) -> int:
    global RECEIVE_TIMEOUT
    RECEIVE_TIMEOUT = 600.0  # measured, not cut off (the program waits on while the server works)
    wanted = args.stores.split(",")
    stores = Stores(root, folder, wanted)
    rows = []
    try:
        for store in wanted:
            run, store_args, name = stores.new(store)
            port = free_port()
            server = start_server(args.build, run, port, store_args, capture=True)
            try:
                wait_listening(port)
                load = os.getloadavg()[0]
                read, kept, pack = asyncio.run(import_run(port, settings, Codes(server.stdout), args.bills))
            finally:
                server.send_signal(signal.SIGTERM)
                server.wait(60)
            count = int(stores.stored(store, run, name, f"SELECT COUNT(*) FROM bills WHERE packid={pack}")[0])
            rows.append((store, load, read, kept, count))
            print(f"{store}: read in {read:.1f} s, kept in {kept:.1f} s, {count} bills stored", flush=True)
    finally:
        stores.close()
    print()
    print("| store | load average | bills | read (submitfile) | kept (confirmresult) | bills stored |")
    print("|---|---|---|---|---|---|")
    for store, load, read, kept, count in rows:
        print(f"| {'SQLite' if store == 'sqlite' else 'PostgreSQL'} | {load:.1f} | {args.bills:,} | {read:.1f} s | "
              f"{kept:.1f} s | {count:,} |")
    return 0 if all(row[4] == args.bills for row in rows) else 1


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--clients", type=int, default=64)
    parser.add_argument("--calls", type=int, default=20)
    parser.add_argument("--logging-in", type=int, default=8)
    parser.add_argument("--held", type=int, default=960)
    parser.add_argument("--request-timeout", type=int, default=30)
    parser.add_argument("--scenario", choices=("clients", "upload-list", "mix", "import"), default="clients")
    parser.add_argument("--store", choices=("sqlite", "postgresql"), default="sqlite")
    parser.add_argument("--stores", default="sqlite,postgresql")
    parser.add_argument("--counts", default="16,64,256")
    parser.add_argument("--stall", type=float, default=3.0)
    parser.add_argument("--bills", type=int, default=20000)
    parser.add_argument("--duration", type=float, default=20)
    parser.add_argument("--per-upload", type=int, default=1)
    args = parser.parse_args()
    if args.scenario in ("mix", "import"):
        settings = build_settings(args.build)
        folder = tempfile.mkdtemp(prefix="pennora-load-")
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        load = os.getloadavg()
        print(f"machine: {os.cpu_count()} processors, load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")
        try:
            return (mix if args.scenario == "mix" else import_scenario)(args, settings, root, folder)
        finally:
            if os.environ.get("PENNORA_BENCH_KEEP"):
                print(f"kept: {folder}")
            else:
                shutil.rmtree(folder, ignore_errors=True)

    settings = build_settings(args.build)
    port = args.port or free_port()
    folder = tempfile.mkdtemp(prefix="pennora-load-")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    store_args, socket_dir, bindir = [], "", ""
    if args.store == "postgresql":
        bindir = postgres_bindir()
        state = os.path.join(folder, "pg-state")
        subprocess.run(["bash", os.path.join(root, "scripts", "test-postgres"), "start", state], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(state, "cluster")) as cluster:
            socket_dir = cluster.read().strip()
        subprocess.run([os.path.join(bindir, "psql"), "-h", socket_dir, "-U", "pennora_test", "-d", "postgres", "-q",
                        "-c", "CREATE DATABASE pennora_load"], check=True)
        store_args = ["--database", "postgresql://pennora_test@" + urllib.parse.quote(socket_dir, safe="") +
                      ":5432/pennora_load"]
    server = subprocess.Popen(
        [os.path.join(args.build, "bin", "pennora-local-server"), "--port", str(port), "--data-dir",
         os.path.join(folder, "data"), "--key-file", os.path.join(folder, "local-server.key"), "--demo",
         "--request-timeout", str(args.request_timeout)] + store_args,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    stopped = False
    try:
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", port), 0.1).close()
                break
            except OSError:
                time.sleep(0.1)
        load = os.getloadavg()
        print(f"machine: {os.cpu_count()} processors, load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")
        if args.scenario == "upload-list":
            print(f"store: {args.store}")
            confirmed, failed = asyncio.run(upload_and_list(port, settings, args.clients, args.duration,
                                                                args.per_upload))
            print(f"load average afterwards: {os.getloadavg()[0]:.1f}")
            server.send_signal(signal.SIGTERM)
            server.wait(30)
            stopped = True
            missing = confirmed - stored_ids(args.store, folder, socket_dir, bindir)
            print(f"  confirmed bills missing from the store: {len(missing)}")
            if missing or failed:
                with open(os.path.join(folder, "data", "server.log"), errors="replace") as log:
                    for line in [line for line in log if "database" in line or "failed" in line][:10]:
                        print(f"  server log: {line.rstrip()}")
            return 1 if missing or failed or not confirmed else 0
        asyncio.run(many_clients(port, settings, args.clients, args.calls, args.logging_in))
        asyncio.run(half_sent(port, settings, server.pid, args.held, args.request_timeout))
        print(f"load average afterwards: {os.getloadavg()[0]:.1f}")
        return 0
    finally:
        if not stopped:
            server.send_signal(signal.SIGTERM)
            server.wait(30)
        if args.store == "postgresql":
            subprocess.run(["bash", os.path.join(root, "scripts", "test-postgres"), "stop",
                            os.path.join(folder, "pg-state")], check=False)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
