#!/usr/bin/env python3
"""Hostile inputs for the setup program: runs it, always in a fresh emulated machine
(WINHOST_ROOT below a scratch folder in /tmp, never natively), with odd command lines, program
names, records, hives and environments, and names every run whose standard error tells of an
assertion (the toolkit's or GLib's), that ended by a signal or that did not end in time.

    scripts/hostile-inputs.py [setup program] [regular expression of case names]

WHICH=cmd,names,rec,hive,env chooses the kinds (default all). GUI=1 (under xvfb-run -a) runs
each case with the display and without --silent, ending each run after 4 seconds (with
WINHOST_ANSWERS=yes,ok the uninstaller's question is answered and its wizard runs). The run
takes minutes; a table of the findings is written to hits.txt in the scratch folder.
Copy the program aside first if you build meanwhile: the build replaces it.
"""
import os, sys, subprocess, tempfile, shutil, time, re

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/Tessaline Amber 8 Setup.exe")
WORK = tempfile.mkdtemp(prefix="hostile-inputs.", dir="/tmp")
ONLY = sys.argv[2] if len(sys.argv) > 2 else None
PROD = "Tessaline Amber 8"
hits = []
count = 0


def fresh():
    r = tempfile.mkdtemp(prefix="r.", dir=WORK)
    s = tempfile.mkdtemp(prefix="s.", dir=WORK)
    return r, s


GUI = os.environ.get("GUI") == "1"


def kill_host(r):
    marker = ("WINHOST_ROOT=" + r).encode()
    for p in os.listdir("/proc"):
        if not p.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % p, "rb") as f:
                if marker + b"\0" in f.read():
                    os.kill(int(p), 9)
        except Exception:
            pass


def base_env(r, s, extra=None):
    e = {"PATH": "/usr/bin:/bin", "HOME": s, "WINHOST_ROOT": r, "WINHOST_USER_NAME": "ann",
         "WINHOST_LANGUAGE": "en_US", "WINHOST_ELEVATED": "0", "TMPDIR": s}
    if GUI:
        e["DISPLAY"] = os.environ["DISPLAY"]
        if "XAUTHORITY" in os.environ: e["XAUTHORITY"] = os.environ["XAUTHORITY"]
    if extra:
        for k, v in extra.items():
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
    return {k.encode() if isinstance(k, str) else k: v.encode("utf-8", "surrogateescape") if isinstance(v, str) else v for k, v in e.items()}


def wait_host(r):
    marker = ("WINHOST_ROOT=" + r).encode()
    end = time.time() + 20
    while time.time() < end:
        found = False
        for p in os.listdir("/proc"):
            if not p.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % p, "rb") as f:
                    if marker + b"\0" in f.read():
                        found = True
                        break
            except Exception:
                pass
        if not found:
            return
        time.sleep(0.05)


def run(name, argv, r, s, env=None, cwd=None):
    global count
    count += 1
    try:
        if GUI and not name.startswith(("install", "seed", "uninst")):
            argv = [a for a in argv if a not in ("--silent", "-s")]
        p = subprocess.run(argv, env=base_env(r, s, env), cwd=cwd or s, capture_output=True,
                           timeout=(4 if GUI else 30))
        err = p.stderr.decode("utf-8", "replace")
        rc = p.returncode
    except OSError as e:
        err = "exec failed %s" % e
        rc = 0
    except subprocess.TimeoutExpired as t:
        err = (t.stderr or b"").decode("utf-8", "replace")
        rc = "TIMEOUT"
        if GUI:
            kill_host(r)
            rc = "gui-timeout"
    wait_host(r)
    # the uninstaller's copy writes to inherited stderr after exit; capture_output waits for EOF
    bad = ("assert" in err.lower()) or rc == "TIMEOUT" or (isinstance(rc, int) and rc < 0)
    if bad:
        hits.append((name, rc, err))
        print("HIT", name, rc, "\n   ", "\n    ".join(l for l in err.splitlines() if "ssert" in l or "nternal" in l)[:2000], flush=True)
    return rc, err


