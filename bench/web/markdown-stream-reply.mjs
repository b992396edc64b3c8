// A long model reply for the streaming benchmark: prose, headings, lists, inline
// and display math, code in several languages, a table and a Mermaid diagram,
// cut to an exact length. Deterministic, so runs can be compared.

const PROSE = [
  "Streaming replies arrive a few characters at a time, and every frame shows a little more of them.",
  "The view must keep up without holding the page, so typing and scrolling stay smooth while it draws.",
  "Costs such as $5 or $10 are plain amounts, while $e^{i\\pi} + 1 = 0$ is a formula.",
  "Inline math like \\(\\alpha + \\beta = \\gamma\\) sits between words, and **bold** or *italic* text mixes in.",
];

const CODE = [
  "```ts\nexport function fibonacci(n: number): number {\n  let [a, b] = [0, 1];\n  for (let i = 0; i < n; i++) [a, b] = [b, a + b];\n  return a;\n}\n\nconsole.log(fibonacci(30));\n```",
  "```python\nimport statistics\n\ndef summarize(values: list[float]) -> dict:\n    \"\"\"Mean, median and spread of a sample.\"\"\"\n    return {\n        \"mean\": statistics.mean(values),\n        \"median\": statistics.median(values),\n        \"stdev\": statistics.stdev(values),\n    }\n\nprint(summarize([1.0, 2.5, 3.5, 8.0]))\n```",
  "```cpp\n#include <vector>\n#include <numeric>\n\nint main() {\n  std::vector<int> values(100);\n  std::iota(values.begin(), values.end(), 1);\n  return std::accumulate(values.begin(), values.end(), 0) == 5050 ? 0 : 1;\n}\n```",
  "```bash\nfor file in *.log; do\n  echo \"$file: $(wc -l < \"$file\") lines\"\ndone\n```",
];

const MATH = [
  "\\[\n\\int_0^\\infty e^{-x^2}\\,dx = \\frac{\\sqrt{\\pi}}{2}\n\\]",
  "$$\n\\sum_{k=1}^{n} k^2 = \\frac{n(n+1)(2n+1)}{6}\n$$",
  "$$\nA = \\begin{pmatrix} 1 & 2 \\\\ 3 & 4 \\end{pmatrix},\\quad \\det A = -2\n$$",
];

const TABLE =
  "| Method | Time (ms) | Memory (MB) | Notes |\n|---|---:|---:|---|\n" +
  Array.from({ length: 12 }, (_, i) => `| variant ${i + 1} | ${(i * 7.3 + 3).toFixed(1)} | ${(i * 1.9 + 12).toFixed(1)} | step ${i + 1} of the plan |`).join("\n");

const LIST = "1. Measure first.\n2. Change one thing.\n3. Measure again.\n   - keep the numbers\n   - note the machine";

const DIAGRAM = "```mermaid\nflowchart LR\n  Ask --> Stream --> Render --> Read\n```";

/** The last words of every reply, to tell that the view has drawn all of it. */
export const REPLY_END = "\n\nEnd of the reply.";

/** The reply, exactly `length` characters long. */
export function makeReply(length = 50_000) {
  const parts = [];
  let size = 0;
  for (let section = 0; size < length; section++) {
    const piece = [
      `## Section ${section + 1}`,
      PROSE[section % PROSE.length] + " " + PROSE[(section + 1) % PROSE.length],
      CODE[section % CODE.length],
      MATH[section % MATH.length],
      section % 4 === 1 ? TABLE : LIST,
      section === 2 ? DIAGRAM : "> A quoted remark about section " + (section + 1) + ".",
    ].join("\n\n");
    parts.push(piece);
    size += piece.length + 2;
  }
  return parts.join("\n\n").slice(0, length - REPLY_END.length) + REPLY_END;
}
