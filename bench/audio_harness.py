# Shared machinery of the audio benchmark scripts (audio_dropouts, audio_figures): a
# private PulseAudio server and a private PipeWire server, each with a float32 null sink, a
# bounded CPU load, a recorder of the sink's monitor that knows when each sample was made,
# the game in a pseudo-terminal, and readings of /proc. Python 3 standard library only.
#
# Debian packages: python3, pulseaudio, pulseaudio-utils (parecord, pactl), pipewire,
# pipewire-pulse, wireplumber, dbus.
import array
import atexit
import bisect
import ctypes
import fcntl
import math
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

RATE = 48000
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

# Screen texts that mark where the game is; the renderer sends only what changed, and each
# of these is redrawn whenever its screen comes back.
TITLE = b"Would You Like To Play"
PRESS_A_KEY = b"Press a Key to Play"
MENU = b"(P/S/R)"
RESULT = b"You chose"
FAREWELL = b"Good Bye"
VERDICTS = {b"You WON": "win", b"try again": "lose", b"No Winner": "tie"}
# The primary device attributes query and a plain VT220's answer, as a real terminal gives.
DEVICE_ATTRIBUTES_QUERY = b"\x1b[c"
DEVICE_ATTRIBUTES_ANSWER = b"\x1b[?62;22c"


# The PC's timer: the standard tick that the game's clock counts from local midnight, and the
# tone tick of its music.
PIT_HZ = 1193180
TIMER_TICK_CYCLES = 65536
TONE_TICK_CYCLES = 2048

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)
_SCRIPT_PID = os.getpid()