def install(r, s, extra_args=(), env=None):
    run("install", [BIN, "--silent"] + list(extra_args), r, s, env)
    return os.path.join(r, "Program Files", PROD)


def cleanup(r, s):
    subprocess.run(["chmod", "-R", "u+rwx", r, s], capture_output=True)
    subprocess.run(["rm", "-rf", r, s], capture_output=True)


def case(name):
    return ONLY is None or re.search(ONLY, name)


# ---------------- command lines
LONG = "a" * 5000
BADU = "\udcff\udcfe"
odd = ["", " ", "=", "-", "--", "%s%n%x%%", LONG, "x" + BADU, "\\", "/", "..", ".", "~", "~/x", "~root",
       "\\".join(["a"] * 300), "/".join(["a"] * 300), "a\\..\\..\\b", "\t", "\n", "%", "%1$s", "{}",
       "/" * 50, "C:\\Program Files\\X", "ü日本"]
switches = ["--installdir", "--programgroup", "--desktoplink", "--arch", "-s", "--silent", "-h", "--hide",
            "--allusers", "--no-desktoplink", "--no-programgroup", "-t", "--test", "-x", "--extract",
            "-?", "--help", "--lang", "--language"]


def cmdlines():
    for sw in ["--installdir", "--programgroup", "--desktoplink", "--arch"]:
        for v in odd:
            for pre in (["--silent"], ["--silent", "--test"], ["--silent", "-x"]):
                yield pre + [sw, v]
            yield ["--silent", sw + "=" + v]
        yield ["--silent", sw]
        yield ["--silent", sw, "a", sw, "b"]
    for sw in switches:
        for v in ["", "%s", LONG, "x" + BADU]:
            yield ["--silent", sw, v]
        yield ["--silent", sw, sw]
        yield [sw]
    for v in ["-", "--", "---", "-%s", "--%s", "-" + LONG, "--=" , "-=", "--" + BADU, "--installdir=", "-?x", "-stx", "-sx"]:
        yield ["--silent", v]
    yield ["--silent", "--programgroup", "\\".join([".."] * 300)]
    yield ["--silent", "--programgroup", "/".join(["x"] * 300)]
    yield ["--silent", "--programgroup", "\\".join(["x"] * 3000)]
    yield ["--silent", "--installdir", WORK + "/" + "/".join(["d"] * 300)]
    yield ["--silent", "--installdir", WORK + "/" + "/".join(["d" * 255] * 20)]
    yield ["--silent", "--installdir", WORK + "/" + "x" * 300]


def one_cmd(i, args):
    nm = "cmd %d %r" % (i, [a[:40] for a in args])
    if not case(nm):
        return
    r, s = fresh()
    os.makedirs(s + "/cwd/inner")
    run(nm, [BIN] + args, r, s, cwd=s + "/cwd/inner")
    cleanup(r, s)


def do_cmdlines():
    import concurrent.futures
    seen = set()
    with concurrent.futures.ThreadPoolExecutor(6 if GUI else 2) as ex:
        for i, args in enumerate(cmdlines()):
            key = tuple(a for a in args if not (GUI and a in ("--silent", "-s")))
            if key in seen:
                continue
            seen.add(key)
            ex.submit(one_cmd, i, args)


# ---------------- program names
names = ["Uninstall.exe", "UninstallTemp.exe", "UninstallTemp-s.exe", "UninstallUpdate.exe", "-s.exe", "%s%n.exe",
         "Uninstall (64-bit)-s.exe", "Uninstall (32-bit) (64-bit).exe", ".exe", "exe", "Setup\udcff.exe",
         "UNINSTALLTEMP-S", "Uninstall", "%", "%%.exe", "ü日本.exe", "a b.exe", "-.exe", "--.exe", "Setup-x.exe",
         "Setup-s-x-t.exe", "Uninstall-x.exe", "UninstallTemp-.exe", "UninstallTemp--s.exe", "Uninstall..exe",
         "x" * 250 + ".exe", "Setup(64-bit).exe", "Setup (32-bit).exe", "Setup (64-bit) (32-bit).exe",
         "Uninstall(.exe", "Uninstall).exe", "( ).exe", "(.exe", ").exe", "Setup-%s.exe", "UninstallTemp-%n.exe",
         "Uninstall.EXE", "UNINSTALL.exe", "uninstalltemp.exe", "Setup.exe.exe", ".", "..exe", "-", "UninstallUpdate-s.exe"]


