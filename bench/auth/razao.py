"""Runs one Google Benchmark program and prints a figure beside its floor, as a ratio
(CPU time: these machines are shared, and the wall clock suffers most from it).

Usage: razao.py PROGRAM FIGURE FLOOR (the benchmark names)."""
import json
import subprocess
import sys

programa, figura, piso = sys.argv[1:4]
saida = subprocess.run(
    [programa, "--benchmark_format=json", "--benchmark_repetitions=5",
     "--benchmark_report_aggregates_only=true"],
    check=True, capture_output=True, text=True).stdout
medianas = {b["run_name"]: b for b in json.loads(saida)["benchmarks"] if b.get("aggregate_name") == "median"}
f, p = medianas[figura], medianas[piso]
unidade = f["time_unit"]
print(f"{figura}: {f['cpu_time']:.2f} {unidade}   piso {piso}: {p['cpu_time']:.2f} {unidade}   "
      f"razao {f['cpu_time'] / p['cpu_time']:.2f}")
