"""Images with their geometry, and the dataset run against zepris-eval's."""
import subprocess

import numpy as np
import pytest
import zepris

from conftest import asymmetric_pair


def test_geometry_round_trip(tmp_path):
    direction = np.array([[0.0, -1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, -1.0]])
    g = zepris.Geometry(spacing=(0.5, 0.75, 3.0), origin=(10.0, -20.0, 5.5), direction=direction)
    volume = np.arange(4 * 5 * 6, dtype=np.float32).reshape(4, 5, 6)
    for name, array in [("grey.nii", volume), ("mask.nii.gz", volume > 50), ("flat.nii", np.ones((4, 5), np.int16))]:
        zepris.write(str(tmp_path / name), array, g)
        back, h = zepris.read(str(tmp_path / name))
        expected = array if array.ndim == 3 else array[:, :, None]
        assert back.shape == expected.shape and np.array_equal(back, expected)
        assert back.dtype == (np.uint8 if array.dtype == bool else array.dtype)
        assert h.oriented and h.spacing == pytest.approx(g.spacing) and h.origin == pytest.approx(g.origin)
        assert np.allclose(h.direction, direction, atol=1e-6)
        index = np.array([1, 2, 3, 1])
        assert np.allclose(h.affine @ index, [10 - 0.75 * 2, -20 + 0.5 * 1, 5.5 - 3.0 * 3, 1])
    zepris.write(str(tmp_path / "plain.nii"), volume, (2.0, 2.0, 2.0))
    assert not zepris.read(str(tmp_path / "plain.nii"))[1].oriented


def write_dataset(root):
    ref, pred = asymmetric_pair()
    (root / "ref").mkdir()
    (root / "pred").mkdir()
    lines = ["case,reference,prediction,site"]
    for i in range(5):
        r, p = np.roll(ref, i, axis=0), np.roll(pred, 2 * i, axis=1)
        if i == 3:
            p = p[:, :, :-1]  # a grid mismatch: an error row
        zepris.write(str(root / "ref" / f"c{i}.nii.gz"), r, (0.8, 1.1, 2.5))
        zepris.write(str(root / "pred" / f"c{i}.nii.gz"), p, (0.8, 1.1, 2.5))
        lines.append(f"c{i},ref/c{i}.nii.gz,pred/c{i}.nii.gz,s{i % 2}")
    (root / "cases.csv").write_text("\n".join(lines) + "\n")


def test_an_array_read_keeps_its_values_when_its_file_is_rewritten(tmp_path):
    # Large enough (13 MB) to be mapped where mapping is allowed: the array
    # must own its values, not share the file's pages.
    path = str(tmp_path / "big.nii")
    volume = np.zeros((256, 256, 200), dtype=np.uint8)
    volume[10:100, 20:120, 30:90] = 1
    zepris.write(path, volume, (1.0, 1.0, 1.0))
    array, _ = zepris.read(path)
    with open(path, "r+b") as f:  # cut short and rewritten in place, as another program may
        f.truncate(1000)
        f.seek(400)
        f.write(b"\xff" * 600)
    assert int(array.sum()) == int(volume.sum())
    assert np.array_equal(array, volume)


def test_evaluate_writes_the_files_of_zepris_eval(tmp_path, zepris_eval):
    write_dataset(tmp_path)
    options = ["-p", "90", "-t", "1,2", "-r", "upper=1,3", "-j", "3"]
    subprocess.run([zepris_eval, "-q", "-o", str(tmp_path / "cli"), "--manifest", str(tmp_path / "cases.csv")]
                   + options, check=False)
    seen = []
    result = zepris.evaluate(str(tmp_path / "cases.csv"), out=str(tmp_path / "py"), percentile=90,
                             tolerances=(1, 2), regions={"upper": "1,3"}, jobs=3,
                             progress=lambda done, total, case, error: seen.append((done, total, case, error)))
    for name in ("tidy.csv", "wide.csv", "summary.json"):
        assert (tmp_path / "py" / name).read_bytes() == (tmp_path / "cli" / name).read_bytes(), name
    assert result["status"] == 1 and list(result["failed"]) == ["c3"]
    assert result["failed"]["c3"].startswith("the grids differ")
    assert result["wide"] == str(tmp_path / "py" / "wide.csv")
    assert [s[0] for s in seen] == [1, 2, 3, 4, 5] and {s[1] for s in seen} == {5}
    assert sorted(s[2] for s in seen) == ["c0", "c1", "c2", "c3", "c4"]
    assert [s[2] for s in seen if s[3]] == ["c3"]

    folders = zepris.evaluate([str(tmp_path / "ref"), str(tmp_path / "pred")], out=str(tmp_path / "folders"),
                              measures="overlap", labels=[1, 2])
    wide = (tmp_path / "folders" / "wide.csv").read_text().splitlines()
    # The files carry no orientation: the last column says so.
    assert wide[0] == "case,label,status,reference_empty,test_empty,dice,jaccard,sensitivity,specificity," \
                      "precision,cohen_kappa,warning"
    assert folders["status"] == 1 and len(wide) == 1 + 4 * 2 + 1


def test_a_failing_progress_callback_is_raised_after_the_run(tmp_path):
    write_dataset(tmp_path)

    def progress(done, total, case, error):
        raise KeyError("stop")

    with pytest.raises(KeyError):
        zepris.evaluate(str(tmp_path / "cases.csv"), out=str(tmp_path / "o"), progress=progress)
    assert (tmp_path / "o" / "wide.csv").exists()


def test_every_format_reads_the_same_voxels_and_spacing(tmp_path):
    labels = np.zeros((6, 5, 4), np.int16)
    labels[1:4, 2:5, 1:3] = 3
    labels[5, 0, 3] = -2
    raw = np.asfortranarray(labels).tobytes(order="F")
    (tmp_path / "a.mha").write_bytes(
        b"ObjectType = Image\nNDims = 3\nDimSize = 6 5 4\nElementSpacing = 0.5 0.75 2\n"
        b"ElementType = MET_SHORT\nElementByteOrderMSB = False\nElementDataFile = LOCAL\n" + raw)
    (tmp_path / "a.nrrd").write_bytes(
        b"NRRD0004\ntype: short\ndimension: 3\nsizes: 6 5 4\nspacings: 0.5 0.75 2\nencoding: raw\n"
        b"endian: little\n\n" + raw)
    zepris.write(str(tmp_path / "a.nii.gz"), labels, (0.5, 0.75, 2.0))
    for name in ("a.mha", "a.nrrd", "a.nii.gz"):
        array, geometry = zepris.read(str(tmp_path / name))
        assert array.dtype == np.int16 and np.array_equal(array, labels), name
        assert geometry.spacing == (0.5, 0.75, 2.0), name
