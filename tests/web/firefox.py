"""Debian's firefox-esr, headless, driven through its own remote protocol (Marionette) with no
driver program between: a fresh profile (and home) in a temporary directory, a free port, and the
browser killed with its process group when the test ends or dies (a parent-death signal)."""

import contextlib
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from webpage import Failure, SETPRIV

FIREFOX = "/usr/bin/firefox-esr"


class Marionette:
    def __init__(self, port):
        self._socket = socket.create_connection(("127.0.0.1", port), timeout=30)
        self._buffer = b""
        self._id = 0
        self._receive()  # the greeting

    def _receive(self):
        while b":" not in self._buffer:
            self._read()
        length, rest = self._buffer.split(b":", 1)
        while len(rest) < int(length):
            self._buffer = length + b":" + rest
            self._read()
            length, rest = self._buffer.split(b":", 1)
        self._buffer = rest[int(length):]
        return json.loads(rest[:int(length)])

    def _read(self):
        data = self._socket.recv(65536)
        if not data:
            raise Failure("firefox closed its remote protocol's connection")
        self._buffer += data

    def command(self, name, parameters=None):
        self._id += 1
        text = json.dumps([0, self._id, name, parameters or {}]).encode()
        self._socket.sendall(str(len(text)).encode() + b":" + text)
        while True:
            kind, message_id, error, result = self._receive()
            if kind == 1 and message_id == self._id:
                break
        if error:
            raise Failure(f"firefox: {name}: {error}")
        return result

    def navigate(self, url):
        self.command("WebDriver:Navigate", {"url": url})

    def value(self, expression):
        return self.command("WebDriver:ExecuteScript", {"script": f"return {expression};", "args": []})["value"]

    def wait_for(self, what, expression, timeout_s=20):
        deadline = time.monotonic() + timeout_s
        while not (value := self.value(expression)):
            if time.monotonic() > deadline:
                raise Failure(f"firefox: timed out waiting for {what} ({expression})")
            time.sleep(0.1)
        return value

    def close(self):
        self._socket.close()


@contextlib.contextmanager
def firefox():
    """Yields a Marionette session of a headless firefox-esr with a fresh profile."""
    if shutil.which(FIREFOX) is None:
        raise Failure(f"{FIREFOX} is not installed (bash tools/setup.sh test installs it)")
    home = tempfile.mkdtemp(prefix="kalvendo-firefox-")
    profile = os.path.join(home, "profile")
    os.mkdir(profile)
    with open(os.path.join(profile, "user.js"), "w") as prefs:
        for name, value in (("marionette.port", 0), ("browser.shell.checkDefaultBrowser", False),
                            ("app.update.enabled", False), ("toolkit.telemetry.reportingpolicy.firstRun", False),
                            ("datareporting.policy.dataSubmissionEnabled", False),
                            ("browser.startup.homepage_override.mstone", "ignore"),
                            ("network.captive-portal-service.enabled", False),
                            ("extensions.update.enabled", False), ("app.normandy.enabled", False)):
            prefs.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
    process = subprocess.Popen(
        [SETPRIV, "--pdeathsig", "KILL", FIREFOX, "--headless", "--marionette", "--no-remote", "--profile", profile],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
        env=dict(os.environ, HOME=home, MOZ_CRASHREPORTER_DISABLE="1"))
    session = None
    try:
        port_file = os.path.join(profile, "MarionetteActivePort")
        deadline = time.monotonic() + 60
        while not os.path.exists(port_file) or not open(port_file).read().strip():
            if process.poll() is not None or time.monotonic() > deadline:
                raise Failure("firefox-esr did not start its remote protocol")
            time.sleep(0.1)
        session = Marionette(int(open(port_file).read()))
        session.command("WebDriver:NewSession", {"capabilities": {}})
        yield session
    finally:
        if session is not None:
            session.close()
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        shutil.rmtree(home, ignore_errors=True)