def do_names():
    pool(one_name, [(n, inst) for inst in (False, True) for n in names if case("name %r inst=%s" % (n, inst))])


def one_name(n, installed):
            nm = "name %r inst=%s" % (n, installed)
            r, s = fresh()
            if installed:
                d = install(r, s)
                folder = d
            else:
                folder = s + "/bin"
                os.makedirs(folder)
            p = os.path.join(folder.encode(), n.encode("utf-8", "surrogateescape"))
            for args in ([[]] if GUI else (["--silent"], ["--silent", "--test"], [])):
                try:
                    shutil.copyfile(BIN, p)
                except OSError:
                    break
                os.chmod(p, 0o755)
                run(nm + " " + str(args), [p] + args, r, s, env=(None if GUI else {"DISPLAY": None}))
            cleanup(r, s)


# ---------------- records
def edit_record(d, fn):
    rec = os.path.join(d, "Uninstall.log")
    with open(rec, "rb") as f:
        t = f.read().decode("utf-8", "surrogateescape")
    t = fn(t)
    with open(rec, "wb") as f:
        f.write(t.encode("utf-8", "surrogateescape"))


def rec_cases():
    R = []
    sc = lambda v: (lambda t: re.sub(r"StepCount=\d+", "StepCount=" + v, t))
    for v in ["", "-1", "0", "99999999999", "2147483648", "-2147483649", "abc", "1e5", "0x10", " 5", "%s",
              "18446744073709551616", "9" * 50, "1000000", "240", "5.5"]:
        R.append(("stepcount " + v[:20], sc(v)))
    R.append(("no stepcount", lambda t: re.sub(r"StepCount=\d+\n", "", t)))
    R.append(("no globals", lambda t: t.replace("[Globals]\n", "")))
    R.append(("empty", lambda t: ""))
    R.append(("only globals", lambda t: "[Globals]\nStepCount=5\n"))
    R.append(("garbage", lambda t: "\x00\x01\xff" * 100))
    R.append(("badutf", lambda t: t.replace("Help/de", "Help/\udcff")))
    R.append(("step missing", lambda t: re.sub(r"\[Uninstall/Steps/5\]\n(?:[^\[].*\n)*", "", t)))
    R.append(("step out of order", lambda t: t.replace("[Uninstall/Steps/3]", "[Uninstall/Steps/X3]").replace("[Uninstall/Steps/4]", "[Uninstall/Steps/3]").replace("[Uninstall/Steps/X3]", "[Uninstall/Steps/4]")))
    for st in ["Bogus", "", "%s%n", "CreateDirectory ", "createdirectory", "RunProgram", "RunUpdater", "RegistryMakeKey",
               "RegistrySetValue", "SetPrefsValue", "LocalFileCopy", "DataFileCopy", "CreateShortcut"]:
        R.append(("steptype " + st, (lambda st: lambda t: t.replace("StepType=CreateDirectory", "StepType=" + st, 1))(st)))
        R.append(("steptype all " + st, (lambda st: lambda t: re.sub(r"StepType=\w+", "StepType=" + st, t))(st)))
    for key in ["strPath", "strTarget", "strShortcutPath", "strProgramPath", "strShortcutName", "Key", "Value"]:
        for v in ["", "%s%n", "relative", "/", "..", "/tmp/../..", "\udcff", "x" * 10000, "%", "/" + "a/" * 300, "\\", "/tmp/%s"]:
            R.append(("key %s=%r" % (key, v[:20]), (lambda key, v: lambda t: re.sub(r"(?m)^" + key + "=.*$", lambda m: key + "=" + v, t))(key, v)))
    R.append(("entry no name", lambda t: t + "=x\n"))
    R.append(("entry no eq", lambda t: t + "foo\n"))
    R.append(("group empty", lambda t: t + "[]\n"))
    R.append(("group slash", lambda t: t + "[/]\nStepCount=3\n"))
    R.append(("group dotdot", lambda t: t + "[..]\nx=1\n[../..]\n"))
    R.append(("group unclosed", lambda t: t + "[Globals\n"))
    R.append(("repeat globals", lambda t: t + "[Globals]\n"))
    R.append(("repeat step", lambda t: t + "[Uninstall/Steps/3]\nStepType=Bogus\n"))
    R.append(("repeat step case", lambda t: t + "[uninstall/steps/3]\nStepType=Bogus\n"))
    R.append(("dup key", lambda t: t.replace("StepCount=", "StepCount=3\nStepCount=")))
    R.append(("updateflag", lambda t: re.sub(r"StepType=(\w+)", r"StepType=\1\nUpdateFlag=%s", t)))
    R.append(("updateflag num", lambda t: re.sub(r"StepType=(\w+)", r"StepType=\1\nUpdateFlag=99999999999999", t)))
    R.append(("product %", lambda t: t.replace("Product=Tessaline Amber 8", "Product=%s%n")))
    R.append(("product empty", lambda t: t.replace("Product=Tessaline Amber 8", "Product=")))
    R.append(("product other", lambda t: t.replace("Product=Tessaline Amber 8", "Product=Other\udcff")))
    R.append(("backslash escapes", lambda t: t.replace("strPath=", "strPath=\\", 3)))
    R.append(("quotes", lambda t: t.replace("strPath=", "strPath=\"", 3)))
    R.append(("crlf", lambda t: t.replace("\n", "\r\n")))
    R.append(("cr", lambda t: t.replace("\n", "\r")))
    R.append(("huge line", lambda t: t + "x=" + "y" * 2000000 + "\n"))
    R.append(("env var", lambda t: t.replace("strPath=", "strPath=$HOME/", 2)))
    R.append(("env var2", lambda t: t.replace("strPath=", "strPath=${X}%HOME%", 2)))
    R.append(("setprefs", lambda t: t.replace("Key=/InstallationDir", "Key=")))
    R.append(("setprefs2", lambda t: t.replace("Key=/InstallationDir", "Key=/../..")))
    R.append(("setprefs3", lambda t: t.replace("Key=/InstallationDir", "Key=a//b")))
    R.append(("setprefs4", lambda t: t.replace("Key=/InstallationDir", "Key=/")))
    R.append(("setprefs5", lambda t: t.replace("Key=/InstallationDir", "Key=/a/")))
    R.append(("setprefs6", lambda t: t.replace("Key=/InstallationDir", "Key=..")))
    R.append(("setprefs7", lambda t: t.replace("KeepEmptyGroup=1", "KeepEmptyGroup=x")))
    for st in ["RegistryMakeKey", "SetPrefsValue", "RunProgram", "RunUpdater"]:
        for key in ["strPath", "Key", "Value", "App", "Vendor", "KeyType", "KeepEmptyGroup", "UpdateFlag"]:
            for v in ["", "/", "//", "/a/../..", "..", "/./x", "%s%n", "\\", "\udcff", "x" * 5000, "/a//b", "a/", "-1", "Corvanel", "Tessaline Amber 8"]:
                R.append(("inject %s %s=%r" % (st, key, v[:20]), (lambda st, key, v: lambda t: re.sub(r"\[Uninstall/Steps/1\]\n(?:[^\[].*\n)*", lambda m: "[Uninstall/Steps/1]\nStepType=%s\nApp=Tessaline Amber 8\nVendor=Corvanel\nKey=/Zoom\nstrPath=/InstallationDir\n%s=%s\n" % (st, key, v), t, count=1))(st, key, v)))
    return R