def _die_with_us():
    """For a child: it is killed when this script ends, however it ends (even by SIGKILL,
    which no handler of ours sees)."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)
    if os.getppid() != _SCRIPT_PID:  # the script ended before that
        os._exit(1)


def end_on_signals():
    """SIGTERM and SIGHUP end the script as Ctrl+C does, through every context manager's
    exit, so that every server and load it started is stopped."""
    def leave(number, _frame):
        raise SystemExit(128 + number)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, leave)


def timer_tick_wait(key):
    """The part of the delay from a key (a monotonic instant) to a tune's first sound that
    the game must keep: a tune stored while the speaker's output is off starts one tone tick
    after the next standard timer tick, and those ticks run from local midnight. Computed
    from the key's instant; the game stores the tune a little after it, so when a tick
    falls in between, the true wait is one timer tick longer than this."""
    real = time.clock_gettime(time.CLOCK_REALTIME) - (time.monotonic() - key)
    whole = math.floor(real)
    local = time.localtime(whole)
    seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec
    since_midnight = seconds * PIT_HZ + math.floor((real - whole) * PIT_HZ)
    next_tick = (since_midnight // TIMER_TICK_CYCLES + 1) * TIMER_TICK_CYCLES
    return (next_tick - since_midnight + TONE_TICK_CYCLES) / PIT_HZ


def _stop_process(process, timeout=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def _wait_until(ready, process, what, log, timeout=10):
    deadline = time.monotonic() + timeout
    while not ready():
        if process.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError(f"{what} did not start; see {log}")
        time.sleep(0.02)


class PulseServer:
    """A PulseAudio server of our own: its own runtime directory, home and socket, with one
    float32 null sink, so that nothing of any other server is touched."""

    NAME = "PulseAudio"
    SINK = "psr_bench_sink"
    # An idle sink is suspended, as on a desktop. It matters for more than realism: an idle
    # null sink that nobody records renders seconds of silence ahead, and a stream that
    # arrives then waits for that silence to pass before it is heard.
    SUSPEND_AFTER_S = 1

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="psr-bench-pulse-")
        os.chmod(self.dir, 0o700)
        self.socket = os.path.join(self.dir, "native")
        self.client_config = os.path.join(self.dir, "client.conf")
        with open(self.client_config, "w") as config:
            config.write("autospawn = no\n")
        self.log = open(os.path.join(self.dir, "server.log"), "w")
        command = [
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
            "--disable-shm=yes", "--use-pid-file=no", "--system=no", "--log-target=stderr",
            "-L", f"module-null-sink sink_name={self.SINK} format=float32le rate={RATE} "
            "channels=2",
            "-L", f"module-native-protocol-unix socket={self.socket} auth-anonymous=1",
            "-L", f"module-suspend-on-idle timeout={self.SUSPEND_AFTER_S}",
        ]
        # Run as root (as on a build machine) it warns and runs all the same: --system=no.
        self.process = subprocess.Popen(command, env=self._server_env(), stdout=self.log,
                                        stderr=self.log, stdin=subprocess.DEVNULL,
                                        preexec_fn=_die_with_us, start_new_session=True)
        try:
            _wait_until(lambda: pactl_answers(self.client_env()), self.process, "pulseaudio",
                        self.log.name)
            self.wait_suspended()
        except BaseException:
            self.stop()
            raise

    def sink_latency_ms(self):
        """The latency the sink is configured for now, in ms; None where the server does not
        say (PipeWire's pulse server reports 0)."""
        listing = subprocess.run(["pactl", "list", "sinks"], env=self.client_env(),
                                 capture_output=True, text=True).stdout
        for line in listing.splitlines():
            if "configured" in line and "Latency" in line:
                return int(line.split("configured")[1].split()[0]) / 1000 or None
        return None

    def wait_suspended(self, timeout=10):
        deadline = time.monotonic() + timeout
        while self.sink_state() != "SUSPENDED":
            if time.monotonic() > deadline:
                raise RuntimeError("the sink does not go idle")
            time.sleep(0.05)

    def sink_state(self):
        listing = subprocess.run(["pactl", "list", "sinks", "short"], env=self.client_env(),
                                 capture_output=True, text=True).stdout
        for line in listing.splitlines():
            fields = line.split()
            if len(fields) >= 5 and fields[1] == self.SINK:
                return fields[-1]
        return None

    def _server_env(self):
        env = clean_env()
        env.update(HOME=self.dir, XDG_RUNTIME_DIR=self.dir, XDG_CONFIG_HOME=self.dir)
        return env

    def client_env(self):
        """What a client needs to reach this server and no other."""
        env = clean_env()
        env.update(XDG_RUNTIME_DIR=self.dir, PULSE_SERVER=f"unix:{self.socket}",
                   PULSE_CLIENTCONFIG=self.client_config)
        return env

    @property
    def pids(self):
        """The server's processes, whose CPU is the server's."""
        return [self.process.pid]

    def stop_answering(self):
        for pid in self.pids:
            os.kill(pid, signal.SIGSTOP)

    def answer_again(self):
        for pid in self.pids:
            os.kill(pid, signal.SIGCONT)

    def playback_streams(self):
        listing = subprocess.run(["pactl", "list", "short", "sink-inputs"],
                                 env=self.client_env(), capture_output=True, text=True).stdout
        return len([line for line in listing.splitlines() if line.strip()])

    def stop(self):
        _stop_process(self.process)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def pactl_answers(env):
    return subprocess.run(["pactl", "info"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


class PipeWireServer(PulseServer):
    """A PipeWire server of our own, as Debian's desktops run it: pipewire, the session
    manager WirePlumber and PipeWire's PulseAudio server, on a session bus of their own, with
    their own runtime directory, home and configuration, state and data homes; clients reach
    it through its PulseAudio socket. Its float32 null sink is loaded through that socket and
    made the default sink; WirePlumber suspends it when idle (after 5 s)."""

    NAME = "PipeWire"

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="psr-bench-pipewire-")
        os.chmod(self.dir, 0o700)
        for home in ("config", "state", "data"):
            os.mkdir(os.path.join(self.dir, home))
        self.socket = os.path.join(self.dir, "pulse", "native")
        self.client_config = os.path.join(self.dir, "client.conf")
        with open(self.client_config, "w") as config:
            config.write("autospawn = no\n")
        self.log = open(os.path.join(self.dir, "server.log"), "w")
        self.processes = []
        try:
            bus = os.path.join(self.dir, "bus")
            self._start(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={bus}"])
            _wait_until(lambda: os.path.exists(bus), self.processes[-1], "dbus-daemon",
                        self.log.name)
            self._start(["pipewire"])
            _wait_until(lambda: os.path.exists(os.path.join(self.dir, "pipewire-0")),
                        self.processes[-1], "pipewire", self.log.name)
            self._start(["wireplumber"])
            self._start(["pipewire-pulse"])
            _wait_until(lambda: os.path.exists(self.socket) and pactl_answers(self.client_env()),
                        self.processes[-1], "pipewire-pulse", self.log.name)
            env = self.client_env()
            subprocess.run(["pactl", "load-module", "module-null-sink", f"sink_name={self.SINK}",
                            "format=float32le", f"rate={RATE}", "channels=2"],
                           env=env, check=True, stdout=subprocess.DEVNULL)
            # The sink is made as the module loads, but the pulse server knows it by name only
            # a moment later.
            _wait_until(lambda: subprocess.run(["pactl", "set-default-sink", self.SINK], env=env,
                                               stderr=subprocess.DEVNULL).returncode == 0,
                        self.processes[-1], "the null sink", self.log.name)
            self.wait_suspended()
        except BaseException:
            self.stop()
            raise

    def _start(self, command):
        self.processes.append(subprocess.Popen(
            command, env=self._server_env(), stdout=self.log, stderr=self.log,
            stdin=subprocess.DEVNULL, preexec_fn=_die_with_us, start_new_session=True))

    def _server_env(self):
        env = clean_env()
        env.update(HOME=self.dir, XDG_RUNTIME_DIR=self.dir,
                   XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                   XDG_STATE_HOME=os.path.join(self.dir, "state"),
                   XDG_DATA_HOME=os.path.join(self.dir, "data"),
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.dir}/bus")
        return env

    @property
    def pids(self):
        """pipewire, WirePlumber and pipewire-pulse (not the bus)."""
        return [p.pid for p in self.processes[1:]]

    def stop(self):
        # The pulse server and the session manager before the graph, the bus last.
        for process in reversed(self.processes):
            _stop_process(process)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


SERVERS = {"pulse": PulseServer, "pipewire": PipeWireServer}


def parse_servers(text):
    """The --servers option: names from SERVERS, comma-separated."""
    names = [n for n in text.split(",") if n]
    unknown = [n for n in names if n not in SERVERS]
    if unknown or not names:
        raise ValueError(f"--servers takes {','.join(SERVERS)}, not {text!r}")
    return [SERVERS[n] for n in names]


def parse_loads(text):
    """The --load option: comma-separated counts of busy loops, each a number, `cores` (as
    many as the machine's cores: all of them busy) or `2cores` (twice as many)."""
    cores = os.cpu_count() or 2
    named = {"cores": cores, "2cores": 2 * cores}
    try:
        return [named[n] if n in named else int(n) for n in text.split(",") if n]
    except ValueError:
        raise ValueError(f"--load takes numbers, cores or 2cores, not {text!r}") from None


def load_name(count):
    cores = os.cpu_count() or 2
    return {cores: "all cores busy", 2 * cores: "2x cores busy"}.get(count, f"{count} busy")


def client_env(server, driver=None):
    """The game's environment for `server`: SDL_AUDIODRIVER unset leaves the choice of the
    output to the game, as a player's desktop does; `driver` names SDL's driver instead."""
    env = server.client_env()
    if driver:
        env["SDL_AUDIODRIVER"] = driver
    return env


def clean_env():
    """The environment without anything that leads to another audio server or display."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("PULSE_", "PIPEWIRE_", "SDL_", "XDG_", "DBUS_"))
           and k not in ("DISPLAY", "WAYLAND_DISPLAY", "COLORTERM")}
    env.update(TERM="xterm-256color", LANG="C.UTF-8")
    return env


def no_server_env():
    """A client environment in which no audio server answers: a private runtime directory
    and a socket that does not exist."""
    directory = tempfile.mkdtemp(prefix="psr-bench-noserver-")
    atexit.register(shutil.rmtree, directory, True)
    config = os.path.join(directory, "client.conf")
    with open(config, "w") as file:
        file.write("autospawn = no\n")
    env = clean_env()
    env.update(XDG_RUNTIME_DIR=directory, PULSE_SERVER=f"unix:{directory}/absent",
               PULSE_CLIENTCONFIG=config)
    return env


class Load:
    """Busy loops on `count` processes, each ending by itself after `seconds`. Each runs in
    a session of its own: where the kernel groups the CPU's time by session (autogroup), the
    loops of one session would together get no more than the game's session does, and the
    machine would not be as busy for the game as their count says."""

    def __init__(self, count, seconds):
        code = ("import time\nend = time.monotonic() + %f\n"
                "while time.monotonic() < end:\n    pass\n" % seconds)
        self.processes = [subprocess.Popen([sys.executable, "-c", code],
                                           preexec_fn=_die_with_us, start_new_session=True)
                          for _ in range(count)]
        self.count = count

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class TimedStream:
    """Reads a byte stream on a thread, remembering when each piece arrived."""

    def __init__(self, read):
        self._read = read
        self.data = bytearray()
        self.stamps = []  # (monotonic time, total bytes read by then)
        self._condition = threading.Condition()
        self.closed = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while True:
            try:
                piece = self._read()
            except OSError:
                piece = b""
            now = time.monotonic()
            with self._condition:
                if not piece:
                    self.closed = True
                    self._condition.notify_all()
                    return
                self.data += piece
                self.stamps.append((now, len(self.data)))
                self._condition.notify_all()
            self.on_piece(piece)

    def on_piece(self, piece):
        pass

    def wait_for(self, marker, start, timeout):
        """(arrival time, end offset) of the first `marker` at or after offset `start`."""
        deadline = time.monotonic() + timeout
        with self._condition:
            while True:
                found = self.data.find(marker, start)
                if found >= 0:
                    end = found + len(marker)
                    return next(s for s, total in self.stamps if total >= end), end
                remaining = deadline - time.monotonic()
                if self.closed or remaining <= 0:
                    raise TimeoutError(f"{marker!r} not seen")
                self._condition.wait(remaining)

    def first_after(self, moment, timeout):
        """Arrival time of the first piece that came after `moment`."""
        deadline = time.monotonic() + timeout
        with self._condition:
            while True:
                later = [s for s, _ in self.stamps if s > moment]
                if later:
                    return later[0]
                remaining = deadline - time.monotonic()
                if self.closed or remaining <= 0:
                    raise TimeoutError("nothing arrived")
                self._condition.wait(remaining)

    def join(self, timeout=None):
        self._thread.join(timeout)


class Recorder:
    """Records the null sink's monitor (mono float32) and maps its samples to the monotonic
    clock.

    A sink runs at the smallest latency that any of its streams asks for, the monitor's
    included, and a sink that holds less makes a stream underrun sooner. The recorder
    therefore asks for more than a player does (50 ms), so that while the game plays the
    sink runs at the game's own request, as on a desktop where the game plays alone.

    Each piece is stamped when it arrives, after its samples were made; the sink makes them
    up to its latency ahead of its clock, and that latency changes as streams come and go.
    So a sample's time is taken from the pieces around it: the earliest (arrival - samples
    so far / rate) among those that end within MAP_WINDOW_S after it."""

    MAP_WINDOW_S = 0.5

    def __init__(self, server, latency_ms=50):
        self.latency_ms = latency_ms
        self.process = subprocess.Popen(
            ["parecord", "--raw", f"--device={server.SINK}.monitor", "--format=float32le",
             f"--rate={RATE}", "--channels=1", f"--latency-msec={latency_ms}"],
            env=server.client_env(), stdout=subprocess.PIPE, preexec_fn=_die_with_us)
        self.stream = TimedStream(lambda: self.process.stdout.read1(1 << 16))
        deadline = time.monotonic() + 5
        while len(self.stream.data) < RATE * 4 // 10:  # 100 ms
            if time.monotonic() > deadline:
                raise RuntimeError("the monitor gives no samples")
            time.sleep(0.01)

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.stream.join()
        usable = len(self.stream.data) // 4 * 4
        self.samples = array.array("f")
        self.samples.frombytes(bytes(self.stream.data[:usable]))
        self._ends = [total // 4 for _, total in self.stream.stamps]
        self._starts = [stamp - total / 4 / RATE for stamp, total in self.stream.stamps]
        return self.samples

    def time_at(self, index):
        first = bisect.bisect_left(self._ends, index)
        last = bisect.bisect_right(self._ends, index + self.MAP_WINDOW_S * RATE)
        window = self._starts[first:last] or self._starts[-1:]
        return min(window) + index / RATE

    def first_sound(self, begin, end):
        """Index of the first non-zero sample in [begin, end), or None."""
        for i in range(begin, min(end, len(self.samples))):
            if self.samples[i] != 0.0:
                return i
        return None

    def index_at(self, when):
        index = 0
        for _ in range(3):  # the mapping is nearly linear: this settles at once
            index = max(0, index + int(round((when - self.time_at(index)) * RATE)))
        return index


class DiskTail:
    """Follows the file that SDL's disk driver writes (mono float32): polls it every
    millisecond and takes a piece that appears as one buffer handed to the device at that
    moment, its first sample played then. A file cut short (the device opened again) starts
    a new recording."""

    def __init__(self, path):
        self.path = path
        self.pieces = []  # (time, samples: array of float)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        offset, file = 0, None
        while not self._stop.is_set():
            try:
                size = os.stat(self.path).st_size
            except FileNotFoundError:
                size = 0
            if size < offset and file is not None:
                file.close()
                offset, file = 0, None
            if size >= offset + 4:
                if file is None:
                    file = open(self.path, "rb")
                file.seek(offset)
                data = file.read((size - offset) // 4 * 4)
                now = time.monotonic()
                offset += len(data)
                samples = array.array("f")
                samples.frombytes(data)
                self.pieces.append((now, samples))
            time.sleep(0.001)
        if file is not None:
            file.close()

    def first_sound_after(self, moment):
        """When the first non-zero sample handed out after `moment` was to be played."""
        for when, samples in self.pieces:
            if when <= moment:
                continue
            for i, value in enumerate(samples):
                if value != 0.0:
                    return when + i / RATE
        return None

    def stop(self):
        self._stop.set()
        self._thread.join()


class Game:
    """The program under test in an 80 x 25 pseudo-terminal that answers like a terminal."""

    def __init__(self, binary, env):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.master = master

        def controlling_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            _die_with_us()

        self.start_time = time.monotonic()
        self.process = subprocess.Popen([binary], stdin=slave, stdout=slave, stderr=slave,
                                        env=env, start_new_session=True,
                                        preexec_fn=controlling_terminal, close_fds=True)
        os.close(slave)
        self.pid = self.process.pid
        self.exit_time = None
        self._exited = threading.Event()
        threading.Thread(target=self._wait_exit, daemon=True).start()
        game = self

        class Screen(TimedStream):
            def on_piece(self, piece):
                if DEVICE_ATTRIBUTES_QUERY in piece:
                    game.send(DEVICE_ATTRIBUTES_ANSWER)

        self.screen = Screen(self._read_master)
        self.offset = 0

    def _read_master(self):
        select.select([self.master], [], [])
        return os.read(self.master, 1 << 16)

    def _wait_exit(self):
        self.process.wait()
        self.exit_time = time.monotonic()
        self._exited.set()

    def send(self, keys):
        """Writes keys to the terminal; returns the time of the write."""
        now = time.monotonic()
        os.write(self.master, keys)
        return now

    def expect(self, marker, timeout=30):
        """Waits for `marker` after the last one expected; returns when it arrived."""
        when, self.offset = self.screen.wait_for(marker, self.offset, timeout)
        return when

    def verdict(self, timeout=10):
        """The outcome shown by the result screen just expected."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            tail = bytes(self.screen.data[self.offset:])
            for text, outcome in VERDICTS.items():
                if text in tail:
                    return outcome
            time.sleep(0.005)
        raise TimeoutError("no verdict")

    def wait_exit(self, timeout=10):
        if not self._exited.wait(timeout):
            raise TimeoutError("the program did not end")
        return self.exit_time

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        # The reader ends on its own once no one holds the terminal's other side; only then
        # may the descriptor go, or its number, reused by the next session's terminal,
        # would have this reader take that session's output.
        self.screen.join()
        os.close(self.master)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def cpu_seconds(pid):
    """utime + stime of the whole process (every thread, ended ones included)."""
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def threads(pid):
    """Per live thread: (ns on a CPU, voluntary + involuntary context switches)."""
    out = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as file:
                ns = int(file.read().split()[0])
            switches = 0
            with open(f"/proc/{pid}/task/{task}/status") as file:
                for line in file:
                    if line.startswith(("voluntary_ctxt_switches",
                                        "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
            out[task] = (ns, switches)
        except (FileNotFoundError, ProcessLookupError):
            pass
    return out


def thread_count(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


class Usage:
    """CPU time and context switches of a process between two readings. The threads' own
    counts are exact, and taken when every thread read first is still there; those of a
    thread that ended in between are lost, and then the larger of them and utime + stime is
    taken, which covers every thread but in whole clock ticks, each rounded down on its own:
    the difference of two such readings can be a tick more than was used, so it is not
    taken otherwise."""

    def __init__(self, pid):
        self.pid = pid
        self.cpu = cpu_seconds(pid)
        self.threads = threads(pid)
        self.time = time.monotonic()

    def since(self, earlier):
        ns = switches = 0
        for task, (task_ns, task_switches) in self.threads.items():
            before_ns, before_switches = earlier.threads.get(task, (0, 0))
            ns += task_ns - before_ns
            switches += task_switches - before_switches
        ended = len(earlier.threads.keys() - self.threads.keys())
        cpu = max(self.cpu - earlier.cpu, ns / 1e9) if ended else ns / 1e9
        return {"seconds": self.time - earlier.time, "cpu": cpu, "switches": switches,
                "threads ended": ended}


class Usages:
    """Usage of several processes (an audio server's) taken together."""

    def __init__(self, pids):
        self.usages = [Usage(pid) for pid in pids]

    def since(self, earlier):
        parts = [now.since(before) for now, before in zip(self.usages, earlier.usages)]
        return {"seconds": parts[0]["seconds"], "cpu": sum(p["cpu"] for p in parts),
                "switches": sum(p["switches"] for p in parts),
                "threads ended": sum(p["threads ended"] for p in parts)}


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as file:
        for line in file:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def mapped_libraries(pid):
    """The shared libraries the process has mapped."""
    names = set()
    with open(f"/proc/{pid}/maps") as file:
        for line in file:
            fields = line.split(maxsplit=5)
            if len(fields) == 6 and ".so" in os.path.basename(fields[5]):
                names.add(fields[5].strip())
    return len(names)


def summary(values, unit="", digits=1):
    """min / median / max of a list, or '-' when it is empty."""
    if not values:
        return "-"
    ordered = sorted(values)
    middle = ordered[len(ordered) // 2] if len(ordered) % 2 else (
        ordered[len(ordered) // 2 - 1] + ordered[len(ordered) // 2]) / 2
    text = lambda v: f"{v:.{digits}f}"
    if len(ordered) == 1:
        return text(ordered[0]) + unit
    return f"{text(ordered[0])} / {text(middle)} / {text(ordered[-1])}{unit}"


def median_max(values, unit="", digits=1):
    """median / max of a list, or '-' when it is empty."""
    if not values:
        return "-"
    ordered = sorted(values)
    half = len(ordered) // 2
    middle = ordered[half] if len(ordered) % 2 else (ordered[half - 1] + ordered[half]) / 2
    return f"{middle:.{digits}f} / {ordered[-1]:.{digits}f}{unit}"


def table(rows, headers):
    widths = [max(len(str(row[i])) for row in rows + [headers]) for i in range(len(headers))]
    lines = ["  ".join(str(h).ljust(w) for h, w in zip(headers, widths))]
    lines.append("  ".join("-" * w for w in widths))
    for row in rows:
        lines.append("  ".join(str(c).ljust(w) for c, w in zip(row, widths)))
    return "\n".join(lines)
