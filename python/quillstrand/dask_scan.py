"""Scanning a JSONL dataset on a Dask cluster with the quillstrand module.

The input is read with ``dask.bag.read_text`` in blocks of whole lines; each block (partition) is
scanned by one worker with ``quillstrand.analyze`` (or ``quillstrand.guard``), and the results are
written to one JSONL file in the input's order, one line per input record::

    {"id": <the record's id>, "risk_level": ..., "score": ..., ...}   (mode "analyze")
    {"id": <the record's id>, "verdict": ..., "reasons": [...]}        (mode "guard")
    {"id": <the record's id or null>, "error": "<French message>"}     (a record that cannot be scanned)

Blank lines are skipped; a line that is not a JSON object, or whose text field is missing or not
a string, or whose text is not valid UTF-8, gives an ``error`` line in its place, so that no record
is lost silently.

Each worker writes the results of its partitions itself, as part files in a folder beside the
output (``<output>.partial-…/``), and the client joins them in order into the output: the
results do not travel through the client. Where a worker cannot see that folder (a cluster without
a shared file system), the partitions' results come back to the client as bytes instead.

Every worker must be able to import ``quillstrand`` (the package folder on its ``PYTHONPATH``, or
the package installed), since the scan runs there::

    from distributed import Client
    from quillstrand.dask_scan import scan_jsonl

    with Client("tcp://scheduler.example:8786") as client:
        count = scan_jsonl("prompts.jsonl", "results.jsonl", client=client)
"""

import glob
import json
import os
import shutil
import tempfile
import uuid

import dask
import dask.bag as db

__all__ = ["scan_jsonl", "scan_lines"]

MODES = ("analyze", "guard")
# With no blocksize given, each worker gets about this many partitions: enough that the last ones
# to finish leave little idle time, few enough that the cost of a task stays small beside its work.
PARTITIONS_PER_WORKER = 12
MIN_BLOCKSIZE = 64 * 1024
MAX_BLOCKSIZE = 64 << 20


def scan_lines(lines, *, rules="v2", mode="analyze", text_key="text", id_key="id"):
    """Scans JSONL lines (one partition) and returns the result lines, without line feeds."""
    import quillstrand  # on the worker that runs the partition; its detectors are made once per process

    analyze, guard, loads, dumps = quillstrand.analyze, quillstrand.guard, json.loads, json.dumps
    out = []
    for line in lines:
        if not line.strip():
            continue
        record_id = None
        try:
            record = loads(line)
            if not isinstance(record, dict):
                raise ValueError("objet JSON attendu")
            record_id = record.get(id_key)
            text = record.get(text_key)
            if not isinstance(text, str):
                raise ValueError(f"champ « {text_key} » absent ou non textuel")
            if mode == "guard":
                verdict, reasons = guard(text, rules=rules)
                result = {"id": record_id, "verdict": verdict, "reasons": reasons}
            else:
                result = {"id": record_id, **analyze(text, rules=rules)}
        except ValueError as error:  # json.JSONDecodeError and the module's errors included
            result = {"id": record_id, "error": f"enregistrement non analysé : {error}"}
        out.append(dumps(result, ensure_ascii=False))
    return out


def _encoded(lines):
    # Bytes that came in as surrogates go out as the same bytes.
    return "".join(line + "\n" for line in lines).encode("utf-8", "surrogateescape")


def _part_name(folder, index):
    return os.path.join(folder, f"part-{index:06d}.jsonl")


def _scan_partition(lines, index, *, folder, options):
    """One partition on its worker: [(count, None)] once written to its part file, or
    [(count, bytes)] where there is no folder to write to."""
    results = scan_lines(lines, **options)
    data = _encoded(results)
    if folder is None:
        return [(len(results), data)]
    # Written whole under another name first: a task run again (a worker lost) replaces the part
    # file at once, never leaving half of one.
    part = _part_name(folder, index[0])
    unfinished = f"{part}.{uuid.uuid4().hex}"
    with open(unfinished, "wb") as out:
        out.write(data)
    os.replace(unfinished, part)
    return [(len(results), None)]