def pool(fnc, items):
    import concurrent.futures
    with concurrent.futures.ThreadPoolExecutor(6 if GUI else 3) as ex:
        futs = [ex.submit(fnc, *it) for it in items]
        for f in futs:
            try:
                f.result()
            except Exception as e:
                print("EXC", e, flush=True)


def do_records():
    items = []
    for nm, fn in rec_cases():
        for how in ([["--silent"]] if GUI else (["--silent"], ["--silent", "--test"])):
            full = "rec %s %s" % (nm, how)
            if case(full):
                items.append((nm, fn, how, full))
    pool(one_rec, items)


def one_rec(nm, fn, how, full):
            r, s = fresh()
            d = install(r, s)
            try:
                edit_record(d, fn)
            except Exception as e:
                print("edit fail", nm, e)
            run(full, [os.path.join(d, "Uninstall.exe")] + how, r, s, env=({"WINHOST_ANSWERS": os.environ["WINHOST_ANSWERS"]} if os.environ.get("WINHOST_ANSWERS") else None))
            # also: setup program over it (update path)
            run(full + " update", [BIN, "--silent"], r, s)
            cleanup(r, s)


# ---------------- hives
def hive_cases():
    H = []
    K = "[Software\\Corvanel\\Tessaline Amber 8]"
    C = "[Software\\Corvanel\\Common]"
    def setval(key, line):
        return lambda t: t.replace(key + "\n", key + "\n" + line + "\n", 1) if key in t else t + "\n" + key + "\n" + line + "\n"
    for v in ['""', '"relative"', '"/"', '"\\xff"', '"' + "x" * 10000 + '"', '"%s%n"', 'dword:00000005', 'hex:00,ff',
              'multi:"a","b"', 'expand:"%HOME%"', 'expand:"%ProgramFiles%\\\\..\\\\.."', '"/tmp/../.."', '"//"', '"/etc"',
              '"~"', '"\\\\"', 'qword:ffffffffffffffff', 'hex(99):01', '"' + "/a" * 3000 + '"']:
        H.append(("instdir " + v[:30], setval(K, '"InstallationDir"=' + v)))
    for v in ['"-1"', '"999"', '"abc"', '""', 'dword:ffffffff', 'dword:7fffffff', '"%s"', '"xx_YY"', '"de"', '"' + "x" * 10000 + '"',
              'hex:00', '"zh_Hant_TW@x"', '"C"', '"POSIX"', '"en_US.UTF-8"', '"../.."', '"\\xff"', '"2147483648"', '"1e9"']:
        H.append(("lang common " + v[:30], setval(C, '"Language"=' + v)))
        H.append(("lang app " + v[:30], setval(K, '"Language"=' + v)))
    for nm in ["LastCheckForUpdate", "LastAskedCheckForUpdate", "LastAskedCheckForUpdate64", "FirstRun", "InstallDate"]:
        for v in ['"-1"', '"abc"', '"99999999999999999999"', 'dword:ffffffff', 'qword:7fffffffffffffff', 'qword:8000000000000000', '""', '"%s"', 'hex:01']:
            H.append(("date %s %s" % (nm, v), setval(K, '"%s"=%s' % (nm, v))))
            H.append(("date common %s %s" % (nm, v), setval(C, '"%s"=%s' % (nm, v))))
    # old version settings for migration
    for old in ["[Software\\Corvanel\\Tessaline Amber 7]", "[Software\\Corvanel\\Tessaline Amber 6]", "[Software\\Corvanel\\Tessaline]",
                "[Software\\Corvanel\\Tessaline Amber]", "[Software\\Tessaline Amber 7]"]:
        for extra in ['"Zoom"=dword:00000064', '"x"="%s%n"', '@="def"', '"a/b"="x"', '".."="x"', '"Language"="-5"',
                      '"InstallationDir"="rel"', '"Odd"=hex(32):78', '"M"=multi:"a",""']:
            H.append(("old %s %s" % (old, extra), (lambda old, extra: lambda t: t + "\n" + old + "\n" + extra + "\n" + old[:-1] + "\\..]\n\"y\"=\"1\"\n" + old[:-1] + "\\a/b]\n" + old[:-1] + "\\x\\%s]\n")(old, extra)))
    H.append(("damaged", lambda t: t + "\n[unclosed\n"))
    H.append(("damaged2", lambda t: t + "\n\"x\"=bogus:1\n"))
    H.append(("badutf", lambda t: t + "\n[Software\\\udcff]\n\"\udcff\"=\"\udcff\"\n"))
    H.append(("deep", lambda t: t + "\n[" + "\\".join(["k"] * 600) + "]\n"))
    H.append(("uninstall entry odd", lambda t: t.replace('"UninstallString"=', '"UninstallString"="%s%n"\n"X"=')))
    H.append(("uninstall entry relative", lambda t: re.sub(r'"UninstallString"=.*', '"UninstallString"="Uninstall.exe"', t)))
    H.append(("uninstall entry empty", lambda t: re.sub(r'"UninstallString"=.*', '"UninstallString"=""', t)))
    H.append(("uninstall entry quote", lambda t: re.sub(r'"UninstallString"=.*', '"UninstallString"="\\"', t)))
    H.append(("uninstall entry dword", lambda t: re.sub(r'"UninstallString"=.*', '"UninstallString"=dword:00000001', t)))
    H.append(("displayversion", lambda t: re.sub(r'"DisplayVersion"=.*', '"DisplayVersion"="%s.99999999999999999999"', t)))
    H.append(("displayversion2", lambda t: re.sub(r'"DisplayVersion"=.*', '"DisplayVersion"="."', t)))
    H.append(("displayversion3", lambda t: re.sub(r'"DisplayVersion"=.*', '"DisplayVersion"=""', t)))
    H.append(("displayversion4", lambda t: re.sub(r'"DisplayVersion"=.*', '"DisplayVersion"="-1.-1"', t)))
    H.append(("displayname", lambda t: re.sub(r'"DisplayName"=.*', '"DisplayName"="%s %n"', t)))
    H.append(("estimated", lambda t: re.sub(r'"EstimatedSize"=.*', '"EstimatedSize"="abc"', t)))
    return H


