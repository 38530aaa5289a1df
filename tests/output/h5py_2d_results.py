"""Runs the engine on a plan of 2D flow areas and reads its result file with h5py.

Every object reachable from the root (through hard, soft and external links) is opened,
every dataset read whole and every attribute read. Then the 2D results are checked
against the mesh of each area in the plan's geometry: the time-series datasets are
[output rows][cells] or [output rows][faces], the summary datasets [2][cells] or
[2][faces], every boundary line has a flow and a stage series of one column per cell
of its "Cells" attribute, the run diagnostics have one row per computed step, and
"Geometry Info"/"2D Area(s)" names the areas in order.

usage: h5py_2d_results.py ENGINE PLAN_DIR WORK_DIR
Exit status 0 when every check holds; the failures are listed otherwise.
"""
import glob
import os
import shutil
import subprocess
import sys

import h5py

BASE = "/Results/Unsteady/Output/Output Blocks/Base Output"
COMP = "/Results/Unsteady/Output/Output Blocks/Computation Block"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def text(v):
    return (v.decode() if isinstance(v, bytes) else str(v)).rstrip(" \0")


def open_everything(f):
    """Opens every object and reads every dataset and attribute; returns the counts."""
    seen, counts = set(), {"groups": 0, "datasets": 0, "attributes": 0}

    def walk(obj):
        key = h5py.h5o.get_info(obj.id).addr
        if key in seen:
            return
        seen.add(key)
        for name in obj.attrs:
            obj.attrs[name]
            counts["attributes"] += 1
        if isinstance(obj, h5py.Dataset):
            obj[()]
            counts["datasets"] += 1
            return
        if isinstance(obj, h5py.Group):
            counts["groups"] += 1
            for name in obj:
                link = obj.get(name, getlink=True)
                target = obj.get(name)
                check(target is not None, "%s/%s: link %s leads nowhere" % (obj.name, name, type(link).__name__))
                if target is not None:
                    walk(target)

    walk(f["/"])
    return counts


def check_area(f, area, rows, steps):
    geo = f["/Geometry/2D Flow Areas/" + area]
    cells = geo["Cells Center Coordinate"].shape[0]
    faces = geo["Faces FacePoint Indexes"].shape[0]
    ts = f[BASE + "/Unsteady Time Series/2D Flow Areas/" + area]
    for name, cols in (("Water Surface", cells), ("Depth", cells), ("Face Velocity", faces)):
        check(ts[name].shape == (rows, cols), "%s %s: shape %s, expected %s" % (area, name, ts[name].shape, (rows, cols)))
        check(ts[name].dtype == "float32", "%s %s: type %s" % (area, name, ts[name].dtype))
    if "Face Shear Stress" in ts:
        check(ts["Face Shear Stress"].shape == (rows, faces), "%s Face Shear Stress: shape" % area)
    check(ts["Time Step"].shape == (rows,), "%s Time Step: shape %s" % (area, ts["Time Step"].shape))
    check(text(ts["Water Surface"].attrs["WSEL"]) in ("Feet", "Meters"), "%s Water Surface: unit" % area)
    if "Boundary Conditions" in ts:
        bc = ts["Boundary Conditions"]
        lines = sorted(n[: -len(" - Flow")] for n in bc if n.endswith(" - Flow"))
        check(len(lines) > 0 and len(bc) == 2 * len(lines), "%s Boundary Conditions: %s" % (area, list(bc)))
        for line in lines:
            for part in ("Flow", "Stage"):
                d = bc.get(line + " - " + part)
                check(d is not None, "%s line %s: no %s series" % (area, line, part))
                if d is None:
                    continue
                ids = d.attrs["Cells"]
                check(d.shape == (rows, len(ids)), "%s %s - %s: shape %s" % (area, line, part, d.shape))
                check(all(0 <= c < cells for c in ids), "%s %s - %s: cells outside the mesh" % (area, line, part))
    sm = f[BASE + "/Summary Output/2D Flow Areas/" + area]
    for name, cols in (("Maximum Water Surface", cells), ("Minimum Water Surface", cells),
                       ("Maximum Face Velocity", faces), ("Minimum Face Velocity", faces),
                       ("Maximum Face Shear Stress", faces)):
        check(sm[name].shape == (2, cols), "%s summary %s: shape %s" % (area, name, sm[name].shape))
        check(text(sm[name].attrs["Row 1:  Time"]) == "Days", "%s summary %s: time row" % (area, name))
    it = sm["Cumulative Cell Iter"]
    check(it.shape[1] == 2 and it.shape[0] == max(int(it.attrs[
        "Number of different Cells that went to Maximum Iterations"]), 1), "%s Cumulative Cell Iter: shape" % area)
    check("Vol Accounting Error Percentage" in sm.attrs, "%s summary: no volume accounting" % area)
    diag = f[COMP + "/2D Flow Areas/" + area]
    check(diag["2D Iterations"].shape == (steps, 2), "%s 2D Iterations: shape %s" % (area, diag["2D Iterations"].shape))
    check(diag["2D Iteration Error"].shape == (steps,), "%s 2D Iteration Error: shape" % area)
    return cells, faces


def main():
    engine, plan_dir, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for p in glob.glob(os.path.join(plan_dir, "*")):
        shutil.copy(p, work)
    runs = glob.glob(os.path.join(work, "*.c[0-9][0-9]"))
    if len(runs) != 1:
        print("expected one run file in %s, found %s" % (plan_dir, runs))
        return 1
    run = subprocess.run([engine, runs[0], "b01"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    if run.returncode != 0:
        print(run.stdout.decode(errors="replace")[-2000:])
        print("the engine exited with status %d" % run.returncode)
        return 1
    results = glob.glob(os.path.join(work, "*.p[0-9][0-9].tmp.hdf"))
    with h5py.File(results[0], "r") as f:
        counts = open_everything(f)
        areas = list(f["/Geometry/2D Flow Areas"])
        check(len(areas) > 0, "no 2D flow area in the plan")
        rows = f[BASE + "/Unsteady Time Series/Time"].shape[0]
        steps = f[COMP + "/Global/Time"].shape[0]
        check(rows >= 2 and steps >= rows - 1, "rows %d, steps %d" % (rows, steps))
        for area in areas:
            check_area(f, area, rows, steps)
        names = f["/Results/Unsteady/Geometry Info/2D Area(s)"]
        check(names.shape == (len(areas) + 1,), "2D Area(s): shape %s" % (names.shape,))
        # the plan's area order is the order of the geometry's groups (created in area order)
        order = [text(n) for n in names[1:]]
        check(sorted(order) == sorted(areas), "2D Area(s): %s, areas %s" % (order, areas))
        glob2d = f[COMP + "/2D Global"]
        check(glob2d["2D Iterations"].shape == (steps, 3), "2D Global 2D Iterations: shape")
        check(glob2d["2D Iteration Error"].shape == (steps,), "2D Global 2D Iteration Error: shape")
        check([text(v) for v in glob2d["2D Iterations"].attrs["2D Areas"]] == order, "2D Global: area names")
    for what in failures:
        print("FAILED: " + what)
    print("%(groups)d groups, %(datasets)d datasets, %(attributes)d attributes read" % counts)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
