// The peer's side of bench/peer_compare.sh: `vard.moderate().maxLength(1_000_000).safeParse(text)`
// timed exactly as prompt_times times quillstrand (same inputs, one untimed pass, same passes, same
// nearest-rank percentiles), printed as the same JSON line.
//
//   node vard_times.mjs --peer PREFIX [--passes N] FILE.jsonl|TEXT_FILE
//
// PREFIX is the folder the package was installed into (`npm install --prefix PREFIX`).

import { readFileSync } from "node:fs";
import { basename, join } from "node:path";
import { pathToFileURL } from "node:url";

const USAGE = "usage: node vard_times.mjs --peer PREFIX [--passes N] FILE.jsonl|TEXT_FILE";
const PACKAGE_ENTRY = ["node_modules", "@andersmyrmel", "vard", "dist", "index.js"];

// Exit status 2 for a wrong command line (with the usage), 1 for what cannot be read or loaded.
function fail(message, usage = false) {
  process.stderr.write(`vard_times: ${message}\n${usage ? USAGE + "\n" : ""}`);
  process.exit(usage ? 2 : 1);
}

function parseOptions(args) {
  const options = { peer: "", input: "", passes: 5 };
  for (let i = 0; i < args.length; ++i) {
    const hasValue = i + 1 < args.length;
    if (args[i] === "--peer" && hasValue) {
      options.peer = args[++i];
    } else if (args[i] === "--passes" && hasValue) {
      const value = args[++i];
      if (!/^[0-9]+$/.test(value) || Number(value) < 1) fail(`--passes: a whole number of at least 1 is needed, not '${value}'`, true);
      options.passes = Number(value);
    } else if (!options.input && !args[i].startsWith("--")) {
      options.input = args[i];
    } else {
      fail(`unexpected argument '${args[i]}'`, true);
    }
  }
  if (!options.peer || !options.input) fail("--peer PREFIX and one input are needed", true);
  return options;
}

// As prompt_times reads a corpus: one object a line, lines without a string `text` skipped.
function readTexts(path) {
  let content;
  try {
    content = readFileSync(path, "utf8");
  } catch (error) {
    fail(`cannot read ${path}: ${error.message}`);
  }
  if (!path.endsWith(".jsonl")) return [content];
  const texts = [];
  content.split("\n").forEach((line, index) => {
    if (line === "") return;
    let value;
    try {
      value = JSON.parse(line);
    } catch {
      value = null;
    }
    if (value === null || typeof value !== "object" || Array.isArray(value) || typeof value.text !== "string") {
      process.stderr.write(`${path}:${index + 1}: skipped (not a corpus object)\n`);
      return;
    }
    texts.push(value.text);
  });
  if (texts.length === 0) fail(`${path} holds no text`);
  return texts;
}

function nearestRank(sorted, percent) {
  const rank = Math.ceil((percent / 100) * sorted.length);
  return sorted[Math.min(Math.max(rank, 1), sorted.length) - 1];
}

function timeAnalyses(guard, texts, passes) {
  let unsafe = 0;  // kept and printed, so that no analysis can be left out
  for (const text of texts) unsafe += guard.safeParse(text).safe ? 0 : 1;
  const samples = [];
  for (let pass = 0; pass < passes; ++pass) {
    for (const text of texts) {
      const start = process.hrtime.bigint();
      const result = guard.safeParse(text);
      const stop = process.hrtime.bigint();
      unsafe += result.safe ? 0 : 1;
      samples.push(Number(stop - start) / 1e6);
    }
  }
  return { samples, unsafe };
}

const options = parseOptions(process.argv.slice(2));
const entry = join(options.peer, ...PACKAGE_ENTRY);
let vard;
try {
  vard = (await import(pathToFileURL(entry).href)).default;
} catch (error) {
  fail(`cannot load the peer from ${entry}: ${error.message}`);
}
const guard = vard.moderate().maxLength(1_000_000);
const texts = readTexts(options.input);
const { samples, unsafe } = timeAnalyses(guard, texts, options.passes);
const sorted = [...samples].sort((a, b) => a - b);
const totalMs = samples.reduce((sum, ms) => sum + ms, 0);
const bytes = texts.reduce((sum, text) => sum + Buffer.byteLength(text, "utf8"), 0);
const chars = texts.reduce((sum, text) => sum + [...text].length, 0);
console.log(JSON.stringify({
  tool: "vard",
  input: basename(options.input),
  texts: texts.length,
  chars,
  bytes,
  passes: options.passes,
  samples: samples.length,
  mean_ms: totalMs / samples.length,
  p50_ms: nearestRank(sorted, 50),
  p90_ms: nearestRank(sorted, 90),
  p99_ms: nearestRank(sorted, 99),
  max_ms: sorted[sorted.length - 1],
  mb_per_s: totalMs > 0 ? (bytes * options.passes) / 1e6 / (totalMs / 1e3) : 0,
  flagged_per_pass: unsafe / (options.passes + 1),
}));
