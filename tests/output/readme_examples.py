"""Runs the example commands and the Python example of the top-level README.md as written.

A scratch directory stands in for the top of the repository after ./run-example.sh: it holds
a copy of examples/, the four example plans copied and run as the script does (into
build/example-run, build/example-run-2d, build/example-run-sed and build/example-run-usd), and build/release/WepUnsteady and
build/release/tools/planbuilder (and build/release/tools/qvxdump when given) as links to
the programs under test. Then every command of
the README's indented command blocks (except ./test.sh and ./run-example.sh themselves) runs
there with bash and must exit with status 0 and, for the HDF5 tools, print something; the
README's Python block is written to a file and run with this interpreter (the one of
python3-h5py): it must exit with status 0 and print one line per output time with the units
of the US example.

usage: readme_examples.py ENGINE PLANBUILDER REPO WORK_DIR [QVXDUMP]
Exit status 0 when everything ran; the failures are listed otherwise.
"""
import os
import re
import shutil
import subprocess
import sys

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def blocks(readme):
    """The README's command lines (indented blocks after a blank line, outside fenced blocks)
    and its Python block."""
    commands, python, fenced, lang, prev_blank, in_block = [], [], False, "", True, False
    for line in readme.splitlines():
        if line.startswith("```"):
            fenced, lang = (not fenced), line[3:].strip()
            in_block = False
            continue
        if fenced:
            if lang == "python":
                python.append(line)
        elif line.startswith("    ") and line.strip() and (prev_blank or in_block):
            commands.append(line.strip())
            in_block = True
        else:
            in_block = False
        prev_blank = not line.strip()
    return commands, "\n".join(python) + "\n"


def main():
    engine, builder, repo, work = (os.path.abspath(a) for a in sys.argv[1:5])
    with open(os.path.join(repo, "README.md")) as f:
        commands, python = blocks(f.read())
    check(len(commands) >= 5, "the README lists its commands in indented blocks (%d found)" % len(commands))
    check("import h5py" in python, "the README has a Python block that uses h5py")

    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(os.path.join(repo, "examples"), os.path.join(work, "examples"))
    release = os.path.join(work, "build", "release")
    os.makedirs(os.path.join(release, "tools"))
    os.symlink(engine, os.path.join(release, "WepUnsteady"))
    os.symlink(builder, os.path.join(release, "tools", "planbuilder"))
    if len(sys.argv) > 5:
        os.symlink(os.path.abspath(sys.argv[5]), os.path.join(release, "tools", "qvxdump"))
    env = dict(os.environ, OMP_NUM_THREADS="2")
    # what ./run-example.sh does after building
    for plan, run, table in (("small_river", "example-run", "smallriver.c01"), ("small_2d", "example-run-2d", "small2d.c01"),
                             ("small_mobile_bed", "example-run-sed", "mobilebed.c01"),
                             ("small_unsteady_sed", "example-run-usd", "unsteadysed.c01")):
        shutil.copytree(os.path.join(work, "examples", plan), os.path.join(work, "build", run))
        r = subprocess.run(["build/release/WepUnsteady", os.path.join("build", run, table), "b01"], cwd=work, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(r.returncode == 0, "the example %s runs (status %d)" % (plan, r.returncode))

    for c in commands:
        if c in ("./test.sh", "./run-example.sh"):
            continue
        r = subprocess.run(["bash", "-c", c], cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(r.returncode == 0, "README command exits with status 0: %s (status %d)\n%s"
              % (c, r.returncode, r.stdout.decode(errors="replace")[-2000:]))
        if re.match(r"h5(ls|dump)\b", c):
            check(len(r.stdout.strip()) > 0, "README command prints something: " + c)
        if re.match(r"build/release/tools/qvxdump \S+\.qvx$", c):
            # the catalogue of an example's store file: its exported hydrographs
            listing = r.stdout.decode(errors="replace")
            check(re.search(r"/(FLOW|STAGE)/", listing) is not None,
                  "the store file's catalogue lists exported flow or stage series: " + c)

    script = os.path.join(work, "hydrograph.py")
    with open(script, "w") as f:
        f.write(python)
    r = subprocess.run([sys.executable, script], cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = r.stdout.decode(errors="replace")
    check(r.returncode == 0, "the README's Python example runs (status %d)\n%s" % (r.returncode, out[-2000:]))
    lines = [l for l in out.splitlines() if l.strip()]
    check(len(lines) >= 2, "the Python example prints the hydrograph (%d lines)" % len(lines))
    check(all(l.split()[3] == "Feet" and l.split()[5] == "cfs" for l in lines if len(l.split()) == 6),
          "the Python example prints the units of the US example")

    for f in failures:
        print("FAILED:", f)
    print("%d commands, the Python example: %s" % (len(commands), "failures" if failures else "all ran"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
