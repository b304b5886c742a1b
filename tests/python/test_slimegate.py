"""The Python module against the metaball tool it shares its code with: the same meshes byte
for byte, the same messages, the GIL released while a build runs, and the README's example."""
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import threading
import unittest
import warnings

import numpy as np
import slimegate

TOOL = os.environ["SLIMEGATE_METABALL"]
README = pathlib.Path(os.environ["SLIMEGATE_SOURCE_DIR"]) / "README.md"

# A body with a head and an arm, a tree below the body.
CELLS = [
    {"position": [0, 0, 0], "radius": 1.2, "color": [0.9, 0.3, 0.2]},
    {"position": [0, 1.2, 0], "radius": 0.9, "density": 0.8, "color": [0.2, 0.8, 0.3], "parent": 0},
    {"position": [0.9, 0.3, 0], "radius": 0.6, "color": [0.2, 0.3, 0.9], "parent": 0},
]
POSITIONS = np.array([c["position"] for c in CELLS], dtype=np.float64)
RADII = np.array([c["radius"] for c in CELLS])
DENSITIES = np.array([c.get("density", 1.0) for c in CELLS])
COLORS = np.array([c["color"] for c in CELLS])
PARENTS = np.array([-1, 0, 0])


class Slimegate(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = pathlib.Path(self._dir.name)
        self.cells = self.dir / "cells.json"
        self.cells.write_text(json.dumps({"cells": CELLS}))

    def tearDown(self):
        self._dir.cleanup()

    def tool(self, *args):
        return subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True)

    def build(self, **options):
        return slimegate.build(POSITIONS, RADII, densities=DENSITIES, colors=COLORS, **options)

    def test_meshes_and_files_are_the_tools_byte_for_byte(self):
        cases = [
            ([], {}),
            (["--skin"], {"parents": PARENTS}),
            (["--grid", "0.1", "--threshold", "0.3", "--reverse"], {"grid": 0.1, "threshold": 0.3, "reverse": True}),
            (["--auto", "0.05", "--no-color"], {"auto": 0.05, "no_color": True}),
            (["--fixed-bounds", "0,0,0,2,2,2", "--uv-guide", "0.5,0,0,10,20,30,2,1"],
             {"fixed_bounds": [0, 0, 0, 2, 2, 2], "uv_guide": [0.5, 0, 0, 10, 20, 30, 2, 1]}),
        ]
        for args, options in cases:
            mesh = self.build(**options)
            for ext in (".obj", ".ply", ".glb", ".gltf", ".json"):
                with self.subTest(args=args, ext=ext):
                    ours, theirs = self.dir / ("python" + ext), self.dir / ("tool" + ext)
                    run = self.tool("build", self.cells, "-o", theirs, *args)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    mesh.write(str(ours))
                    self.assertEqual(ours.read_bytes(), theirs.read_bytes())
            dump = json.loads((self.dir / "tool.json").read_text())
            self.assertEqual(mesh.vertices.dtype, np.float32)
            np.testing.assert_array_equal(mesh.vertices, np.array(dump["vertices"], dtype=np.float32))
            np.testing.assert_array_equal(mesh.triangles.ravel(), np.array(dump["triangles"], dtype=np.uint32))
            n = len(mesh.vertices)
            self.assertEqual(mesh.normals.shape, (n, 3))
            self.assertEqual(mesh.uvs.shape, (n, 2))
            self.assertEqual(mesh.colors.shape, (0 if options.get("no_color") else n, 4))
            skinned = "parents" in options
            self.assertEqual(mesh.bone_weights.shape, (n if skinned else 0, 4))
            self.assertEqual(mesh.bindposes.shape, (3 if skinned else 0, 4, 4))
            if skinned:
                self.assertEqual(mesh.bone_parents, [-1, 0, 0])
                np.testing.assert_allclose(mesh.bone_weights.sum(axis=1), 1.0, rtol=1e-5)

    def test_errors_raise_value_error_with_the_tools_message(self):
        cases = [
            (["--grid", "-1"], {"grid": -1}),
            (["--auto", "2"], {"auto": 2}),
            (["--grid", "0.001"], {"grid": 0.001}),
            (["--max-vertices", "200"], {"max_vertices": 200}),
            (["--max-vertices", "1"], {"max_vertices": 1}),
            (["--fixed-bounds", "0,0,0,-1,1,1"], {"fixed_bounds": [0, 0, 0, -1, 1, 1]}),
        ]
        for args, options in cases:
            with self.subTest(args=args):
                run = self.tool("build", self.cells, "-o", self.dir / "x.ply", *args)
                self.assertEqual(run.returncode, 1)
                message = run.stderr.strip().removeprefix("metaball build: ")
                with self.assertRaises(ValueError) as raised:
                    self.build(**options)
                self.assertEqual(str(raised.exception), message)
        # Cells the file would refuse, with the file's message under the name "cells".
        bad = {"cells": [dict(CELLS[0]), dict(CELLS[1], radius=-1)]}
        (self.dir / "bad.json").write_text(json.dumps(bad))
        run = self.tool("build", self.dir / "bad.json", "-o", self.dir / "x.ply")
        with self.assertRaises(ValueError) as raised:
            slimegate.build(POSITIONS[:2], [1.2, -1])
        self.assertEqual(str(raised.exception),
                         run.stderr.strip().removeprefix("metaball build: ").replace(str(self.dir / "bad.json"), "cells"))
        for call in (lambda: slimegate.build(POSITIONS, RADII[:2]),
                     lambda: slimegate.build(POSITIONS[:, :2], RADII),
                     lambda: slimegate.build(POSITIONS, RADII, parents=[-1, 0, 2]),
                     lambda: slimegate.build(POSITIONS, RADII, parents=[-1, -1, 0]),
                     lambda: slimegate.build(POSITIONS, [1, float("nan"), 1]),
                     lambda: slimegate.build(POSITIONS, RADII, uv_guide=[1, 2])):
            with self.assertRaises(ValueError):
                call()

    def test_cut_and_empty_meshes_warn_once(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            cut = self.build(max_vertices=200, allow_cut=True)
            empty = slimegate.build([[0, 0, 0]], [1], densities=[0.01])
            whole = self.build()
        self.assertEqual([str(w.message) for w in caught], [cut.warning, empty.warning])
        self.assertTrue(cut.cut)
        self.assertEqual(len(cut.vertices), 199)
        self.assertIn("vertex budget of 200", cut.warning)
        self.assertIn("the surface is empty", empty.warning)
        self.assertEqual((whole.warning, whole.cut), ("", False))
        self.assertEqual((empty.vertices.shape, empty.triangles.shape), ((0, 3), (0, 3)))
        empty.write(str(self.dir / "empty.glb"))
        self.assertGreater((self.dir / "empty.glb").stat().st_size, 0)

    def test_sculpt_is_the_tools(self):
        strokes = {"surface": {"size": [4, 4, 4], "gridSize": 0.25, "threshold": 0.5},
                   "strokes": [{"shape": "sphere", "radius": 1.2},
                               {"shape": "box", "position": [0.8, 0, 0], "extents": [0.6, 0.3, 0.3],
                                "rotation": [0, 30, 0], "subtract": True}]}
        path = self.dir / "strokes.json"
        path.write_text(json.dumps(strokes))
        run = self.tool("sculpt", path, "-o", self.dir / "tool.ply")
        self.assertEqual(run.returncode, 0, run.stderr)
        mesh = slimegate.sculpt(strokes)
        mesh.write(str(self.dir / "python.ply"))
        self.assertEqual((self.dir / "python.ply").read_bytes(), (self.dir / "tool.ply").read_bytes())
        self.assertGreater(len(mesh.triangles), 100)
        self.assertEqual(slimegate.sculpt(json.dumps(strokes)).vertices.tolist(), mesh.vertices.tolist())
        path.write_text(json.dumps({"surface": {"gridSize": -1}, "strokes": []}))
        run = self.tool("sculpt", path, "-o", self.dir / "x.ply")
        with self.assertRaises(ValueError) as raised:
            slimegate.sculpt({"surface": {"gridSize": -1}, "strokes": []})
        self.assertEqual(str(raised.exception),
                         run.stderr.strip().removeprefix("metaball sculpt: ").replace(str(path), "strokes"))

    def test_a_build_releases_the_gil(self):
        # With a long switch interval a thread that holds the GIL keeps it until it blocks or
        # lets it go: the main thread runs during the build only if the build lets it go.
        state = {"done": False, "seen_running": None}
        started = threading.Event()

        def work():
            started.set()
            self.build(grid=0.02, max_cells=1e8, max_vertices=2e6)
            state["done"] = True

        interval = sys.getswitchinterval()
        sys.setswitchinterval(1000)
        try:
            thread = threading.Thread(target=work)
            thread.start()
            started.wait()
            state["seen_running"] = not state["done"]
            thread.join()
        finally:
            sys.setswitchinterval(interval)
        self.assertTrue(state["seen_running"])

    def test_the_readme_example_runs_as_shown(self):
        text = README.read_text()
        section = text[text.index("## Python"):]
        code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
        self.assertLessEqual(len(code.strip().splitlines()), 5)
        run = subprocess.run([sys.executable, "-c", code], cwd=self.dir, capture_output=True, text=True,
                             env=dict(os.environ))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue((self.dir / "blob.glb").exists())


if __name__ == "__main__":
    unittest.main()