def _default_client():
    try:
        from distributed import get_client
    except ImportError:
        return None
    try:
        return get_client()
    except ValueError:  # no client in this process
        return None


def _workers_see(client, folder):
    """Whether every worker sees `folder`, which this process made: it then shares a file system."""
    try:
        seen = client.run(os.path.isdir, folder)
    except Exception:  # noqa: BLE001 - a worker that cannot answer cannot be relied on either
        return False
    return bool(seen) and all(seen.values())


def _blocksize_for(input_path, workers):
    paths = [input_path] if isinstance(input_path, (str, os.PathLike)) else list(input_path)
    total = sum(os.path.getsize(found) for path in paths for found in glob.glob(os.fspath(path)))
    size = total // (max(1, workers) * PARTITIONS_PER_WORKER) + 1
    return min(MAX_BLOCKSIZE, max(MIN_BLOCKSIZE, size))


def _copy(source_path, out):
    with open(source_path, "rb") as source:
        shutil.copyfileobj(source, out, 1 << 20)


def scan_jsonl(input_path, output_path, *, client=None, rules="v2", mode="analyze", text_key="text",
               id_key="id", blocksize=None):
    """Scans the JSONL file(s) ``input_path`` (a path or glob) and writes ``output_path``.

    ``client`` is a ``distributed.Client``; by default the current one, or else Dask's local
    scheduler. ``rules`` is "v2", "parity" or "extended"; ``mode`` "analyze" or "guard";
    ``blocksize`` the bytes per partition (by default the input's size shared out as about a dozen
    partitions per worker). The output is assembled in a folder beside ``output_path`` and renamed
    once complete; the folder is removed in any case. Returns the number of lines written.
    """
    if mode not in MODES:
        raise ValueError(f"mode inconnu : {mode!r} (attendu : analyze, guard)")
    if rules not in ("v2", "parity", "extended"):
        raise ValueError(f"jeu de règles inconnu : {rules!r} (attendu : v2, parity, extended)")
    client = client if client is not None else _default_client()
    if blocksize is None:
        workers = len(client.scheduler_info()["workers"]) if client is not None else os.cpu_count() or 1
        blocksize = _blocksize_for(input_path, workers)
    options = {"rules": rules, "mode": mode, "text_key": text_key, "id_key": id_key}

    target = os.path.abspath(output_path)
    folder = tempfile.mkdtemp(prefix=f"{os.path.basename(target)}.partial-", dir=os.path.dirname(target))
    try:
        shared = client is None or _workers_see(client, folder)
        # Bytes that are not UTF-8 travel as surrogates and come back as the same bytes; the module
        # refuses such a text, which becomes an error line.
        bag = db.read_text(input_path, blocksize=blocksize, encoding="utf-8", errors="surrogateescape")
        indexes = db.from_sequence(range(bag.npartitions), npartitions=bag.npartitions)
        partitions = db.map_partitions(_scan_partition, bag, indexes, folder=folder if shared else None,
                                       options=options).to_delayed()
        joined = os.path.join(folder, "output.jsonl")
        count = 0
        with open(joined, "wb") as out:
            if client is not None:
                # All partitions run at once on the cluster; they are joined in order as they come.
                futures = client.compute(partitions)
                for index, future in enumerate(futures):
                    count += _join(out, future.result(), folder, index)
                    future.release()
            else:
                for index, done in enumerate(dask.compute(*partitions)):
                    count += _join(out, done, folder, index)
        os.replace(joined, output_path)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return count


def _join(out, done, folder, index):
    [(count, data)] = done
    if data is not None:
        out.write(data)
        return count
    part = _part_name(folder, index)
    _copy(part, out)
    os.remove(part)
    return count
