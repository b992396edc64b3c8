import { expect, test } from "vitest";
import { texToWords } from "./tex-words";

test.each([
  { what: "fractions, nested", tex: "\\frac{1}{\\dfrac{a}{b}}", en: "1 over a over b", zh: "b分之a分之1" },
  { what: "squares, cubes and other powers", tex: "x^2 + y^3 = e^{i\\pi}", en: "x squared plus y cubed equals e to the power of i pi", zh: "x的平方加y的立方等于e的i派次方" },
  { what: "square, cube and n-th roots", tex: "\\sqrt{2} \\sqrt[3]{x} \\sqrt[n]{y}", en: "the square root of 2 the cube root of x the n-th root of y", zh: "根号2三次根号x n次根号y" },
  { what: "Greek letters, capitals said as such", tex: "\\alpha \\le \\Omega", en: "alpha is less than or equal to capital omega", zh: "阿尔法小于等于大写欧米伽" },
  { what: "subscripts and lists", tex: "a_1, a_{n+1}, \\ldots", en: "a sub 1, a sub n plus 1, and so on", zh: "a下标1, a下标n加1,等等" },
  { what: "sums and integrals with their limits", tex: "\\sum_{i=1}^{n} i \\quad \\int_0^1 x\\,dx", en: "the sum from i equals 1 to n i the integral from 0 to 1 x d x", zh: "从i等于1到n求和i从0到1积分x d x" },
  { what: "limits", tex: "\\lim_{x \\to 0} \\frac{\\sin x}{x}", en: "the limit as x tends to 0 sine x over x", zh: "x趋向于0时的极限x分之正弦x" },
  { what: "text inside a formula is read as written", tex: "\\text{area of a circle} = \\pi r^2", en: "area of a circle equals pi r squared", zh: "area of a circle等于派r的平方" },
  { what: "sizing, brackets and spacing are not read", tex: "\\left( \\frac{1}{2} \\right)^{n} \\, \\displaystyle", en: "1 over 2 to the power of n", zh: "2分之1的n次方" },
  { what: "matrix cells become a list", tex: "\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", en: "a, b, c, d", zh: "a, b, c, d" },
  { what: "degrees and factorials", tex: "90^\\circ + n!", en: "90 degrees plus n factorial", zh: "90度加n的阶乘" },
  { what: "unknown commands are dropped, their arguments read", tex: "\\overline{AB} \\mathbb{R}", en: "A B R", zh: "A B R" },
  { what: "unbalanced braces read the rest", tex: "}x^{2", en: "x squared", zh: "x的平方" },
  { what: "an empty formula says nothing", tex: "  ", en: "", zh: "" },
])("$what", ({ tex, en, zh }) => {
  expect(texToWords(tex, "en")).toBe(en);
  expect(texToWords(tex, "zh")).toBe(zh);
});
