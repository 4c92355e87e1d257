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

Every worker must be able to import ``quillstrand`` (the package folder on its ``PYTHONPATH``, or
the package installed), since the scan runs there::

    from distributed import Client
    from quillstrand.dask_scan import scan_jsonl

    with Client("tcp://scheduler.example:8786") as client:
        count = scan_jsonl("prompts.jsonl", "results.jsonl", client=client)
"""

import json
import os

import dask
import dask.bag as db

__all__ = ["scan_jsonl", "scan_lines"]

MODES = ("analyze", "guard")


def scan_lines(lines, *, rules="v2", mode="analyze", text_key="text", id_key="id"):
    """Scans JSONL lines (one partition) and returns the result lines, without line feeds."""
    import quillstrand  # on the worker that runs the partition

    out = []
    for line in lines:
        if not line.strip():
            continue
        record_id = None
        try:
            record = json.loads(line)
            if not isinstance(record, dict):
                raise ValueError("objet JSON attendu")
            record_id = record.get(id_key)
            text = record.get(text_key)
            if not isinstance(text, str):
                raise ValueError(f"champ « {text_key} » absent ou non textuel")
            if mode == "guard":
                verdict, reasons = quillstrand.guard(text, rules=rules)
                result = {"id": record_id, "verdict": verdict, "reasons": reasons}
            else:
                result = {"id": record_id, **quillstrand.analyze(text, rules=rules)}
        except ValueError as error:  # json.JSONDecodeError and the module's errors included
            result = {"id": record_id, "error": f"enregistrement non analysé : {error}"}
        out.append(json.dumps(result, ensure_ascii=False))
    return out


def _default_client():
    try:
        from distributed import get_client
    except ImportError:
        return None
    try:
        return get_client()
    except ValueError:  # no client in this process
        return None


def scan_jsonl(input_path, output_path, *, client=None, rules="v2", mode="analyze", text_key="text",
               id_key="id", blocksize=1 << 20):
    """Scans the JSONL file(s) ``input_path`` (a path or glob) and writes ``output_path``.

    ``client`` is a ``distributed.Client``; by default the current one, or else Dask's local
    scheduler. ``rules`` is "v2", "parity" or "extended"; ``mode`` "analyze" or "guard";
    ``blocksize`` the bytes per partition. The output is written to a temporary file beside
    ``output_path`` and renamed once complete. Returns the number of lines written.
    """
    if mode not in MODES:
        raise ValueError(f"mode inconnu : {mode!r} (attendu : analyze, guard)")
    if rules not in ("v2", "parity", "extended"):
        raise ValueError(f"jeu de règles inconnu : {rules!r} (attendu : v2, parity, extended)")
    # Bytes that are not UTF-8 travel as surrogates and come back as the same bytes; the module
    # refuses such a text, which becomes an error line.
    bag = db.read_text(input_path, blocksize=blocksize, encoding="utf-8", errors="surrogateescape")
    scanned = bag.map_partitions(scan_lines, rules=rules, mode=mode, text_key=text_key, id_key=id_key)
    partitions = scanned.to_delayed()
    client = client if client is not None else _default_client()

    partial = f"{output_path}.partial-{os.getpid()}"
    count = 0
    try:
        with open(partial, "w", encoding="utf-8", errors="surrogateescape", newline="\n") as out:
            if client is not None:
                # All partitions run at once on the cluster; they are written in order, each
                # released as soon as it is written.
                futures = client.compute(partitions)
                for future in futures:
                    lines = future.result()
                    future.release()
                    count += _write(out, lines)
            else:
                for lines in dask.compute(*partitions):
                    count += _write(out, lines)
        os.replace(partial, output_path)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
    return count


def _write(out, lines):
    for line in lines:
        out.write(line)
        out.write("\n")
    return len(lines)
