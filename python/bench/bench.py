"""Speed of the Python module over a JSONL corpus (a measurement, not a test).

    PYTHONPATH=build/python python3 python/bench/bench.py CORPUS [--rounds N] [--skip-dask]

Prints: the time per prompt of quillstrand.analyze in one thread; the throughput of four threads
sharing one detector against one thread; the Dask scan of the corpus repeated ten times on a local
cluster of two worker processes against the module in one process (in turns, the best of each). Also the load average, since
the figures depend on what else runs on the machine.
"""

import argparse
import json
import os
import pathlib
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import quillstrand


def best_of(rounds, run, clock=time.perf_counter):
    run()  # warm-up: first uses of the patterns, JIT compilation
    best = float("inf")
    for _ in range(rounds):
        start = clock()
        run()
        best = min(best, clock() - start)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("corpus")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--skip-dask", action="store_true")
    args = parser.parse_args()
    with open(args.corpus, encoding="utf-8") as lines:
        texts = [json.loads(line)["text"] for line in lines if line.strip()]
    print(f"charge au départ : {os.getloadavg()}")

    analyze = quillstrand.analyze
    one = best_of(args.rounds, lambda: [analyze(text) for text in texts])
    print(f"Python analyze, 1 thread : {len(texts)} textes, {one:.3f} s, {one / len(texts) * 1e6:.1f} µs par prompt")
    # Processor time, which the waits of a busy machine do not inflate.
    one_cpu = best_of(args.rounds, lambda: [analyze(text) for text in texts], clock=time.process_time)
    print(f"Python analyze, 1 thread : {one_cpu / len(texts) * 1e6:.1f} µs de CPU par prompt")

    detector = quillstrand.Detector.builtin("v2")
    chunks = [texts[i::4] for i in range(4)]

    def four_threads():
        with ThreadPoolExecutor(max_workers=4) as pool:
            list(pool.map(lambda chunk: [detector.analyze(text) for text in chunk], chunks))

    def one_thread():
        for chunk in chunks:
            [detector.analyze(text) for text in chunk]

    single = best_of(args.rounds, one_thread)
    four = best_of(args.rounds, four_threads)
    print(f"4 threads contre 1 : {single:.3f} s / {four:.3f} s = {single / four:.2f}×")
    # On a busy machine the wall-clock ratio says little; the CPU time the process gets per second
    # of wall clock shows whether the threads do run at once (above 1: the GIL is not held).
    wall, cpu = time.perf_counter(), time.process_time()
    four_threads()
    wall, cpu = time.perf_counter() - wall, time.process_time() - cpu
    print(f"4 threads : {cpu:.2f} s de CPU en {wall:.2f} s, soit {cpu / wall:.2f} cœur(s) occupé(s)")

    if not args.skip_dask:
        bench_dask(texts, args.rounds)
    print(f"charge à la fin : {os.getloadavg()}")


def bench_dask(texts, rounds):
    import distributed
    from quillstrand.dask_scan import scan_jsonl

    with tempfile.TemporaryDirectory() as folder:
        source = pathlib.Path(folder) / "input.jsonl"
        with open(source, "w", encoding="utf-8") as out:
            for copy in range(10):
                for i, text in enumerate(texts):
                    out.write(json.dumps({"id": f"{copy}-{i}", "text": text}, ensure_ascii=False) + "\n")

        def in_process():
            with open(source, encoding="utf-8") as lines, open(pathlib.Path(folder) / "one.jsonl", "w") as out:
                for line in lines:
                    record = json.loads(line)
                    out.write(json.dumps({"id": record["id"], **quillstrand.analyze(record["text"])}, ensure_ascii=False))
                    out.write("\n")

        package_parent = str(pathlib.Path(quillstrand.__file__).resolve().parent.parent)
        os.environ["PYTHONPATH"] = package_parent + os.pathsep + os.environ.get("PYTHONPATH", "")
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                      dashboard_address=None, silence_logs=40) as cluster, \
                distributed.Client(cluster) as client:
            client.run(lambda: __import__("quillstrand").analyze("warm-up"))
            # Taken in turns, so that both see the same load; the best of each.
            alone = spread = float("inf")
            for _ in range(rounds):
                start = time.perf_counter()
                in_process()
                alone = min(alone, time.perf_counter() - start)
                start = time.perf_counter()
                count = scan_jsonl(str(source), str(pathlib.Path(folder) / "dask.jsonl"), client=client)
                spread = min(spread, time.perf_counter() - start)
        print(f"Dask, 2 workers, {count} enregistrements : {spread:.2f} s ; un processus : {alone:.2f} s ; "
              f"{alone / spread:.2f}× (meilleur de {rounds})")


if __name__ == "__main__":
    main()