def hklm_cases():
    H = []
    for v in ['""', '"relative"', '"/"', '"%s%n"', 'dword:1', '"\\xff"', '"' + "y" * 10000 + '"', '"/etc"', 'expand:"%ProgramFiles%"',
              'expand:"%ProgramFilesDir%"', 'expand:"%%%%"']:
        H.append(("pfdir " + v[:20], (lambda v: lambda t: re.sub(r'"ProgramFilesDir( \(x86\))?"=.*', lambda m: '"ProgramFilesDir%s"=%s' % (m.group(1) or "", v), t))(v)))
    return H


def do_hives():
    items = []
    for pre_installed in (True, False):
        for nm, fn in hive_cases():
            full = "hive %s inst=%s" % (nm, pre_installed)
            if case(full):
                items.append((pre_installed, nm, fn, full))
    pool(one_hive, items)
    do_hklm()


def one_hive(pre_installed, nm, fn, full):
            r, s = fresh()
            if pre_installed:
                d = install(r, s)
            else:
                # make the hive by a --help? look-only; so install and uninstall.. just seed with install
                d = install(r, s)
                run("uninst", [os.path.join(d, "Uninstall.exe"), "--silent"], r, s)
            hv = os.path.join(r, "Registry", "HKCU.reg")
            with open(hv, "rb") as f:
                t = f.read().decode("utf-8", "surrogateescape")
            with open(hv, "wb") as f:
                f.write(fn(t).encode("utf-8", "surrogateescape"))
            run(full + " setup", [BIN, "--silent"], r, s)
            run(full + " help", [BIN, "--help"], r, s)
            run(full + " test", [BIN, "--silent", "--test"], r, s)
            if os.path.exists(os.path.join(d, "Uninstall.exe")):
                run(full + " uninst", [os.path.join(d, "Uninstall.exe"), "--silent"], r, s)
            cleanup(r, s)


