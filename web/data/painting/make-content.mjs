// Builds the painting screen's prompt content from the hand-written sources in ./source:
//   tag-dictionary.json  from source/tags-*.txt  ("# category", "## sub-category", "label|prompt words")
//   random-prompts.json  from source/random-standalone.txt (one prompt a line) and
//                        source/random-pairs.txt ("中文|English"; only the English half is kept)
// Usage: node web/data/painting/make-content.mjs
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.join(here, "source");

function lines(file) {
  return readFileSync(path.join(source, file), "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "");
}

function splitPair(line, file) {
  const bar = line.indexOf("|");
  if (bar <= 0 || bar === line.length - 1) throw new Error(`${file}: not a "label|words" line: ${line}`);
  return [line.slice(0, bar), line.slice(bar + 1)];
}

function readDictionary() {
  const categories = [];
  const files = readdirSync(source).filter((f) => /^tags-\d+\.txt$/.test(f)).sort();
  for (const file of files) {
    for (const line of lines(file)) {
      if (line.startsWith("## ")) {
        const category = categories.at(-1);
        if (!category) throw new Error(`${file}: sub-category before any category`);
        category.subCategories.push({ name: line.slice(3).trim(), tags: [] });
      } else if (line.startsWith("# ")) {
        categories.push({ name: line.slice(2).trim(), subCategories: [] });
      } else {
        const sub = categories.at(-1)?.subCategories.at(-1);
        if (!sub) throw new Error(`${file}: tag before any sub-category`);
        sub.tags.push(splitPair(line, file));
      }
    }
  }
  return categories;
}

function report(categories) {
  let total = 0;
  for (const category of categories) {
    const sizes = category.subCategories.map((s) => {
      total += s.tags.length;
      const labels = new Set(s.tags.map(([label]) => label));
      const dup = labels.size === s.tags.length ? "" : " DUPLICATE LABELS";
      return `${s.name} (${s.tags.length})${dup}`;
    });
    console.log(`${category.name}: ${sizes.join(", ")}`);
  }
  console.log(`tags: ${total}`);
}

const dictionary = readDictionary();
report(dictionary);
// One tag a line keeps the file readable and its diffs small.
const dictionaryText = JSON.stringify(dictionary, null, 1).replace(
  /\[\n\s*("(?:[^"\\]|\\.)*"),\n\s*("(?:[^"\\]|\\.)*")\n\s*\]/g,
  "[$1, $2]",
);
writeFileSync(path.join(here, "tag-dictionary.json"), dictionaryText + "\n");

const standalone = lines("random-standalone.txt");
const pairs = lines("random-pairs.txt").map((line) => splitPair(line, "random-pairs.txt"));
const prompts = [...standalone, ...pairs.map(([, english]) => english)];
console.log(`random prompts: ${standalone.length} stand-alone + ${pairs.length} pairs = ${prompts.length}`);
writeFileSync(path.join(here, "random-prompts.json"), JSON.stringify(prompts, null, 1) + "\n");
