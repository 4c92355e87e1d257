// The markdown table of bench/peer_compare.sh, from the files its run left in WORK_DIR:
// results.jsonl (prompt_times and vard_times.mjs lines), hyperfine.json and rss.json.
//
//   node peer_table.mjs WORK_DIR

import { readFileSync } from "node:fs";
import { join } from "node:path";

const work = process.argv[2];
if (!work) {
  process.stderr.write("usage: node peer_table.mjs WORK_DIR\n");
  process.exit(2);
}
const results = readFileSync(join(work, "results.jsonl"), "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line));
const hyperfine = JSON.parse(readFileSync(join(work, "hyperfine.json"), "utf8")).results;
const rss = JSON.parse(readFileSync(join(work, "rss.json"), "utf8"));

function result(tool, input) {
  const found = results.find((r) => r.tool === tool && r.input === input);
  if (!found) throw new Error(`no ${tool} result for ${input}`);
  return found;
}

// The median in ms of the hyperfine command that starts with `prefix` and contains `part`.
function median(prefix, part = "") {
  const found = hyperfine.find((r) => r.command.startsWith(prefix) && r.command.includes(part));
  if (!found) throw new Error(`no hyperfine result for ${prefix}`);
  return found.median * 1e3;
}

const number = (x) => (x >= 100 ? x.toFixed(1) : x >= 1 ? x.toFixed(2) : x.toFixed(3));
const ratio = (q, v) => (v > 0 ? `${(q / v).toFixed(2)}` : "—");
const rows = [];
const row = (measure, q, v, r = ratio(q, v)) => rows.push(`| ${measure} | ${number(q)} | ${v === null ? "—" : number(v)} | ${r} |`);
const grouped = (n) => n.toLocaleString("en-US");

const corpusInput = results[0].input;
const qc = result("quillstrand", corpusInput);
const vc = result("vard", corpusInput);
const corpus = `${corpusInput} (${grouped(qc.texts)} prompts × ${qc.passes} passes, warm)`;
for (const key of ["mean", "p50", "p90", "p99", "max"]) row(`${corpus}, ${key} ms per prompt`, qc[`${key}_ms`], vc[`${key}_ms`]);
row(`${corpusInput}, MB/s`, qc.mb_per_s, vc.mb_per_s);

for (const chars of [1000, 10000, 100000]) {
  const input = `natural-${chars}.txt`;
  const q = result("quillstrand", input);
  const v = result("vard", input);
  const label = `natural text ${grouped(chars)} chars (${q.passes} analyses)`;
  row(`${label}, mean ms per analysis`, q.mean_ms, v.mean_ms);
  row(`${label}, p50 ms per analysis`, q.p50_ms, v.p50_ms);
  row(`${label}, MB/s`, q.mb_per_s, v.mb_per_s);
}

row("whole process, 1 KB prompt: `quillstrand --offline --guard -f` vs node one-liner, median ms",
    median("/", "--guard"), median("node --input-type"));
row("start only: `quillstrand --version` vs `node -e 0`, median ms", median("/", "--version"), median("node -e 0"));
row("`/bin/true`, median ms", median("/bin/true"), null, "—");

const natural = result("quillstrand", "natural-100000.txt").mean_ms;
for (const r of results.filter((r) => r.input.startsWith("hostile-"))) {
  const name = r.input.replace(/^hostile-/, "").replace(/-100000\.txt$/, "");
  row(`hostile ${name}, 100,000 chars, ms per analysis (ratio: × natural 100,000)`, r.mean_ms, null, `× ${(r.mean_ms / natural).toFixed(2)}`);
}
row("peak RSS, whole process, 100,000-char prompt, MB", rss.quillstrand_kb / 1024, rss.vard_kb / 1024);

console.log("| measure | quillstrand | vard | ratio |");
console.log("|---|---:|---:|---:|");
for (const line of rows) console.log(line);
console.log("\nratio = quillstrand ÷ vard: below 1, quillstrand takes less time or memory (for MB/s, above 1 is faster).");
if (qc.texts !== vc.texts || qc.chars !== vc.chars) {
  console.log(`\nwarning: the tools read different corpora (${qc.texts}/${qc.chars} vs ${vc.texts}/${vc.chars} texts/chars).`);
}