def do_hklm():
    for nm, fn in hklm_cases():
        full = "hklm " + nm
        if not case(full):
            continue
        for elev in ("0", "1"):
            r, s = fresh()
            run("seed", [BIN, "--silent", "--allusers"], r, s, env={"WINHOST_ELEVATED": "1"})
            hv = os.path.join(r, "Registry", "HKLM.reg")
            if os.path.exists(hv):
                with open(hv, "rb") as f:
                    t = f.read().decode("utf-8", "surrogateescape")
                with open(hv, "wb") as f:
                    f.write(fn(t).encode("utf-8", "surrogateescape"))
            run(full + " setup", [BIN, "--silent"], r, s, env={"WINHOST_ELEVATED": elev})
            run(full + " setup all", [BIN, "--silent", "--allusers", "--installdir", s + "/x"], r, s, env={"WINHOST_ELEVATED": elev})
            cleanup(r, s)


# ---------------- environment
def env_cases():
    E = []
    for var in ["LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "WINHOST_LANGUAGE"]:
        for v in ["", "C", "POSIX", "xx", "xx_YY", "de_DE@euro", "%s%n", "\udcff", "x" * 10000, "de", "ar", "zh_TW", "en_US.UTF-8",
                  "-1", "0", "65535", "9999999", "0x407", "1031", "de_DE.ISO-8859-1", "_", "@", ".", "de_", "_DE", "sr_RS@latin", "zh-Hant"]:
            E.append(("%s=%r" % (var, v[:20]), {var: v}))
    for var in ["HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS", "XDG_RUNTIME_DIR", "TMPDIR", "PATH"]:
        for v in ["", "relative", "/", "..", ":", "::", "%s", "\udcff", "/nonexistent", "/" + "a" * 5000, "/etc/passwd"]:
            E.append(("%s=%r" % (var, v[:20]), {var: v}))
    for var in ["WINHOST_OS_VERSION", "WINHOST_OS_FAMILY", "WINHOST_OS_SERVICE_PACK", "WINHOST_OS_64BIT", "WINHOST_USER_NAME",
                "WINHOST_COMPUTER_NAME", "WINHOST_CODEPAGE", "WINHOST_ELEVATED", "WINHOST_ANSWERS", "WINHOST_OPEN_COMMAND", "WINHOST_RUN_LOCK"]:
        for v in ["", "-1", "abc", "%s%n", "\udcff", "x" * 10000, "99999999999999999999", "10.0.99999999999", "...", "1.", ".1", "6.1.7601",
                  "/", "..", ".", "a/b", "\\", "0", "1", "65001", "932", "-5", "4.0", "5.1", "x:y:z", "yes,no", "%"]:
            E.append(("%s=%r" % (var, v[:20]), {var: v}))
    return E


def do_env():
    pool(one_env, [(nm, ev) for nm, ev in env_cases() if case("env " + nm)])


def one_env(nm, ev):
        full = "env " + nm
        r, s = fresh()
        run(full + " setup", [BIN, "--silent"], r, s, env=ev)
        d = os.path.join(r, "Program Files", PROD)
        run(full + " help", [BIN, "--help"], r, s, env=ev)
        run(full + " test", [BIN, "--silent", "--test"], r, s, env=ev)
        if os.path.exists(os.path.join(d, "Uninstall.exe")):
            run(full + " uninst", [os.path.join(d, "Uninstall.exe"), "--silent"], r, s, env=ev)
        cleanup(r, s)


if __name__ == "__main__":
    which = os.environ.get("WHICH", "cmd,names,rec,hive,env").split(",")
    t0 = time.time()
    if "cmd" in which: do_cmdlines()
    if "names" in which: do_names()
    if "rec" in which: do_records()
    if "hive" in which: do_hives()
    if "env" in which: do_env()
    print("runs", count, "hits", len(hits), "time", int(time.time() - t0), "findings in", os.path.join(WORK, "hits.txt"))
    with open(os.path.join(WORK, "hits.txt"), "w") as f:
        for nm, rc, err in hits:
            f.write("=== %s rc=%s\n%s\n" % (nm, rc, err[-3000:]))
