"""A headless LibreOffice for tests and benchmarks: a throwaway profile
with the extension installed by unopkg, soffice on a loopback UNO socket,
and the documents it opens.  Run as root (as CI does), the office and
unopkg run as the user nobody, since unopkg refuses a per-user install by
root; everything they are given, their working folder included, is in a
scratch folder that user can enter, wherever the checkout is (a clone in
/root, say).

Everything the office starts is in one process group, which close() (or
the watchdog, when the time limit passes) ends by its PID.
"""
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

import uno
from com.sun.star.beans import PropertyValue

UNPRIVILEGED = "nobody"


def _property(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Profile:
    """A throwaway LibreOffice user profile with the extension installed,
    and the commands run as its user."""

    def __init__(self, oxt):
        self.scratch = tempfile.mkdtemp(prefix="quorvanta-calc-")
        os.chmod(self.scratch, 0o755)
        self.home = os.path.join(self.scratch, "home")
        os.mkdir(self.home)
        self.profile = "file://" + os.path.join(self.home, "profile")
        self.files = os.path.join(self.scratch, "files")
        os.mkdir(self.files)
        self.oxt = os.path.join(self.scratch, "quorvanta.oxt")
        shutil.copy(oxt, self.oxt)
        os.chmod(self.oxt, 0o644)
        self.user = None
        if os.getuid() == 0:
            self.user = pwd.getpwnam(UNPRIVILEGED)
            for path in (self.home, self.files):
                os.chown(path, self.user.pw_uid, self.user.pw_gid)
        try:
            self.unopkg("add", "--suppress-license", self.oxt)
        except BaseException:
            shutil.rmtree(self.scratch, ignore_errors=True)
            raise

    def unopkg(self, *arguments):
        """unopkg's output for these arguments, on this profile."""
        return self._run(["unopkg"] + list(arguments) + ["-env:UserInstallation=" + self.profile], timeout=300)

    def _command(self, arguments):
        environment = {"HOME": self.home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "SAL_USE_VCLPLUGIN": "svp"}
        prefix = ["env", "-i"] + ["%s=%s" % kv for kv in environment.items()]
        if self.user is not None:
            prefix = ["setpriv", "--reuid=%d" % self.user.pw_uid, "--regid=%d" % self.user.pw_gid,
                      "--clear-groups"] + prefix
        return prefix + arguments

    def _run(self, arguments, timeout):
        result = subprocess.run(self._command(arguments), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=timeout, start_new_session=True, cwd=self.home)
        if result.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (arguments[0], result.returncode,
                                                       result.stdout.decode(errors="replace")))
        return result.stdout.decode(errors="replace")

    def remove(self):
        shutil.rmtree(self.scratch, ignore_errors=True)


class Office(Profile):
    """Headless soffice on the profile, ended by close() or, past the time
    limit, by the watchdog."""

    def __init__(self, oxt, time_limit=600):
        self.process = None
        self._expired = False
        self._watchdog = threading.Timer(time_limit, self._expire)
        self._watchdog.daemon = True
        self._watchdog.start()
        try:
            super().__init__(oxt)
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        port = _free_port()
        self.process = subprocess.Popen(
            self._command(["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
                           "-env:UserInstallation=" + self.profile,
                           "--accept=socket,host=127.0.0.1,port=%d;urp;" % port]),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True, cwd=self.home)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + 120
        while True:
            try:
                self.context = resolver.resolve(
                    "uno:socket,host=127.0.0.1,port=%d;urp;StarOffice.ComponentContext" % port)
                break
            except Exception:
                if self.process.poll() is not None or time.monotonic() > deadline or self._expired:
                    raise RuntimeError("soffice did not start (exit status %s)" % self.process.poll())
                time.sleep(0.25)
        self.desktop = self.context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                             self.context)

    def _expire(self):
        self._expired = True
        self._kill()

    def _kill(self):
        if self.process is not None and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()

    @property
    def expired(self):
        return self._expired

    def new_sheet_document(self):
        return self.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                 (_property("Hidden", True),))

    def path(self, name):
        return os.path.join(self.files, name)

    def save(self, document, name, filter_name):
        url = uno.systemPathToFileUrl(self.path(name))
        document.storeToURL(url, (_property("FilterName", filter_name),))
        return self.path(name)

    def open(self, name):
        url = uno.systemPathToFileUrl(self.path(name))
        return self.desktop.loadComponentFromURL(url, "_blank", 0, (_property("Hidden", True),))

    def close(self):
        self._watchdog.cancel()
        try:
            if self.process is not None and self.process.poll() is None:
                try:
                    self.desktop.terminate()
                except Exception:
                    pass
                try:
                    self.process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    pass
        finally:
            self._kill()
            if hasattr(self, "scratch"):
                self.remove()
